#pragma once

#include <app/models/calendar_model.h>
#include <app/models/event_model.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>

// Writes events as an iCalendar file of whole-day VEVENTs with libical. UIDs are stable:
// an imported event keeps the UID (and occurrence) it came with, the app's own events use
// their document id. Other programs show what this app shows: the emoji leads the SUMMARY
// ("🎂 Mum"), the colour is also a COLOR keyword and a named calendar's colour is
// X-APPLE-CALENDAR-COLOR. X-LUMERA-* properties keep the rest, so the app's own files come
// back whole. Text is escaped as RFC 5545 asks; control characters are dropped.
class IcsWriter {
public:
    // `calendars` name and colour the events' calendars; `calendarName`, when given, names
    // the whole file (X-WR-CALNAME). `stamp` is the DTSTAMP of every event.
    static QByteArray write(const QList<EventModel>& events, const QList<CalendarModel>& calendars,
                            const QString& calendarName, const QDateTime& stamp);

    // The UID an event is written with.
    static QString uidOf(const EventModel& event);

    // The title in a SUMMARY written here, for a reader that found `emoji` in X-LUMERA-EMOJI:
    // the summary without that emoji and the space after it ("🎂 Mum" gives "Mum", "🎂"
    // alone gives an empty title). Any other summary is the title as it is.
    static QString titleFromSummary(const QString& summary, const QString& emoji);
};
