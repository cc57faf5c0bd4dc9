#include "month_grid_layout.h"

#include <app/utils/week_start.h>
#include <app/year_view/year_view_style.h>

#include <QtMath>

using Grid = YearViewStyle::MonthGrid;
using Label = YearViewStyle::Label;

MonthGridLayout::MonthGridLayout(MonthData month, bool weekStartsOnMonday, qreal width)
    : m_month(month)
    , m_weekStartsOnMonday(weekStartsOnMonday)
    , m_width(width)
    , m_cellSize(width / columns)
    , m_labelLift(Label::liftRatio * labelHeightFor(width / columns))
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

qreal MonthGridLayout::heightFor(MonthData month, bool weekStartsOnMonday, qreal width) {
    return MonthGridLayout(month, weekStartsOnMonday, width).height();
}

qreal MonthGridLayout::rowGap() const {
    return Grid::rowGapRatio * m_cellSize;
}
qreal MonthGridLayout::labelHeight() const {
    return labelHeightFor(m_cellSize);
}
qreal MonthGridLayout::labelTextSize() const {
    return labelTextSizeFor(m_cellSize);
}

int MonthGridLayout::rowCount() const {
    return (m_leading + m_daysInMonth + columns - 1) / columns;
}

qreal MonthGridLayout::height() const {
    const int rows = rowCount();
    return gridTop() + m_labelLift + rows * m_cellSize + (rows - 1) * rowGap();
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
    return QRectF(column * m_cellSize, top, m_cellSize, Grid::weekdayLineHeight);
}

qreal MonthGridLayout::gridTop() const {
    return weekdayRect(0).bottom() + Grid::weekdayGapRatio * m_cellSize;
}

QRectF MonthGridLayout::cellRect(int day) const {
    return QRectF(column(day) * m_cellSize,
                  gridTop() + m_labelLift + row(day) * (m_cellSize + rowGap()), m_cellSize,
                  m_cellSize);
}

QPointF MonthGridLayout::labelAnchor(int day) const {
    return QPointF(column(day) * m_cellSize, gridTop() + row(day) * (m_cellSize + rowGap()));
}

int MonthGridLayout::dayAt(const QPointF& point) const {
    if (m_cellSize <= 0)
        return 0;
    const qreal x = point.x();
    const qreal y = point.y() - gridTop() - m_labelLift;
    if (x < 0 || x >= gridRight() || y < 0)
        return 0;
    const qreal pitch = m_cellSize + rowGap();
    const int row = int(y / pitch);
    if (y - row * pitch >= m_cellSize)
        return 0; // in the gap below a row
    const int column = qMin(int(x / m_cellSize), columns - 1);
    const int day = row * columns + column - m_leading + 1;
    return day >= 1 && day <= m_daysInMonth ? day : 0;
}
