#pragma once

#include <QWidget>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

class AuthCard;
class AuthEmailForm;
class AuthErrorBanner;
class AuthProvider;
class GoogleLogo;
class QVBoxLayout;
class SocialButton;

// The screen shown whenever nobody is signed in: Google sign-in, and e-mail sign-in or
// sign-up. Every failure becomes one short message in a banner above the card. The screen
// never navigates: the root replaces it when the store reports a user.
class AuthScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int errorDisplayMs = 5000;
    static constexpr int wideWidth = 600; // wider windows get the wide margin
    static constexpr int wideMargin = 48;
    static constexpr int narrowMargin = 24;

    explicit AuthScreen(AuthProvider& auth, QWidget* parent = nullptr);

    bool isSignUp() const { return m_isSignUp; }
    bool obscurePassword() const { return m_obscurePassword; }
    bool showEmailForm() const { return m_showEmailForm; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    QCoro::Task<> submit();
    QCoro::Task<> signInWithGoogle();
    // Shows the message in the banner and clears it after a while unless another
    // message has replaced it.
    void showError(const QString& message);

    // The one text shown for any failure of a sign-in call.
    static QString authErrorMessage(const std::exception& error);
    static QString authErrorMessage(const std::exception_ptr& error);

    // How long a banner message stays (tests shorten it).
    void setErrorDisplayMs(int msecs) { m_errorDisplayMs = msecs; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildBrand();
    AuthCard* buildCard();
    void setShowEmailForm(bool show);
    void setSignUp(bool signUp);
    void setObscurePassword(bool obscure);
    void setErrorMessage(const std::optional<QString>& message);
    void updateFromStore();
    bool validateForm();
    void showGoogleLogo(bool loaded);

    AuthProvider& m_auth;
    bool m_isSignUp = false;
    bool m_obscurePassword = true;
    bool m_showEmailForm = false;
    std::optional<QString> m_errorMessage;
    int m_errorDisplayMs = errorDisplayMs;

    QVBoxLayout* m_page = nullptr;
    QWidget* m_bannerSlot = nullptr;
    AuthErrorBanner* m_banner = nullptr;
    AuthCard* m_card = nullptr;
    SocialButton* m_googleButton = nullptr;
    SocialButton* m_emailButton = nullptr;
    AuthEmailForm* m_emailForm = nullptr;
    GoogleLogo* m_googleLogo = nullptr;
    bool m_googleLogoShown = false;
};
