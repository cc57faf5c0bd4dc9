#pragma once

#include <platform/common/auth_state_listeners.h>

#include <app/services/auth_service.h>

#include <memory>
#include <optional>
#include <vector>

class PgConnection;
class ServerSessionFile;

// Accounts on the server. Sign-in functions run there (bcrypt, lockout) and give a session
// token, which this program keeps in its data folder so that the user stays signed in; the
// server keeps only the token's digest. A password is checked in one call and its outcome
// fetched in the next (two round trips), so that the server counts every check it tells;
// deleting the account needs a re-authentication just before. Nothing here waits on the
// UI thread. When the server no longer knows the token (it expired, or the
// account was deleted on another machine) the user is signed out here too.
class PgAuthService : public AuthService {
    Q_OBJECT
public:
    PgAuthService(PgConnection& connection, std::unique_ptr<ServerSessionFile> session,
                  QObject* parent = nullptr);
    ~PgAuthService() override;

    Stream<std::optional<AuthUser>> authStateChanges() override;
    std::optional<AuthUser> currentUser() const override { return m_current; }

    QCoro::Task<> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<> signInWithCredential(AuthCredential credential) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<> reauthenticate(AuthCredential credential) override;
    QCoro::Task<> deleteCurrentUser() override;

signals:
    // The session token changed: the document database listens anew.
    void sessionChanged();

private:
    // Has the server check a password (sign-in or re-authentication); gives the attempt id.
    QCoro::Task<QByteArray> beginAttempt(QByteArray function, QString email, QString password);
    // Runs one of the server's sign-in functions and signs in the user it gives.
    QCoro::Task<> signInWith(QByteArray sql, QList<QByteArray> parameters);
    // Checks the restored session once connected; an ended one signs out.
    QCoro::Task<> confirmSession();
    void setSession(const QString& token, std::optional<AuthUser> user);

    PgConnection& m_connection;
    std::unique_ptr<ServerSessionFile> m_session;
    std::optional<AuthUser> m_current;
    AuthStateListeners m_listeners;
};
