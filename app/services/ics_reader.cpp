#include "ics_reader.h"

#include <app/models/event_model.h>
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
    const QString summary = EventModel::fittedTitle(text(icalcomponent_get_summary(event)));
    return summary.isEmpty() ? QStringLiteral("An event without a title")
                             : QStringLiteral("“%1”").arg(summary);
}

QDate dayOf(const icaltimetype& time) {
    return QDate(time.year, time.month, time.day);
}

// A repeat rule's shortest step, in seconds: a month counts 28 days and a year 365, so
// that the number of steps over a span is never underestimated.
qint64 stepSeconds(const icalrecurrencetype& rule) {
    static constexpr qint64 day = 86400;
    qint64 step = day;
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE:
        step = 1;
        break;
    case ICAL_MINUTELY_RECURRENCE:
        step = 60;
        break;
    case ICAL_HOURLY_RECURRENCE:
        step = 3600;
        break;
    case ICAL_WEEKLY_RECURRENCE:
        step = 7 * day;
        break;
    case ICAL_MONTHLY_RECURRENCE:
        step = 28 * day;
        break;
    case ICAL_YEARLY_RECURRENCE:
        step = 365 * day;
        break;
    default:
        break;
    }
    return step * std::max<qint64>(1, rule.interval);
}

bool repeatsWithinADay(const icalrecurrencetype& rule) {
    return rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
           rule.freq == ICAL_HOURLY_RECURRENCE;
}

// The times one step of a rule can give: the product of its BY lists' lengths.
qint64 timesPerStep(const icalrecurrencetype& rule) {
    const auto length = [](const short* list, int size) {
        qint64 n = 0;
        while (n < size && list[n] != ICAL_RECURRENCE_ARRAY_MAX)
            ++n;
        return std::max<qint64>(1, n);
    };
    return length(rule.by_second, ICAL_BY_SECOND_SIZE) *
           length(rule.by_minute, ICAL_BY_MINUTE_SIZE) * length(rule.by_hour, ICAL_BY_HOUR_SIZE) *
           length(rule.by_day, ICAL_BY_DAY_SIZE) *
           length(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) *
           length(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) *
           length(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) * length(rule.by_month, ICAL_BY_MONTH_SIZE);
}

// Seconds between two times read by their fields alone (the zone left aside): enough to
// count a rule's steps.
qint64 secondsBetween(const icaltimetype& from, const icaltimetype& to) {
    const auto seconds = [](const icaltimetype& time) {
        const QDate day(time.year, time.month, time.day);
        const qint64 clock = time.is_date ? 0 : time.hour * 3600 + time.minute * 60 + time.second;
        return day.isValid() ? day.toJulianDay() * 86400 + clock : 0;
    };
    return seconds(to) - seconds(from);
}

// `day` at midnight, in the form of `like`: a date for a date, else a time in UTC when
// `like` has a zone, floating when it floats.
icaltimetype timeLike(const icaltimetype& like, QDate day) {
    icaltimetype time = icaltime_null_time();
    time.year = day.year();
    time.month = day.month();
    time.day = day.day();
    time.is_date = like.is_date;
    if (!like.is_date && (like.zone || icaltime_is_utc(like)))
        time.zone = icaltimezone_get_utc_timezone();
    return time;
}

QString zoneName(icalcomponent* zone) {
    icalproperty* tzid = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
    return EventModel::fittedTitle(text(tzid ? icalproperty_get_tzid(tzid) : nullptr));
}

// What libical does when it first converts a time of a VTIMEZONE: each observance's
// repeat rule is followed from its start to a few years past the last needed.
qint64 timeZoneWork(icalcomponent* zone, int lastYear) {
    qint64 work = 0;
    for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        ++work;
        const icaltimetype start = icalcomponent_get_dtstart(part);
        for (icalproperty* property = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY);
             property; property = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(property);
            icaltimetype end = timeLike(start, QDate(lastYear, 12, 31));
            if (!icaltime_is_null_time(rule.until) && icaltime_compare(rule.until, end) < 0)
                end = rule.until;
            if (icaltime_is_null_time(start) || icaltime_compare(end, start) <= 0)
                continue;
            work += (secondsBetween(start, end) / stepSeconds(rule) + 1) * timesPerStep(rule);
        }
    }
    return work;
}

