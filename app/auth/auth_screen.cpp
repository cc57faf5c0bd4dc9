/*
 * Builds the sign-in page and runs its sign-in calls. Brand, banner and card are stacked in a
 * scroll area; the card's buttons and form report back here, where flags are changed or a
 * coroutine is started. submit() and signInWithGoogle() clear the banner, await the provider and
 * turn a caught exception into text with authErrorMessage(), which showError() displays for a
 * limited time. The screen may be gone by the time a call ends, so both check a QPointer before
 * using members again. In the constructor the card has to be built before updateFromStore() and
 * the logo load, which reach into it.
 */
#include "auth_screen.h"

#include "auth_card.h"
#include "auth_email_form.h"
#include "auth_error_banner.h"
#include "auth_icons.h"
#include "google_logo.h"
#include "social_button.h"
#include <app/ui/style/style_sheet.h>

#include <app/providers/auth_provider.h>
#include <app/ui/style/theme.h>
#include <app/utils/errors.h>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <utility>

namespace {

constexpr int appIconSize = 80;
constexpr int appIconRadius = 20;
constexpr int cardGap = 12; // between the buttons of the card
constexpr int bannerGap = 16;

// Messages of the authentication error codes the screen tells apart; first match wins.
constexpr std::array<std::pair<const char*, const char*>, 13> authMessages = {{
    {"user-not-found", "No account found with this email. Would you like to sign up?"},
    {"wrong-password", "Incorrect password. Please try again."},
    {"invalid-credential", "Invalid email or password. Please check and try again."},
    {"invalid-email", "Please enter a valid email address."},
    {"user-disabled", "This account has been disabled. Please contact support."},
    {"too-many-requests", "Too many attempts. Please try again later."},
    {"email-already-in-use", "An account already exists with this email. Try signing in instead."},
    {"weak-password", "Password is too weak. Use at least 6 characters."},
    {"operation-not-allowed", "Email/password sign-in is not enabled."},
    {"network-request-failed", "Network error. Please check your connection."},
    {"account-exists-with-different-credential",
     "An account already exists with this email using a different sign-in method."},
    {"popup-closed-by-user", "Sign-in was cancelled."},
    {"cancelled-popup-request", "Sign-in was cancelled."},
}};

const QString networkMessage = QStringLiteral("Network error. Please check your connection.");
// signInWithGoogle() searches the finished text for "cancelled" to decide whether to stay silent,
// so this text and the two cancelled entries of the table must keep that lower-case word.
const QString cancelledMessage = QStringLiteral("Sign-in was cancelled.");

// Returns the text to show under the field, or an empty string when the address passes. Blanks
// alone count as empty; beyond that only an @ is required, so "a@" passes here and is left to the
// provider.
QString validateEmail(const QString& text) {
    if (text.trimmed().isEmpty())
        return QStringLiteral("Please enter your email");
    if (!text.contains(QLatin1Char('@')))
        return QStringLiteral("Please enter a valid email");
    return {};
}

// The password is taken exactly as typed: spaces count.
QString validatePassword(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("Please enter your password");
    if (text.size() < 6)
        return QStringLiteral("Password must be at least 6 characters");
    return {};
}

// Rethrowing is how an exception_ptr is looked into. It must not be null, which submit() ensures
// by returning early when nothing failed.
bool isAuthError(const std::exception_ptr& error, const QString& code) {
    try {
        std::rethrow_exception(error);
    } catch (const AuthError& e) {
        return e.code() == code;
    } catch (...) {
        return false;
    }
}

QPixmap roundedAppIcon(qreal dpr) {
    const QImage source(QStringLiteral(":/app_icon.png"));
    // The pixmap is sized in device pixels while the painter works in logical ones: at a ratio of
    // 2 it holds 160 x 160 pixels, yet the drawing below still spans 0 to 80.
    QPixmap icon(QSize(appIconSize, appIconSize) * dpr);
    icon.setDevicePixelRatio(dpr);
    // A new pixmap holds undefined pixels; without this fill they would show in the corners
    // outside the clip.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, appIconSize, appIconSize), appIconRadius, appIconRadius);
    p.setClipPath(clip);
    p.drawImage(QRectF(0, 0, appIconSize, appIconSize), source);
    return icon;
}

// A slim bar that only shows its handle, as in the rest of the app's panels.
QString scrollBarStyle() {
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
               "  min-height: 32px; }"
               "QScrollBar::handle:vertical:hover { background: %2; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(StyleSheet::color(Theme::palette().onSurface, 0.22),
             StyleSheet::color(Theme::palette().onSurface, 0.38));
}

