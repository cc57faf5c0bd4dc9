#include "pg_query.h"

#include <platform/document_codec.h>

#include <app/utils/errors.h>

#include <algorithm>

namespace {

// The one timestamp no program writes, marking where the server puts its own time.
constexpr qint64 serverTimeMarker = std::numeric_limits<qint64>::min();

[[noreturn]] void refuse(const QString& why) {
    throw DatabaseError(QStringLiteral("invalid-argument"), why);
}

void requireName(const QString& name, const char* what) {
    if (name.isEmpty())
        refuse(QStringLiteral("The %1 must not be empty.").arg(QLatin1String(what)));
}

// A top-level key as stored: one that starts with "$" has one more in front.
QByteArray storedKey(const QString& field) {
    return (field.startsWith(u'$') ? QStringLiteral("$") + field : field).toUtf8();
}

// {"v": value}, so that the server reads one value with `-> 'v'`.
QByteArray wrapped(const Value& value) {
    return DocumentCodec::encode(ValueMap{{QStringLiteral("v"), value}});
}

bool isScalar(const Value& value) {
    return value.type() != Value::Type::Array && value.type() != Value::Type::Map &&
           value.type() != Value::Type::ServerTimestamp;
}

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

Value marked(const Value& value);

ValueMap marked(const ValueMap& map) {
    ValueMap out;
    out.reserve(map.size());
    for (const auto& [key, value] : map.entries()) {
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
        return value;
    }
}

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
    if (field == QLatin1String("startDay"))
        return "start_day";
    if (field == QLatin1String("endDay"))
        return "end_day";
    return {};
}

class Builder {
public:
    QByteArray parameter(QByteArray value) {
        m_query.parameters.append(std::move(value));
        return '$' + QByteArray::number(m_query.parameters.size());
    }
    QByteArray field(const QString& name) { return "data -> " + parameter(storedKey(name)); }
    void where(const QByteArray& condition) { m_query.sql += " AND " + condition; }
    void append(const QByteArray& sql) { m_query.sql += sql; }
    PgQuery take() { return std::move(m_query); }

private:
    PgQuery m_query;
};

void addRange(Builder& b, const Query::Range& range) {
    requireName(range.field, "field name");
    const QByteArray op = comparison(range.comparison);
    const QByteArray column = dayColumn(range.field);
    switch (range.value.type()) {
    case Value::Type::Integer: {
        const QByteArray value = b.parameter(QByteArray::number(range.value.toInteger()));
        if (!column.isEmpty()) {
            b.where(column + ' ' + op + ' ' + value + "::bigint");
            return;
        }
        const QByteArray field = b.field(range.field);
        b.where("jsonb_typeof(" + field + ") = 'number' AND (" + field + ")::numeric " + op + ' ' +
                value + "::numeric");
        return;
    }
    case Value::Type::String: {
        const QByteArray field = b.field(range.field);
        const QByteArray value = b.parameter(range.value.toString().toUtf8());
        b.where("jsonb_typeof(" + field + ") = 'string' AND (" + field +
                " #>> '{}') COLLATE \"C\" " + op + ' ' + value + "::text COLLATE \"C\"");
        return;
    }
    case Value::Type::Timestamp: {
        const QByteArray field = b.field(range.field);
        const QByteArray value = b.parameter(wrapped(range.value));
        b.where("(" + field + ") ? '$timestamp' AND " + field + ' ' + op + " (" + value +
                "::jsonb -> 'v')");
        return;
    }
    default:
        refuse(QStringLiteral("A range compares a field with an integer, a string or a "
                              "timestamp."));
    }
}

} // namespace

PgQuery PgQuery::of(const Query& query) {
    requireName(query.collection, "collection name");
    requireName(query.field, "field name");
    if (!isScalar(query.value))
        refuse(QStringLiteral("A query compares a field with a null, boolean, integer, string "
                              "or timestamp value, not with an array or a map."));
    Builder b;
    b.append("SELECT id, data::text FROM lumera.documents WHERE collection = ");
    b.append(b.parameter(query.collection.toUtf8()));
    const QByteArray field = b.field(query.field);
    b.where(field + " = (" + b.parameter(wrapped(query.value)) + "::jsonb -> 'v')");
    for (const Query::Range& range : query.ranges)
        addRange(b, range);
    if (!query.orderBy.isEmpty()) {
        const QByteArray column = dayColumn(query.orderBy);
        const QByteArray direction = query.descending ? " DESC" : "";
        b.append(" ORDER BY " + (column.isEmpty() ? b.field(query.orderBy) : column) + direction +
                 ", id" + direction);
    }
    if (query.limit > 0)
        b.append(" LIMIT " + b.parameter(QByteArray::number(query.limit)) + "::bigint");
    return b.take();
}

PgQuery PgQuery::changedSince(const Query& query, const QByteArray& since) {
    return {"SELECT id, data::text FROM lumera.documents WHERE collection = $1 AND "
            "written_by >= $2::xid8",
            {query.collection.toUtf8(), since}};
}

PgQuery PgQuery::removedSince(const Query& query, const QByteArray& since) {
    return {"SELECT DISTINCT id FROM lumera.removed_documents WHERE collection = $1 AND "
            "written_by >= $2::xid8",
            {query.collection.toUtf8(), since}};
}

namespace QueryMatch {
namespace {

// Values of one type compare as the server compares them (text by UTF-8 bytes); values of
// different types by a fixed rank of types.
int compare(const Value& a, const Value& b) {
    if (a.type() != b.type())
        return int(a.type()) < int(b.type()) ? -1 : 1;
    switch (a.type()) {
    case Value::Type::Bool:
        return int(a.toBool()) - int(b.toBool());
    case Value::Type::Integer:
        return a.toInteger() < b.toInteger() ? -1 : a.toInteger() > b.toInteger() ? 1 : 0;
    case Value::Type::String: {
        const QByteArray x = a.toString().toUtf8(), y = b.toString().toUtf8();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case Value::Type::Timestamp: {
        const Timestamp x = a.toTimestamp(), y = b.toTimestamp();
        if (x.seconds != y.seconds)
            return x.seconds < y.seconds ? -1 : 1;
        return x.nanoseconds < y.nanoseconds ? -1 : x.nanoseconds > y.nanoseconds ? 1 : 0;
    }
    default:
        return 0;
    }
}

bool inRange(const Query::Range& range, const Value* value) {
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
    return query.descending && !query.orderBy.isEmpty() ? c > 0 : c < 0;
}

} // namespace QueryMatch

namespace PgDocuments {

QByteArray encode(const ValueMap& document) {
    return DocumentCodec::encode(marked(document));
}

DocumentSnapshot decode(const QString& collection, const QByteArray& id, const QByteArray& json) {
    try {
        return DocumentSnapshot{QString::fromUtf8(id), DocumentCodec::decode(json)};
    } catch (const DatabaseError& e) {
        throw DatabaseError(e.code(), QStringLiteral("The stored document %1/%2 is damaged: %3")
                                          .arg(collection, QString::fromUtf8(id), e.message()));
    }
}

} // namespace PgDocuments
