#include "ics_reader.h"

#include <app/services/ics_names.h>
#include <app/services/ics_writer.h>
#include <app/utils/errors.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QTextBoundaryFinder>
#include <libical/ical.h>
#include <memory>
#include <tuple>
#include <unicode/uchar.h>

namespace {

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using OwnedComponent = std::unique_ptr<icalcomponent, ComponentFree>;

QString text(const char* value) {
    return QString::fromUtf8(value ? value : "");
}

QString xProperty(icalcomponent* component, const char* name) {
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_X_PROPERTY);
         property; property = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
        if (qstricmp(icalproperty_get_x_name(property), name) == 0)
            return text(icalproperty_get_x(property));
    }
    return {};
}

QString describe(icalcomponent* event) {
    const QString summary = text(icalcomponent_get_summary(event));
    return summary.isEmpty() ? QStringLiteral("An event without a title")
                             : QStringLiteral("“%1”").arg(summary);
}

QDate dayOf(const icaltimetype& time) {
    return QDate(time.year, time.month, time.day);
}

// The clock an event's times are written in: a time zone of the file, a named zone, UTC,
// or floating (the reader's own zone).
class EventClock {
public:
    EventClock(icalcomponent* event, const icaltimetype& start, const QTimeZone& localZone)
        : m_zone(start.zone)
        , m_isUtc(icaltime_is_utc(start))
        , m_namedZone(localZone) {
        icalproperty* property = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        icalparameter* tzid =
            property ? icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER) : nullptr;
        if (!m_zone && tzid)
            m_namedZone = namedZone(text(icalparameter_get_tzid(tzid)), localZone);
    }

    QDateTime instant(icaltimetype time) const {
        if (icaltime_is_utc(time))
            return QDateTime(dayOf(time), QTime(time.hour, time.minute, time.second),
                             QTimeZone::utc());
        if (m_zone) {
            time.is_date = 0;
            return QDateTime::fromSecsSinceEpoch(qint64(icaltime_as_timet_with_zone(time, m_zone)),
                                                 QTimeZone::utc());
        }
        return QDateTime(dayOf(time), QTime(time.hour, time.minute, time.second), m_namedZone);
    }

    // The day of `time` as the event's own clock reads it: the key of an occurrence.
    QDate ownDay(icaltimetype time) const {
        if (time.is_date || m_isUtc || !icaltime_is_utc(time))
            return dayOf(time);
        if (m_zone) {
            icaltimezone_convert_time(&time, icaltimezone_get_utc_timezone(),
                                      const_cast<icaltimezone*>(m_zone));
            return dayOf(time);
        }
        return instant(time).toTimeZone(m_namedZone).date();
    }

    // A time of the same series, read on this clock (rules and RDATEs drop the zone).
    icaltimetype onClock(icaltimetype time) const {
        if (!icaltime_is_utc(time) && !time.is_date)
            time.zone = m_zone;
        return time;
    }

private:
    static QTimeZone namedZone(const QString& tzid, const QTimeZone& fallback) {
        QTimeZone zone(tzid.toUtf8());
        if (!zone.isValid())
            zone = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(tzid.toUtf8()));
        return zone.isValid() ? zone : fallback;
    }

    const icaltimezone* m_zone;
    bool m_isUtc;
    QTimeZone m_namedZone;
};

// The VEVENTs of one UID: the main one and the changed occurrences by their day.
struct Series {
    icalcomponent* main = nullptr;
    QMap<QDate, icalcomponent*> overrides;
};

// Keeps the component with the higher SEQUENCE (the first one on a tie) and says so.
void keepLatest(icalcomponent*& kept, icalcomponent* candidate, const QString& uid,
                QStringList& skipped) {
    if (!kept) {
        kept = candidate;
        return;
    }
    skipped.append(QStringLiteral("%1: the UID %2 appears twice; kept the later version")
                       .arg(describe(candidate), uid));
    if (icalcomponent_get_sequence(candidate) > icalcomponent_get_sequence(kept))
        kept = candidate;
}

QString fallbackUid(icalcomponent* event) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(icaltime_as_ical_string(icalcomponent_get_dtstart(event)));
    hash.addData(icalcomponent_get_summary(event) ? icalcomponent_get_summary(event) : "");
    return QStringLiteral("no-uid-") + QString::fromLatin1(hash.result().toHex().left(16));
}