QLabel* label(const QString& text, const QString& name, const QFont& font, Theme::Role color,
              QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    Theme::setWidgetColor(l, QPalette::WindowText, color);
    return l;
}

} // namespace

// The provider is kept by reference and must outlive the screen.
AuthScreen::AuthScreen(AuthProvider& auth, QWidget* parent)
    : QWidget(parent)
    , m_auth(auth) {
    setObjectName(QStringLiteral("AuthScreen"));
    setAutoFillBackground(true);
    Theme::setWidgetColor(this, QPalette::Window, &Theme::Palette::surface);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("authScroll"));
    // The page becomes at least as tall as the viewport, which gives the two stretches around the
    // column room to centre it. When the content is taller, the stretches shrink to nothing and
    // the page scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    Theme::follow(scroll,
                  [scroll] { scroll->verticalScrollBar()->setStyleSheet(scrollBarStyle()); });

    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    m_page = new QVBoxLayout(page);
    m_page->setSpacing(0);

    auto* column = new QWidget(page);
    column->setObjectName(QStringLiteral("authColumn"));
    column->setMaximumWidth(AuthCard::maxWidth);
    auto* items = new QVBoxLayout(column);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    items->addWidget(buildBrand());
    items->addSpacing(32);
    // The banner and its gap to the card come and go together.
    m_bannerSlot = new QWidget(column);
    auto* slot = new QVBoxLayout(m_bannerSlot);
    slot->setContentsMargins(0, 0, 0, bannerGap);
    m_banner = new AuthErrorBanner(m_bannerSlot);
    slot->addWidget(m_banner);
    m_bannerSlot->hide();
    connect(m_banner, &AuthErrorBanner::closeRequested, this,
            [this] { setErrorMessage(std::nullopt); });
    items->addWidget(m_bannerSlot);
    m_card = buildCard();
    items->addWidget(m_card);

    m_page->addStretch(1);
    m_page->addWidget(column, 0, Qt::AlignHCenter);
    m_page->addStretch(1);
    scroll->setWidget(page);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroll);

    connect(&m_auth, &AuthProvider::changed, this, &AuthScreen::updateFromStore);
    // The signal reports only later changes, so the current state is read once here.
    updateFromStore();

    // The logo arrives whenever it arrives; the "G" stands in until then.
    m_googleLogo = new GoogleLogo(this);
    connect(m_googleLogo, &GoogleLogo::finished, this, &AuthScreen::showGoogleLogo);
    m_googleLogo->load();
}

