#pragma once

#include <QDate>

// How one day of the popup is marked.
struct DayMarks {
    bool start = false;
    bool end = false;
    bool inRange = false; // first and last day included
    bool today = false;
};

// The popup's working copy of the range: the days picked so far, whether the next click
// sets the last day, and the month shown. The dialog's own range changes only on "Done".
class DateRangeSelection {
public:
    DateRangeSelection(QDate startDate, QDate endDate);

    QDate displayedMonth() const { return m_displayedMonth; } // always the first of a month
    QDate selectedStartDate() const { return m_start; }       // invalid: none
    QDate selectedEndDate() const { return m_end; }           // invalid: none
    bool isSelectingEnd() const { return m_isSelectingEnd; }
    bool hasRange() const { return m_start.isValid() && m_end.isValid(); }

    // A first click starts a new one-day range; the second completes it in either direction.
    void onDayTap(QDate day);
    void showPreviousMonth();
    void showNextMonth();
    void selectToday(QDate today);
    // Sunday on or before today to the Saturday after it.
    void selectThisWeek(QDate today);

    DayMarks marksOf(QDate day, QDate today) const;

private:
    void selectRange(QDate first, QDate last);

    QDate m_displayedMonth;
    QDate m_start;
    QDate m_end;
    bool m_isSelectingEnd = false;
};
