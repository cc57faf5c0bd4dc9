/*
 * Turns Qt's weekday number into a position in the week and steps back that many days.
 */
#include "week_start.h"

namespace WeekStart {

int dayIndex(const QDate& day, bool weekStartsOnMonday) {
    const int weekday = day.dayOfWeek(); // Monday 1 .. Sunday 7
    // For a Sunday start, 7 % 7 puts Sunday at 0 and Saturday stays 6.
    return weekStartsOnMonday ? weekday - 1 : weekday % 7;
}

QDate firstDay(const QDate& day, bool weekStartsOnMonday) {
    return day.addDays(-dayIndex(day, weekStartsOnMonday));
}

} // namespace WeekStart