void collectErrors(icalcomponent* component, QStringList& skipped) {
    for (icalproperty* property =
             icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
         property; property = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY))
        skipped.append(QStringLiteral("A line was not understood: %1")
                           .arg(text(icalproperty_get_xlicerror(property)).simplified()));
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         child; child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        collectErrors(child, skipped);
}

// Reads one series into entries.
class SeriesReader {
public:
    SeriesReader(const QTimeZone& localZone, QDate horizonFirst, QDate horizonLast,
                 const IcsReader::Limits& limits, IcsReadResult& result)
        : m_localZone(localZone)
        , m_horizonFirst(horizonFirst)
        , m_horizonLast(horizonLast)
        , m_limits(limits)
        , m_result(result) {}

    void read(const QString& uid, const Series& series) {
        QMap<QDate, IcsEntry> entries;
        if (series.main && icalcomponent_get_status(series.main) != ICAL_STATUS_CANCELLED)
            entries = occurrencesOf(uid, series.main, !series.overrides.isEmpty());
        for (auto it = series.overrides.begin(); it != series.overrides.end(); ++it) {
            entries.remove(it.key());
            if (icalcomponent_get_status(it.value()) == ICAL_STATUS_CANCELLED)
                continue;
            if (auto entry = entryOf(uid, it.value(), icalcomponent_get_dtstart(it.value()))) {
                entry->occurrence = it.key().toString(Qt::ISODate);
                entries.insert(it.key(), *entry);
            }
        }
        for (const IcsEntry& entry : std::as_const(entries))
            m_result.entries.append(entry);
    }

private:
    // The main VEVENT's own entry, or its occurrences when it repeats (keyed by the day
    // each one was first due).
    QMap<QDate, IcsEntry> occurrencesOf(const QString& uid, icalcomponent* event,
                                        bool hasOverrides) {
        const icaltimetype start = icalcomponent_get_dtstart(event);
        QMap<QDate, IcsEntry> entries;
        const bool repeats = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
                             icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
        if (!repeats) {
            if (auto entry = entryOf(uid, event, start))
                entries.insert(hasOverrides ? dayOf(start) : QDate(), *entry);
            if (hasOverrides && !entries.isEmpty())
                entries.first().occurrence = dayOf(start).toString(Qt::ISODate);
            return entries;
        }
        if (icaltime_is_null_time(start)) {
            entryOf(uid, event, start); // reports the missing start
            return entries;
        }
        const EventClock clock(event, start, m_localZone);
        QMap<QDate, icaltimetype> times = ruleTimes(event, start, clock);
        addDates(event, clock, times);
        removeExceptions(event, clock, times);
        if (times.size() > m_limits.maxOccurrencesPerEvent) {
            m_result.skipped.append(
                QStringLiteral("%1 repeats %2 times; only the first %3 were imported")
                    .arg(describe(event))
                    .arg(times.size())
                    .arg(m_limits.maxOccurrencesPerEvent));
            while (times.size() > m_limits.maxOccurrencesPerEvent)
                times.erase(std::prev(times.end()));
        }
        for (auto it = times.begin(); it != times.end(); ++it) {
            if (auto entry = entryOf(uid, event, it.value())) {
                entry->occurrence = it.key().toString(Qt::ISODate);
                entries.insert(it.key(), *entry);
            }
        }
        return entries;
    }

    QMap<QDate, icaltimetype> ruleTimes(icalcomponent* event, const icaltimetype& start,
                                        const EventClock& clock) {
        QMap<QDate, icaltimetype> times;
        icalproperty* property = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
        if (!property) {
            times.insert(clock.ownDay(start), start); // DTSTART is always an occurrence
            return times;
        }
        icalrecur_iterator* iterator =
            icalrecur_iterator_new(icalproperty_get_rrule(property), start);
        if (!iterator) {
            m_result.skipped.append(
                QStringLiteral("%1: its repeat rule was not understood; only the first day was "
                               "imported")
                    .arg(describe(event)));
            times.insert(clock.ownDay(start), start);
            return times;
        }
        // Occurrences that began before the horizon may still reach into it.
        const QDate earliest = m_horizonFirst.addDays(-lengthInDays(event, start));
        int steps = 0;
        for (icaltimetype next = icalrecur_iterator_next(iterator); !icaltime_is_null_time(next);
             next = icalrecur_iterator_next(iterator)) {
            if (++steps > m_limits.maxRuleSteps) {
                m_result.skipped.append(
                    QStringLiteral("%1: its repeat rule yields too many times; stopped after %2")
                        .arg(describe(event))
                        .arg(m_limits.maxRuleSteps));
                break;
            }
            next = clock.onClock(next);
            const QDate day = clock.ownDay(next);
            if (day > m_horizonLast)
                break;
            if (day >= earliest && !times.contains(day))
                times.insert(day, next);
        }
        icalrecur_iterator_free(iterator);
        return times;
    }

