/*
 * Turns a Query into one SELECT on lumera.documents with its values bound as parameters, and
 * converts documents to and from the JSON text of the data column. `of` checks the query first,
 * then a Builder collects text and parameters together, so the order of its calls decides the $n
 * numbers. The two `since` queries use only the query's collection, not its field, ranges, order
 * or limit. Encoding first puts a marker in place of server timestamps and refuses text JSONB
 * cannot hold; decoding adds the document's name to a failure.
 */
#include "pg_query.h"

#include <platform/documents/document_codec.h>
#include <platform/documents/query_match.h>

#include <app/utils/errors.h>

namespace {

// The one timestamp no program writes, marking where the server puts its own time.
constexpr qint64 serverTimeMarker = std::numeric_limits<qint64>::min();

[[noreturn]] void refuse(const QString& why) {
    throw DatabaseError(QStringLiteral("invalid-argument"), why);
}

// A top-level key as stored: one that starts with "$" has one more in front.
QByteArray storedKey(const QString& field) {
    // "$a" is stored as "$$a" and "a" stays "a", so a lookup with the plain name would miss the
    // first.
    return (field.startsWith(u'$') ? QStringLiteral("$") + field : field).toUtf8();
}

// {"v": value}, so that the server reads one value with `-> 'v'`.
QByteArray wrapped(const Value& value) {
    return DocumentCodec::encode(ValueMap{{QStringLiteral("v"), value}});
}

// Walks UTF-16 units. A high surrogate directly followed by a low one is skipped as a pair; a
// surrogate met in any other place fails. Empty text passes.
bool holdsOnlyStorableText(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() == 0)
            return false;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

// Declared ahead because the map and value versions call each other.
Value marked(const Value& value);

ValueMap marked(const ValueMap& map) {
    ValueMap out;
    out.reserve(map.size());
    for (const auto& [key, value] : map.entries()) {
        // Keys are checked at each depth, also in maps inside arrays, since the recursion comes
        // back here.
        if (!holdsOnlyStorableText(key))
            refuse(QStringLiteral("A field name holds a character the server cannot store (a "
                                  "NUL character or an unpaired surrogate)."));
        out.insert(key, marked(value));
    }
    return out;
}

Value marked(const Value& value) {
    switch (value.type()) {
    case Value::Type::ServerTimestamp:
        return Value(Timestamp{serverTimeMarker, 0});
    case Value::Type::String:
        if (!holdsOnlyStorableText(value.toString()))
            refuse(QStringLiteral("A text holds a character the server cannot store (a NUL "
                                  "character or an unpaired surrogate)."));
        return value;
    case Value::Type::Map:
        return Value(marked(value.toMap()));
    case Value::Type::Array: {
        ValueList list;
        list.reserve(value.toList().size());
        for (const Value& element : value.toList())
            list.push_back(marked(element));
        return Value(std::move(list));
    }
    default:
        // The other types are passed on as they are, without a check.
        return value;
    }
}

// The operator goes into the SQL as fixed text, because PostgreSQL cannot bind an operator as a
// parameter.
const char* comparison(Query::Comparison c) {
    switch (c) {
    case Query::Comparison::Less:
        return "<";
    case Query::Comparison::LessOrEqual:
        return "<=";
    case Query::Comparison::Greater:
        return ">";
    case Query::Comparison::GreaterOrEqual:
        return ">=";
    case Query::Comparison::Equal:
        return "=";
    }
    return "=";
}

// The day fields of events have real, indexed columns.
QByteArray dayColumn(const QString& field) {
    // Looks at the field name alone, not at the collection. An empty result tells the caller to
    // read the field from the JSON.
    if (field == QLatin1String("startDay"))
        return "start_day";
    if (field == QLatin1String("endDay"))
        return "end_day";
    return {};
}

class Builder {
public:
    QByteArray parameter(QByteArray value) {
        // Appended before the size is read, because PostgreSQL counts from $1: the first value
        // gives "$1".
        m_query.parameters.append(std::move(value));
        return '$' + QByteArray::number(m_query.parameters.size());
    }
    // Each call binds the key once more, so a caller that needs the field twice keeps the returned
    // text.
    QByteArray field(const QString& name) { return "data -> " + parameter(storedKey(name)); }
    void where(const QByteArray& condition) { m_query.sql += " AND " + condition; }
    void append(const QByteArray& sql) { m_query.sql += sql; }
    PgQuery take() { return std::move(m_query); }

private:
    PgQuery m_query;
};

void addRange(Builder& b, const Query::Range& range) {
    const QByteArray op = comparison(range.comparison);
    const QByteArray column = dayColumn(range.field);
    switch (range.value.type()) {
    case Value::Type::Integer: {
        // In `of`, $1 to $3 are the collection, the field and its value, so a first range startDay
        // >= 5 becomes "start_day >= $4::bigint" with "5" bound.
        const QByteArray value = b.parameter(QByteArray::number(range.value.toInteger()));
        if (!column.isEmpty()) {
            b.where(column + ' ' + op + ' ' + value + "::bigint");
            return;
        }
        // Without a column only JSON numbers match, and numeric compares whole and fractional ones
        // exactly.
        const QByteArray field = b.field(range.field);
        b.where("jsonb_typeof(" + field + ") = 'number' AND (" + field + ")::numeric " + op + ' ' +
                value + "::numeric");
        return;
    }
    case Value::Type::String: {
        // `#>> '{}'` gives the string without its JSON quotes, and collation "C" compares bytes,
        // so the result does not depend on the database's locale.
        const QByteArray field = b.field(range.field);
        const QByteArray value = b.parameter(range.value.toString().toUtf8());
        b.where("jsonb_typeof(" + field + ") = 'string' AND (" + field +
                " #>> '{}') COLLATE \"C\" " + op + ' ' + value + "::text COLLATE \"C\"");
        return;
    }
    default:
        refuse(QStringLiteral("A range compares a field with an integer or a string."));
    }
}

} // namespace

