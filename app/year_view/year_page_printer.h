#pragma once

#include <app/models/calendar_model.h>
#include <app/models/event_model.h>

#include <QByteArray>
#include <QList>
#include <QPageSize>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;
class StoreScope;

// The year on paper, to pin to a wall: the year view's twelve month grids, four across and
// three down under the year, filling the printable area of one landscape page. The grids are
// the year view's own widgets, painted into the page with flatter days and larger labels;
// a page is for any day, so it marks no today and strikes no past days.
class YearPagePrinter {
public:
    struct Style {
        static constexpr int columns = 4;
        static constexpr int rows = 3;
        // Logical pixels: at this width the year view's own sizes come out readable on paper
        // (on A4, day numbers and labels of some 8 points, month names of 15).
        static constexpr qreal monthWidth = 240;
        static constexpr qreal monthGap = 16;
        static constexpr qreal rowGap = 12;
        static constexpr int headingTextSize = 32;
        static constexpr qreal headingHeight = 44;
        static constexpr qreal labelScale = 1.25;
        // The days flatten to fill a landscape page, within bounds.
        static constexpr qreal minCellHeightRatio = 0.5;
        static constexpr qreal maxCellHeightRatio = 1;
        static constexpr qreal pageMarginMm = 8;
    };

    struct Page {
        int year = 0;
        bool weekStartsOnMonday = false;
        bool weekNumbers = false; // ISO week numbers beside the rows, as the view shows them
        QList<EventModel> events;
        QList<CalendarModel> calendars;
        QStringList selectedCalendarIds; // the calendars whose events are drawn
        QPageSize pageSize = QPageSize(QPageSize::A4);
    };

    // The page of `year` as the stores show it: their events, calendars, selection, week
    // start and week numbers, on `paper`.
    static Page pageOf(StoreScope& stores, int year, const QPageSize& paper);
    // The page as a one-page PDF document.
    static QByteArray renderPdf(const Page& page);
    // Paints the page into the printable area of `device` (a printer or a PDF writer), on
    // the paper and in the orientation its layout has; the page's own size is not used.
    static void print(QPagedPaintDevice& device, const Page& page);
    // Paints the page scaled into `target` (device coordinates of `painter`).
    static void paint(QPainter& painter, const QRectF& target, const Page& page);
};
