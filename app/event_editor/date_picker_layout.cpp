/*
 * Converts between the days of one month, grid cells and points. The month's first day and its
 * column are fixed at construction; every other result is computed from these two and the
 * constants, so a different month needs a new object.
 */
#include "date_picker_layout.h"

#include <app/utils/week_start.h>

DatePickerLayout::DatePickerLayout(QDate day)
    : m_first(day.year(), day.month(), 1)
    , m_offset(WeekStart::dayIndex(m_first, /*weekStartsOnMonday=*/false)) {}

QDate DatePickerLayout::dayAt(int cell) const {
    // December 2026 starts on a Tuesday, so the offset is 2 and cell 16 shows day 16 - 2 + 1 = 15.
    // Cell 1 would be day 0 and yields an invalid date.
    const int dayOfMonth = cell - m_offset + 1;
    if (cell < 0 || cell >= cellCount || dayOfMonth < 1 || dayOfMonth > daysInMonth())
        return {};
    return m_first.addDays(dayOfMonth - 1);
}

int DatePickerLayout::cellOf(QDate day) const {
    if (day.year() != m_first.year() || day.month() != m_first.month())
        return noTarget;
    return m_offset + day.day() - 1;
}

QRect DatePickerLayout::cellRect(int cell) {
    const QRect slot = targetRect(cell);
    QRect square(0, 0, cellSize, cellSize);
    square.moveCenter(slot.center());
    return square;
}

QRect DatePickerLayout::targetRect(int target) {
    if (target == previousTarget)
        return {0, (navHeight - navButtonSize) / 2, navButtonSize, navButtonSize};
    if (target == nextTarget)
        return {width - navButtonSize, (navHeight - navButtonSize) / 2, navButtonSize,
                navButtonSize};
    if (target < 0 || target >= cellCount)
        return {};
    // Cell 16 is column 2 of row 2, so its area starts at (72, 64 + 68) = (72, 132). Neighbouring
    // areas touch, leaving no dead gaps between days.
    return {(target % columns) * columnPitch, gridTop + (target / columns) * rowPitch, columnPitch,
            rowPitch};
}

QRect DatePickerLayout::titleRect() {
    return {navButtonSize, 0, width - 2 * navButtonSize, navHeight};
}

QRect DatePickerLayout::weekdayRect(int column) {
    return {column * columnPitch, weekdayTop, columnPitch, weekdayHeight};
}

int DatePickerLayout::targetAt(QPoint point) const {
    for (int target : {previousTarget, nextTarget})
        if (targetRect(target).contains(point))
            return target;
    // Checked before dividing: integer division rounds towards zero, so x = -5 would count as
    // column 0, and an x past the right edge would run into the next row.
    if (point.x() < 0 || point.x() >= width || point.y() < gridTop || point.y() >= height)
        return noTarget;
    const int cell = ((point.y() - gridTop) / rowPitch) * columns + point.x() / columnPitch;
    return dayAt(cell).isValid() ? cell : noTarget;
}
