/*
 * Makes the random values and the PKCE challenge of a sign-in request as text that fits into a URL
 * unescaped.
 */
#include "pkce.h"

#include <app/utils/errors.h>

#include <QCryptographicHash>
#include <openssl/rand.h>

namespace Pkce {

QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray randomToken(int bytes) {
    QByteArray random(bytes, Qt::Uninitialized);
    // The buffer starts uninitialized, so a failure must throw before its contents are used.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), bytes) != 1)
        throw AppError(QStringLiteral("The system's random number generator failed."));
    return base64Url(random);
}

QByteArray challenge(const QByteArray& verifier) {
    // The hash covers the verifier's text as sent, not the random bytes it encodes.
    return base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
}

} // namespace Pkce
