/*
 * Serves the endpoints of an OpenID Connect code flow over the loopback server. authorize() stores
 * a grant under a fresh code and puts that code in the redirect; token() takes the grant out
 * again, checks it against the posted form and returns an ID token carrying the grant's nonce.
 * idToken() signs with the current key, whose public half jwks() publishes under the same key id.
 * The request counters and last queries are updated before an endpoint's own checks, so refused
 * requests show up in them too.
 */
#include "test_identity_provider.h"

#include <app/utils/clock.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

namespace {

// Tokens, key sets and PKCE challenges use the URL-safe alphabet without padding: the 32 bytes of
// a SHA-256 hash become 43 characters.
QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TestHttpResponse jsonResponse(const QJsonObject& object, int status = 200) {
    return {status, "application/json", json(object), {}};
}

TestHttpResponse oauthError(const char* error) {
    return jsonResponse({{QStringLiteral("error"), QString::fromLatin1(error)}}, 400);
}

// OpenSSL allocates the number because the pointer passed in is null, so it is freed here. The
// bytes are big-endian without leading zeros: the exponent 65537 is 01 00 01, encoded as AQAB.
QByteArray publicNumber(EVP_PKEY* key, const char* name) {
    BIGNUM* number = nullptr;
    EVP_PKEY_get_bn_param(key, name, &number);
    QByteArray bytes(BN_num_bytes(number), Qt::Uninitialized);
    BN_bn2bin(number, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(number);
    return base64Url(bytes);
}

// The first EVP_DigestSign call, without a buffer, only gives the size needed; the second writes
// the signature. RSA keys default to PKCS #1 v1.5 padding, which RS256 requires; a 2048-bit key
// gives 256 bytes.
QByteArray sign(EVP_PKEY* key, const QByteArray& data) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t length = 0;
    EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
    EVP_DigestSign(context, nullptr, &length,
                   reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    EVP_MD_CTX_free(context);
    return signature;
}

// An HTML form body: "+" is a space, %XX a byte.
QUrlQuery formFields(QByteArray body) {
    // QUrlQuery leaves "+" alone, so it is replaced while a real plus is still written %2B:
    // "a%2Bb+c" is read as "a+b c".
    return QUrlQuery(QString::fromUtf8(body.replace('+', ' ')));
}

// An absent field gives an empty string, so it fails a comparison with a required value just as a
// wrong one does.
QString field(const QUrlQuery& query, const char* name) {
    return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

} // namespace

TestIdentityProvider::TestIdentityProvider(QObject* parent)
    : QObject(parent)
    , m_http([this](const TestHttpRequest& request) { return handle(request); }) {
    // jwks() and idToken() use m_key without a check, so it must be set before the event loop
    // delivers the first request.
    rotateKey();
}

TestIdentityProvider::~TestIdentityProvider() = default;

namespace {

// The n-th signing key of this test process. Making an RSA key takes up to a second, so
// every provider of the process uses the same keys.
std::shared_ptr<EVP_PKEY> signingKey(int n) {
    // Filled on demand and kept until the process ends. n counts from 1: asking for key 2 when one
    // exists makes one more and returns index 1.
    static std::vector<std::shared_ptr<EVP_PKEY>> keys;
    while (int(keys.size()) < n)
        keys.emplace_back(EVP_RSA_gen(2048), EVP_PKEY_free);
    return keys[size_t(n - 1)];
}

} // namespace

void TestIdentityProvider::rotateKey() {
    // The number goes up from 0 before use, so the constructor takes key 1 as "test-key-1" and the
    // first later rotation takes key 2.
    m_key = signingKey(++m_keyNumber);
    m_keyId = QStringLiteral("test-key-%1").arg(m_keyNumber);
}

QByteArray TestIdentityProvider::idToken(const QString& nonce) const {
    // JWT times are whole seconds, so the app clock's microseconds are divided down.
    const qint64 now = Clock::nowMicros() / 1'000'000;
    QJsonObject header{{QStringLiteral("alg"), QStringLiteral("RS256")},
                       {QStringLiteral("kid"), m_keyId},
                       {QStringLiteral("typ"), QStringLiteral("JWT")}};
    QJsonObject claims{
        {QStringLiteral("iss"), issuer()},     {QStringLiteral("aud"), ClientId},
        {QStringLiteral("azp"), ClientId},     {QStringLiteral("sub"), user.subject},
        {QStringLiteral("email"), user.email}, {QStringLiteral("email_verified"), true},
        {QStringLiteral("name"), user.name},   {QStringLiteral("picture"), user.picture},
        {QStringLiteral("iat"), now},          {QStringLiteral("exp"), now + 3600},
        {QStringLiteral("nonce"), nonce}};
    if (signature == Signature::None)
        header[QStringLiteral("alg")] = QStringLiteral("none");
    // Runs before signing, so altered claims still carry a matching signature, and after `alg` is
    // set, so the tweak has the last word on the header.
    if (tweakIdToken)
        tweakIdToken(header, claims);
    const QByteArray input = base64Url(json(header)) + '.' + base64Url(json(claims));
    QByteArray signed_ = signature == Signature::None ? QByteArray() : sign(m_key.get(), input);
    // Flips one bit of the middle byte, index 128 of 256: length and encoding stay valid, and only
    // the verification fails.
    if (signature == Signature::Corrupted)
        signed_[signed_.size() / 2] = char(signed_[signed_.size() / 2] ^ 0x01);
    // Without a signature the token still ends in a dot, keeping its three parts.
    return input + '.' + base64Url(signed_);
}

// Method and path must both match: a POST to /jwks gets the 404, and does not count in
// jwksRequests.
TestHttpResponse TestIdentityProvider::handle(const TestHttpRequest& request) {
    const QString path = request.url.path();
    if (request.method == "GET" && path == QLatin1String("/.well-known/openid-configuration"))
        return discovery();
    if (request.method == "GET" && path == QLatin1String("/jwks"))
        return jwks();
    if (request.method == "GET" && path == QLatin1String("/authorize"))
        return authorize(QUrlQuery(request.url));
    if (request.method == "POST" && path == QLatin1String("/token"))
        return token(request.body);
    return {404, "text/plain", "not found", {}};
}

TestHttpResponse TestIdentityProvider::discovery() const {
    return jsonResponse({{QStringLiteral("issuer"), issuer()},
                         {QStringLiteral("authorization_endpoint"), issuer() + "/authorize"},
                         {QStringLiteral("token_endpoint"), issuer() + "/token"},
                         {QStringLiteral("jwks_uri"), issuer() + "/jwks"},
                         {QStringLiteral("id_token_signing_alg_values_supported"),
                          QJsonArray{QStringLiteral("RS256")}}});
}

TestHttpResponse TestIdentityProvider::jwks() {
    ++jwksRequests;
    const QJsonObject key{{QStringLiteral("kty"), QStringLiteral("RSA")},
                          {QStringLiteral("use"), QStringLiteral("sig")},
                          {QStringLiteral("alg"), QStringLiteral("RS256")},
                          {QStringLiteral("kid"), m_keyId},
                          {QStringLiteral("n"),
                           QString::fromLatin1(publicNumber(m_key.get(), OSSL_PKEY_PARAM_RSA_N))},
                          {QStringLiteral("e"),
                           QString::fromLatin1(publicNumber(m_key.get(), OSSL_PKEY_PARAM_RSA_E))}};
    return jsonResponse({{QStringLiteral("keys"), QJsonArray{key}}});
}

TestHttpResponse TestIdentityProvider::authorize(const QUrlQuery& query) {
    lastAuthorization = query;
    const QString redirectUri = field(query, "redirect_uri");
    // A refusal is a plain 400 page, not a redirect, since the redirect address is itself among
    // the things being checked.
    if (field(query, "client_id") != ClientId || field(query, "response_type") != "code" ||
        field(query, "code_challenge_method") != "S256" ||
        !redirectUri.startsWith(QLatin1String("http://127.0.0.1:")))
        return {400, "text/plain", "bad authorization request", {}};
    QUrlQuery back;
    back.addQueryItem(QStringLiteral("state"), redirectWithWrongState
                                                   ? QStringLiteral("forged-state")
                                                   : field(query, "state"));
    if (denyAccess) {
        back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else {
        const QString code = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The redirect and challenge are kept for token() to compare; the nonce is kept to be
        // copied into the ID token.
        m_grants.insert(code, {redirectUri, field(query, "code_challenge"), field(query, "nonce")});
        back.addQueryItem(QStringLiteral("code"), code);
    }
    QUrl target(redirectUri);
    // Replaces any query the redirect address already had; its port and path stay.
    target.setQuery(back);
    return {302, "text/plain", {}, target.toEncoded()};
}

TestHttpResponse TestIdentityProvider::token(const QByteArray& body) {
    ++tokenRequests;
    const QUrlQuery form = formFields(body);
    lastTokenRequest = form;
    if (field(form, "grant_type") != "authorization_code")
        return oauthError("unsupported_grant_type");
    if (field(form, "client_id") != ClientId || field(form, "client_secret") != ClientSecret)
        return oauthError("invalid_client");
    // take() removes the grant even if a later check fails, so a second try with the same code is
    // refused. A wrong client is turned away above and leaves the grant in place.
    const Grant grant = m_grants.take(field(form, "code")); // single use
    const QByteArray verifier = field(form, "code_verifier").toLatin1();
    if (verifier.size() < 43 || verifier.size() > 128) // RFC 7636, 4.1
        return oauthError("invalid_request");
    const QString challenge = QString::fromLatin1(
        base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)));
    // An unknown or used code yields a default Grant, whose empty challenge is caught here, as is
    // a code authorized without any code_challenge.
    if (grant.challenge.isEmpty() || grant.redirectUri != field(form, "redirect_uri") ||
        grant.challenge != challenge)
        return oauthError("invalid_grant");
    return jsonResponse({{QStringLiteral("access_token"), QStringLiteral("test-access-token")},
                         {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                         {QStringLiteral("expires_in"), 3600},
                         {QStringLiteral("id_token"), QString::fromLatin1(idToken(grant.nonce))}});
}
