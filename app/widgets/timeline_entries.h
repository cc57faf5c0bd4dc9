#pragma once

#include <app/models/calendar_model.h>
#include <app/models/event_model.h>

#include <QDate>
#include <QList>
#include <QRgb>
#include <QStringList>

// One card of the Timeline: the event and what its card shows.
struct TimelineEntry {
    EventModel event;
    QRgb color = 0;
    QString dateLine;   // "Today", "Wed, Mar 5" or "Mar 5 - Mar 9"
    bool beginsToday = false; // the card is highlighted
};

// Which events the Timeline lists and how each card reads. Pure functions of the stores'
// lists and today's date, so the rules can be tested without a window.
namespace TimelineEntries {
inline constexpr int maxEntries = 20;
// An event whose calendar has no colour, or when there is no calendar at all.
inline constexpr QRgb noCalendarColor = 0xFF2196F3;

// The events of the selected calendars whose first day is today or later, earliest first,
// at most `maxEntries`. An event that began before today is left out even while it runs.
QList<EventModel> upcomingEvents(const QList<EventModel>& events, const QStringList& selection,
                                 QDate today);

// The event's own colour; else its calendar's (the first calendar's when its own is gone).
QRgb eventColor(const EventModel& event, const QList<CalendarModel>& calendars);

QString dateLine(const EventModel& event, QDate today);

QList<TimelineEntry> build(const QList<EventModel>& events, const QStringList& selection,
                           const QList<CalendarModel>& calendars, QDate today);
} // namespace TimelineEntries
