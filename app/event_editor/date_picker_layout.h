#pragma once

#include <QDate>
#include <QRect>

// Geometry of the date range popup's month page: the navigation row, the weekday header
// and six rows of seven Sunday-first day cells. Converts between days, cells and points,
// so the grid widget paints and hit-tests with arithmetic alone.
class DatePickerLayout {
public:
    static constexpr int columns = 7;
    static constexpr int rows = 6;
    static constexpr int cellCount = columns * rows;
    static constexpr int cellSize = 32;
    static constexpr int columnPitch = 36;
    static constexpr int rowPitch = 34;
    static constexpr int navHeight = 36;
    static constexpr int navButtonSize = 32;
    static constexpr int weekdayTop = 40;
    static constexpr int weekdayHeight = 24;
    static constexpr int gridTop = weekdayTop + weekdayHeight;
    static constexpr int width = columns * columnPitch;
    static constexpr int height = gridTop + rows * rowPitch;

    // Targets are the day cells 0..cellCount-1 and the two month buttons.
    static constexpr int noTarget = -1;
    static constexpr int previousTarget = cellCount;
    static constexpr int nextTarget = cellCount + 1;

    // The page of the month that `day` lies in.
    explicit DatePickerLayout(QDate day);

    QDate month() const { return m_first; }
    // Column of the month's first day, Sunday = 0.
    int offset() const { return m_offset; }
    int daysInMonth() const { return m_first.daysInMonth(); }

    // The day a cell shows; an invalid date for the empty cells around the month.
    QDate dayAt(int cell) const;
    // The cell showing `day`; noTarget when the day is outside this month.
    int cellOf(QDate day) const;

    // The painted square of a day cell.
    static QRect cellRect(int cell);
    // The area that takes the hover and clicks of a target.
    static QRect targetRect(int target);
    static QRect titleRect();
    static QRect weekdayRect(int column);
    // The target under a point: a cell showing a day, a month button, or noTarget.
    int targetAt(QPoint point) const;

private:
    QDate m_first;
    int m_offset;
};
