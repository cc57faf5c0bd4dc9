#pragma once

#include <app/utils/stream.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

// The signed-in user as the authentication service describes it.
struct AuthUser {
    QString uid;
    QString email;           // empty when the account has none
    QString displayName;     // empty when unknown
    QString photoUrl;        // empty when unknown
    QStringList providerIds; // "password", "google.com"

    friend bool operator==(const AuthUser&, const AuthUser&) = default;
};

// What proves who the user is: an e-mail and password, or Google's tokens.
struct AuthCredential {
    enum class Kind { EmailPassword, Google };
    Kind kind = Kind::EmailPassword;
    QString email;
    QString password;
    QString accessToken;
    QString idToken;
    QString nonce; // the nonce the Google ID token must carry

    static AuthCredential emailPassword(QString email, QString password) {
        return {Kind::EmailPassword, std::move(email), std::move(password), {}, {}, {}};
    }
    static AuthCredential google(QString accessToken, QString idToken, QString nonce = {}) {
        return {Kind::Google, {}, {}, std::move(accessToken), std::move(idToken), std::move(nonce)};
    }
};

// Accounts and the signed-in state. Failures are AuthErrors with the codes the sign-in
// screen tells apart ("user-not-found", "wrong-password", "invalid-email", ...).
class AuthService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // First the current state, then one event after every sign-in, sign-out and deletion.
    virtual Stream<std::optional<AuthUser>> authStateChanges() = 0;
    virtual std::optional<AuthUser> currentUser() const = 0;

    virtual QCoro::Task<> signInWithEmailAndPassword(QString email, QString password) = 0;
    virtual QCoro::Task<> createUserWithEmailAndPassword(QString email, QString password) = 0;
    virtual QCoro::Task<> signInWithCredential(AuthCredential credential) = 0;
    virtual QCoro::Task<> signOut() = 0;
    virtual QCoro::Task<> reauthenticate(AuthCredential credential) = 0;
    virtual QCoro::Task<> deleteCurrentUser() = 0;
};
