#pragma once

#include <app/models/calendar_model.h>
#include <app/models/event_model.h>

#include <QByteArray>
#include <QList>
#include <QPageSize>
#include <QStringList>

class QPainter;
class StoreScope;

// The year on paper: the year view's twelve month grids, four across and three down, with
// their bands, labels and calendar colours, under the year as a heading, on one landscape
// page. The grids are the year view's own widgets, painted into the page; a page is for
// any day, so it marks no today and strikes no past days.
class YearPagePrinter {
public:
    struct Style {
        static constexpr int columns = 4;
        static constexpr int rows = 3;
        static constexpr qreal monthWidth = 320; // logical pixels, as on a wide screen
        static constexpr qreal margin = 24;
        static constexpr qreal minMonthGap = 24; // wider where the page has room
        static constexpr qreal maxMonthGap = 56;
        static constexpr qreal rowGap = 16;
        static constexpr qreal headingHeight = 56;
        static constexpr qreal pageMarginMm = 8;
    };

    struct Page {
        int year = 0;
        bool weekStartsOnMonday = false;
        QList<EventModel> events;
        QList<CalendarModel> calendars;
        QStringList selectedCalendarIds; // the calendars whose events are drawn
        QPageSize pageSize = QPageSize(QPageSize::A4);
    };

    // The page of `year` as the stores show it: their events, calendars, selection and week
    // start, on the paper of the user's country (Letter where it is the custom, else A4).
    static Page pageOf(StoreScope& stores, int year);
    // The page as a one-page PDF document.
    static QByteArray renderPdf(const Page& page);
    // Paints the page scaled into `target` (device coordinates of `painter`).
    static void paint(QPainter& painter, const QRectF& target, const Page& page);
};
