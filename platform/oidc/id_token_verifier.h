#pragma once

#include "google_settings.h"
#include "json_web_key_set.h"
#include "oidc_discovery.h"

#include <platform/common/id_token_check.h>

#include <QObject>
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

// Checks an ID token as an OpenID Connect client must before trusting it: an RS256
// signature (nothing else, "none" least of all) by a key the issuer publishes, the issuer,
// the audience (our client id), expiry and issue time with five minutes of allowance for
// clock skew, and the nonce of our request. The keys are fetched on first use and once
// more when a token names a key not yet known, since providers rotate their keys.
// Failures are AuthErrors: "invalid-id-token" for a token that does not pass,
// "network-request-failed" when the keys cannot be fetched.
class IdTokenVerifier : public QObject, public IdTokenCheck {
    Q_OBJECT
public:
    static constexpr std::chrono::minutes ClockSkew{5};

    explicit IdTokenVerifier(GoogleSettings settings, QObject* parent = nullptr);

    QCoro::Task<IdTokenClaims> verify(QString idToken, QString nonce) override;

private:
    QCoro::Task<> fetchKeys();
    void checkClaims(const QJsonObject& claims, const QString& nonce) const;

    GoogleSettings m_settings;
    OidcDiscovery m_discovery;
    JsonWebKeySet m_keys;
};
