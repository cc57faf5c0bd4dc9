/*
 * Decides in memory whether a document fits a query and which of two documents comes first.
 * matches() tests the equality field, then each range through inRange(); ranges and before() both
 * rest on the three-way compare(). Neither repeats the tests of check(), which throws at the first
 * bad part it meets, so an unfit query is refused only there.
 */
#include "query_match.h"

#include <app/utils/errors.h>

#include <algorithm>

namespace QueryMatch {
namespace {

[[noreturn]] void refuse(const QString& why) {
    throw DatabaseError(QStringLiteral("invalid-argument"), why);
}

void requireName(const QString& name, const char* what) {
    if (name.isEmpty())
        refuse(QStringLiteral("The %1 must not be empty.").arg(QLatin1String(what)));
}

bool isScalar(const Value& value) {
    return value.type() != Value::Type::Array && value.type() != Value::Type::Map &&
           value.type() != Value::Type::ServerTimestamp;
}

bool isRangeType(Value::Type type) {
    return type == Value::Type::Integer || type == Value::Type::String;
}

// Values of one type compare as both databases compare them (text by UTF-8 bytes); values
// of different types by a fixed rank of types.
int compare(const Value& a, const Value& b) {
    if (a.type() != b.type())
        return int(a.type()) < int(b.type()) ? -1 : 1;
    switch (a.type()) {
    case Value::Type::Bool:
        return int(a.toBool()) - int(b.toBool());
    case Value::Type::Integer:
        // Compared rather than subtracted, because the difference of two large integers can
        // overflow.
        return a.toInteger() < b.toInteger() ? -1 : a.toInteger() > b.toInteger() ? 1 : 0;
    case Value::Type::String: {
        // QString's own order goes by UTF-16 units and differs above U+FFFF: U+1F600 starts with
        // D83D, below U+FF5E, yet its first UTF-8 byte F0 is above EF.
        const QByteArray x = a.toString().toUtf8(), y = b.toString().toUtf8();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case Value::Type::Timestamp: {
        const Timestamp x = a.toTimestamp(), y = b.toTimestamp();
        if (x.seconds != y.seconds)
            return x.seconds < y.seconds ? -1 : 1;
        return x.nanoseconds < y.nanoseconds ? -1 : x.nanoseconds > y.nanoseconds ? 1 : 0;
    }
    // Two nulls are equal; so are two arrays or two maps, whatever they hold, which leaves their
    // order to the id.
    default:
        return 0;
    }
}

bool inRange(const Query::Range& range, const Value* value) {
    // The types must agree before compare() runs, since it also orders values of different types
    // by rank: without this test the string "5" could pass a range such as "less than 10".
    if (!value || value->type() != range.value.type())
        return false;
    const int c = compare(*value, range.value);
    switch (range.comparison) {
    case Query::Comparison::Less:
        return c < 0;
    case Query::Comparison::LessOrEqual:
        return c <= 0;
    case Query::Comparison::Greater:
        return c > 0;
    case Query::Comparison::GreaterOrEqual:
        return c >= 0;
    case Query::Comparison::Equal:
        return c == 0;
    }
    return false;
}

} // namespace

void check(const Query& query) {
    requireName(query.collection, "collection name");
    requireName(query.field, "field name");
    if (!isScalar(query.value))
        refuse(QStringLiteral("A query compares a field with a null, boolean, integer, string "
                              "or timestamp value, not with an array or a map."));
    for (const Query::Range& range : query.ranges) {
        requireName(range.field, "field name");
        if (!isRangeType(range.value.type()))
            refuse(QStringLiteral("A range compares the field %1 with an integer or a string.")
                       .arg(range.field));
    }
    // A limit of 0 passes.
    if (query.limit < 0)
        refuse(QStringLiteral("A query's limit must not be negative."));
}

bool matches(const Query& query, const ValueMap& data) {
    const Value* value = data.find(query.field);
    if (!value || *value != query.value)
        return false;
    return std::all_of(query.ranges.begin(), query.ranges.end(), [&](const Query::Range& range) {
        return inRange(range, data.find(range.field));
    });
}

bool before(const Query& query, const DocumentSnapshot& a, const DocumentSnapshot& b) {
    if (!query.orderBy.isEmpty()) {
        const int c = compare(a.data.value(query.orderBy), b.data.value(query.orderBy));
        if (c != 0)
            return query.descending ? c > 0 : c < 0;
    }
    const int c = a.id.compare(b.id);
    // Ids settle ties and follow the direction of the order field. Without an order field they
    // ascend, even when the query says descending.
    return query.descending && !query.orderBy.isEmpty() ? c > 0 : c < 0;
}

} // namespace QueryMatch
