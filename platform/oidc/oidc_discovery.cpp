/*
 * Fetches an issuer's discovery document, checks it and keeps the endpoints for later calls. A
 * failure throws and stores nothing, so the next call fetches again.
 */
#include "oidc_discovery.h"

#include <app/utils/errors.h>

#include <QHostAddress>
#include <QPointer>

namespace {

AuthError badProvider(const QString& what) {
    return AuthError(QStringLiteral("internal-error"),
                     QStringLiteral("The sign-in service is not usable: %1.").arg(what));
}

bool isSecure(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

QUrl endpoint(const QJsonObject& document, const char* name) {
    // A missing member becomes an empty URL, which isSecure() refuses like an insecure one.
    QUrl url(document.value(QLatin1String(name)).toString(), QUrl::StrictMode);
    if (!isSecure(url))
        throw badProvider(
            QStringLiteral("its %1 is missing or not HTTPS").arg(QLatin1String(name)));
    return url;
}

} // namespace

OidcDiscovery::OidcDiscovery(QString issuer, QObject* parent)
    : QObject(parent)
    , m_issuer(std::move(issuer)) {}

QCoro::Task<OidcEndpoints> OidcDiscovery::endpoints() {
    if (m_endpoints) {
        // A copy: QCoro's co_return moves from any lvalue, which would empty the cache.
        OidcEndpoints cached = *m_endpoints;
        co_return cached;
    }
    if (!isSecure(QUrl(m_issuer)))
        throw badProvider(QStringLiteral("the issuer %1 is not an HTTPS address").arg(m_issuer));
    // The object may be gone when the fetch returns. From there on the code uses the local issuer
    // copy and touches the cache only through self.
    QPointer self(this);
    const QString issuer = m_issuer;
    auto fetch = m_http.get(QUrl(issuer + QStringLiteral("/.well-known/openid-configuration")));
    const QJsonObject document = co_await fetch;
    // An exact string comparison, so even a trailing slash in the document's issuer makes it fail.
    if (document.value(QLatin1String("issuer")).toString() != issuer)
        throw badProvider(QStringLiteral("its discovery document names another issuer"));
    const OidcEndpoints endpoints{endpoint(document, "authorization_endpoint"),
                                  endpoint(document, "token_endpoint"),
                                  endpoint(document, "jwks_uri")};
    // The caller gets its endpoints even when there is no longer an object to cache them in.
    if (self)
        self->m_endpoints = endpoints;
    co_return endpoints;
}
