#pragma once

#include <app/utils/errors.h>

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>

// One whole-day entry read from an iCalendar file: a single event, or one occurrence of a
// repeating one, with the local days it touches.
struct IcsEntry {
    QString uid;
    QString occurrence; // the ISO day an occurrence was first due; empty for a single event
    QString title;
    QString emoji;         // empty: none given
    QString color;         // the event's own colour, only from files this app wrote
    QString calendarName;  // the calendar it was exported from, only from files this app wrote
    QString calendarColor; // that calendar's colour, when it had one
    QString calendarEmoji;
    QDate first;
    QDate last; // inclusive

    friend bool operator==(const IcsEntry&, const IcsEntry&) = default;
};

// What a file held: the entries to keep, and one line per thing left out and why.
struct IcsReadResult {
    QList<IcsEntry> entries;
    QStringList skipped;
    QSet<QString> uids;   // every UID the file speaks of, also of cancelled events
    QString calendarName; // X-WR-CALNAME, when the file names its calendar
};

// Reads iCalendar data with libical into whole-day entries. Timed events cover the local
// days they touch (an end at local midnight does not touch the next day); repeating events
// become their occurrences between `horizonFirst` and `horizonLast`. Pure and reentrant:
// it runs on a worker thread.
class IcsReader {
public:
    // Limits that keep a hostile file from taking the machine: with them, any file under
    // the size cap is read in bounded time and memory.
    struct Limits {
        qint64 maxBytes = qint64{20} * 1024 * 1024;
        int maxDepth = 8;                  // nested BEGIN blocks, however spelt
        int maxTimeZones = 100;            // VTIMEZONEs of one file; the rest are left out
        int maxOccurrencesPerEvent = 3000; // occurrences of one repeating event
        int maxRuleSteps = 100000;         // candidate times one repeat rule may produce
        // Candidate times all repeat rules of one file may produce, those of its time zones'
        // changes included; a rule that repeats more often than daily costs every second,
        // minute or hour it passes over.
        qint64 maxWork = 500000;
    };
    // Called now and then with the events read so far and their number.
    using Progress = std::function<void(int done, int total)>;

    IcsReader(const QTimeZone& localZone, QDate horizonFirst, QDate horizonLast, Limits limits);
    IcsReader(const QTimeZone& localZone, QDate horizonFirst, QDate horizonLast)
        : IcsReader(localZone, horizonFirst, horizonLast, Limits{}) {}

    // Throws an AppError with a clear message for data that cannot be read at all (too
    // large, nested too deep, not iCalendar); skips what it cannot use otherwise, and says
    // so (also of a title cut to EventModel::maxTitleLength).
    IcsReadResult read(const QByteArray& data, const Progress& progress = {}) const;

    // The refusal of a file of `size` bytes.
    static AppError tooLarge(qint64 size, qint64 maxBytes);

    // Splits a leading emoji off a title ("🎂 Anna" gives "🎂" and "Anna").
    static std::pair<QString, QString> splitLeadingEmoji(const QString& title);

private:
    void checkShape(const QByteArray& data) const;

    QTimeZone m_localZone;
    QDate m_horizonFirst;
    QDate m_horizonLast;
    Limits m_limits;
};
