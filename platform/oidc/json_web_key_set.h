#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <map>
#include <memory>
#include <openssl/types.h>

// The RSA signing keys an identity provider publishes (a JSON Web Key Set, RFC 7517), by
// key id. Keys of other types or for other uses are left out.
class JsonWebKeySet {
public:
    JsonWebKeySet() = default;
    static JsonWebKeySet fromJson(const QJsonObject& document);

    bool contains(const QString& keyId) const { return m_keys.count(keyId) > 0; }
    // True when `signature` is an RS256 signature (RSASSA-PKCS1-v1_5 with SHA-256) of
    // `data` by the key `keyId`.
    bool verifyRs256(const QString& keyId, const QByteArray& data,
                     const QByteArray& signature) const;

private:
    std::map<QString, std::shared_ptr<EVP_PKEY>> m_keys;
};
