/*
 * Decides whether an ID token proves a sign-in and, if so, returns the user's claims. verify()
 * decodes the token, finds its signing key by id, checks the signature and then hands the claims
 * to checkClaims(). When the key id is not in m_keys, fetchKeys() asks the discovery for the key
 * address and loads the set from there. Each failed check throws through rejected(), so reaching
 * the end of verify() means that the token passed them all.
 */
#include "id_token_verifier.h"

#include "jwt.h"

#include <platform/common/google_sign_in_errors.h>

#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QJsonArray>
#include <QPointer>

namespace {

// Builds and logs the error but leaves the throw to the caller, which keeps the control flow
// visible at each check.
AuthError rejected(const QString& why) {
    qCWarning(lcAuth) << "ID token rejected:" << why;
    return AuthError(QStringLiteral("invalid-id-token"),
                     QStringLiteral("The Google sign-in could not be verified: %1.").arg(why));
}

// A claim that is missing or not a string reads as an empty string, so the checks below treat both
// alike.
QString claim(const QJsonObject& claims, const char* name) {
    return claims.value(QLatin1String(name)).toString();
}

// A NumericDate claim in seconds since the epoch; none when missing or not a number.
std::optional<qint64> seconds(const QJsonObject& claims, const char* name) {
    const QJsonValue value = claims.value(QLatin1String(name));
    if (!value.isDouble())
        return std::nullopt;
    return qint64(value.toDouble());
}

// The claim may be one string or an array. A missing one gives an empty list, which contains no
// client id and so fails the audience check.
QStringList audiences(const QJsonValue& aud) {
    if (aud.isString())
        return {aud.toString()};
    QStringList list;
    for (const auto& value : aud.toArray())
        list.append(value.toString());
    return list;
}

} // namespace

// m_discovery is built from m_settings, not from the moved-from parameter, so m_settings must stay
// declared before it.
IdTokenVerifier::IdTokenVerifier(GoogleSettings settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_discovery(m_settings.issuer) {}

QCoro::Task<IdTokenClaims> IdTokenVerifier::verify(QString idToken, QString nonce) {
    // Without a client id the audience check would have nothing to compare with.
    if (!m_settings.isConfigured())
        throw googleSignInNotConfigured();
    const std::optional<Jwt> token = Jwt::parse(idToken.toLatin1());
    if (!token)
        throw rejected(QStringLiteral("the token is malformed"));
    // The algorithm is fixed here rather than taken from the token, because the header is still
    // unverified input at this point.
    if (token->header.value(QLatin1String("alg")).toString() != QLatin1String("RS256"))
        throw rejected(QStringLiteral("the token is not signed with RS256"));
    const QString keyId = token->header.value(QLatin1String("kid")).toString();
    if (keyId.isEmpty())
        throw rejected(QStringLiteral("the token names no signing key"));

    // A key not yet known may be a new one: fetch the published keys once more.
    if (!m_keys.contains(keyId)) {
        // The verifier may be destroyed during the fetch. fetchKeys() then returns normally, so
        // this check must come before m_keys is read again.
        QPointer self(this);
        auto fetch = fetchKeys();
        co_await fetch;
        if (!self)
            throw rejected(QStringLiteral("the accounts were closed meanwhile"));
    }
    if (!m_keys.contains(keyId))
        throw rejected(QStringLiteral("the token is signed with an unknown key"));
    if (!m_keys.verifyRs256(keyId, token->signingInput, token->signature))
        throw rejected(QStringLiteral("the token's signature is not valid"));
    // The claims count only after the signature holds; until then they are just what the sender
    // wrote.
    checkClaims(token->claims, nonce);
    co_return IdTokenClaims{claim(token->claims, "sub"), claim(token->claims, "email"),
                            claim(token->claims, "name"), claim(token->claims, "picture")};
}

QCoro::Task<> IdTokenVerifier::fetchKeys() {
    QPointer self(this);
    auto discover = m_discovery.endpoints();
    const OidcEndpoints endpoints = co_await discover;
    if (!self)
        co_return;
    auto fetch = m_discovery.http().get(endpoints.jwks);
    const QJsonObject document = co_await fetch;
    if (!self)
        co_return;
    // The set is replaced whole, so keys the issuer no longer publishes go. If the discovery or
    // the download throws, this line is not reached and the old set stays.
    m_keys = JsonWebKeySet::fromJson(document);
    qCInfo(lcAuth) << "fetched the issuer's signing keys";
}

void IdTokenVerifier::checkClaims(const QJsonObject& claims, const QString& nonce) const {
    if (!m_settings.acceptedIssuers().contains(claim(claims, "iss")))
        throw rejected(QStringLiteral("the token comes from another issuer"));
    const QJsonValue aud = claims.value(QLatin1String("aud"));
    const QStringList audience = audiences(aud);
    if (!audience.contains(m_settings.clientId))
        throw rejected(QStringLiteral("the token is meant for another audience"));
    const QString authorizedParty = claim(claims, "azp");
    // With several audiences azp must be present and be our client id; with one it may be absent.
    // For example, aud ["us", "other"] without azp is refused, while aud "us" without azp passes.
    if ((audience.size() > 1 || !authorizedParty.isEmpty()) &&
        authorizedParty != m_settings.clientId)
        throw rejected(QStringLiteral("the token is meant for another party"));

    const qint64 now = Clock::nowMicros() / 1'000'000;
    // The allowance is 300 seconds and works in both directions: a token with exp 1000 passes up
    // to now = 1300, and one with iat 1000 passes from now = 700.
    const qint64 skew = std::chrono::seconds(ClockSkew).count();
    const std::optional<qint64> expires = seconds(claims, "exp");
    const std::optional<qint64> issued = seconds(claims, "iat");
    if (!expires || !issued)
        throw rejected(QStringLiteral("the token has no expiry or issue time"));
    if (now > *expires + skew)
        throw rejected(QStringLiteral("the token has expired"));
    if (*issued > now + skew)
        throw rejected(QStringLiteral("the token is issued in the future"));

    // An empty expected nonce is refused outright, since a token without the claim also reads as
    // empty and would match it.
    if (nonce.isEmpty() || claim(claims, "nonce") != nonce)
        throw rejected(QStringLiteral("the token's nonce does not match the sign-in request"));
    if (claim(claims, "sub").isEmpty())
        throw rejected(QStringLiteral("the token names no user"));
}
