/*
 * Holds the range being picked as a small two-state machine: m_isSelectingEnd decides whether a
 * tap starts a range or completes it. Paging moves only the displayed month, while the quick
 * ranges set everything at once.
 */
#include "date_range_selection.h"

#include <app/utils/week_start.h>

namespace {

QDate firstOfMonth(QDate day) {
    return {day.year(), day.month(), 1};
}

} // namespace

DateRangeSelection::DateRangeSelection(QDate startDate, QDate endDate)
    : m_displayedMonth(firstOfMonth(startDate))
    , m_start(startDate)
    , m_end(endDate) {}

// Tapping the 10th gives 10 to 10; tapping the 7th next gives 7 to 10, and the 12th instead gives
// 10 to 12. The ends thus stay in order.
void DateRangeSelection::onDayTap(QDate day) {
    if (!m_isSelectingEnd) {
        m_start = day;
        m_end = day;
        m_isSelectingEnd = true;
        return;
    }
    if (day < m_start) {
        m_end = m_start;
        m_start = day;
    } else {
        m_end = day;
    }
    m_isSelectingEnd = false;
}

void DateRangeSelection::showPreviousMonth() {
    m_displayedMonth = m_displayedMonth.addMonths(-1);
}

void DateRangeSelection::showNextMonth() {
    m_displayedMonth = m_displayedMonth.addMonths(1);
}

void DateRangeSelection::selectToday(QDate today) {
    selectRange(today, today);
}

void DateRangeSelection::selectThisWeek(QDate today) {
    const QDate sunday = WeekStart::firstDay(today, /*weekStartsOnMonday=*/false);
    selectRange(sunday, sunday.addDays(6));
}

// Drops a half-finished pick, so the next tap starts a new range.
void DateRangeSelection::selectRange(QDate first, QDate last) {
    m_start = first;
    m_end = last;
    m_displayedMonth = firstOfMonth(first);
    m_isSelectingEnd = false;
}

DayMarks DateRangeSelection::marksOf(QDate day, QDate today) const {
    DayMarks marks;
    // Two invalid dates compare equal, hence the validity checks.
    marks.start = m_start.isValid() && day == m_start;
    marks.end = m_end.isValid() && day == m_end;
    marks.inRange = hasRange() && day >= m_start && day <= m_end;
    marks.today = day == today;
    return marks;
}
