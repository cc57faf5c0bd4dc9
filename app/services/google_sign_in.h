#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// An account chosen in Google's sign-in flow, with its tokens.
struct GoogleAccount {
    QString email;
    QString accessToken;
    QString idToken;
    QString nonce; // the nonce sent with the request, to be checked in the ID token
};

// The Google account chooser. signIn() gives no account when the user cancels.
class GoogleSignIn : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<std::optional<GoogleAccount>> signIn() = 0;
    // Forgets the chosen account, so that the next sign-in asks again.
    virtual QCoro::Task<> signOut() = 0;
};
