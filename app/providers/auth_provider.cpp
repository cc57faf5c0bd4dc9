#include "auth_provider.h"

#include <app/services/google_sign_in.h>
#include <app/services/plugin_registry.h>
#include <app/utils/errors.h>

namespace {

bool hasProvider(const std::optional<AuthUser>& user, const QString& providerId) {
    return user && user->providerIds.contains(providerId);
}

} // namespace

AuthProvider::AuthProvider(PluginRegistry& registry, QObject* parent)
    : QObject(parent)
    , m_auth(*registry.get<AuthService>(PluginRegistry::AuthName))
    , m_google(registry.get<GoogleSignIn>(PluginRegistry::GoogleSignInName)) {
    m_stateSubscription = m_auth.authStateChanges().listen([this](const std::optional<AuthUser>& user) {
        m_user = user;
        emit changed();
    });
}

QCoro::Task<> AuthProvider::busy(std::function<QCoro::Task<>()> body) {
    setLoading(true);
    try {
        co_await body();
    } catch (...) {
        setLoading(false);
        throw;
    }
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
