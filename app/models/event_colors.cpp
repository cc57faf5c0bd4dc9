/*
 * Resolves the colours of calendars and events, with the calendars' colours worked out once in the
 * constructor and the events' own colours parsed when first asked for.
 */
#include "event_colors.h"

#include <app/utils/color_mapper.h>

namespace {

QRgb storedColor(const CalendarModel& calendar) {
    return calendar.color ? ColorMapper::parseColor(*calendar.color)
                          : EventColors::defaultCalendarColor;
}

} // namespace

EventColors::EventColors(const QList<CalendarModel>& calendars)
    // With no calendars, a stand-in calendar without a colour gives the default blue.
    : m_missingCalendarColor(calendars.isEmpty() ? EventColors::defaultCalendarColor
                                                 : storedColor(calendars.first())) {
    for (const CalendarModel& calendar : calendars)
        if (!m_calendarColors.contains(calendar.id))
            m_calendarColors.insert(calendar.id, storedColor(calendar));
}

QRgb EventColors::calendarColor(const QString& calendarId) const {
    // With calendar "a" red and "b" without a colour, an unknown id gives red, while "b" itself
    // gives the default blue.
    return m_calendarColors.value(calendarId, m_missingCalendarColor);
}

QRgb EventColors::eventColor(const EventModel& event) const {
    if (event.categoryColor.isEmpty())
        return calendarColor(event.calendarId);
    // This const method writes to the cache, so one object must not be used from two threads at
    // once.
    auto found = m_parsed.constFind(event.categoryColor);
    if (found == m_parsed.cend())
        found = m_parsed.insert(event.categoryColor, ColorMapper::parseColor(event.categoryColor));
    return *found;
}

QRgb EventColors::textColor(QRgb background) {
    return ColorMapper::contrastingTextColor(background);
}
