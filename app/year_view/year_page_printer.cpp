#include "year_page_printer.h"

#include <app/utils/theme.h>
#include <app/year_view/grid_paint_cache.h>
#include <app/year_view/month_grid.h>
#include <app/year_view/month_grid_inputs.h>
#include <app/year_view/year_view_style.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QtMath>

using Column = YearViewStyle::YearColumn;
using Style = YearPagePrinter::Style;

namespace {

qreal monthWidth() {
    return (Style::canvasWidth - 2 * Style::margin - (Style::columns - 1) * Style::monthGap) /
           Style::columns;
}

// Each row is as high as its tallest month (a month spans five or six weeks).
QList<qreal> rowHeights(int year, bool weekStartsOnMonday) {
    QList<qreal> heights(Style::rows, 0);
    for (int month = 1; month <= 12; ++month) {
        const qreal height =
            MonthGridLayout::heightFor({year, month}, weekStartsOnMonday, monthWidth());
        qreal& row = heights[(month - 1) / Style::columns];
        row = std::max(row, height);
    }
    return heights;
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

    const QList<qreal> heights = rowHeights(page.year, page.weekStartsOnMonday);
    qreal canvasHeight = 2 * Style::margin + Style::headingHeight;
    for (qreal height : heights)
        canvasHeight += height + Style::rowGap;
    const qreal scale =
        std::min(target.width() / Style::canvasWidth, target.height() / canvasHeight);

    painter.save();
    painter.translate(target.topLeft() +
                      QPointF((target.width() - Style::canvasWidth * scale) / 2, 0));
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, Style::canvasWidth, canvasHeight),
                     QColor::fromRgba(Theme::surface));

    painter.setFont(
        inputs.cache.font(Column::topHeadingTextSize, QFont::Light, Column::headingLetterSpacing));
    painter.setPen(QColor::fromRgba(Column::heading));
    painter.drawText(QRectF(Style::margin, Style::margin, Style::canvasWidth, Style::headingHeight),
                     Qt::AlignLeft | Qt::AlignTop, QString::number(page.year));

    qreal top = Style::margin + Style::headingHeight;
    for (int row = 0; row < Style::rows; ++row) {
        for (int column = 0; column < Style::columns; ++column) {
            DesktopMonthGrid grid({page.year, row * Style::columns + column + 1}, inputs);
            grid.resize(qRound(monthWidth()), qCeil(heights.at(row)));
            grid.refresh();
            const QPoint offset(qRound(Style::margin + column * (monthWidth() + Style::monthGap)),
                                qRound(top));
            grid.render(&painter, offset, QRegion(), QWidget::DrawChildren);
        }
        top += heights.at(row) + Style::rowGap;
    }
    painter.restore();
}
