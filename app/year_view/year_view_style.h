/*
 * Holds only compile-time constants, grouped by the part of the view they size, so including it
 * adds no state and needs no set-up. Some values are fixed pixels and others are ratios that grow
 * with the day cell, with limits on the label's height and text. Several text sizes come from
 * TypeScale, so a change there reaches this view too, while the plain numbers here stay as they
 * are.
 */
#pragma once

#include <app/ui/style/type_scale.h>

#include <QtGlobal>

// Sizes of the year view, in one place; its colours are roles of Theme::palette(). Ratios are of
// the day cell's side unless said otherwise; sizes are logical pixels.
struct YearViewStyle {
    struct DayCell {
        // Opacities here run from 0 (clear) to 1 (solid), the range Qt's painter takes; at 0.15,
        // 85% of what lies beneath still shows.
        static constexpr qreal plainOpacity = 0.5;
        static constexpr qreal tintOpacity = 0.15;

        // In a cell of 50 px the circle ratio gives 20 px and the number's text 16 px.
        static constexpr qreal numberCircleRatio = 0.4;
        static constexpr qreal numberTextRatio = 0.32;
        static constexpr qreal todayTextScale = 0.75;

        static constexpr qreal focusRingWidth = 1.5;
        // Qt centres a stroke on its path, so a 1.5 px ring inset by 2 covers 1.25 to 2.75 px from
        // the edge. An inset below half the width would spill out of the cell.
        static constexpr qreal focusRingInset = 2;

        static constexpr qreal badgeTextRatio = 0.12;
        static constexpr qreal badgeRadius = 4;
        static constexpr qreal badgePaddingX = 3;
        static constexpr qreal badgePaddingY = 1;
        static constexpr qreal badgeMargin = 2;
        static constexpr int eventsWithoutBadge = 2;

        static constexpr qreal bandWidthRatio = 0.06;
        static constexpr qreal bandFillOpacity = 0.1;

        static constexpr qreal strikeOpacity = 0.3;
        static constexpr qreal strikeWidth = 1;
        // The two ends add up to 1, so the line crosses the cell's centre; in a cell 50 px high
        // they lie at 15 and 35.
        static constexpr qreal strikeFrom = 0.3; // of the height, at the left edge
        static constexpr qreal strikeTo = 0.7;   // at the right edge
    };

    struct Label {
        static constexpr int maxPerDay = 3;
        // The ratio gives 14 at a cell side of 40 and 20 at about 57; outside that range the
        // limits decide.
        static constexpr qreal heightRatio = 0.35;
        static constexpr qreal minHeight = 14;
        static constexpr qreal maxHeight = 20;
        // Reaches 9 at a side of about 41 and 12 at about 55, so the text stops growing slightly
        // before the label's height does.
        static constexpr qreal textRatio = 0.22;
        static constexpr qreal minText = 9;
        static constexpr qreal maxText = 12;
        static constexpr qreal liftRatio = 0.8; // of the label height
        static constexpr qreal gapBelow = 1;
        static constexpr qreal paddingX = 4;
        static constexpr int minWidthCells = 1;
        static constexpr int maxWidthCells = 2;

        static constexpr int tooltipDelayMs = 400;
        static constexpr qreal tooltipGap = 16;
        static constexpr qreal tooltipOpacity = 0.95;
        static constexpr qreal tooltipRadius = 6;
        static constexpr int tooltipTextSize = TypeScale::small;
        static constexpr int tooltipPaddingX = 10;
        static constexpr int tooltipPaddingY = 6;
        static constexpr int tooltipShadow = 6;
    };

    struct MonthGrid {
        static constexpr qreal rowGapRatio = 0.25;
        static constexpr qreal titleInset = 8; // left and top
        static constexpr int titleTextSize = TypeScale::title;
        static constexpr qreal titleLineHeight = 24;
        static constexpr qreal titleLetterSpacing = -0.5;
        static constexpr qreal titleGapRatio = 0.125;
        static constexpr int weekdayTextSize = 10;
        static constexpr qreal weekdayLineHeight = 12;
        static constexpr qreal weekdayGapRatio = 0.375;
        // Beside seven day columns this makes a row 7.6 day widths wide, before any gaps.
        static constexpr qreal weekNumberRatio = 0.6; // the week column to a day's width
        static constexpr int weekNumberTextSize = 9;
    };

    struct YearColumn {
        static constexpr qreal maxWidth = 1200;
        static constexpr qreal paddingX = 16;
        static constexpr qreal paddingY = 8;
        // With paddingX on both sides and monthGap between columns, a 750 px view leaves 670 px,
        // about 223 for each of three months.
        static constexpr qreal threeColumnsFrom = 750; // width of the view
        static constexpr qreal monthGap = 24;
        static constexpr qreal rowGap = 40;
        static constexpr int topHeadingTextSize = 36;
        static constexpr qreal topHeadingLineHeight = 44;
        static constexpr qreal topHeadingGapBelow = 12;
        static constexpr int yearHeadingTextSize = 48;
        static constexpr qreal yearHeadingLineHeight = 58;
        // Counted on both sides, a year heading takes 24 + 58 + 24 = 106 px of height.
        static constexpr qreal yearHeadingSpace = 24; // above and below
        static constexpr qreal headingLetterSpacing = 4;
        static constexpr qreal headingInset = 8;
    };

    struct Scrolling {
        // Fills one row of three columns, but one and a half rows of two.
        static constexpr int monthsPerLoad = 3;
        static constexpr int showTodayAbove = 400;
        static constexpr int showTodayBelow = -100;
        static constexpr int loadMoreWithin = 500;
        static constexpr int loadPreviousAfter = 50;
        static constexpr int loadPreviousUpTo = 300;
        static constexpr int todayAnimationMs = 300;
        static constexpr int deferredFrames = 3;
        // Four loads of monthsPerLoad cover 12 months, so changing either value changes how far
        // the search reaches.
        static constexpr int maxLoadsToReachToday = 4;
        // Estimate of where the current month lies, for the Today button's arrow.
        static constexpr int estimateSidePanels = 220 + 36;
        // Fixed row heights, not derived from the grid's ratios, so they don't follow a change of
        // spacing there. Twelve months make 6 rows or 3120 px in two columns, and 4 rows or 1660
        // px in three.
        static constexpr int estimateRowTwoColumns = 520;
        static constexpr int estimateRowThreeColumns = 415;
    };

    struct Overlays {
        static constexpr int bottomGap = 24;
        static constexpr int rightGap = 24;
        // Between the Today button and a notice it rises above.
        static constexpr int noticeGap = 12;
    };

    struct HintBar {
        static constexpr qreal radius = 16;
        static constexpr int countTextSize = TypeScale::label;
        static constexpr int rangeTextSize = TypeScale::body;
        static constexpr int hintTextSize = TypeScale::caption;
        static constexpr int cancelTextSize = TypeScale::small;
        static constexpr qreal chipOpacity = 0.2;
        static constexpr qreal hintOpacity = 0.75;
        static constexpr qreal cancelFillOpacity = 0.12;
        static constexpr qreal cancelBorderOpacity = 0.5;
    };

    struct TodayButton {
        // Separate from HintBar::radius though equal to it; changing one leaves the other.
        static constexpr qreal radius = 16;
        static constexpr qreal fillOpacity = 0.88;
        static constexpr qreal squareSize = 30;
        static constexpr qreal squareRadius = 8;
        static constexpr int titleTextSize = TypeScale::bodyLarge;
        static constexpr int subtitleTextSize = TypeScale::caption;
    };
};