QWidget* AuthScreen::buildBrand() {
    auto* brand = new QWidget(this);
    auto* column = new QVBoxLayout(brand);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* icon = new QLabel(brand);
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setFixedSize(appIconSize, appIconSize);
    icon->setPixmap(roundedAppIcon(devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(label(QStringLiteral("Lumera"), QStringLiteral("titleLabel"),
                            Theme::font(TypeScale::display, QFont::Bold),
                            &Theme::Palette::onSurface, brand));
    column->addSpacing(6);
    column->addWidget(label(QStringLiteral("See your entire year at a glance"),
                            QStringLiteral("taglineLabel"), Theme::font(TypeScale::bodyLarge),
                            &Theme::Palette::onSurfaceVariant, brand));
    return brand;
}

AuthCard* AuthScreen::buildCard() {
    auto* card = new AuthCard(this);
    QVBoxLayout* content = card->contentLayout();
    content->setSpacing(0);

    m_googleButton = new SocialButton(
        AuthIcons::icon(AuthIcons::Glyph::LetterG, QColor::fromRgba(Theme::palette().onSurface)),
        QSize(24, 24), QStringLiteral("Continue with Google"), card);
    m_googleButton->setObjectName(QStringLiteral("googleButton"));
    // The glyph gets its colour when the icon is made, so a new palette needs a new icon. Once the
    // downloaded logo is in place the button must be left alone, or the "G" would come back.
    Theme::follow(m_googleButton, [this] {
        if (!m_googleLogoShown) // the logo keeps its own colours
            m_googleButton->setIcon(AuthIcons::icon(AuthIcons::Glyph::LetterG,
                                                    QColor::fromRgba(Theme::palette().onSurface)));
    });
    // The returned task is dropped and nobody awaits it, which is why the coroutine catches every
    // exception of the call itself. submit() is started the same way.
    connect(m_googleButton, &SocialButton::clicked, this, [this] { (void)signInWithGoogle(); });
    content->addWidget(m_googleButton);
    content->addSpacing(cardGap);

    m_emailButton = new SocialButton(
        AuthIcons::icon(AuthIcons::Glyph::Mail, QColor::fromRgba(Theme::palette().onSurface)),
        QSize(20, 20), QStringLiteral("Continue with Email"), card);
    m_emailButton->setObjectName(QStringLiteral("emailButton"));
    Theme::follow(m_emailButton, [button = m_emailButton] {
        button->setIcon(
            AuthIcons::icon(AuthIcons::Glyph::Mail, QColor::fromRgba(Theme::palette().onSurface)));
    });
    connect(m_emailButton, &SocialButton::clicked, this, [this] { setShowEmailForm(true); });
    content->addWidget(m_emailButton);

    m_emailForm = new AuthEmailForm(card);
    m_emailForm->hide();
    content->addWidget(m_emailForm);
    connect(m_emailForm, &AuthEmailForm::closeRequested, this, [this] { setShowEmailForm(false); });
    connect(m_emailForm, &AuthEmailForm::submitRequested, this, [this] { (void)submit(); });
    connect(m_emailForm, &AuthEmailForm::modeSwitchRequested, this,
            [this] { setSignUp(!m_isSignUp); });
    connect(m_emailForm, &AuthEmailForm::obscureToggleRequested, this,
            [this] { setObscurePassword(!m_obscurePassword); });
    return card;
}

void AuthScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bound is exclusive: a width of 600 still gets the margin of 24, while 601 gets 48.
    const int margin = width() > wideWidth ? wideMargin : narrowMargin;
    m_page->setContentsMargins(margin, margin, margin, margin);
}

void AuthScreen::updateFromStore() {
    const bool loading = m_auth.isLoading();
    m_googleButton->setEnabled(!loading);
    m_emailForm->setLoading(loading);
}

void AuthScreen::showGoogleLogo(bool loaded) {
    if (!loaded)
        return;
    // From now on the theme callback set up in buildCard() no longer redraws the letter.
    m_googleLogoShown = true;
    m_googleButton->setIcon(m_googleLogo->icon());
    m_googleButton->setIconSize(QSize(20, 20));
    m_googleButton->update();
}

void AuthScreen::setShowEmailForm(bool show) {
    // Asking for the current state again must not prepare another animation or move the focus.
    if (m_showEmailForm == show)
        return;
    m_showEmailForm = show;
    m_card->animateNextChange();
    m_emailButton->setVisible(!show);
    m_emailForm->setVisible(show);
    if (show) {
        m_emailForm->emailEdit()->setFocus(Qt::OtherFocusReason);
    } else {
        // A closed form forgets its validation state; the typed text stays.
        m_emailForm->setFieldErrors({}, {});
    }
}

void AuthScreen::setSignUp(bool signUp) {
    // The flag chooses the provider call in submit(), so it has to change together with what the
    // form displays.
    m_isSignUp = signUp;
    m_emailForm->setSignUp(signUp);
}

void AuthScreen::setObscurePassword(bool obscure) {
    m_obscurePassword = obscure;
    m_emailForm->setObscurePassword(obscure);
}

// The only place that changes the stored message, which keeps m_errorMessage, the banner's text
// and the slot's visibility in step. Presence decides, not content: an empty string would still
// open the slot, and only nullopt closes it.
void AuthScreen::setErrorMessage(const std::optional<QString>& message) {
    m_errorMessage = message;
    m_banner->setMessage(message.value_or(QString()));
    m_bannerSlot->setVisible(message.has_value());
}

void AuthScreen::showError(const QString& message) {
    setErrorMessage(message);
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("errorTimer"));
    timer->setSingleShot(true);
    // Each showing has its own timer, which clears only its own message.
    connect(timer, &QTimer::timeout, this, [this, timer, message] {
        timer->deleteLater();
        // With 5000 ms, show A at 0 and a different B at 3000: at 5000 the timer of A finds B
        // stored and leaves it, and B is cleared at 8000. After the banner was closed by hand
        // nothing is stored, so the comparison is false.
        if (m_errorMessage == message)
            setErrorMessage(std::nullopt);
    });
    timer->start(m_errorDisplayMs);
}

