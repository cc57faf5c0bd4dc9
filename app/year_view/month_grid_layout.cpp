/*
 * Turns a month, a width and a few proportions into the places of everything in a month grid. The
 * constructor derives the cell size first, and the other measures follow from it. Vertical
 * positions form a chain, title, weekday row, grid top, label room, rows, so a change high up
 * moves all below it. dayAt() reverses cellRect() and has to use the same edges, or clicks and
 * painting would disagree.
 */
#include "month_grid_layout.h"

#include <app/utils/week_start.h>
#include <app/year_view/year_view_style.h>

#include <QtMath>

using Grid = YearViewStyle::MonthGrid;
using Label = YearViewStyle::Label;

// The week column is a share of a cell, so the width is split into 7 plus that share: with a share
// of 0.5 and a width of 750, the column takes 50 and each cell 100. Members are initialised in the
// order the class declares them, and labelHeight() reads the cell size and label scale, so both
// must stay declared before the lift.
MonthGridLayout::MonthGridLayout(MonthData month, bool weekStartsOnMonday, qreal width,
                                 MonthGridProportions proportions)
    : m_month(month)
    , m_weekStartsOnMonday(weekStartsOnMonday)
    , m_width(width)
    , m_weekColumn(proportions.weekNumbers
                       ? Grid::weekNumberRatio * width / (columns + Grid::weekNumberRatio)
                       : 0)
    , m_cellSize((width - m_weekColumn) / columns)
    , m_cellHeight(proportions.cellHeightRatio * (width - m_weekColumn) / columns)
    , m_labelScale(proportions.labelScale)
    , m_labelLift(Label::liftRatio * labelHeight())
    , m_daysInMonth(month.firstDay().daysInMonth())
    , m_leading(WeekStart::dayIndex(month.firstDay(), weekStartsOnMonday)) {}

QStringList MonthGridLayout::weekdayLabels(bool weekStartsOnMonday) {
    if (weekStartsOnMonday)
        return {"M", "T", "W", "T", "F", "S", "S"};
    return {"S", "M", "T", "W", "T", "F", "S"};
}

qreal MonthGridLayout::labelHeightFor(qreal cellSize) {
    return qBound(Label::minHeight, Label::heightRatio * cellSize, Label::maxHeight);
}

qreal MonthGridLayout::labelTextSizeFor(qreal cellSize) {
    return qBound(Label::minText, Label::textRatio * cellSize, Label::maxText);
}

qreal MonthGridLayout::heightFor(MonthData month, bool weekStartsOnMonday, qreal width,
                                 MonthGridProportions proportions) {
    return MonthGridLayout(month, weekStartsOnMonday, width, proportions).height();
}

qreal MonthGridLayout::rowGap() const {
    return Grid::rowGapRatio * m_cellHeight;
}
// The scale is applied after the bounds, so a scaled label may be taller than the maximum.
qreal MonthGridLayout::labelHeight() const {
    return m_labelScale * labelHeightFor(m_cellSize);
}
qreal MonthGridLayout::labelTextSize() const {
    return m_labelScale * labelTextSizeFor(m_cellSize);
}

// Rounds up to whole weeks: 1 leading blank and 31 days give 38 / 7 = 5 rows, 6 blanks give 43 / 7
// = 6.
int MonthGridLayout::rowCount() const {
    return (m_leading + m_daysInMonth + columns - 1) / columns;
}

// The label lift counts once, above the first row, and there is one gap fewer than rows.
qreal MonthGridLayout::height() const {
    const int rows = rowCount();
    return gridTop() + m_labelLift + rows * m_cellHeight + (rows - 1) * rowGap();
}

int MonthGridLayout::dayOf(const QDate& date) const {
    if (date.year() != m_month.year || date.month() != m_month.month)
        return 0;
    return date.day();
}

bool MonthGridLayout::isWeekendColumn(int column) const {
    if (m_weekStartsOnMonday)
        return column == 5 || column == 6;
    return column == 0 || column == 6;
}

QRectF MonthGridLayout::titleRect() const {
    return QRectF(Grid::titleInset, Grid::titleInset, m_width - Grid::titleInset,
                  Grid::titleLineHeight);
}

QRectF MonthGridLayout::weekdayRect(int column) const {
    const qreal top = titleRect().bottom() + Grid::titleGapRatio * m_cellSize;
    return QRectF(m_weekColumn + column * m_cellSize, top, m_cellSize, Grid::weekdayLineHeight);
}

qreal MonthGridLayout::gridTop() const {
    return weekdayRect(0).bottom() + Grid::weekdayGapRatio * m_cellSize;
}

QRectF MonthGridLayout::cellRect(int day) const {
    return QRectF(m_weekColumn + column(day) * m_cellSize,
                  gridTop() + m_labelLift + row(day) * (m_cellHeight + rowGap()), m_cellSize,
                  m_cellHeight);
}

QPointF MonthGridLayout::labelAnchor(int day) const {
    return QPointF(m_weekColumn + column(day) * m_cellSize,
                   gridTop() + row(day) * (m_cellHeight + rowGap()));
}

QRectF MonthGridLayout::weekNumberRect(int row) const {
    if (!showsWeekNumbers())
        return {};
    return QRectF(0, gridTop() + m_labelLift + row * (m_cellHeight + rowGap()), m_weekColumn,
                  m_cellHeight);
}

// With weeks from Sunday, December 2026 has 2 leading blanks, so row 0 starts on 29 November; a
// day later is Monday the 30th, in week 49, while the Sunday itself is still in week 48.
int MonthGridLayout::weekNumber(int row) const {
    const QDate rowStart = m_month.firstDay().addDays(row * columns - m_leading);
    return rowStart.addDays(m_weekStartsOnMonday ? 0 : 1).weekNumber();
}

int MonthGridLayout::dayAt(const QPointF& point) const {
    // A default-made layout has no size, and the divisions below need one.
    if (m_cellSize <= 0 || m_cellHeight <= 0)
        return 0;
    // Measured from the edges cellRect() draws, so that a cell's own corner never rounds
    // into the cell or gap before it.
    const qreal top = gridTop() + m_labelLift;
    const qreal x = point.x() - m_weekColumn;
    const qreal y = point.y() - top;
    if (x < 0 || x >= columns * m_cellSize || y < 0)
        return 0;
    const qreal pitch = m_cellHeight + rowGap();
    int row = int(y / pitch);
    // Division may leave a point on row 2's top edge at 1.9999, which truncates to row 1;
    // comparing with the edge itself moves it to row 2.
    if (point.y() >= top + (row + 1) * pitch)
        ++row;
    if (point.y() >= top + row * pitch + m_cellHeight)
        return 0; // in the gap below a row
    // Rounding just inside the right edge could give column 7, so the result is held to the last
    // column.
    int column = qMin(int(x / m_cellSize), columns - 1);
    if (column < columns - 1 && point.x() >= m_weekColumn + (column + 1) * m_cellSize)
        ++column;
    const int day = row * columns + column - m_leading + 1;
    return day >= 1 && day <= m_daysInMonth ? day : 0;
}
