/*
 * Turns a series into copies of itself, one for each day that its rule, its own first day and its
 * added days give, leaves out the excluded and overridden days, and adds the overrides that touch
 * the range. RecurrenceRule throws on a rule it cannot use; that is caught here, so expand() hands
 * the reason on as text and lastDay() falls back on the days it knows. Nothing is kept between
 * calls.
 */
#include "recurrence_expansion.h"

#include <app/services/recurrence_rule.h>
#include <app/utils/errors.h>

#include <QHash>
#include <algorithm>

namespace RecurrenceExpansion {
namespace {

// Counts the days after the first, so a one-day event gives 0; an end before the start also counts
// as 0.
qint64 lengthOf(const EventModel& event) {
    return std::max<qint64>(0, event.startDay().daysTo(event.endDay()));
}

bool touches(const EventModel& event, const QDate& first, const QDate& last) {
    return event.startDay() <= last && event.endDay() >= first;
}

// A series of 3 to 5 May has length 2, so its occurrence on 10 May ends on 12 May. The copy keeps
// the series' id, so an occurrence whose seriesId equals its id was made here.
EventModel occurrenceOn(const EventModel& series, const QDate& day, qint64 length) {
    EventModel occurrence = series;
    occurrence.dateStart = DateProps::fromDateTime(day);
    occurrence.dateEnd = DateProps::fromDateTime(day.addDays(length));
    EventModel::Extras& extras = occurrence.extras.edit();
    extras.seriesId = series.id;
    extras.replacesDay = day;
    return occurrence;
}

// The first days the rule gives from `from` to `last`.
QList<QDate> ruleDays(const EventModel& series, const QDate& from, const QDate& last,
                      Result& result) {
    QList<QDate> days;
    try {
        RecurrenceRule rule(series.extras->repeat.rule, series.startDay());
        rule.skipTo(from);
        while (const std::optional<QDate> day = rule.next()) {
            if (*day > last)
                break;
            // skipTo() leaves a rule with COUNT at its first day, so earlier days can still come.
            if (*day >= from)
                days.append(*day);
        }
        result.cut = rule.exhausted();
    } catch (const AppError& e) {
        result.problem = e.text();
    }
    return days;
}

} // namespace

Result expand(const EventModel& series, const QList<EventModel>& overrides, const QDate& first,
              const QDate& last) {
    Result result;
    const qint64 length = lengthOf(series);
    // An occurrence that began up to its length before the days reaches into them.
    const QDate from = first.addDays(-length);
    const EventModel::Repeat& repeat = series.extras->repeat;
    QList<QDate> days;
    if (!repeat.rule.isEmpty())
        days = ruleDays(series, from, last, result);
    // The first day counts even when the rule does not give it; when it does, unique() below
    // removes the double.
    days.append(series.startDay());
    days.append(repeat.addedDays);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());

    QHash<QDate, const EventModel*> replaced;
    // Keyed by the day an override stands for, not by where it is now: one moved from 5 to 20 May
    // still takes away 5 May.
    for (const EventModel& override : overrides)
        if (override.extras->seriesId == series.id && override.extras->replacesDay)
            replaced.insert(*override.extras->replacesDay, &override);
    for (const QDate& day : days)
        if (day >= from && day <= last && !repeat.excludedDays.contains(day) &&
            !replaced.contains(day))
            result.occurrences.append(occurrenceOn(series, day, length));
    // Here the override's own days decide, so one moved into the range shows even if the day it
    // replaces lies outside.
    for (const EventModel& override : overrides)
        if (override.extras->seriesId == series.id && touches(override, first, last))
            result.occurrences.append(override);
    std::stable_sort(
        result.occurrences.begin(), result.occurrences.end(),
        [](const EventModel& a, const EventModel& b) { return a.startDay() < b.startDay(); });
    return result;
}

std::optional<QDate> lastDay(const EventModel& series) {
    const EventModel::Repeat& repeat = series.extras->repeat;
    QDate lastStart = series.startDay();
    for (const QDate& day : repeat.addedDays)
        lastStart = std::max(lastStart, day);
    if (!repeat.rule.isEmpty()) {
        try {
            RecurrenceRule rule(repeat.rule, series.startDay());
            if (rule.until()) {
                // UNTIL is taken without stepping, so the last real occurrence may begin before
                // it.
                lastStart = std::max(lastStart, *rule.until());
            } else if (rule.hasCount()) {
                while (const std::optional<QDate> day = rule.next())
                    lastStart = std::max(lastStart, *day);
                if (rule.exhausted())
                    return std::nullopt;
            } else {
                return std::nullopt;
            }
        } catch (const AppError&) {
            // A rule that cannot be read gives no occurrences: the series reaches as far as its
            // own and its added days.
        }
    }
    return lastStart.addDays(lengthOf(series));
}

} // namespace RecurrenceExpansion
