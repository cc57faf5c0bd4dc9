/*
 * Draws a whole year on one page by rendering twelve month widgets that are never shown on screen.
 * `pageOf` gathers the data from the stores, `renderPdf` sets up a PDF writer and hands it to
 * `print`, and `print` passes the printable area to `paint`. There the grid is laid out in logical
 * pixels, its days are flattened to approach the page's shape, and one scale maps it to the
 * target. Because it creates widgets, painting belongs in the GUI thread.
 */
#include "year_page_printer.h"

#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/ui/style/theme.h>
#include <app/year_view/grid_paint_cache.h>
#include <app/year_view/month_grid.h>
#include <app/year_view/month_grid_inputs.h>
#include <app/year_view/year_view_style.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QtMath>

using Style = YearPagePrinter::Style;

namespace {

// Where the months go, in logical pixels: the days' shape and the height of each row.
struct Grid {
    MonthGridProportions proportions;
    QList<qreal> rowHeights;

    // Four months of 240 and three gaps of 16 make 1008.
    static qreal width() {
        return Style::columns * Style::monthWidth + (Style::columns - 1) * Style::monthGap;
    }
    // Gaps lie only between rows, so three rows have two.
    qreal height() const {
        qreal total = Style::headingHeight + (Style::rows - 1) * Style::rowGap;
        for (qreal row : rowHeights)
            total += row;
        return total;
    }
};

// Each row is as high as its tallest month (a month spans four to six weeks).
Grid gridFor(const YearPagePrinter::Page& page, qreal cellHeightRatio) {
    Grid grid;
    grid.proportions = {cellHeightRatio, Style::labelScale, page.weekNumbers};
    grid.rowHeights = QList<qreal>(Style::rows, 0);
    for (int month = 1; month <= 12; ++month) {
        // Integer division puts months 1 to 4 in row 0, 5 to 8 in row 1 and 9 to 12 in row 2.
        qreal& row = grid.rowHeights[(month - 1) / Style::columns];
        row = std::max(row, MonthGridLayout::heightFor({page.year, month}, page.weekStartsOnMonday,
                                                       Style::monthWidth, grid.proportions));
    }
    return grid;
}

// The grid as wide as the page and, with days as flat as it takes, as high: a month's height
// grows in step with its days' height, so two trials give the one that fits.
Grid fittingGrid(const YearPagePrinter::Page& page, qreal aspect) {
    // The height at which the fixed width has the page's shape: A4 landscape less 8 mm margins is
    // 281 by 194 mm, which gives about 696.
    const qreal wanted = Grid::width() / aspect;
    const qreal flat = gridFor(page, 0).height();
    const qreal square = gridFor(page, 1).height();
    // Interpolates between the trials at ratios 0 and 1. If they were 300 and 900 high, a wanted
    // 696 would give 0.66, while a wanted 500 would give 0.33 and be raised to 0.5. Once clamped,
    // the grid no longer has the page's shape, and `paint` centres it in the space left.
    const qreal ratio = std::clamp((wanted - flat) / (square - flat), Style::minCellHeightRatio,
                                   Style::maxCellHeightRatio);
    return gridFor(page, ratio);
}

} // namespace

QByteArray YearPagePrinter::renderPdf(const Page& page) {
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(QString::number(page.year));
    writer.setCreator(QStringLiteral("Lumera"));
    // Set before a painter opens on the writer, because the first page takes its size and margins
    // from this layout.
    writer.setPageLayout(QPageLayout(page.pageSize, QPageLayout::Landscape,
                                     QMarginsF(Style::pageMarginMm, Style::pageMarginMm,
                                               Style::pageMarginMm, Style::pageMarginMm),
                                     QPageLayout::Millimeter));
    // The painter inside `print` ends when that call returns, which finishes the document, so
    // `pdf` is complete only after it.
    print(writer, page);
    return pdf;
}

void YearPagePrinter::print(QPagedPaintDevice& device, const Page& page) {
    QPainter painter(&device);
    // This rectangle starts at the margins, but the painter's origin is already the corner of the
    // printable area. Using only its size avoids counting the margins twice.
    const QRect printable = device.pageLayout().paintRectPixels(device.logicalDpiX());
    paint(painter, QRectF(QPointF(0, 0), printable.size()), page);
}

void YearPagePrinter::paint(QPainter& painter, const QRectF& target, const Page& page) {
    // Paper is light, also while the screen shows the dark theme.
    const Theme::PaletteScope paper(Theme::Palette::light);
    MonthGridInputs inputs;
    inputs.weekStartsOnMonday = page.weekStartsOnMonday;
    inputs.eventsByDate = EventsByDate(page.events, page.selectedCalendarIds,
                                       QDate(page.year, 1, 1), QDate(page.year, 12, 31));
    inputs.colors = EventColors(page.calendars);
    inputs.marksToday = false;
    inputs.onPaper = true;

    const Grid grid = fittingGrid(page, target.width() / target.height());
    inputs.proportions = grid.proportions;
    // The smaller factor keeps the grid inside the target both ways. A grid of 1008 by 700 in a
    // target of 2016 by 1600 is doubled, leaving 100 above and below.
    const qreal scale = std::min(target.width() / grid.width(), target.height() / grid.height());

    painter.save();
    painter.translate(target.topLeft() + QPointF((target.width() - grid.width() * scale) / 2,
                                                 (target.height() - grid.height() * scale) / 2));
    // Scaling comes after the translation, so the centring offset stays in the target's own units.
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);

    // Without the view's letter spacing: a PDF reader would see four words in the year.
    painter.setFont(inputs.cache.font(Style::headingTextSize, QFont::Light));
    painter.setPen(QColor::fromRgba(Theme::palette().textPrimary));
    painter.drawText(QRectF(0, 0, grid.width(), Style::headingHeight), Qt::AlignLeft | Qt::AlignTop,
                     QString::number(page.year));

    qreal top = Style::headingHeight;
    for (int row = 0; row < Style::rows; ++row) {
        for (int column = 0; column < Style::columns; ++column) {
            // Row 1, column 2 gives 1 * 4 + 2 + 1 = 7, July. Each widget lives for one pass of the
            // loop and has no layout to size it, so it is resized by hand.
            DesktopMonthGrid month({page.year, row * Style::columns + column + 1}, inputs);
            month.resize(qRound(Style::monthWidth), qCeil(grid.rowHeights.at(row)));
            month.refresh();
            const QPoint offset(qRound(column * (Style::monthWidth + Style::monthGap)),
                                qRound(top));
            // Leaving out the window background flag keeps the widget's own background off the
            // paper.
            month.render(&painter, offset, QRegion(), QWidget::DrawChildren);
        }
        top += grid.rowHeights.at(row) + Style::rowGap;
    }
    // Gives the caller's painter back its transform, font, pen and render hints.
    painter.restore();
}

YearPagePrinter::Page YearPagePrinter::pageOf(StoreScope& stores, int year,
                                              const QPageSize& paper) {
    // The page holds its own lists, so later changes in the stores do not reach a page already
    // made.
    Page page;
    page.year = year;
    page.weekStartsOnMonday = stores.settings().weekStartsOnMonday();
    page.weekNumbers = stores.settings().showWeekNumbers();
    page.events = stores.events().events();
    page.calendars = stores.calendars().calendars();
    page.selectedCalendarIds = stores.events().selectedCalendarIds();
    page.pageSize = paper;
    return page;
}
