#pragma once

#include <app/models/calendar_model.h>
#include <app/models/event_model.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>

// Writes events as an iCalendar file of whole-day VEVENTs with libical. UIDs are stable:
// an imported event keeps the UID (and occurrence) it came with, the app's own events use
// their document id. Emoji, colours and the calendar travel in X- properties, which other
// programs ignore.
class IcsWriter {
public:
    // `calendars` name and colour the events' calendars; `calendarName`, when given, names
    // the whole file (X-WR-CALNAME). `stamp` is the DTSTAMP of every event.
    static QByteArray write(const QList<EventModel>& events, const QList<CalendarModel>& calendars,
                            const QString& calendarName, const QDateTime& stamp);

    // The UID an event is written with.
    static QString uidOf(const EventModel& event);
};
