#include "auth_provider.h"

#include <app/services/google_sign_in.h>
#include <app/services/plugin_registry.h>
#include <app/utils/errors.h>

#include <QPointer>

namespace {

bool hasProvider(const std::optional<AuthUser>& user, const QString& providerId) {
    return user && user->providerIds.contains(providerId);
}

} // namespace

AuthProvider::AuthProvider(PluginRegistry& registry, QObject* parent)
    : QObject(parent)
    , m_auth(*registry.get<AuthService>(PluginRegistry::AuthName))
    , m_google(registry.get<GoogleSignIn>(PluginRegistry::GoogleSignInName))
    , m_service(registry) {
    m_stateSubscription = m_auth.authStateChanges().listen([this](const std::optional<AuthUser>& user) {
        m_user = user;
        emit changed();
    });
}

QCoro::Task<> AuthProvider::busy(std::function<QCoro::Task<>()> body) {
    QPointer<AuthProvider> self(this);
    setLoading(true);
    try {
        co_await body();
    } catch (...) {
        if (self)
            setLoading(false);
        throw;
    }
    if (self)
        setLoading(false);
}

void AuthProvider::setLoading(bool loading) {
    m_isLoading = loading;
    emit changed();
}

GoogleSignIn& AuthProvider::googleSignIn() const {
    if (!m_google)
        throw AuthError(QStringLiteral("google-sign-in-unavailable"),
                        QStringLiteral("Google sign-in is not available in this build."));
    return *m_google;
}

QCoro::Task<> AuthProvider::signInWithEmailAndPassword(QString email, QString password) {
    co_await busy([this, email, password]() -> QCoro::Task<> {
        co_await m_auth.signInWithEmailAndPassword(email, password);
    });
}

QCoro::Task<> AuthProvider::signUpWithEmailAndPassword(QString email, QString password) {
    co_await busy([this, email, password]() -> QCoro::Task<> {
        co_await m_auth.createUserWithEmailAndPassword(email, password);
    });
}

QCoro::Task<> AuthProvider::signInWithGoogle() {
    co_await busy([this]() -> QCoro::Task<> {
        const std::optional<GoogleAccount> account = co_await googleSignIn().signIn();
        if (!account)
            co_return; // cancelled in the chooser: not an error
        co_await m_auth.signInWithCredential(
            AuthCredential::google(account->accessToken, account->idToken, account->nonce));
    });
}

QCoro::Task<> AuthProvider::signOut() {
    // Both sign-outs start together; the state stream then delivers no user.
    auto serviceSignOut = m_auth.signOut();
    if (m_google) {
        auto googleSignOut = m_google->signOut();
        co_await serviceSignOut;
        co_await googleSignOut;
    } else {
        co_await serviceSignOut;
    }
}

bool AuthProvider::isGoogleUser() const {
    return hasProvider(m_auth.currentUser(), QStringLiteral("google.com"));
}

bool AuthProvider::isEmailPasswordUser() const {
    return hasProvider(m_auth.currentUser(), QStringLiteral("password"));
}

QCoro::Task<> AuthProvider::reauthenticateWithPassword(QString password) {
    const std::optional<AuthUser> user = m_auth.currentUser();
    if (!user || user->email.isEmpty())
        throw AppError(QStringLiteral("No user signed in"));
    co_await m_auth.reauthenticate(AuthCredential::emailPassword(user->email, password));
}

QCoro::Task<> AuthProvider::reauthenticateWithGoogle() {
    QPointer<AuthProvider> self(this);
    if (!m_auth.currentUser())
        throw AppError(QStringLiteral("No user signed in"));
    // Forget the last choice so that the chooser is shown again.
    co_await googleSignIn().signOut();
    if (!self)
        co_return;
    const std::optional<GoogleAccount> account = co_await googleSignIn().signIn();
    if (!self)
        co_return;
    if (!account)
        throw AppError(QStringLiteral("Re-authentication cancelled"));
    co_await m_auth.reauthenticate(
        AuthCredential::google(account->accessToken, account->idToken, account->nonce));
}

QCoro::Task<> AuthProvider::deleteAccount(std::optional<QString> password) {
    co_await busy([this, password]() -> QCoro::Task<> {
        QPointer<AuthProvider> self(this);
        if (!m_auth.currentUser())
            throw AppError(QStringLiteral("No user signed in"));
        if (isEmailPasswordUser() && password)
            co_await reauthenticateWithPassword(*password);
        else if (isGoogleUser())
            co_await reauthenticateWithGoogle();
        if (!self)
            co_return;
        if (!m_auth.currentUser())
            throw AppError(QStringLiteral("User lost after re-authentication"));
        co_await m_service.deleteAllUserData();
        if (!self)
            co_return;
        co_await m_auth.deleteCurrentUser();
        if (!self)
            co_return;
        if (m_google)
            co_await m_google->signOut();
    });
}
