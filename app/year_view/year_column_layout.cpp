/*
 * Computes where the year view's headings and months go, and answers lookups on the result. One
 * downward pass in `build` keeps a running y, collects months into a row and places the row when
 * it is closed. The lookups are plain scans that stop at or count from the first match, so they
 * depend on the months staying in the row order in which they were appended.
 */
#include "year_column_layout.h"

#include <app/year_view/month_grid_layout.h>
#include <app/year_view/year_view_style.h>

#include <algorithm>
#include <cmath>

using Column = YearViewStyle::YearColumn;

int YearColumnLayout::columnsFor(qreal viewWidth) {
    return viewWidth >= Column::threeColumnsFrom ? 3 : 2;
}

// The lower bound of 0 keeps the width from going negative in a viewport narrower than its two
// side paddings.
qreal YearColumnLayout::columnWidth(qreal viewportWidth) {
    return qBound(qreal(0), viewportWidth - 2 * Column::paddingX, Column::maxWidth);
}

YearColumnLayout YearColumnLayout::build(const QList<MonthData>& months, int fallbackYear,
                                         int columns, qreal width, bool weekStartsOnMonday,
                                         MonthGridProportions proportions) {
    YearColumnLayout layout;
    // Whole pixels, so that each grid's own layout matches the place it is given.
    const qreal monthWidth = std::floor((width - Column::monthGap * (columns - 1)) / columns);
    qreal y = 0;
    layout.headings.append({months.isEmpty() ? fallbackYear : months.first().year,
                            QRectF(0, y, width, Column::topHeadingLineHeight), true});
    y += Column::topHeadingLineHeight + Column::topHeadingGapBelow;

    QList<MonthData> row;
    int rowIndex = 0;
    // Does nothing for an empty row, so closing twice adds neither a gap nor a row number. The
    // tallest month decides how far y moves on.
    const auto flushRow = [&] {
        if (row.isEmpty())
            return;
        qreal rowHeight = 0;
        for (int i = 0; i < row.size(); ++i) {
            const qreal monthHeight = std::ceil(
                MonthGridLayout::heightFor(row[i], weekStartsOnMonday, monthWidth, proportions));
            const qreal x = i * (monthWidth + Column::monthGap);
            layout.months.append({row[i], QRectF(x, y, monthWidth, monthHeight), rowIndex});
            rowHeight = qMax(rowHeight, monthHeight);
        }
        y += rowHeight + Column::rowGap;
        ++rowIndex;
        row.clear();
    };

    for (int i = 0; i < months.size(); ++i) {
        const MonthData month = months[i];
        // A first January gets no second heading, as the top heading already names its year. With
        // three columns, November, December, January gives a closed row of two, a heading, then
        // January in a new row.
        if (month.month == 1 && i > 0) {
            flushRow();
            y += Column::yearHeadingSpace;
            layout.headings.append(
                {month.year, QRectF(0, y, width, Column::yearHeadingLineHeight), false});
            y += Column::yearHeadingLineHeight + Column::yearHeadingSpace;
        } else if (row.size() == columns) {
            flushRow();
        }
        row.append(month);
    }
    flushRow();
    layout.height = y;
    return layout;
}

QRectF YearColumnLayout::rectOf(MonthData month) const {
    for (const Month& placed : months)
        if (placed.month == month)
            return placed.rect;
    return {};
}

// `place` is the month's index in its row, and later matches overwrite `found` until that index is
// reached. From index 2 into a row of two months, the second one remains.
std::optional<YearColumnLayout::Month> YearColumnLayout::monthRowsAway(MonthData month,
                                                                       int rows) const {
    const auto from = std::find_if(months.begin(), months.end(),
                                   [&](const Month& placed) { return placed.month == month; });
    if (from == months.end())
        return std::nullopt;
    const int place = int(std::count_if(
        months.begin(), from, [&](const Month& placed) { return placed.row == from->row; }));
    std::optional<Month> found;
    int seen = 0;
    for (const Month& placed : months)
        if (placed.row == from->row + rows && seen++ <= place)
            found = placed;
    return found;
}

// A y in the gap between rows gives the row below it, and a y exactly on a month's bottom no
// longer counts as inside that month.
int YearColumnLayout::rowAt(qreal y) const {
    for (const Month& placed : months)
        if (placed.rect.bottom() > y)
            return placed.row;
    return -1;
}

qreal YearColumnLayout::rowTop(int row) const {
    for (const Month& placed : months)
        if (placed.row == row)
            return placed.rect.top();
    return -1;
}
