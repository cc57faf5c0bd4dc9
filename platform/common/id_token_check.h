#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// What a verified ID token says about the user.
struct IdTokenClaims {
    QString subject; // the provider's stable id of the user ("sub")
    QString email;
    QString displayName;
    QString photoUrl;
};

// Checks an ID token before the accounts trust it, so that the accounts need not know
// which provider issued it or how its signature is checked. Fails with an AuthError.
class IdTokenCheck {
public:
    virtual ~IdTokenCheck() = default;

    // The claims of `idToken` once it passes, with `nonce` the one of our request.
    virtual QCoro::Task<IdTokenClaims> verify(QString idToken, QString nonce) = 0;
};
