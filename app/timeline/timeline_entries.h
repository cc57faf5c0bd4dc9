#pragma once

#include <app/models/calendar_model.h>
#include <app/models/event_list.h>

#include <QDate>
#include <QList>
#include <QRgb>
#include <QStringList>

// One card of the Timeline: the event and what its card shows.
struct TimelineEntry {
    EventModel event;
    QRgb color = 0;
    QString dateLine;         // "Today", "Wed, Mar 5" or "Mar 5 - Mar 9"
    bool beginsToday = false; // the card is highlighted
};

// Which events the Timeline lists and how each card reads. Pure functions of the stores'
// lists and today's date, so the rules can be tested without a window.
namespace TimelineEntries {
inline constexpr int maxEntries = 20;

// The events of the selected calendars whose first day is today or later, earliest first,
// at most `maxEntries`. An event that began before today is left out even while it runs.
QList<EventModel> upcomingEvents(const EventList& events, const QStringList& selection,
                                 QDate today);

QString dateLine(const EventModel& event, QDate today);

// The cards, coloured as the year view colours events.
QList<TimelineEntry> build(const EventList& events, const QStringList& selection,
                           const QList<CalendarModel>& calendars, QDate today);
} // namespace TimelineEntries
