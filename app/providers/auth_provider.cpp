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
    m_stateSubscription =
        m_auth.authStateChanges().listen([this](const std::optional<AuthUser>& user) {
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

// Each task is named before it is awaited: GCC 12 destroys a lambda that is a temporary of
// a co_await expression twice when the awaited task throws.
QCoro::Task<> AuthProvider::signInWithEmailAndPassword(QString email, QString password) {
    auto task = busy([this, email, password]() -> QCoro::Task<> {
        co_await m_auth.signInWithEmailAndPassword(email, password);
    });
    co_await task;
}

QCoro::Task<> AuthProvider::signUpWithEmailAndPassword(QString email, QString password) {
    auto task = busy([this, email, password]() -> QCoro::Task<> {
        co_await m_auth.createUserWithEmailAndPassword(email, password);
    });
    co_await task;
}

QCoro::Task<> AuthProvider::signInWithGoogle() {
    auto task = busy([this]() -> QCoro::Task<> {
        const std::optional<GoogleAccount> account = co_await googleSignIn().signIn();
        if (!account)
            co_return; // cancelled in the chooser: not an error
        auto credential =
            AuthCredential::google(account->accessToken, account->idToken, account->nonce);
        co_await m_auth.signInWithCredential(std::move(credential));
    });
    co_await task;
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
