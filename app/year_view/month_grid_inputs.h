#pragma once

#include <app/models/event_colors.h>
#include <app/year_view/events_by_date.h>
#include <app/year_view/grid_paint_cache.h>
#include <app/year_view/month_grid_layout.h>

#include <QDate>
#include <QSet>
#include <optional>

// What the year view hands all its month grids, kept in one place and read when they paint:
// the year view changes it and asks the grids to repaint, without building anything anew.
struct MonthGridInputs {
    bool weekStartsOnMonday = false;
    EventsByDate eventsByDate;
    EventColors colors;
    QSet<QDate> shownDates; // the days drawn as selected
    std::optional<QDate> selectionStart;
    bool isSelecting = false;
    std::optional<QDate> focusedDate; // only while the focus ring is shown
    bool marksToday = true;           // today, past days and the current month; not on paper
    // Painted straight onto a page: no kept picture, the paper as background and the emoji
    // as pictures, as a PDF cannot hold the colour emoji font.
    bool onPaper = false;
    MonthGridProportions proportions;
    mutable GridPaintCache cache;
};