PgQuery PgQuery::of(const Query& query) {
    QueryMatch::check(query);
    Builder b;
    b.append("SELECT id, data::text FROM lumera.documents WHERE collection = ");
    b.append(b.parameter(query.collection.toUtf8()));
    const QByteArray field = b.field(query.field);
    // Both sides are jsonb, so the type counts: the number 1 does not equal the string "1". A
    // document without the field gives NULL and does not match.
    b.where(field + " = (" + b.parameter(wrapped(query.value)) + "::jsonb -> 'v')");
    for (const Query::Range& range : query.ranges)
        addRange(b, range);
    if (!query.orderBy.isEmpty()) {
        const QByteArray column = dayColumn(query.orderBy);
        const QByteArray direction = query.descending ? " DESC" : "";
        // The id breaks ties in the same direction, so equal values keep a fixed order and a LIMIT
        // cuts at a definite place.
        b.append(" ORDER BY " + (column.isEmpty() ? b.field(query.orderBy) : column) + direction +
                 ", id" + direction);
    }
    // A limit of zero or less means no limit.
    if (query.limit > 0)
        b.append(" LIMIT " + b.parameter(QByteArray::number(query.limit)) + "::bigint");
    return b.take();
}

PgQuery PgQuery::changedSince(const Query& query, const QByteArray& since) {
    // `>=` includes what the transaction `since` wrote itself.
    return {"SELECT id, data::text FROM lumera.documents WHERE collection = $1 AND "
            "written_by >= $2::xid8",
            {query.collection.toUtf8(), since}};
}

PgQuery PgQuery::removedSince(const Query& query, const QByteArray& since) {
    // DISTINCT gives an id once even if its document was removed several times.
    return {"SELECT DISTINCT id FROM lumera.removed_documents WHERE collection = $1 AND "
            "written_by >= $2::xid8",
            {query.collection.toUtf8(), since}};
}

namespace PgDocuments {

QByteArray encode(const ValueMap& document) {
    return DocumentCodec::encode(marked(document));
}

DocumentSnapshot decode(const QString& collection, const QByteArray& id, const QByteArray& json) {
    try {
        return DocumentSnapshot{QString::fromUtf8(id), DocumentCodec::decode(json)};
    } catch (const DatabaseError& e) {
        // The error code is kept, so callers can still tell the kinds of failure apart.
        throw DatabaseError(e.code(), QStringLiteral("The stored document %1/%2 is damaged: %3")
                                          .arg(collection, QString::fromUtf8(id), e.message()));
    }
}

} // namespace PgDocuments