    void addDates(icalcomponent* event, const EventClock& clock, QMap<QDate, icaltimetype>& times) {
        for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
             property; property = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(property);
            const icaltimetype time =
                clock.onClock(icaltime_is_null_time(value.time) ? value.period.start : value.time);
            const QDate day = clock.ownDay(time);
            if (!icaltime_is_null_time(time) && day <= m_horizonLast && !times.contains(day))
                times.insert(day, time);
        }
    }

    void removeExceptions(icalcomponent* event, const EventClock& clock,
                          QMap<QDate, icaltimetype>& times) {
        for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
             property; property = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
            times.remove(clock.ownDay(clock.onClock(icalproperty_get_exdate(property))));
    }

    static qint64 lengthInDays(icalcomponent* event, const icaltimetype& start) {
        const icaltimetype end = icalcomponent_get_dtend(event);
        if (icaltime_is_null_time(end))
            return 0;
        return std::max<qint64>(0, dayOf(start).daysTo(dayOf(end)));
    }

    // The entry of `event` when it begins at `start` (one occurrence of it).
    std::optional<IcsEntry> entryOf(const QString& uid, icalcomponent* event, icaltimetype start) {
        const icaltimetype mainStart = icalcomponent_get_dtstart(event);
        if (icaltime_is_null_time(mainStart) || !dayOf(mainStart).isValid()) {
            m_result.skipped.append(
                QStringLiteral("%1 has no valid start (DTSTART); skipped").arg(describe(event)));
            return std::nullopt;
        }
        IcsEntry entry;
        entry.uid = uid;
        // Our own files keep the emoji apart too; their summary shows it as peers write it.
        entry.emoji = xProperty(event, IcsNames::emoji);
        entry.title = IcsWriter::titleFromSummary(
            text(icalcomponent_get_summary(event)).simplified(), entry.emoji);
        if (entry.emoji.isEmpty())
            std::tie(entry.emoji, entry.title) = IcsReader::splitLeadingEmoji(entry.title);
        entry.color = xProperty(event, IcsNames::color);
        entry.calendarName = xProperty(event, IcsNames::calendar);
        entry.calendarColor = xProperty(event, IcsNames::calendarColor);
        entry.calendarEmoji = xProperty(event, IcsNames::calendarEmoji);
        setDays(entry, event, mainStart, start);
        return entry;
    }

    // DTEND is exclusive; without one a day event lasts one day and a timed one no time.
    void setDays(IcsEntry& entry, icalcomponent* event, const icaltimetype& mainStart,
                 const icaltimetype& start) const {
        const icaltimetype mainEnd = icalcomponent_get_dtend(event);
        const bool hasEnd = !icaltime_is_null_time(mainEnd);
        if (start.is_date) {
            const qint64 days = hasEnd ? dayOf(mainStart).daysTo(dayOf(mainEnd)) : 1;
            entry.first = dayOf(start);
            entry.last = entry.first.addDays(std::max<qint64>(1, days) - 1);
            return;
        }
        const EventClock clock(event, mainStart, m_localZone);
        const qint64 seconds =
            hasEnd ? std::max<qint64>(0, clock.instant(mainStart).secsTo(clock.instant(mainEnd)))
                   : 0;
        const QDateTime begins = clock.instant(start).toTimeZone(m_localZone);
        const QDateTime ends = begins.addSecs(seconds);
        entry.first = begins.date();
        // An end exactly at local midnight does not touch the day it opens.
        const bool endsAtMidnight = seconds > 0 && ends.time() == QTime(0, 0);
        entry.last = std::max(entry.first, endsAtMidnight ? ends.date().addDays(-1) : ends.date());
    }

    const QTimeZone& m_localZone;
    QDate m_horizonFirst;
    QDate m_horizonLast;
    const IcsReader::Limits& m_limits;
    IcsReadResult& m_result;
};

} // namespace

AppError IcsReader::tooLarge(qint64 size, qint64 maxBytes) {
    return AppError(
        QStringLiteral("The file is too large to import (%1; at most %2)")
            .arg(QLocale::c().formattedDataSize(size), QLocale::c().formattedDataSize(maxBytes)));
}

