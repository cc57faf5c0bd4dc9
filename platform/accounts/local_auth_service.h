#pragma once

#include <platform/common/auth_state_listeners.h>
#include <platform/common/worker.h>

#include <app/services/auth_service.h>

#include <memory>
#include <optional>
#include <vector>

class AccountStore;
class IdTokenCheck;
struct IdTokenClaims;

// The embedded accounts: e-mail and password accounts (argon2id hashes), accounts linked
// to a Google user (by the subject of a verified ID token) and the signed-in session, kept
// in one SQLite file so that the user stays signed in across restarts. Disk work and
// hashing run on the worker thread; the current user is kept in memory.
class LocalAuthService : public AuthService {
    Q_OBJECT
public:
    // Opens or creates the accounts file and restores the signed-in user. Throws an
    // AppError naming the file and the cause when it cannot be opened.
    explicit LocalAuthService(const QString& path, QObject* parent = nullptr);
    // With `readOnly` (the data folder cannot be written), the file is read as it is: the
    // signed-in user is restored, and signing in, up or out fails.
    LocalAuthService(const QString& path, bool readOnly, QObject* parent = nullptr);
    ~LocalAuthService() override;

    // Google credentials are accepted once a verifier of their ID tokens is set.
    void setIdTokenVerifier(std::unique_ptr<IdTokenCheck> verifier);

    Stream<std::optional<AuthUser>> authStateChanges() override;
    std::optional<AuthUser> currentUser() const override { return m_current; }

    QCoro::Task<> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<> signInWithCredential(AuthCredential credential) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<> reauthenticate(AuthCredential credential) override;
    QCoro::Task<> deleteCurrentUser() override;

private:
    template <typename F> auto onStore(F fn);
    // Runs fn(AccountStore&), which gives the user it signed in, and makes that user the
    // current one.
    template <typename F> QCoro::Task<> signInOnStore(F fn, const char* done);
    QCoro::Task<IdTokenClaims> verifyGoogle(AuthCredential credential);
    QCoro::Task<> signInWithGoogle(AuthCredential credential);
    QCoro::Task<> reauthenticateWithGoogle(AuthUser current, AuthCredential credential);
    void setCurrentUser(std::optional<AuthUser> user);

    std::unique_ptr<AccountStore> m_store; // touched only on the worker thread
    std::unique_ptr<IdTokenCheck> m_verifier;
    Worker m_worker;
    std::optional<AuthUser> m_current;
    AuthStateListeners m_listeners;
};
