#pragma once

#include <app/services/google_sign_in.h>

#include <QByteArray>

// The account chooser in the user's browser, for a sign-in whose ID token someone else
// checks (the server in server mode): that checker issues the nonce the token must carry.
class BrowserSignIn : public GoogleSignIn {
    Q_OBJECT
public:
    using GoogleSignIn::GoogleSignIn;

    // The nonce of the next sign-in only.
    virtual void setNextNonce(const QByteArray& nonce) = 0;
};
