/*
 * Resolves an event to its paint colour: its own category colour when that is set, otherwise the
 * colour of its calendar. Calendar colours are worked out in the constructor, category colours at
 * their first use, so later calls only look them up.
 */
#include "event_colors.h"

#include <app/utils/color_mapper.h>
#include <app/year_view/year_view_style.h>

namespace {

QRgb calendarColor(const CalendarModel& calendar) {
    return calendar.color ? ColorMapper::parseColor(*calendar.color)
                          : YearViewStyle::Label::defaultCalendarColor;
}

} // namespace

EventColors::EventColors(const QList<CalendarModel>& calendars)
    // With no calendars, a stand-in calendar without a colour gives the default blue.
    : m_missingCalendarColor(calendars.isEmpty() ? YearViewStyle::Label::defaultCalendarColor
                                                 : calendarColor(calendars.first())) {
    // When an id occurs twice, the first calendar's colour stays.
    for (const CalendarModel& calendar : calendars)
        if (!m_calendarColors.contains(calendar.id))
            m_calendarColors.insert(calendar.id, calendarColor(calendar));
}

QRgb EventColors::getCalendarColor(const QString& calendarId) const {
    return m_calendarColors.value(calendarId, m_missingCalendarColor);
}

QRgb EventColors::eventColor(const EventModel& event) const {
    if (event.categoryColor.isEmpty())
        return getCalendarColor(event.calendarId);
    // Keyed by the colour string, so events that share a category colour share one parse.
    auto found = m_parsed.constFind(event.categoryColor);
    if (found == m_parsed.cend())
        found = m_parsed.insert(event.categoryColor, ColorMapper::parseColor(event.categoryColor));
    return *found;
}

QRgb EventColors::textColor(QRgb background) {
    return ColorMapper::getContrastingTextColor(background);
}
