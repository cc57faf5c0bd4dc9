/*
 * Builds the e-mail and password form and keeps its widgets in line with the state handed in
 * through the setters. Requests leave as signals, and the form does not act on them itself: a
 * click on the eye or on the mode link changes nothing here until the owner calls
 * setObscurePassword() or setSignUp(). m_signUp and m_loading together decide the main button's
 * label, so both setters end up in setLoading(). The setters use the child widgets without null
 * checks, so the build methods have to run first.
 */
#include "auth_email_form.h"

#include "auth_icons.h"
#include "auth_text_field.h"
#include <app/ui/style/style_sheet.h>

#include <app/ui/busy_spinner.h>
#include <app/ui/style/theme.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The submit button's style sheet repeats this 48 as text; change both together.
constexpr int buttonHeight = 48;
constexpr int spinnerSize = 20;

// The 18px radius is half of the 36 pixel size set in iconButton(), which makes the hover
// background a circle. The colours are written into the string, so a button keeps those of the
// palette it was built with.
QString iconButtonStyle() {
    return QStringLiteral(
               "QToolButton { border: none; border-radius: 18px; background: transparent; }"
               "QToolButton:hover { background: %1; }"
               "QToolButton:pressed { background: %2; }")
        .arg(StyleSheet::color(Theme::palette().onSurface, 0.08),
             StyleSheet::color(Theme::palette().onSurface, 0.12));
}

QToolButton* iconButton(AuthIcons::Glyph glyph, const QString& name, const QString& tip,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(AuthIcons::icon(glyph, QColor::fromRgba(Theme::palette().onSurfaceVariant)));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(36, 36);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    button->setStyleSheet(iconButtonStyle());
    return button;
}

} // namespace

AuthEmailForm::AuthEmailForm(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emailForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(8);
    column->addWidget(buildHeader());
    column->addSpacing(14);
    // Creates m_email and m_password, so it has to come before they are added to the column;
    // buildActions() does the same for m_submit and m_switch.
    buildFields();
    column->addWidget(m_email);
    column->addSpacing(12);
    column->addWidget(m_password);
    column->addSpacing(20);
    buildActions();
    column->addWidget(m_submit);
    column->addSpacing(6);
    column->addWidget(m_switch, 0, Qt::AlignHCenter);
    // Gives the title, the link and, through setLoading(), the main button their first texts.
    setSignUp(false);
    setObscurePassword(true);
}

QWidget* AuthEmailForm::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel(header);
    // Rendered for the screen's pixel ratio: at a ratio of 2 the 20 pixel icon gets 40 device
    // pixels and stays sharp.
    icon->setPixmap(
        AuthIcons::icon(AuthIcons::Glyph::Mail, QColor::fromRgba(Theme::palette().primary))
            .pixmap(QSize(20, 20), devicePixelRatioF()));
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("emailFormTitle"));
    m_title->setFont(Theme::font(TypeScale::subtitle, QFont::Medium));
    auto* close =
        iconButton(AuthIcons::Glyph::Close, QStringLiteral("emailFormClose"), tr("Close"), header);
    connect(close, &QToolButton::clicked, this, &AuthEmailForm::closeRequested);
    row->addWidget(icon);
    // The stretch lets the title take the spare width, which pushes the close button to the right
    // edge.
    row->addWidget(m_title, 1);
    row->addWidget(close);
    return header;
}

void AuthEmailForm::buildFields() {
    // emailEdit() and passwordEdit() reach through these members, so each field is created before
    // its editor is set up.
    m_email = new AuthTextField(QStringLiteral("email"), QStringLiteral("Email"), this);
    emailEdit()->setPlaceholderText(emailHint);
    emailEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // Enter in the e-mail field moves on to the password.
    connect(emailEdit(), &QLineEdit::returnPressed, this,
            [this] { passwordEdit()->setFocus(Qt::TabFocusReason); });

    m_password = new AuthTextField(QStringLiteral("password"), QStringLiteral("Password"), this);
    // Asks input methods not to show the password as it is typed, capitalise it or offer word
    // predictions for it.
    passwordEdit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoAutoUppercase |
                                        Qt::ImhNoPredictiveText);
    // The tooltip is left empty because setObscurePassword() fills it in at the end of the
    // constructor.
    m_eye = iconButton(AuthIcons::Glyph::Eye, QStringLiteral("passwordToggle"), QString(), this);
    m_password->setTrailingButton(m_eye);
    connect(m_eye, &QToolButton::clicked, this, &AuthEmailForm::obscureToggleRequested);
    connect(passwordEdit(), &QLineEdit::returnPressed, this, [this] {
        // While loading, the disabled button stops clicks, but Enter in this field does not pass
        // through the button. The check keeps it from sending a second request.
        if (!m_loading)
            emit submitRequested();
    });
}

