/*
 * Makes and checks argon2id hashes with libsodium. Both functions hold the password's UTF-8 bytes
 * in a PasswordBytes, which wipes that copy on return.
 */
#include "password_hash.h"

#include <app/utils/errors.h>

#include <sodium.h>

namespace {

// The password's UTF-8 bytes, wiped when they go out of scope.
class PasswordBytes {
public:
    explicit PasswordBytes(const QString& password)
        : m_bytes(password.toUtf8()) {}
    ~PasswordBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    // QByteArray copies share one buffer; with a copy alive, the non-const data() in the
    // destructor would detach and wipe a fresh buffer instead.
    PasswordBytes(const PasswordBytes&) = delete;
    PasswordBytes& operator=(const PasswordBytes&) = delete;

    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

} // namespace

namespace PasswordHash {

QByteArray make(const QString& password) {
    const PasswordBytes bytes(password);
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, bytes.data(), bytes.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw AuthError(QStringLiteral("internal-error"),
                        QStringLiteral("The password could not be hashed (out of memory)."));
    // Stops at the terminating zero, so the unused rest of the buffer is not stored.
    return QByteArray(hash);
}

bool matches(const QByteArray& hash, const QString& password) {
    // An account without a password has an empty hash.
    if (hash.isEmpty())
        return false;
    const PasswordBytes bytes(password);
    return crypto_pwhash_str_verify(hash.constData(), bytes.data(), bytes.size()) == 0;
}

} // namespace PasswordHash