bool AuthScreen::validateForm() {
    // Both fields are checked even if the first one fails, so that both errors appear at once. A
    // field that passes hands on an empty text.
    const QString emailError = validateEmail(m_emailForm->emailEdit()->text());
    const QString passwordError = validatePassword(m_emailForm->passwordEdit()->text());
    m_emailForm->setFieldErrors(emailError, passwordError);
    return emailError.isEmpty() && passwordError.isEmpty();
}

QCoro::Task<> AuthScreen::submit() {
    // Input that fails validation ends here, before the banner is touched or the provider is
    // called.
    if (!validateForm())
        co_return;
    setErrorMessage(std::nullopt);
    // The screen may be destroyed during the await. The form's texts are therefore copied into the
    // coroutine's frame first, and afterwards no member is used until self has been checked.
    QPointer<AuthScreen> self(this);
    AuthProvider& auth = m_auth;
    const QString email = m_emailForm->emailEdit()->text().trimmed();
    const QString password = m_emailForm->passwordEdit()->text();
    std::exception_ptr failure;
    try {
        if (m_isSignUp)
            co_await auth.signUpWithEmailAndPassword(email, password);
        else
            co_await auth.signInWithEmailAndPassword(email, password);
    } catch (...) {
        failure = std::current_exception();
    }
    // On success the root swaps the screen; a failure for a screen that is gone is moot.
    if (!self || !failure)
        co_return;
    showError(authErrorMessage(failure));
    // For an unknown account the form moves on to sign-up. The message shown above stays, since
    // setSignUp() does not touch the banner.
    if (isAuthError(failure, QStringLiteral("user-not-found")))
        setSignUp(true);
}

QCoro::Task<> AuthScreen::signInWithGoogle() {
    setErrorMessage(std::nullopt);
    QPointer<AuthScreen> self(this);
    AuthProvider& auth = m_auth;
    std::exception_ptr failure;
    try {
        co_await auth.signInWithGoogle();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    // Both cancel codes of the table, and other errors whose text mentions "cancel" but not
    // "network", come out as "Sign-in was cancelled.", so one test of the text covers them.
    const QString message = authErrorMessage(failure);
    // Every way of cancelling stays silent.
    if (!message.contains(QLatin1String("cancelled")))
        showError(message);
}

QString AuthScreen::authErrorMessage(const std::exception& error) {
    // A listed code wins over the provider's own wording, which is used only for codes outside the
    // table. An unlisted code with an empty message gets the general sentence.
    if (auto* auth = dynamic_cast<const AuthError*>(&error)) {
        for (const auto& [code, message] : authMessages)
            if (auth->code() == QLatin1String(code))
                return QString::fromUtf8(message);
        return auth->message().isEmpty() ? QStringLiteral("An error occurred. Please try again.")
                                         : auth->message();
    }
    // Other exception types carry no code, so their lower-cased text is searched instead. The
    // order matters: "Network request cancelled" matches the first test and is reported as a
    // network error.
    const QString text = errorText(error).toLower();
    if (text.contains(QLatin1String("network")))
        return networkMessage;
    if (text.contains(QLatin1String("cancel")))
        return cancelledMessage;
    return QStringLiteral("Something went wrong. Please try again.");
}

// Unpacks the pointer, which must not be null, for the overload above. Anything thrown that is not
// a std::exception gets the general text.
QString AuthScreen::authErrorMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return authErrorMessage(e);
    } catch (...) {
        return QStringLiteral("Something went wrong. Please try again.");
    }
}