void AuthEmailForm::buildActions() {
    m_submit = new QPushButton(this);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setProperty("kind", QStringLiteral("filled"));
    m_submit->setFont(Theme::font(TypeScale::bodyLarge, QFont::Medium));
    m_submit->setCursor(Qt::PointingHandCursor);
    m_submit->setFixedHeight(buttonHeight);
    m_submit->setStyleSheet(
        QStringLiteral("QPushButton { border-radius: 10px; min-height: 48px; max-height: 48px; }"));
    connect(m_submit, &QPushButton::clicked, this, &AuthEmailForm::submitRequested);

    // The spinner sits centred on the button, in place of its label.
    auto* centre = new QHBoxLayout(m_submit);
    centre->setContentsMargins(0, 0, 0, 0);
    m_spinner = new BusySpinner(QColor::fromRgba(Theme::palette().primary), spinnerSize, m_submit);
    m_spinner->setObjectName(QStringLiteral("submitSpinner"));
    // A child that is not hidden explicitly would appear along with its parent.
    m_spinner->hide();
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);

    m_switch = new QPushButton(this);
    m_switch->setObjectName(QStringLiteral("modeSwitchLink"));
    m_switch->setProperty("kind", QStringLiteral("text"));
    m_switch->setFont(Theme::font(TypeScale::body, QFont::Medium));
    m_switch->setCursor(Qt::PointingHandCursor);
    connect(m_switch, &QPushButton::clicked, this, &AuthEmailForm::modeSwitchRequested);
}

QLineEdit* AuthEmailForm::emailEdit() const {
    return m_email->edit();
}

QLineEdit* AuthEmailForm::passwordEdit() const {
    return m_password->edit();
}

void AuthEmailForm::setSignUp(bool signUp) {
    m_signUp = signUp;
    m_title->setText(signUp ? QStringLiteral("Create account with email")
                            : QStringLiteral("Sign in with email"));
    m_switch->setText(signUp ? QStringLiteral("Already have an account? Sign In")
                             : QStringLiteral("Need an account? Sign Up"));
    // Called with the unchanged value to rewrite the button label for the new mode. During loading
    // the label stays empty, and the new text appears once loading ends.
    setLoading(m_loading);
}

// Just the display changes; the typed text stays as it is.
void AuthEmailForm::setObscurePassword(bool obscure) {
    passwordEdit()->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye offers to show the hidden text; a struck eye offers to hide it again.
    m_eye->setIcon(AuthIcons::icon(obscure ? AuthIcons::Glyph::Eye : AuthIcons::Glyph::EyeOff,
                                   QColor::fromRgba(Theme::palette().onSurfaceVariant)));
    m_eye->setToolTip(obscure ? tr("Show password") : tr("Hide password"));
}

// Going busy disables the button, empties its label and shows the spinner; going idle undoes all
// three and picks the label by m_signUp. The two text fields, the eye and the mode link stay
// usable meanwhile.
void AuthEmailForm::setLoading(bool loading) {
    m_loading = loading;
    m_submit->setEnabled(!loading);
    m_submit->setText(
        loading ? QString()
                : (m_signUp ? QStringLiteral("Create Account") : QStringLiteral("Sign In")));
    m_spinner->setVisible(loading);
}

// Sets both fields on each call, so a caller reporting one error also decides what happens to the
// other: setFieldErrors("", "Too short") clears the e-mail message.
void AuthEmailForm::setFieldErrors(const QString& email, const QString& password) {
    m_email->setErrorText(email);
    m_password->setErrorText(password);
}
