/*
 * Asks for a last confirmation, then deletes the account and reports a failure inside the same
 * card. rebuild() picks the password field, the Google note or neither from the user's sign-in
 * methods, and runs again whenever the authentication store changes. deleteAccount() locks the
 * card, empties the events and calendars stores, and awaits the deletion. Success closes the card
 * and the route passed in as navigator; failure unlocks the card, shows a message and starts the
 * live lists again. The card can be destroyed during the wait, so the code after it checks for
 * that before using members.
 */
#include "delete_account_confirm_dialog.h"

#include <app/account/account_icons.h>
#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/ui/busy_spinner.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString warningText = QStringLiteral(
    "This will permanently delete your account and all your data. This cannot be undone.");
const QString passwordPrompt = QStringLiteral("Enter your password to confirm:");
const QString googleNote = QStringLiteral("You will be asked to sign in with Google to confirm.");
const QString deleteLabel = QStringLiteral("Delete");

// The first text found in the error's text form gives the message; the search is
// case-sensitive.
struct ErrorMessage {
    const char* needle;
    const char* message;
};
// Both spellings are listed because neither contains the other, so one entry could not match the
// two.
constexpr ErrorMessage errorMessages[] = {
    {"wrong-password", "Incorrect password. Please try again."},
    {"invalid-credential", "Incorrect password. Please try again."},
    {"cancelled", "Sign-in was cancelled. Please try again."},
    {"canceled", "Sign-in was cancelled. Please try again."},
    {"network", "Network error. Please check your connection."},
    {"too-many-requests", "Too many attempts. Please wait and try again."},
};
const QString fallbackMessage = QStringLiteral("Failed to delete account. Please try again.");

} // namespace

// Both variants' widgets are created whatever the user's sign-in method is, so a later change only
// has to switch their visibility.
DeleteAccountConfirmDialog::DeleteAccountConfirmDialog(EventsProvider& events,
                                                       CalendarsProvider& calendars,
                                                       AuthProvider& auth, OverlayRoute* navigator,
                                                       QWidget* parent)
    : AlertCard(Style::width, parent)
    , m_events(events)
    , m_calendars(calendars)
    , m_auth(auth)
    , m_navigator(navigator) {
    setObjectName(QStringLiteral("DeleteAccountConfirmDialog"));
    body()->addWidget(
        AlertCard::buildTitle(QStringLiteral("Delete Account"),
                              AccountIcons::iconLabel(AccountIcons::Icon::Warning,
                                                      QColor::fromRgba(Theme::palette().danger),
                                                      Style::warningIconSize)));
    body()->addSpacing(16);
    body()->addWidget(AlertCard::buildText(warningText));
    body()->addWidget(buildPasswordSection());
    m_googleNote =
        AlertCard::buildText(googleNote, Style::promptFontSize, Theme::palette().textSecondary);
    m_googleNote->setContentsMargins(0, Style::sectionGap, 0, 0);
    body()->addWidget(m_googleNote);
    body()->addWidget(buildErrorBox());

    m_cancelButton =
        addAction(QStringLiteral("Cancel"), QColor::fromRgba(Theme::palette().textSecondary));
    m_cancelButton->setObjectName(QStringLiteral("DeleteAccountCancel"));
    connect(m_cancelButton, &QPushButton::clicked, this, &AlertCard::closeRoute);
    m_deleteButton = addAction(deleteLabel, QColor::fromRgba(Theme::palette().danger), true);
    m_deleteButton->setObjectName(QStringLiteral("DeleteAccountDelete"));
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { deleteAccount(); });
    // As a child of the Delete button the spinner is drawn over it and moves with it, but no
    // layout places it; setDeleting() centres it by hand.
    m_spinner = new BusySpinner(QColor::fromRgba(Theme::palette().dangerLight), Style::spinnerSize,
                                m_deleteButton);
    m_spinner->setObjectName(QStringLiteral("DeleteAccountSpinner"));
    m_spinner->hide();

    // The variant follows the user's sign-in methods whenever the authentication store
    // notifies.
    connect(&m_auth, &AuthProvider::changed, this, &DeleteAccountConfirmDialog::rebuild);
    // The signal reports only later changes, so the first variant is chosen here, once the
    // password section and the note both exist.
    rebuild();
}

