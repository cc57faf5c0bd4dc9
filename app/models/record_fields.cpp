/*
 * Reads typed values out of a stored map and reports a wrong type as an AppError that names the
 * key. The readers rest on typed(), which rests on present(), where a missing key and a null
 * become the same null pointer; each reader then picks its own default. Readers of days and string
 * lists are built from the simpler ones and add checks on the content. dayText() and the
 * toValueList() overloads go the other way, from C++ values to what is stored.
 */
#include "record_fields.h"

#include <app/utils/errors.h>

#include <limits>

namespace RecordFields {
namespace {

// The value under `key` when it is present and not null.
const Value* present(const ValueMap& map, const QString& key) {
    // The pointer leads into `map`, so it holds just as long as that map lives unchanged.
    const Value* value = map.find(key);
    return value && !value->isNull() ? value : nullptr;
}

// Gives nullptr for a missing or null value and throws on another type, so a caller that gets a
// pointer can read that type without a further check.
const Value* typed(const ValueMap& map, const QString& key, Value::Type type,
                   const char* typeName) {
    const Value* value = present(map, key);
    if (value && value->type() != type)
        throw AppError(
            QStringLiteral("Type error: '%1' must be %2").arg(key, QLatin1String(typeName)));
    return value;
}

QDate parsedDay(const QString& text, const QString& key) {
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // The ISO parser also takes text that goes on after the day. The length check rejects it:
    // "2025-03-05T09:00" has 16 characters and throws, "2025-03-05" has 10 and passes.
    if (!day.isValid() || text.size() != 10)
        throw AppError(QStringLiteral("Type error: '%1' must hold dates as YYYY-MM-DD, not '%2'")
                           .arg(key, text));
    return day;
}

} // namespace

QString string(const ValueMap& map, const QString& key, const QString& fallback) {
    // A stored empty string counts as a value and is returned as it is; the fallback is for
    // missing or null.
    const Value* value = typed(map, key, Value::Type::String, "a string");
    return value ? value->toString() : fallback;
}

std::optional<QString> optionalString(const ValueMap& map, const QString& key) {
    const Value* value = typed(map, key, Value::Type::String, "a string");
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

bool boolean(const ValueMap& map, const QString& key, bool fallback) {
    const Value* value = typed(map, key, Value::Type::Bool, "a boolean");
    return value ? value->toBool() : fallback;
}

qint64 integer(const ValueMap& map, const QString& key, qint64 fallback) {
    const Value* value = typed(map, key, Value::Type::Integer, "an integer");
    return value ? value->toInteger() : fallback;
}

int smallInteger(const ValueMap& map, const QString& key, int fallback) {
    const qint64 value = integer(map, key, fallback);
    // Checked before the cast, which would otherwise change the number silently: 3000000000 is
    // above the int maximum of 2147483647 and throws.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw AppError(QStringLiteral("Type error: '%1' is out of range").arg(key));
    return int(value);
}

std::optional<MicroTime> time(const ValueMap& map, const QString& key) {
    // A server-timestamp marker not yet replaced by the database reads as no time.
    const Value* marker = map.find(key);
    // This must come before typed(), which would throw because the marker's type is not Timestamp.
    if (marker && marker->type() == Value::Type::ServerTimestamp)
        return std::nullopt;
    const Value* value = typed(map, key, Value::Type::Timestamp, "a timestamp");
    return value ? std::optional<MicroTime>(MicroTime::fromTimestamp(value->toTimestamp()))
                 : std::nullopt;
}

QStringList stringList(const ValueMap& map, const QString& key) {
    QStringList out;
    for (const Value& element : list(map, key)) {
        // A null inside the list throws as well, although a null in place of the whole list reads
        // as an empty one.
        if (element.type() != Value::Type::String)
            throw AppError(QStringLiteral("Type error: '%1' must hold only strings").arg(key));
        out.append(element.toString());
    }
    return out;
}

std::optional<QDate> optionalDay(const ValueMap& map, const QString& key) {
    const std::optional<QString> text = optionalString(map, key);
    return text ? std::optional<QDate>(parsedDay(*text, key)) : std::nullopt;
}

// Keeps the stored order and any repeated days. One malformed day makes the whole read throw, so a
// caller never gets a partial list.
QList<QDate> dayList(const ValueMap& map, const QString& key) {
    QList<QDate> out;
    for (const QString& text : stringList(map, key))
        out.append(parsedDay(text, key));
    return out;
}

ValueMap map(const ValueMap& map, const QString& key) {
    const Value* value = typed(map, key, Value::Type::Map, "a map");
    return value ? value->toMap() : ValueMap();
}

// Returns a copy of the elements, so the result stays usable after `map` is gone.
ValueList list(const ValueMap& map, const QString& key) {
    const Value* value = typed(map, key, Value::Type::Array, "an array");
    return value ? value->toList() : ValueList();
}

ValueList toValueList(const QStringList& strings) {
    ValueList out;
    out.reserve(strings.size());
    for (const QString& s : strings)
        out.emplace_back(s);
    return out;
}

// Expects a valid day: an invalid one gives empty text, which parsedDay() refuses when it is read
// back.
QString dayText(const QDate& day) {
    return day.toString(Qt::ISODate);
}

ValueList toValueList(const QList<QDate>& days) {
    ValueList out;
    out.reserve(days.size());
    for (const QDate& day : days)
        out.emplace_back(dayText(day));
    return out;
}

} // namespace RecordFields
