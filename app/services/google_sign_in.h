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
    // Ends a sign-in that waits for the user; its signIn() then gives no account. A
    // chooser that never waits outside the app has nothing to end.
    virtual void cancel() {}

signals:
    // A sign-in now waits for the user in the web browser; the app shows that it waits
    // and offers cancel().
    void waitingForBrowser();
    // That wait is over: an account was chosen, or the sign-in was cancelled, timed out
    // or failed.
    void browserWaitFinished();
};