// The widgets start without a parent; adding the section to the card's body layout gives them
// their owner.
QWidget* DeleteAccountConfirmDialog::buildPasswordSection() {
    m_passwordSection = new QWidget;
    auto* column = new QVBoxLayout(m_passwordSection);
    column->setContentsMargins(0, Style::sectionGap, 0, 0);
    column->setSpacing(8);
    column->addWidget(AlertCard::buildText(passwordPrompt, Style::promptFontSize,
                                           Theme::palette().textMedium, QFont::Medium));
    m_passwordField = new QLineEdit;
    m_passwordField->setObjectName(QStringLiteral("DeleteAccountPassword"));
    m_passwordField->setPlaceholderText(QStringLiteral("Password"));
    m_passwordField->setFont(Theme::font(TypeScale::body));
    const Theme::Palette& colors = Theme::palette();
    // On focus the border grows by one pixel and each padding shrinks by one, so the text does not
    // jump: on the left 1 + 12 and 2 + 11 both make 13.
    m_passwordField->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 8px;"
                       " padding: 7px 8px 7px 12px; lineedit-password-character: 8226; }"
                       "QLineEdit:focus { border: 2px solid %3; padding: 6px 7px 6px 11px; }"
                       "QLineEdit:disabled { color: %4; border-color: %5; }")
            .arg(StyleSheet::color(colors.card), StyleSheet::color(colors.outline),
                 StyleSheet::color(colors.primary), StyleSheet::color(colors.onSurface, 0.38),
                 StyleSheet::color(colors.onSurface, 0.12)));
    m_revealAction = m_passwordField->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_revealAction->setObjectName(QStringLiteral("DeleteAccountReveal"));
    connect(m_revealAction, &QAction::triggered, this,
            [this] { setObscurePassword(!m_obscurePassword); });
    // Enter in the field takes the same path as the Delete button, including its checks.
    connect(m_passwordField, &QLineEdit::returnPressed, this, [this] { deleteAccount(); });
    column->addWidget(m_passwordField);
    // Must come after the field and the reveal action are created, since it updates both; it also
    // gives the action its first icon.
    setObscurePassword(true);
    return m_passwordSection;
}