// Leaves out the time zones past the cap and those that cost more work than is left (their
// times are then read in the zone of that name, or the local one), and takes the work of the
// kept ones off `work`.
void limitTimeZones(icalcomponent* calendar, const IcsReader::Limits& limits, int lastYear,
                    qint64& work, QStringList& skipped) {
    QList<icalcomponent*> zones;
    for (icalcomponent* zone =
             icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
         zone; zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT))
        zones.append(zone);
    int overCap = 0;
    for (qsizetype i = 0; i < zones.size(); ++i) {
        icalcomponent* zone = zones.at(i);
        const qint64 cost = i < limits.maxTimeZones ? timeZoneWork(zone, lastYear) : 0;
        if (i < limits.maxTimeZones && cost <= work) {
            work -= cost;
            continue;
        }
        if (i < limits.maxTimeZones)
            skipped.append(QStringLiteral("The time zone %1 changes too often to follow; its "
                                          "times were read by its name or in the local zone")
                               .arg(zoneName(zone)));
        else
            ++overCap;
        icalcomponent_remove_component(calendar, zone);
        icalcomponent_free(zone);
    }
    if (overCap > 0)
        skipped.append(QStringLiteral("The file holds %1 more time zones than the %2 read from one "
                                      "file; their times were read by their names or in the "
                                      "local zone")
                           .arg(overCap)
                           .arg(limits.maxTimeZones));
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
    // `work` is what is left of the file's work for repeat rules.
    SeriesReader(const QTimeZone& localZone, QDate horizonFirst, QDate horizonLast,
                 const IcsReader::Limits& limits, qint64 work, IcsReadResult& result)
        : m_localZone(localZone)
        , m_horizonFirst(horizonFirst)
        , m_horizonLast(horizonLast)
        , m_limits(limits)
        , m_work(work)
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
        if (std::exchange(m_titleCut, false))
            m_result.skipped.append(
                QStringLiteral("%1: its title was longer than %2 characters; shortened")
                    .arg(describe(series.main ? series.main : series.overrides.first()))
                    .arg(EventModel::maxTitleLength));
    }

    // Says what the file's work limit left out, once for all its events.
    void finish() {
        if (m_cutShort > 0)
            m_result.skipped.append(
                QStringLiteral("The file's repeating events need more work than one import "
                               "allows (%1 repeat times); %2 of them were imported only in part")
                    .arg(m_limits.maxWork)
                    .arg(m_cutShort));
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
        // Occurrences that began before the horizon may still reach into it.
        const QDate earliest = m_horizonFirst.addDays(-lengthInDays(event, start));
        icalrecurrencetype rule = icalproperty_get_rrule(property);
        const icaltimetype from = firstStep(rule, start, earliest);
        const Cut cut = boundRule(rule, from);
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, from);
        if (!iterator) {
            m_result.skipped.append(
                QStringLiteral("%1: its repeat rule was not understood; only the first day was "
                               "imported")
                    .arg(describe(event)));
            times.insert(clock.ownDay(start), start);
            return times;
        }
        const qint64 steps = qint64(secondsBetween(from, rule.until) / stepSeconds(rule)) + 1;
        qint64 calls = 0;
        bool tooMany = cut == Cut::Rule;
        for (icaltimetype next = icalrecur_iterator_next(iterator); !icaltime_is_null_time(next);
             next = icalrecur_iterator_next(iterator)) {
            if (++calls > m_limits.maxRuleSteps) {
                tooMany = true;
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
        if (times.isEmpty() && clock.ownDay(start) >= earliest &&
            clock.ownDay(start) <= m_horizonLast)
            times.insert(clock.ownDay(start), start); // DTSTART is always an occurrence
        // libical may pass over every step up to the end, though it gives few times.
        m_work = std::max<qint64>(0, m_work - std::max(calls, steps));
        if (tooMany)
            m_result.skipped.append(
                QStringLiteral("%1: its repeat rule yields too many times; stopped after %2")
                    .arg(describe(event))
                    .arg(m_limits.maxRuleSteps));
        else if (cut == Cut::File)
            ++m_cutShort;
        return times;
    }

    // Where to start following `rule`: a rule that repeats within a day and does not count
    // its times starts at the step just before the horizon, so that only the steps over the
    // import window cost work.
    static icaltimetype firstStep(const icalrecurrencetype& rule, const icaltimetype& start,
                                  QDate earliest) {
        if (!repeatsWithinADay(rule) || rule.count > 0)
            return start;
        const qint64 skip = secondsBetween(start, timeLike(start, earliest.addDays(-1)));
        if (skip <= 0)
            return start;
        const qint64 seconds = skip / stepSeconds(rule) * stepSeconds(rule);
        icaltimetype from = start;
        icaltime_adjust(&from, int(seconds / 86400), 0, 0, int(seconds % 86400));
        return from;
    }

    // What limit cut a rule short: none, its own, or the file's work.
    enum class Cut { None, Rule, File };

    // Ends `rule` just past the horizon (else libical may look for a next time up to the
    // year 2582) and, when the work left does not reach that far, at the last step it pays
    // for.
    Cut boundRule(icalrecurrencetype& rule, const icaltimetype& from) const {
        icaltimetype end = timeLike(from, m_horizonLast.addDays(2));
        const qint64 affordable = std::min<qint64>(m_work, m_limits.maxRuleSteps);
        const qint64 reach = affordable * stepSeconds(rule);
        Cut cut = Cut::None;
        if (secondsBetween(from, end) > reach) {
            end = from;
            icaltime_adjust(&end, int(reach / 86400), 0, 0, int(reach % 86400));
            end = timeLike(from, dayOf(end)); // the form the rule's end must have
            cut = m_work < m_limits.maxRuleSteps ? Cut::File : Cut::Rule;
        }
        if (!icaltime_is_null_time(rule.until) && icaltime_compare(rule.until, end) <= 0)
            return Cut::None;
        rule.until = end;
        return cut;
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
        if (entry.title.size() > EventModel::maxTitleLength) {
            entry.title = EventModel::fittedTitle(entry.title);
            m_titleCut = true;
        }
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
    qint64 m_work;
    int m_cutShort = 0;      // repeating events the work limit cut short
    bool m_titleCut = false; // a title of the series being read was shortened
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
    // What libical sees: names in any case, lines unfolded (a line break and a space or a
    // tab go), parameters after the name. An END closes only the block it names, so that no
    // spelling nests deeper than counted here.
    QList<QByteArray> open;
    bool sawCalendar = false;
    QByteArray line;
    const auto take = [&] {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            return;
        QByteArray name = line.left(colon);
        if (const qsizetype semicolon = name.indexOf(';'); semicolon >= 0)
            name.truncate(semicolon);
        name = name.trimmed().toUpper();
        const QByteArray value = line.mid(colon + 1).trimmed().toUpper();
        if (name == "BEGIN") {
            sawCalendar = sawCalendar || value == "VCALENDAR";
            open.append(value);
            if (open.size() > m_limits.maxDepth)
                throw AppError(
                    QStringLiteral("The file nests its parts more than %1 deep; not imported")
                        .arg(m_limits.maxDepth));
        } else if (name == "END" && !open.isEmpty() && open.last() == value) {
            open.removeLast();
        }
    };
    // A name and a component's name fit in this much of a line; the rest is never needed.
    static constexpr qsizetype kept = 256;
    for (qsizetype begin = 0; begin < data.size();) {
        qsizetype end = data.indexOf('\n', begin);
        if (end < 0)
            end = data.size();
        QByteArrayView physical = QByteArrayView(data).sliced(begin, end - begin);
        if (physical.endsWith('\r'))
            physical.chop(1);
        const bool continues = physical.startsWith(' ') || physical.startsWith('\t');
        if (!continues) {
            take();
            line.clear();
        } else {
            physical = physical.sliced(1);
        }
        if (line.size() < kept)
            line.append(physical.first(std::min(physical.size(), kept - line.size())));
        begin = end + 1;
    }
    take();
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

    // The time zones first: nothing has converted a time of theirs yet.
    qint64 work = m_limits.maxWork;
    for (icalcomponent* calendar : calendars)
        limitTimeZones(calendar, m_limits, m_horizonLast.year() + 5, work, result.skipped);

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

    SeriesReader reader(m_localZone, m_horizonFirst, m_horizonLast, m_limits, work, result);
    for (int done = 0; done < order.size(); ++done) {
        reader.read(order.at(done), series.value(order.at(done)));
        if (progress && done % 64 == 0)
            progress(done, int(order.size()));
    }
    reader.finish();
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
