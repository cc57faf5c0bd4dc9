#pragma once

#include <app/services/value.h>

#include <QByteArray>
#include <QByteArrayView>
#include <string>
#include <variant>

// The stored form of a document: JSON text that the sqlite3 shell shows as it is. Maps keep
// their key order and integers keep all 64 bits. A timestamp is the one-key object
// {"$timestamp":[seconds,nanoseconds]}; a map key that starts with "$" is stored with one
// more "$" in front, so that no stored key can pass for such a tag.
namespace DocumentCodec {

// Deeper values are refused on writing, so that every stored document can be read back.
inline constexpr int maxDepth = 100;

// Throws DatabaseError "invalid-argument" for a server-timestamp marker (the store replaces
// it first), a timestamp with nanoseconds outside 0..999,999,999, or too deep a value.
QByteArray encode(const ValueMap& document);

// Throws DatabaseError "data-loss", saying where the text stops being a stored document.
ValueMap decode(QByteArrayView json);

// A top-level value as the field table indexes it: a type tag and a key that is equal for
// equal values of that type. Arrays and maps are keyed by a hash of their stored form, so
// a match must still be confirmed on the decoded document.
struct IndexKey {
    enum Type { Null, Bool, Integer, String, Timestamp, Array, Map };
    Type type = Null;
    std::variant<qint64, std::string> key;
};
IndexKey indexKey(const Value& value);

} // namespace DocumentCodec
