/*
 * Paints the printed year page into an image and captures that image through a label. The page
 * painter is the one the app prints with, so the picture shows the real layout without a printer
 * or a PDF file. Paper size, margins and painting area all come from one scale in dots per
 * millimetre.
 */
#include "screenshots.h"

#include <tests/support/test_support.h>

#include <app/year_view/year_page_printer.h>

#include <QImage>
#include <QLabel>
#include <QPainter>

namespace {

// The calendar id matches the single calendar of the page below, so the events belong to a
// selected calendar.
EventModel event(const QString& emoji, const QString& title, DateProps first, DateProps last) {
    EventModel model;
    model.calendarId = QStringLiteral("family");
    model.emoji = emoji;
    model.title = title;
    model.categoryColor.clear();
    model.dateStart = first;
    model.dateEnd = last;
    return model;
}

// The year on A4 as it is printed: the page's own painting, into an image of A4 landscape at
// 150 dots per inch with the PDF's margins.
void printedYear(Screenshots& shots) {
    constexpr qreal dotsPerMm = 150 / 25.4;
    // A4 is 210 by 297 mm upright and is turned to landscape here. At about 5.91 dots per mm the
    // image becomes 1754 by 1240 pixels.
    const QSizeF paper = QPageSize(QPageSize::A4).size(QPageSize::Millimeter).transposed();
    QImage page((paper * dotsPerMm).toSize(), QImage::Format_ARGB32);
    page.fill(Qt::white);
    CalendarModel family;
    family.id = QStringLiteral("family");
    family.name = QStringLiteral("Family");
    family.color = QStringLiteral("#c8a5b3");
    YearPagePrinter::Page year;
    year.year = 2025;
    year.calendars = {family};
    year.selectedCalendarIds = {family.id};
    // DateProps count months from 0.
    year.events = {event("🎂", "Mum", {14, 2, 2025}, {14, 2, 2025}),
                   event("🏖️", "Lisbon", {4, 7, 2025}, {9, 7, 2025}),
                   event("🎉", "Party", {20, 5, 2025}, {20, 5, 2025}),
                   event("🎄", "Christmas", {24, 11, 2025}, {26, 11, 2025})};
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is turned into a pixmap.
        QPainter painter(&page);
        const qreal margin = YearPagePrinter::Style::pageMarginMm * dotsPerMm;
        YearPagePrinter::paint(
            painter, QRectF(QPointF(0, 0), page.size()).adjusted(margin, margin, -margin, -margin),
            year);
    }
    QLabel label;
    label.setPixmap(QPixmap::fromImage(page));
    shots.capture(&label, QStringLiteral("print_year_a4"), page.width(), page.height());
}

LUMERA_SCREENSHOT_SCENE(printedYear);

} // namespace