QWidget* DeleteAccountConfirmDialog::buildErrorBox() {
    // Only the outer frame is painted: the box's own children keep plain backgrounds.
    auto* holder = new QWidget;
    // The gap above the box belongs to the holder, so hiding the holder removes the gap together
    // with the box.
    auto* spacing = new QVBoxLayout(holder);
    spacing->setContentsMargins(0, Style::sectionGap, 0, 0);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("DeleteAccountError"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#DeleteAccountError { background: %1;"
                                      " border: 1px solid %2; border-radius: 8px; }")
                           .arg(StyleSheet::color(Theme::palette().dangerContainer),
                                StyleSheet::color(Theme::palette().dangerOutline)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(AccountIcons::iconLabel(AccountIcons::Icon::Error,
                                           QColor::fromRgba(Theme::palette().danger),
                                           Style::errorIconSize),
                   0, Qt::AlignTop);
    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("DeleteAccountErrorMessage"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(Theme::font(Style::errorFontSize));
    // Keeps a one-line message at least as tall as the icon beside it.
    m_errorLabel->setMinimumHeight(Style::errorIconSize);
    Theme::setWidgetColor(m_errorLabel, QPalette::WindowText, &Theme::Palette::dangerText);
    row->addWidget(m_errorLabel, 1);
    spacing->addWidget(box);
    m_errorBox = holder;
    m_errorBox->hide();
    return m_errorBox;
}

QString DeleteAccountConfirmDialog::messageForError(const QString& errorText) {
    // The table's order decides when several texts match: "network request cancelled" gives the
    // cancelled message, because that entry comes before "network". An error text that matches no
    // entry, such as "Network" with a capital, gets the fallback.
    for (const ErrorMessage& entry : errorMessages)
        if (errorText.contains(QLatin1String(entry.needle), Qt::CaseSensitive))
            return QString::fromLatin1(entry.message);
    return fallbackMessage;
}

void DeleteAccountConfirmDialog::rebuild() {
    // The password check comes first, so a user for whom both checks are true confirms with the
    // password. With neither method both sections stay hidden, and the Delete button still works.
    m_variant = m_auth.isEmailPasswordUser() ? Variant::Password
                : m_auth.isGoogleUser()      ? Variant::Google
                                             : Variant::Nothing;
    m_passwordSection->setVisible(m_variant == Variant::Password);
    m_googleNote->setVisible(m_variant == Variant::Google);
}

QCoro::Task<> DeleteAccountConfirmDialog::deleteAccount() {
    if (m_isDeleting)
        co_return; // one deletion at a time
    // Turns null if the dialog is destroyed while the coroutine is suspended.
    QPointer self(this);
    // The method and the password are read before the wait, so a rebuild() in the meantime cannot
    // change what this attempt sends.
    const bool passwordUser = m_auth.isEmailPasswordUser();
    // Not trimmed: every typed character is part of the password.
    const QString password = m_passwordField->text();
    // Checked before the card is locked or a store is cleared, so an empty password costs the user
    // nothing but the message.
    if (passwordUser && password.isEmpty()) {
        setErrorMessage(emptyPasswordMessage);
        co_return;
    }
    setDeleting(true);
    setErrorMessage(std::nullopt);
    // From here a failed attempt has to end in restartLiveLists(), or the screen below would stay
    // empty for a user who is still signed in.
    m_events.clear();
    m_calendars.clear();

    // Copied into the coroutine so that it can be used after the dialog and its members are gone;
    // it turns null by itself if that route is deleted.
    const QPointer<OverlayRoute> navigator = m_navigator;
    // Whether a value is present marks the failure, not its text, so an error with an empty text
    // still counts as one.
    std::optional<QString> failure;
    try {
        auto deletion =
            m_auth.deleteAccount(passwordUser ? std::optional<QString>(password) : std::nullopt);
        co_await deletion;
    } catch (...) {
        // Catches every exception type, so none leaves the coroutine with the card still locked.
        failure = errorText(std::current_exception());
    }
    // The two routes are guarded separately: the card may already be gone while the navigator is
    // still open, or the other way round.
    if (!failure) {
        if (self)
            closeRoute();
        if (navigator)
            navigator->close();
        co_return;
    }
    // Everything below uses members, so a destroyed dialog has to stop here.
    if (!self)
        co_return;
    qCWarning(lcAuth) << "account deletion failed:" << *failure;
    setDeleting(false);
    setErrorMessage(messageForError(*failure));
    // Runs after setDeleting(false), because a disabled field cannot take the focus. Selecting the
    // text lets the next typed password replace the rejected one.
    if (m_variant == Variant::Password) {
        // Ready for another try.
        m_passwordField->setFocus(Qt::OtherFocusReason);
        m_passwordField->selectAll();
    }
    restartLiveLists();
}

void DeleteAccountConfirmDialog::restartLiveLists() {
    // The stores were cleared before the attempt; while the user is still signed in, the
    // calendar screen below must show their data again.
    if (!m_auth.user())
        return;
    m_events.listenToEvents();
    m_calendars.listenToCalendars();
}

// Calls must come in pairs, true and then false. A second true in a row would save the already
// disabled state, and the route would stay undismissible afterwards.
void DeleteAccountConfirmDialog::setDeleting(bool deleting) {
    m_isDeleting = deleting;
    if (OverlayRoute* shown = route()) {
        if (deleting) {
            // Remembered so that unlocking restores the route's own setting instead of making
            // every route dismissible.
            m_wasDismissible = shown->isDismissible();
            shown->setDismissible(false);
        } else {
            shown->setDismissible(m_wasDismissible);
        }
    }
    m_passwordField->setEnabled(!deleting);
    m_revealAction->setEnabled(!deleting);
    m_cancelButton->setEnabled(!deleting);
    m_deleteButton->setEnabled(!deleting);
    // The spinner takes the label's place; the button keeps its width.
    m_deleteButton->setMinimumWidth(deleting ? m_deleteButton->width() : 0);
    // Clearing the text would let the layout shrink the button, which the minimum width pinned
    // just above prevents; when the deletion ends, the 0 there lifts the pin.
    m_deleteButton->setText(deleting ? QString() : deleteLabel);
    // Centred from the current sizes on each call: a button 80 wide and a spinner 16 wide put it
    // at x 32.
    m_spinner->move((m_deleteButton->width() - m_spinner->width()) / 2,
                    (m_deleteButton->height() - m_spinner->height()) / 2);
    m_spinner->setVisible(deleting);
}

// No value hides the box. An empty string is still a value and would show the box without text.
void DeleteAccountConfirmDialog::setErrorMessage(std::optional<QString> message) {
    m_errorMessage = std::move(message);
    m_errorLabel->setText(m_errorMessage.value_or(QString()));
    m_errorBox->setVisible(m_errorMessage.has_value());
}

void DeleteAccountConfirmDialog::setObscurePassword(bool obscure) {
    m_obscurePassword = obscure;
    m_passwordField->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    // A struck-through eye while hidden, an open eye while shown.
    m_revealAction->setIcon(
        AccountIcons::icon(obscure ? AccountIcons::Icon::EyeOff : AccountIcons::Icon::Eye,
                           QColor::fromRgba(Theme::palette().onSurfaceVariant), 20));
    // The tooltip names what a click will do, so it is the opposite of the current state.
    m_revealAction->setToolTip(obscure ? QStringLiteral("Show password")
                                       : QStringLiteral("Hide password"));
}

void DeleteAccountConfirmDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_isDeleting) {
        // Accepting the event also keeps it from travelling on to parent widgets that might act on
        // Escape.
        event->accept(); // cannot be closed while deleting
        return;
    }
    AlertCard::keyPressEvent(event);
}

// The focus request waits for the next turn of the event loop, after the current show handling is
// done. The field is the timer's context, so the request is dropped if the field is destroyed
// first. In the other variants the field is hidden and the focus is left alone.
void DeleteAccountConfirmDialog::showEvent(QShowEvent* event) {
    AlertCard::showEvent(event);
    if (m_variant == Variant::Password)
        QTimer::singleShot(0, m_passwordField,
                           [field = m_passwordField] { field->setFocus(Qt::OtherFocusReason); });
}
