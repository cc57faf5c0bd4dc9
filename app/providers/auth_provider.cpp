/*
 * Runs sign-in, sign-up, sign-out, re-authentication and account deletion against the auth service
 * and the optional Google sign-in. The cached user comes from the service's state stream, while
 * the checks made before an operation ask the service directly. Sign-in, sign-up and deletion run
 * inside busy(), which raises the loading flag around them and passes errors on. Coroutines that
 * touch members after a wait first check a QPointer, because the provider may have been destroyed
 * meanwhile.
 */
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

// The auth service is dereferenced here, so it must be registered before this object is built;
// Google sign-in is kept as a pointer and may be null.
AuthProvider::AuthProvider(PluginRegistry& registry, QObject* parent)
    : QObject(parent)
    , m_auth(*registry.get<AuthService>(PluginRegistry::AuthName))
    , m_google(registry.get<GoogleSignIn>(PluginRegistry::GoogleSignInName))
    , m_service(registry) {
    m_stateSubscription =
        m_auth.authStateChanges().listen([this](const std::optional<AuthUser>& user) {
            // Stored before the signal, so that handlers of changed() read the new user.
            m_user = user;
            emit changed();
        });
}

QCoro::Task<> AuthProvider::busy(std::function<QCoro::Task<>()> body) {
    QPointer self(this);
    setLoading(true);
    try {
        // The body stays in this coroutine's frame, so what its lambda captured lives until the
        // task it returned has finished.
        auto running = body();
        co_await running;
    } catch (...) {
        // The flag drops before the error goes on, so a caller that handles it finds the provider
        // idle again.
        if (self)
            setLoading(false);
        throw;
    }
    if (self)
        setLoading(false);
}

void AuthProvider::setLoading(bool loading) {
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit changed();
}

GoogleSignIn& AuthProvider::googleSignIn() const {
    if (!m_google)
        throw AuthError(QStringLiteral("google-sign-in-unavailable"),
                        QStringLiteral("Google sign-in is not available in this build."));
    return *m_google;
}

// Tasks are kept in variables before co_await: GCC 12 destroys the temporaries of a
// co_await expression (arguments, lambda captures) twice.
QCoro::Task<> AuthProvider::signInWithEmailAndPassword(QString email, QString password) {
    auto task = busy(
        [this, email, password] { return m_auth.signInWithEmailAndPassword(email, password); });
    co_await task;
}

QCoro::Task<> AuthProvider::signUpWithEmailAndPassword(QString email, QString password) {
    auto task = busy(
        [this, email, password] { return m_auth.createUserWithEmailAndPassword(email, password); });
    co_await task;
}

QCoro::Task<> AuthProvider::signInWithGoogle() {
    auto task = busy([this]() -> QCoro::Task<> {
        // The chooser can stay open for long; m_auth is reached through this, so it must not be
        // used once the provider is gone.
        QPointer self(this);
        auto chooser = googleSignIn().signIn();
        const std::optional<GoogleAccount> account = co_await chooser;
        if (!self)
            co_return;
        if (!account)
            co_return; // cancelled in the chooser: not an error
        auto signIn = m_auth.signInWithCredential(
            AuthCredential::google(account->accessToken, account->idToken, account->nonce));
        co_await signIn;
    });
    co_await task;
}

QCoro::Task<> AuthProvider::signOut() {
    // Both sign-outs start together; the state stream then delivers no user.
    auto serviceSignOut = m_auth.signOut();
    if (m_google) {
        // Started before the first wait; after that only the two local tasks are used, so no check
        // of this is needed.
        auto googleSignOut = m_google->signOut();
        co_await serviceSignOut;
        co_await googleSignOut;
    } else {
        co_await serviceSignOut;
    }
}

std::optional<QString> AuthProvider::currentUserId() const {
    const auto user = m_auth.currentUser();
    return user ? std::optional<QString>(user->uid) : std::nullopt;
}

bool AuthProvider::isGoogleUser() const {
    return hasProvider(m_auth.currentUser(), QStringLiteral("google.com"));
}

bool AuthProvider::isEmailPasswordUser() const {
    return hasProvider(m_auth.currentUser(), QStringLiteral("password"));
}

QCoro::Task<> AuthProvider::reauthenticateWithPassword(QString password) {
    // The credential is built from the stored email, so a user without one is refused like a
    // missing user.
    const std::optional<AuthUser> user = m_auth.currentUser();
    if (!user || user->email.isEmpty())
        throw AppError(QStringLiteral("No user signed in"));
    auto reauthenticate =
        m_auth.reauthenticate(AuthCredential::emailPassword(user->email, password));
    co_await reauthenticate;
}

QCoro::Task<> AuthProvider::reauthenticateWithGoogle() {
    QPointer self(this);
    if (!m_auth.currentUser())
        throw AppError(QStringLiteral("No user signed in"));
    // Forget the last choice so that the chooser is shown again.
    auto forget = googleSignIn().signOut();
    co_await forget;
    if (!self)
        co_return;
    auto chooser = googleSignIn().signIn();
    const std::optional<GoogleAccount> account = co_await chooser;
    if (!self)
        co_return;
    // An error here, unlike in signInWithGoogle: deleteAccount must stop before it deletes data.
    if (!account)
        throw AppError(QStringLiteral("Re-authentication cancelled"));
    auto reauthenticate = m_auth.reauthenticate(
        AuthCredential::google(account->accessToken, account->idToken, account->nonce));
    co_await reauthenticate;
}

QCoro::Task<> AuthProvider::deleteAccount(std::optional<QString> password) {
    auto task = busy([this, password]() -> QCoro::Task<> {
        QPointer self(this);
        if (!m_auth.currentUser())
            throw AppError(QStringLiteral("No user signed in"));
        // A user with both providers goes by the argument: with a password it is checked, without
        // one the Google chooser opens.
        if (isEmailPasswordUser() && password) {
            auto reauthenticate = reauthenticateWithPassword(*password);
            co_await reauthenticate;
        } else if (isGoogleUser()) {
            auto reauthenticate = reauthenticateWithGoogle();
            co_await reauthenticate;
        }
        if (!self)
            co_return;
        if (!m_auth.currentUser())
            throw AppError(QStringLiteral("User lost after re-authentication"));
        // Data goes before the account: if this fails, the error leaves the lambda and the account
        // still exists.
        auto deleteData = m_service.deleteAllUserData();
        co_await deleteData;
        if (!self)
            co_return;
        auto deleteUser = m_auth.deleteCurrentUser();
        co_await deleteUser;
        if (!self || !m_google)
            co_return;
        auto forget = m_google->signOut();
        co_await forget;
    });
    co_await task;
}
