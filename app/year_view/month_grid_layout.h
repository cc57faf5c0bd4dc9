#pragma once

#include <app/year_view/month_data.h>

#include <QPointF>
#include <QRectF>
#include <QStringList>

// A month grid's shape where it differs from the year view's: a page is wider than a column
// of months, so its days are flatter and its labels larger.
struct MonthGridProportions {
    qreal cellHeightRatio = 1; // a day's height to its width
    qreal labelScale = 1;      // the labels' text and height, beyond the view's bounds
    bool weekNumbers = false;  // a narrow column of ISO week numbers before the days
};

// Where everything of one month grid lies, for a given width: the title, the weekday row,
// the day cells and the label anchors, and which day a point falls on. Pure arithmetic,
// shared by painting and hit-testing. Days are 1-based; positions are in grid coordinates.
class MonthGridLayout {
public:
    static constexpr int columns = 7;

    MonthGridLayout() = default;
    MonthGridLayout(MonthData month, bool weekStartsOnMonday, qreal width,
                    MonthGridProportions proportions = {});

    // "M".."S" when weeks start on Monday, else "S".."S".
    static QStringList weekdayLabels(bool weekStartsOnMonday);
    static qreal labelHeightFor(qreal cellSize);
    static qreal labelTextSizeFor(qreal cellSize);
    // The height of a month grid of this width, without building its layout.
    static qreal heightFor(MonthData month, bool weekStartsOnMonday, qreal width,
                           MonthGridProportions proportions = {});

    MonthData month() const { return m_month; }
    bool weekStartsOnMonday() const { return m_weekStartsOnMonday; }
    qreal width() const { return m_width; }
    qreal height() const;

    bool showsWeekNumbers() const { return m_weekColumn > 0; }
    // A day's width; its height is cellHeight (the same in the year view).
    qreal cellSize() const { return m_cellSize; }
    qreal cellHeight() const { return m_cellHeight; }
    qreal rowGap() const;
    qreal labelHeight() const;
    qreal labelTextSize() const;
    qreal labelLift() const { return m_labelLift; }
    int daysInMonth() const { return m_daysInMonth; }
    int leading() const { return m_leading; }
    int rowCount() const;

    QDate date(int day) const { return QDate(m_month.year, m_month.month, day); }
    // The day number of `date` in this month, or 0.
    int dayOf(const QDate& date) const;
    int column(int day) const { return (m_leading + day - 1) % columns; }
    int row(int day) const { return (m_leading + day - 1) / columns; }
    bool isLastColumn(int day) const { return column(day) == columns - 1; }
    // Saturday and Sunday: the last two columns, or the first and the last.
    bool isWeekendColumn(int column) const;

    QRectF titleRect() const;
    QRectF weekdayRect(int column) const;
    // Top of the days grid area; its first `labelLift` pixels are room for labels.
    qreal gridTop() const;
    // Where the days start: after the week numbers' column, if any.
    qreal gridLeft() const { return m_weekColumn; }
    qreal gridRight() const { return m_weekColumn + columns * m_cellSize; }
    QRectF cellRect(int day) const;
    // The week numbers' slot beside a row of days; empty while they are off.
    QRectF weekNumberRect(int row) const;
    // The ISO week of the row: that of its Monday, even when weeks start on Sunday.
    int weekNumber(int row) const;
    // Top left of the day's label stack: its column's left edge, `labelLift` above the cell.
    QPointF labelAnchor(int day) const;
    // The day whose cell holds `point`, or 0 (outside the cells, in a gap, or a blank cell).
    int dayAt(const QPointF& point) const;

private:
    MonthData m_month;
    bool m_weekStartsOnMonday = false;
    qreal m_width = 0;
    qreal m_weekColumn = 0;
    qreal m_cellSize = 0;
    qreal m_cellHeight = 0;
    qreal m_labelScale = 1;
    qreal m_labelLift = 0;
    int m_daysInMonth = 0;
    int m_leading = 0;
};
