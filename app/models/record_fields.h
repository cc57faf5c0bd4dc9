#pragma once

#include <app/models/value.h>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <optional>

// A local date-time with microseconds (QDateTime keeps only milliseconds).
struct MicroTime {
    qint64 micros = 0; // since the Unix epoch

    static MicroTime fromTimestamp(const Timestamp& t) { return {t.toMicros()}; }
    Timestamp toTimestamp() const { return Timestamp::fromMicros(micros); }
    QDateTime toLocal() const {
        // Round down, also before 1970, so that the time never moves forward.
        const qint64 msecs = micros / 1000 - (micros % 1000 < 0 ? 1 : 0);
        return QDateTime::fromMSecsSinceEpoch(msecs);
    }
    friend bool operator==(const MicroTime&, const MicroTime&) = default;
};

// Typed reads of a stored document's keys. A missing key or a null value gives the
// default; a value of another type throws a type error naming the key.
namespace RecordFields {
QString string(const ValueMap& map, const QString& key, const QString& fallback);
std::optional<QString> optionalString(const ValueMap& map, const QString& key);
bool boolean(const ValueMap& map, const QString& key, bool fallback);
qint64 integer(const ValueMap& map, const QString& key, qint64 fallback);
int smallInteger(const ValueMap& map, const QString& key, int fallback); // must fit an int
std::optional<MicroTime> time(const ValueMap& map, const QString& key);
QStringList stringList(const ValueMap& map, const QString& key);
// Days are stored as ISO dates (2025-03-05).
std::optional<QDate> optionalDay(const ValueMap& map, const QString& key);
QList<QDate> dayList(const ValueMap& map, const QString& key);
ValueMap map(const ValueMap& map, const QString& key);
ValueList list(const ValueMap& map, const QString& key);
ValueList toValueList(const QStringList& strings);
QString dayText(const QDate& day);
ValueList toValueList(const QList<QDate>& days);
} // namespace RecordFields
