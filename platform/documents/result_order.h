#pragma once

#include "document_codec.h"

#include <app/services/document_database.h>

#include <optional>

// The order in which SqliteDocumentStore gives a query's documents, so that a kept result
// can place a changed document where a new search would put it. The search orders by the
// index entry of the lead field (its type, then its value) and then by the document's row;
// a query without a lead field orders by row alone.
namespace ResultOrder {

struct Key {
    int type = 0;
    std::variant<qint64, std::string> value;
    qint64 doc = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

// The ordered field, else the first ranged one; empty when there is neither.
QString leadField(const Query& query);
// The key of a document in its row `doc`; none when the search would not reach it (its lead
// field is missing, or an array or a map).
std::optional<Key> keyOf(const Query& query, const ValueMap& data, qint64 doc);
// Whether a document with key `a` comes before one with key `b` in the query's result.
bool before(const Query& query, const Key& a, const Key& b);

} // namespace ResultOrder
