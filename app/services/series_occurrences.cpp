/*
 * Replaces series by their occurrences in two ways: inDays() covers a range of days and reuses the
 * items of its last call, while next() finds the first few from a day on and keeps nothing. Both
 * group the overrides by series first, then expand each series through madeOccurrences(). inDays()
 * reads and replaces m_last, so calls on one object must not overlap.
 */
#include "series_occurrences.h"

#include <app/services/recurrence_expansion.h>
#include <app/utils/log.h>

#include <algorithm>
#include <queue>

namespace {

// The overrides among `records`, by the id of the series they name.
QHash<QString, QList<EventList::Item>> overridesBySeries(const EventList& records) {
    QHash<QString, QList<EventList::Item>> out;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const EventModel& event = records.at(i);
        // An event that names itself as its series is an occurrence made from the rule, not an
        // override.
        if (event.extras->seriesId && *event.extras->seriesId != event.id)
            out[*event.extras->seriesId].append(records.itemAt(i));
    }
    return out;
}

QList<EventModel> modelsOf(const QList<EventList::Item>& items) {
    QList<EventModel> out;
    out.reserve(items.size());
    for (const EventList::Item& item : items)
        out.append(*item);
    return out;
}

// The occurrences the rule makes: the overrides come as records of their own. A rule that
// cannot be used is told once per version of the series (`report`), not on every move.
QList<EventModel> madeOccurrences(const EventModel& series, const QList<EventModel>& overrides,
                                  const QDate& first, const QDate& last, bool report) {
    RecurrenceExpansion::Result result =
        RecurrenceExpansion::expand(series, overrides, first, last);
    if (report && !result.problem.isEmpty())
        qCWarning(lcStores).noquote()
            << QStringLiteral("Event %1 repeats by a rule that cannot be used: %2")
                   .arg(series.id, result.problem);
    // A made occurrence has the series' id, an override its own. The overrides had to go into
    // expand() to free the days they replace, but left in here they would be listed twice.
    result.occurrences.removeIf(
        [&](const EventModel& occurrence) { return occurrence.extras->seriesId != occurrence.id; });
    return result.occurrences;
}

} // namespace

EventList SeriesOccurrences::inDays(const EventList& records, const QDate& first,
                                    const QDate& last) {
    const QHash<QString, QList<EventList::Item>> overrides = overridesBySeries(records);
    QHash<QString, Expanded> made;
    EventList out;
    out.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const EventList::Item& record = records.itemAt(i);
        // Events that do not repeat, overrides among them, pass through without a check against
        // the range.
        if (!record->repeats()) {
            out.append(record);
            continue;
        }
        const auto known = m_last.constFind(record->id);
        Expanded expanded{record, overrides.value(record->id), Days{first, last}, {}};
        expanded.occurrences = occurrencesOf(record, expanded.overrides, expanded.days,
                                             known == m_last.cend() ? nullptr : &known.value());
        for (const EventList::Item& occurrence : expanded.occurrences)
            out.append(occurrence);
        made.insert(record->id, std::move(expanded));
    }
    // Replaced only at the end, because `known` points into the old map during the loop. Series
    // that are no longer among the records are dropped with it.
    m_last = std::move(made);
    return out;
}

QList<EventList::Item> SeriesOccurrences::occurrencesOf(const EventList::Item& series,
                                                        const QList<EventList::Item>& overrides,
                                                        const Days& days, const Expanded* last) {
    // With the series and its overrides unchanged, the same days give the last list back as it is,
    // and other days are expanded anew but take over the items they share. If either changed,
    // every item is new, since an old one could hold outdated data.
    const bool sameSeries = last && last->series == series && last->overrides == overrides;
    if (sameSeries && last->days == days)
        return last->occurrences;
    // Keyed by the day each occurrence stands for. For a daily one-day series, moving from 1-31
    // May to 8 May-7 June keeps the items of 8 to 31 May.
    QHash<QDate, EventList::Item> before;
    if (sameSeries)
        for (const EventList::Item& occurrence : last->occurrences)
            before.insert(*occurrence->extras->replacesDay, occurrence);
    QList<EventList::Item> out;
    for (EventModel& occurrence : madeOccurrences(*series, modelsOf(overrides), days.first,
                                                  days.second, !last || last->series != series)) {
        const EventList::Item same = before.value(*occurrence.extras->replacesDay);
        out.append(same ? same : std::make_shared<const EventModel>(std::move(occurrence)));
    }
    return out;
}

EventList SeriesOccurrences::next(const EventList& records, const QDate& from, int limit) {
    const QHash<QString, QList<EventList::Item>> overrides = overridesBySeries(records);
    // The earliest `limit` first days so far: a series is expanded only up to the latest of
    // them once there are that many, so ten thousand yearly series cost a few days each.
    const auto later = [](const EventModel& a, const EventModel& b) {
        return a.startDay() < b.startDay();
    };
    // With this comparison the top is the latest of the days held, the first to give way to an
    // earlier one.
    std::priority_queue<EventModel, std::vector<EventModel>, decltype(later)> earliest(later);
    // A series with nothing in the next ten years is not listed; the bound also ends the expansion
    // of a rule without an end.
    const QDate horizon = from.addYears(10);
    for (const EventModel& series : records) {
        // A limit of 0 or less must not go further: top() below would be called on an empty queue.
        if (!series.repeats() || limit <= 0)
            continue;
        // With a limit of 3 and 2, 5 and 9 May held, the next series is expanded only to 9 May; if
        // it gives 4 May, 9 May drops out.
        const QDate last = int(earliest.size()) < limit ? horizon : earliest.top().startDay();
        for (EventModel& occurrence :
             madeOccurrences(series, modelsOf(overrides.value(series.id)), from, last, false)) {
            // An occurrence that began earlier and reaches into `from` comes too, but only those
            // that begin on or after it count.
            if (occurrence.startDay() < from)
                continue;
            if (int(earliest.size()) == limit) {
                // Occurrences come by first day, so once one is not earlier than the top, none
                // after it can be. On a tie the one already held stays.
                if (!later(occurrence, earliest.top()))
                    break;
                earliest.pop();
            }
            earliest.push(std::move(occurrence));
        }
    }
    QList<EventModel> out;
    out.reserve(qsizetype(earliest.size()));
    for (; !earliest.empty(); earliest.pop())
        out.append(earliest.top());
    // The queue gave the latest first.
    std::reverse(out.begin(), out.end());
    return out;
}
