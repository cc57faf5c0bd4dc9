/*
 * Turns the stores' events into the Timeline's cards: events are filtered by calendar and first
 * day, sorted and cut to the limit, then each gets its colour, date text and highlight. The caller
 * passes today's date in, and one build uses that same value for the filter, the text and the
 * highlight. No state is kept between calls.
 */
#include "timeline_entries.h"

#include <app/models/event_colors.h>
#include <app/utils/date_format.h>

#include <QSet>
#include <algorithm>

namespace TimelineEntries {

QList<EventModel> upcomingEvents(const EventList& events, const QStringList& selection,
                                 QDate today) {
    const QSet<QString> shown(selection.begin(), selection.end());
    // Points into `events`, so sorting moves small pairs and only the events that make the cut are
    // copied.
    QList<std::pair<QDate, const EventModel*>> upcoming;
    for (const EventModel& event : events) {
        if (!shown.contains(event.calendarId))
            continue;
        const QDate first = event.startDay();
        if (first >= today)
            upcoming.append({first, &event});
    }
    // Stable, so events of one day keep the order the database delivered them in.
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<EventModel> result;
    for (qsizetype i = 0; i < std::min<qsizetype>(upcoming.size(), maxEntries); ++i)
        result.append(*upcoming[i].second);
    return result;
}

QString dateLine(const EventModel& event, QDate today) {
    const QDate first = event.startDay();
    const QDate last = event.endDay();
    // An event of several days shows its span even when it starts today: on Mar 5 it still reads
    // "Mar 5 - Mar 9", though its card is highlighted.
    if (first != last)
        return formatDate(first, QStringLiteral("MMM d")) + QStringLiteral(" - ") +
               formatDate(last, QStringLiteral("MMM d"));
    if (first == today)
        return QStringLiteral("Today");
    return formatDate(first, QStringLiteral("EEE, MMM d"));
}

QList<TimelineEntry> build(const EventList& events, const QStringList& selection,
                           const QList<CalendarModel>& calendars, QDate today) {
    const EventColors colors(calendars);
    QList<TimelineEntry> entries;
    for (EventModel& event : upcomingEvents(events, selection, today)) {
        TimelineEntry entry;
        entry.color = colors.eventColor(event);
        entry.dateLine = dateLine(event, today);
        entry.beginsToday = event.startDay() == today;
        // Moved last, because the lines above still read the event.
        entry.event = std::move(event);
        entries.append(std::move(entry));
    }
    return entries;
}

} // namespace TimelineEntries
