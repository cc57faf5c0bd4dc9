/*
 * Turns a provider's published JSON keys into OpenSSL public keys and checks signatures with them.
 * fromJson() walks the document, lets rsaPublicKey() build each key and stores the usable ones by
 * key id. verifyRs256() later looks a key up by that id. One bad entry is skipped and does not
 * spoil the rest of the set. The OpenSSL objects are held in smart pointers, so the early returns
 * release what was already made.
 */
#include "json_web_key_set.h"

#include <app/utils/log.h>

#include <QJsonArray>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace {

// The free function is a template argument, so the deleter has no state and the pointers stay as
// small as raw ones.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using BigNum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;

// An unsigned big-endian integer in base64url (the "n" and "e" members).
BigNum bigNum(const QJsonValue& value) {
    // Decoding stops at the first invalid character instead of skipping it, which would yield a
    // different number. The common exponent "AQAB" decodes to the bytes 1, 0, 1, that is 65537.
    const auto decoded = QByteArray::fromBase64Encoding(
        value.toString().toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& bytes = decoded.decoded;
    if (!decoded || bytes.isEmpty())
        return nullptr;
    return BigNum(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()),
                            int(bytes.size()), nullptr));
}

// The public RSA key of a JWK, or null when the JWK is not a usable RSA signing key.
std::shared_ptr<EVP_PKEY> rsaPublicKey(const QJsonObject& jwk) {
    if (jwk.value(QLatin1String("kty")).toString() != QLatin1String("RSA"))
        return nullptr;
    const QString use = jwk.value(QLatin1String("use")).toString();
    const QString alg = jwk.value(QLatin1String("alg")).toString();
    // Both members are optional in a JWK, so an absent one is accepted, but one that is present
    // must fit: "use" of "enc" or "alg" of "RS512" rules the key out.
    if ((!use.isEmpty() && use != QLatin1String("sig")) ||
        (!alg.isEmpty() && alg != QLatin1String("RS256")))
        return nullptr;
    const BigNum n = bigNum(jwk.value(QLatin1String("n")));
    const BigNum e = bigNum(jwk.value(QLatin1String("e")));
    if (!n || !e)
        return nullptr;
    const ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!builder || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        return nullptr;
    // The builder refers to n and e until this call, so both must still be alive here. The
    // resulting array no longer needs them.
    const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return nullptr;
    // The caller takes ownership. The free function must be given explicitly, because EVP_PKEY is
    // an incomplete type that delete cannot handle.
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

} // namespace

JsonWebKeySet JsonWebKeySet::fromJson(const QJsonObject& document) {
    JsonWebKeySet set;
    for (const auto& value : document.value(QLatin1String("keys")).toArray()) {
        const QJsonObject jwk = value.toObject();
        const QString keyId = jwk.value(QLatin1String("kid")).toString();
        // Tokens are matched to keys by id, so a key without one could not be found again.
        if (keyId.isEmpty())
            continue;
        // If two usable keys share an id, the later one replaces the earlier.
        if (std::shared_ptr<EVP_PKEY> key = rsaPublicKey(jwk))
            set.m_keys[keyId] = std::move(key);
        else
            qCWarning(lcAuth) << "skipped a published key that is not an RSA signing key:" << keyId;
    }
    return set;
}

bool JsonWebKeySet::verifyRs256(const QString& keyId, const QByteArray& data,
                                const QByteArray& signature) const {
    const auto found = m_keys.find(keyId);
    // An unknown id reads as a failed signature, so contains() is what tells the two cases apart.
    if (found == m_keys.end())
        return false;
    const DigestContext context(EVP_MD_CTX_new());
    // OpenSSL returns 0 for a wrong signature and may return negative values for other errors, so
    // the results are compared with 1 and not used as booleans. For an RSA key the default padding
    // is PKCS #1 v1.5, which RS256 requires.
    return context &&
           EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr,
                                found->second.get()) == 1 &&
           EVP_DigestVerify(
               context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
               size_t(data.size())) == 1;
}
