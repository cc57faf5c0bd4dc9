#pragma once

#include <QByteArray>

// Proof Key for Code Exchange (RFC 7636, method S256) and the other random values of one
// sign-in request (state, nonce).
namespace Pkce {

// URL-safe base64 without padding.
QByteArray base64Url(const QByteArray& bytes);
// `bytes` random bytes from OpenSSL's generator, base64url-encoded: 32 bytes give a
// 43-character verifier. Throws AppError when the generator fails.
QByteArray randomToken(int bytes = 32);
// The S256 challenge of a verifier: base64url(SHA-256(verifier)).
QByteArray challenge(const QByteArray& verifier);

} // namespace Pkce
