#pragma once

#include <QByteArray>
#include <QString>

// argon2id password hashes (libsodium) in their self-describing "$argon2id$..." text form,
// which carries the salt and the cost. Slow on purpose (~50-100 ms): call off the UI thread,
// after sodium_init().
namespace PasswordHash {

QByteArray make(const QString& password);
bool matches(const QByteArray& hash, const QString& password);

} // namespace PasswordHash
