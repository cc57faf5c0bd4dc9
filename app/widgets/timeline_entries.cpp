/*
 * Turns the event and calendar lists into the cards of the Timeline. build() lets upcomingEvents()
 * filter, sort and limit the events, then works out colour, date line and highlight for each that
 * remains. Today's date is passed in, so one call uses a single day throughout.
 */
#include "timeline_entries.h"

#include <app/utils/color_mapper.h>
#include <app/utils/date_format.h>

#include <QSet>
#include <algorithm>

namespace TimelineEntries {

QList<EventModel> upcomingEvents(const QList<EventModel>& events, const QStringList& selection,
                                 QDate today) {
    const QSet<QString> shown(selection.begin(), selection.end());
    // Holds pointers into `events`, so sorting moves small pairs and only the events that make the
    // list are copied.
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
    // The limit applies after sorting: of 35 upcoming events, the earliest 20 are kept.
    for (qsizetype i = 0; i < std::min<qsizetype>(upcoming.size(), maxEntries); ++i)
        result.append(*upcoming[i].second);
    return result;
}

QRgb eventColor(const EventModel& event, const QList<CalendarModel>& calendars) {
    if (!event.categoryColor.isEmpty())
        return ColorMapper::parseColor(event.categoryColor);
    // Also guarantees that begin() below refers to a real calendar.
    if (calendars.isEmpty())
        return noCalendarColor;
    auto calendar = std::find_if(calendars.begin(), calendars.end(),
                                 [&event](const CalendarModel& c) { return c.id == event.calendarId; });
    if (calendar == calendars.end())
        calendar = calendars.begin();
    // A calendar without a colour gives the default, and so does a first calendar standing in for
    // a missing one.
    return calendar->color ? ColorMapper::parseColor(*calendar->color) : noCalendarColor;
}

QString dateLine(const EventModel& event, QDate today) {
    const QDate first = event.startDay();
    const QDate last = event.endDay();
    // Tested before "Today", so an event running from today to a later day shows its range, though
    // its card is still highlighted.
    if (first != last)
        return formatDate(first, QStringLiteral("MMM d")) + QStringLiteral(" - ") +
               formatDate(last, QStringLiteral("MMM d"));
    if (first == today)
        return QStringLiteral("Today");
    return formatDate(first, QStringLiteral("EEE, MMM d"));
}

QList<TimelineEntry> build(const QList<EventModel>& events, const QStringList& selection,
                           const QList<CalendarModel>& calendars, QDate today) {
    QList<TimelineEntry> entries;
    for (EventModel& event : upcomingEvents(events, selection, today)) {
        TimelineEntry entry;
        entry.color = eventColor(event, calendars);
        entry.dateLine = dateLine(event, today);
        entry.beginsToday = event.startDay() == today;
        // The move comes last because the lines above still read the event.
        entry.event = std::move(event);
        entries.append(std::move(entry));
    }
    return entries;
}

} // namespace TimelineEntries
