#include "month_grid_layout.h"

#include <app/utils/week_start.h>
#include <app/year_view/year_view_style.h>

#include <QtMath>

using Grid = YearViewStyle::MonthGrid;
using Label = YearViewStyle::Label;

MonthGridLayout::MonthGridLayout(MonthData month, bool weekStartsOnMonday, qreal width,
                                 MonthGridProportions proportions)
    : m_month(month)
    , m_weekStartsOnMonday(weekStartsOnMonday)
    , m_width(width)
    , m_cellSize(width / columns)
    , m_cellHeight(proportions.cellHeightRatio * width / columns)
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
qreal MonthGridLayout::labelHeight() const {
    return m_labelScale * labelHeightFor(m_cellSize);
}
qreal MonthGridLayout::labelTextSize() const {
    return m_labelScale * labelTextSizeFor(m_cellSize);
}

int MonthGridLayout::rowCount() const {
    return (m_leading + m_daysInMonth + columns - 1) / columns;
}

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
    return QRectF(column * m_cellSize, top, m_cellSize, Grid::weekdayLineHeight);
}

qreal MonthGridLayout::gridTop() const {
    return weekdayRect(0).bottom() + Grid::weekdayGapRatio * m_cellSize;
}

QRectF MonthGridLayout::cellRect(int day) const {
    return QRectF(column(day) * m_cellSize,
                  gridTop() + m_labelLift + row(day) * (m_cellHeight + rowGap()), m_cellSize,
                  m_cellHeight);
}

QPointF MonthGridLayout::labelAnchor(int day) const {
    return QPointF(column(day) * m_cellSize, gridTop() + row(day) * (m_cellHeight + rowGap()));
}

int MonthGridLayout::dayAt(const QPointF& point) const {
    if (m_cellSize <= 0 || m_cellHeight <= 0)
        return 0;
    const qreal x = point.x();
    const qreal y = point.y() - gridTop() - m_labelLift;
    if (x < 0 || x >= gridRight() || y < 0)
        return 0;
    const qreal pitch = m_cellHeight + rowGap();
    const int row = int(y / pitch);
    if (y - row * pitch >= m_cellHeight)
        return 0; // in the gap below a row
    const int column = qMin(int(x / m_cellSize), columns - 1);
    const int day = row * columns + column - m_leading + 1;
    return day >= 1 && day <= m_daysInMonth ? day : 0;
}
