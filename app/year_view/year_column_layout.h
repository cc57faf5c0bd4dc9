#pragma once

#include <app/year_view/month_data.h>
#include <app/year_view/month_grid_layout.h>

#include <QList>
#include <QRectF>
#include <optional>

// Where the year view's column puts its headings and months: a heading with the first
// year, rows of two or three months, and a year heading before every January (a January
// always starts a row, so two years never share one). Positions are relative to the
// column's top left. Pure arithmetic.
struct YearColumnLayout {
    struct Heading {
        int year = 0;
        QRectF rect;
        bool isTop = false; // the column's first heading (smaller)
    };
    struct Month {
        MonthData month;
        QRectF rect;
        int row = 0;
    };

    QList<Heading> headings;
    QList<Month> months;
    qreal height = 0;

    // 3 columns when the view is at least 750 pixels wide, else 2.
    static int columnsFor(qreal viewWidth);
    // The column's width inside a viewport: its side space taken off, at most 1200.
    static qreal columnWidth(qreal viewportWidth);
    // `fallbackYear` heads an empty list.
    static YearColumnLayout build(const QList<MonthData>& months, int fallbackYear, int columns,
                                  qreal width, bool weekStartsOnMonday,
                                  MonthGridProportions proportions = {});

    // The month's place, or an empty rectangle when it is not in the list.
    QRectF rectOf(MonthData month) const;
    // The month `rows` rows of months away from `month`, in the same place of its row (the
    // row's last when that row is shorter); nothing when either row is not in the list.
    std::optional<Month> monthRowsAway(MonthData month, int rows) const;
    // The first row whose months reach below `y`, or -1 when none does.
    int rowAt(qreal y) const;
    // The top of a row's months (a year heading above it left out), or -1 for no such row.
    qreal rowTop(int row) const;
};
