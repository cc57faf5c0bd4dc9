#pragma once

#include <app/models/calendar_model.h>
#include <app/models/event_model.h>

#include <QHash>
#include <QList>
#include <QRgb>

// The colours of events and calendars in the year view: an event's own colour when it has
// one, else its calendar's (the first calendar's when its own is missing), else blue.
class EventColors {
public:
    // A calendar without a colour of its own.
    static constexpr QRgb defaultCalendarColor = 0xFF2196F3;

    explicit EventColors(const QList<CalendarModel>& calendars = {});

    QRgb calendarColor(const QString& calendarId) const;
    QRgb eventColor(const EventModel& event) const;
    // The readable text colour on `background`.
    static QRgb textColor(QRgb background);

private:
    QHash<QString, QRgb> m_calendarColors; // first calendar of each id
    QRgb m_missingCalendarColor;
    // Colour texts repeat across thousands of events: parse each text once.
    mutable QHash<QString, QRgb> m_parsed;
};
