#include "month_grid_layout.h"

#include <app/year_view/year_view_style.h>

#include <QtMath>

using Grid = YearViewStyle::MonthGrid;
using Label = YearViewStyle::Label;

MonthGridLayout::MonthGridLayout(MonthData month, bool weekStartsOnMonday, qreal width)
    : m_month(month)
    , m_weekStartsOnMonday(weekStartsOnMonday)
    , m_width(width)
    , m_cell(width / columns)
    , m_lift(Label::liftRatio * labelHeightFor(width / columns))
    , m_days(month.firstDay().daysInMonth())
    , m_leading(leadingCells(month.firstDay(), weekStartsOnMonday)) {}

QStringList MonthGridLayout::getWeekdayLabels(bool weekStartsOnMonday) {
    if (weekStartsOnMonday)
        return {"M", "T", "W", "T", "F", "S", "S"};
    return {"S", "M", "T", "W", "T", "F", "S"};
}

int MonthGridLayout::leadingCells(const QDate& firstOfMonth, bool weekStartsOnMonday) {
    const int weekday = firstOfMonth.dayOfWeek(); // Monday 1 .. Sunday 7
    if (weekStartsOnMonday)
        return weekday - 1;
    return weekday % 7;
}

qreal MonthGridLayout::labelHeightFor(qreal cellSize) {
    return qBound(Label::minHeight, Label::heightRatio * cellSize, Label::maxHeight);
}

qreal MonthGridLayout::labelTextSizeFor(qreal cellSize) {
    return qBound(Label::minText, Label::textRatio * cellSize, Label::maxText);
}

qreal MonthGridLayout::heightFor(MonthData month, bool weekStartsOnMonday, qreal width) {
    return MonthGridLayout(month, weekStartsOnMonday, width).height();
}

qreal MonthGridLayout::rowGap() const {
    return Grid::rowGapRatio * m_cell;
}
qreal MonthGridLayout::labelHeight() const {
    return labelHeightFor(m_cell);
}
qreal MonthGridLayout::labelTextSize() const {
    return labelTextSizeFor(m_cell);
}

int MonthGridLayout::rowCount() const {
    return (m_leading + m_days + columns - 1) / columns;
}

qreal MonthGridLayout::height() const {
    const int rows = rowCount();
    return gridTop() + m_lift + rows * m_cell + (rows - 1) * rowGap();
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
    const qreal top = titleRect().bottom() + Grid::titleGapRatio * m_cell;
    return QRectF(column * m_cell, top, m_cell, Grid::weekdayLineHeight);
}

qreal MonthGridLayout::gridTop() const {
    return weekdayRect(0).bottom() + Grid::weekdayGapRatio * m_cell;
}

QRectF MonthGridLayout::cellRect(int day) const {
    return QRectF(column(day) * m_cell, gridTop() + m_lift + row(day) * (m_cell + rowGap()), m_cell,
                  m_cell);
}

QPointF MonthGridLayout::labelAnchor(int day) const {
    return QPointF(column(day) * m_cell, gridTop() + row(day) * (m_cell + rowGap()));
}

int MonthGridLayout::dayAt(const QPointF& point) const {
    if (m_cell <= 0)
        return 0;
    const qreal x = point.x();
    const qreal y = point.y() - gridTop() - m_lift;
    if (x < 0 || x >= gridRight() || y < 0)
        return 0;
    const qreal pitch = m_cell + rowGap();
    const int row = int(y / pitch);
    if (y - row * pitch >= m_cell)
        return 0; // in the gap below a row
    const int column = qMin(int(x / m_cell), columns - 1);
    const int day = row * columns + column - m_leading + 1;
    return day >= 1 && day <= m_days ? day : 0;
}
