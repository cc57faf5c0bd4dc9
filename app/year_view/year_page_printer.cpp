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
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QtMath>

using Column = YearViewStyle::YearColumn;
using Style = YearPagePrinter::Style;

namespace {

// Where the months go: their width, the gap between columns and the height of each row.
struct Grid {
    qreal monthWidth = Style::monthWidth;
    qreal gap = Style::minMonthGap;
    QList<qreal> rowHeights;

    qreal width() const {
        return 2 * Style::margin + Style::columns * monthWidth + (Style::columns - 1) * gap;
    }
    qreal height() const {
        qreal total = 2 * Style::margin + Style::headingHeight;
        for (qreal row : rowHeights)
            total += row + Style::rowGap;
        return total;
    }
};

// Each row is as high as its tallest month (a month spans five or six weeks); the columns
// spread apart, within bounds, towards the page's shape.
Grid gridFor(int year, bool weekStartsOnMonday, qreal aspect) {
    Grid grid;
    grid.rowHeights = QList<qreal>(Style::rows, 0);
    for (int month = 1; month <= 12; ++month) {
        qreal& row = grid.rowHeights[(month - 1) / Style::columns];
        row = std::max(
            row, MonthGridLayout::heightFor({year, month}, weekStartsOnMonday, grid.monthWidth));
    }
    const qreal spare = aspect * grid.height() - grid.width();
    grid.gap =
        std::clamp(grid.gap + spare / (Style::columns - 1), Style::minMonthGap, Style::maxMonthGap);
    return grid;
}

} // namespace

QByteArray YearPagePrinter::renderPdf(const Page& page) {
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(QString::number(page.year));
    writer.setCreator(QStringLiteral("Lumera"));
    writer.setPageLayout(QPageLayout(page.pageSize, QPageLayout::Landscape,
                                     QMarginsF(Style::pageMarginMm, Style::pageMarginMm,
                                               Style::pageMarginMm, Style::pageMarginMm),
                                     QPageLayout::Millimeter));
    QPainter painter(&writer);
    paint(painter,
          QRectF(QPointF(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size()),
          page);
    painter.end();
    return pdf;
}

void YearPagePrinter::paint(QPainter& painter, const QRectF& target, const Page& page) {
    MonthGridInputs inputs;
    inputs.weekStartsOnMonday = page.weekStartsOnMonday;
    inputs.eventsByDate = EventsByDate(page.events, page.selectedCalendarIds,
                                       QDate(page.year, 1, 1), QDate(page.year, 12, 31));
    inputs.colors = EventColors(page.calendars);
    inputs.marksToday = false;

    const Grid grid = gridFor(page.year, page.weekStartsOnMonday, target.width() / target.height());
    const qreal scale = std::min(target.width() / grid.width(), target.height() / grid.height());

    painter.save();
    painter.translate(target.topLeft() + QPointF((target.width() - grid.width() * scale) / 2,
                                                 (target.height() - grid.height() * scale) / 2));
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, grid.width(), grid.height()),
                     QColor::fromRgba(Theme::palette().surface));

    painter.setFont(
        inputs.cache.font(Column::topHeadingTextSize, QFont::Light, Column::headingLetterSpacing));
    painter.setPen(QColor::fromRgba(Theme::palette().textPrimary));
    painter.drawText(QRectF(Style::margin, Style::margin, grid.width(), Style::headingHeight),
                     Qt::AlignLeft | Qt::AlignTop, QString::number(page.year));

    qreal top = Style::margin + Style::headingHeight;
    for (int row = 0; row < Style::rows; ++row) {
        for (int column = 0; column < Style::columns; ++column) {
            DesktopMonthGrid month({page.year, row * Style::columns + column + 1}, inputs);
            month.resize(qRound(grid.monthWidth), qCeil(grid.rowHeights.at(row)));
            month.refresh();
            const QPoint offset(qRound(Style::margin + column * (grid.monthWidth + grid.gap)),
                                qRound(top));
            month.render(&painter, offset, QRegion(), QWidget::DrawChildren);
        }
        top += grid.rowHeights.at(row) + Style::rowGap;
    }
    painter.restore();
}

YearPagePrinter::Page YearPagePrinter::pageOf(StoreScope& stores, int year) {
    Page page;
    page.year = year;
    page.weekStartsOnMonday = stores.settings().weekStartsOnMonday();
    page.events = stores.events().events();
    page.calendars = stores.calendars().calendars();
    page.selectedCalendarIds = stores.events().selectedCalendarIds();
    page.pageSize = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
                        ? QPageSize(QPageSize::Letter)
                        : QPageSize(QPageSize::A4);
    return page;
}
