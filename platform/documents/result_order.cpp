#include "result_order.h"

#include <tuple>

namespace ResultOrder {

QString leadField(const Query& query) {
    if (!query.orderBy.isEmpty())
        return query.orderBy;
    return query.ranges.isEmpty() ? QString() : query.ranges.first().field;
}

std::optional<Key> keyOf(const Query& query, const ValueMap& data, qint64 doc) {
    const QString lead = leadField(query);
    if (lead.isEmpty())
        return Key{0, qint64(0), doc};
    const Value* value = data.find(lead);
    const std::optional<DocumentCodec::IndexKey> indexed =
        value ? DocumentCodec::indexKey(*value) : std::nullopt;
    if (!indexed)
        return std::nullopt;
    return Key{int(indexed->type), indexed->key, doc};
}

// Keys of one type hold the same kind of value: numbers compare as numbers, text by its
// UTF-8 bytes, as SQLite compares them.
bool before(const Query& query, const Key& a, const Key& b) {
    const auto ascending = [](const Key& x, const Key& y) {
        return std::tie(x.type, x.value, x.doc) < std::tie(y.type, y.value, y.doc);
    };
    return query.descending ? ascending(b, a) : ascending(a, b);
}

} // namespace ResultOrder
