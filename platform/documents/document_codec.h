#pragma once

#include <app/models/value.h>

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

// What the decoding of many documents shares: each repeated short string (keys, ids,
// colours) is made once, and the scratch space for map entries is reused.
class DecodeCache {
public:
    DecodeCache();
    QString string(QByteArrayView utf8);
    std::vector<std::pair<QString, Value>>& entriesAt(int depth) {
        return m_entries[size_t(depth)];
    }

private:
    static constexpr size_t slotCount = 256;
    static size_t slotOf(QByteArrayView utf8);

    struct Slot {
        static constexpr qsizetype longest = 40;
        char utf8[longest];
        quint8 size = 0;
        QString string;
    };
    std::array<Slot, slotCount> m_slots;
    std::vector<std::vector<std::pair<QString, Value>>> m_entries;
};

// Throws DatabaseError "data-loss", saying where the text stops being a stored document.
ValueMap decode(QByteArrayView json, DecodeCache* cache = nullptr);

// A top-level scalar as the field table indexes it: a type tag and a key that is equal for
// equal values of that type. Arrays and maps are not indexed: none.
struct IndexKey {
    enum Type { Null, Bool, Integer, String, Timestamp };
    Type type = Null;
    std::variant<qint64, std::string> key;
};
std::optional<IndexKey> indexKey(const Value& value);

} // namespace DocumentCodec
