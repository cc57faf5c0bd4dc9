#pragma once

#include "json_http_client.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

// The endpoints an OpenID Connect issuer publishes.
struct OidcEndpoints {
    QUrl authorization;
    QUrl token;
    QUrl jwks;
};

// The issuer's discovery document (<issuer>/.well-known/openid-configuration), fetched on
// first use and then kept. It must name the same issuer, and the issuer and its endpoints
// must be HTTPS (plain HTTP only on the loopback interface, for a provider on this
// machine): the code and the tokens travel there.
class OidcDiscovery : public QObject {
    Q_OBJECT
public:
    explicit OidcDiscovery(QString issuer, QObject* parent = nullptr);

    const QString& issuer() const { return m_issuer; }
    JsonHttpClient& http() { return m_http; }
    QCoro::Task<OidcEndpoints> endpoints();

private:
    QString m_issuer;
    JsonHttpClient m_http;
    std::optional<OidcEndpoints> m_endpoints;
};
