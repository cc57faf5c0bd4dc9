#pragma once

#include <app/year_view/month_data.h>
#include <app/year_view/year_column_layout.h>

#include <QDate>
#include <QHash>
#include <QSet>
#include <QWidget>

class DesktopMonthGrid;
struct EventModel;
struct MonthGridInputs;

// The scrolled content of the year view: paints the year headings and places one month
// grid per month of the list. Grids are kept for months that stay in the list.
class YearMonthsColumn : public QWidget {
    Q_OBJECT
public:
    YearMonthsColumn(const MonthGridInputs& inputs, QWidget* parent = nullptr);

    // Lays out `months` in `columns` across `viewportWidth`, making grids for new months and
    // dropping those of months that left the list. Resizes itself to the layout's height.
    void setMonths(const QList<MonthData>& months, int fallbackYear, int columns,
                   int viewportWidth);
    // The inputs' data changed: every grid lays out and repaints.
    void refreshGrids();
    // Only the events of `days` (first, last) changed: the grids of their months repaint.
    void refreshDays(const QList<std::pair<QDate, QDate>>& days);
    // Only the selection or focus changed: repaints the cells of `days` and, when whether a
    // range is being picked changed, the hovered cells.
    void updateDays(const QSet<QDate>& days, bool selectingChanged);

    // Grids more than a screen away from `visible` (in this widget) forget their pictures:
    // only those near the view keep one.
    void releaseFramesAwayFrom(const QRect& visible);

    DesktopMonthGrid* gridFor(MonthData month) const { return m_grids.value(month); }
    const YearColumnLayout& columnLayout() const { return m_layout; }
    // Where the column's layout starts inside this widget.
    QPointF origin() const { return m_origin; }

signals:
    void dayTapped(const QDate& date);
    void dayHovered(const QDate& date);
    void dayHoverExited();
    void eventTapped(const EventModel& event);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DesktopMonthGrid* makeGrid(MonthData month);

    const MonthGridInputs& m_inputs;
    YearColumnLayout m_layout;
    QPointF m_origin;
    QHash<MonthData, DesktopMonthGrid*> m_grids;
};