IcsReader::IcsReader(const QTimeZone& localZone, QDate horizonFirst, QDate horizonLast,
                     Limits limits)
    : m_localZone(localZone)
    , m_horizonFirst(horizonFirst)
    , m_horizonLast(horizonLast)
    , m_limits(limits) {}

void IcsReader::checkShape(const QByteArray& data) const {
    if (data.size() > m_limits.maxBytes)
        throw tooLarge(data.size(), m_limits.maxBytes);
    int depth = 0;
    bool sawCalendar = false;
    for (qsizetype begin = 0; begin < data.size();) {
        qsizetype end = data.indexOf('\n', begin);
        if (end < 0)
            end = data.size();
        const QByteArrayView line = QByteArrayView(data).sliced(begin, end - begin).trimmed();
        if (line.startsWith("BEGIN:") || line.startsWith("begin:")) {
            sawCalendar =
                sawCalendar || line.sliced(6).compare("VCALENDAR", Qt::CaseInsensitive) == 0;
            if (++depth > m_limits.maxDepth)
                throw AppError(
                    QStringLiteral("The file nests its parts more than %1 deep; not imported")
                        .arg(m_limits.maxDepth));
        } else if (line.startsWith("END:") || line.startsWith("end:")) {
            depth = std::max(0, depth - 1);
        }
        begin = end + 1;
    }
    if (!sawCalendar)
        throw AppError(QStringLiteral("The file is not an iCalendar file (no BEGIN:VCALENDAR)"));
}

IcsReadResult IcsReader::read(const QByteArray& data, const Progress& progress) const {
    checkShape(data);
    icalerror_set_errors_are_fatal(0);
    OwnedComponent root(icalparser_parse_string(data.constData()));
    if (!root)
        throw AppError(QStringLiteral("The file could not be read as iCalendar data"));

    IcsReadResult result;
    collectErrors(root.get(), result.skipped);
    // Several VCALENDARs come wrapped in one root; a single one is the root itself.
    QList<icalcomponent*> calendars;
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT)
        calendars.append(root.get());
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
         c; c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
        calendars.append(c);

    QMap<QString, Series> series;
    QStringList order; // UIDs as they first appear
    for (icalcomponent* calendar : calendars) {
        if (result.calendarName.isEmpty())
            result.calendarName = xProperty(calendar, "X-WR-CALNAME").trimmed();
        for (icalcomponent* event =
                 icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
             event; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            QString uid = text(icalcomponent_get_uid(event)).trimmed();
            if (uid.isEmpty())
                uid = fallbackUid(event);
            if (!series.contains(uid))
                order.append(uid);
            result.uids.insert(uid);
            Series& entry = series[uid];
            const icaltimetype recurrenceId = icalcomponent_get_recurrenceid(event);
            if (icaltime_is_null_time(recurrenceId))
                keepLatest(entry.main, event, uid, result.skipped);
            else
                keepLatest(entry.overrides[dayOf(recurrenceId)], event, uid, result.skipped);
        }
    }

    SeriesReader reader(m_localZone, m_horizonFirst, m_horizonLast, m_limits, result);
    for (int done = 0; done < order.size(); ++done) {
        if (result.entries.size() >= m_limits.maxEntries) {
            result.skipped.append(
                QStringLiteral("The file holds more than %1 events; the rest were not imported")
                    .arg(m_limits.maxEntries));
            result.entries.resize(m_limits.maxEntries);
            break;
        }
        reader.read(order.at(done), series.value(order.at(done)));
        if (progress && done % 64 == 0)
            progress(done, int(order.size()));
    }
    if (result.entries.size() > m_limits.maxEntries)
        result.entries.resize(m_limits.maxEntries);
    if (progress)
        progress(int(order.size()), int(order.size()));
    return result;
}

std::pair<QString, QString> IcsReader::splitLeadingEmoji(const QString& title) {
    if (title.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    const qsizetype end = graphemes.toNextBoundary();
    const char32_t first = title.at(0).isHighSurrogate() && title.size() > 1
                               ? QChar::surrogateToUcs4(title.at(0), title.at(1))
                               : title.at(0).unicode();
    const bool isEmoji = u_hasBinaryProperty(UChar32(first), UCHAR_EXTENDED_PICTOGRAPHIC) ||
                         u_hasBinaryProperty(UChar32(first), UCHAR_REGIONAL_INDICATOR);
    if (!isEmoji || end <= 0)
        return {QString(), title};
    return {title.left(end), title.mid(end).trimmed()};
}
