/*
 * Draws one day of the year grid from the state flags and events set on the cell. paint() first
 * draws the band of a multi-day event, if there is one, then the content inside the band's
 * borders: background, tint, strike, number, focus ring and badge, each over the one before. Sizes
 * derive from cellSize, while positions follow the content rectangle. Fonts, number texts and
 * badges come from the shared cache.
 */
#include "day_cell.h"

#include <app/models/event_colors.h>
#include <app/ui/style/theme.h>
#include <app/year_view/grid_paint_cache.h>
#include <app/year_view/strike_through_painter.h>
#include <app/year_view/year_view_style.h>

#include <QPainter>
#include <cmath>

using Cell = YearViewStyle::DayCell;

// The first matching state wins: pressed, selection start, selected, hovered, weekend, plain.
// Hover is left out while a selection is being made.
QColor DesktopDayCell::backgroundColor() const {
    if (isPressed)
        return QColor::fromRgba(Theme::palette().dayCellPressed);
    if (isSelectionStart)
        return QColor::fromRgba(Theme::palette().dayCellSelectionStart);
    if (isSelected)
        return QColor::fromRgba(Theme::palette().dayCellSelected);
    if (isHovered && !isSelecting)
        return QColor::fromRgba(Theme::palette().dayCellHovered);
    if (isWeekend)
        return QColor::fromRgba(Theme::palette().dayCellWeekend);
    return Theme::withOpacity(Theme::palette().dayCellPlain, Cell::plainOpacity);
}

// The first in list order decides; further multi-day events on the same day get no band of their
// own.
const ShownEvent* DesktopDayCell::firstMultiDayEvent() const {
    for (const ShownEvent* event : events)
        if (event->isMultiDay())
            return event;
    return nullptr;
}

const ShownEvent* DesktopDayCell::firstSingleDayEvent() const {
    for (const ShownEvent* event : events)
        if (!event->isMultiDay())
            return event;
    return nullptr;
}

std::optional<DesktopDayCell::Band> DesktopDayCell::band() const {
    const ShownEvent* event = firstMultiDayEvent();
    if (!event)
        return std::nullopt;
    // For an event from Mar 5 to Mar 7, the 5th has the left edge, the 7th the right, and the 6th
    // neither, so the band runs on across the cells.
    return Band{event, date == event->first, date == event->last, Cell::bandWidthRatio * cellSize};
}

QString DesktopDayCell::badgeText() const {
    // Made signed before subtracting; an unsigned size would wrap to a huge count on days with few
    // events. Were the allowance 2, five events would give "+3".
    const qsizetype beyond = qsizetype(events.size()) - Cell::eventsWithoutBadge;
    return beyond > 0 ? QStringLiteral("+%1").arg(beyond) : QString();
}

QColor DesktopDayCell::dayNumberColor() const {
    if (isSelectionStart || isSelected || isHovered)
        return QColor::fromRgba(Theme::palette().onMark);
    // Reached only by unmarked days, so a marked day in the past is not dimmed.
    return QColor::fromRgba(isPast ? Theme::palette().textDisabled : Theme::palette().textPrimary);
}

// Top and bottom give way to the border on every banded day, the sides only where the event begins
// or ends. With a 40 pixel cell and a 2 pixel border, a middle day keeps 40 by 36 and the first of
// several days 38 by 36.
QRectF DesktopDayCell::contentRect(const QRectF& cell) const {
    const auto edges = band();
    if (!edges)
        return cell;
    const qreal border = edges->width;
    return cell.adjusted(edges->leftEdge ? border : 0, border, edges->rightEdge ? -border : 0,
                         -border);
}

void DesktopDayCell::paint(QPainter& painter, const QRectF& cell, const EventColors& colors,
                           GridPaintCache& cache) const {
    // The band must come first: its fill covers the whole cell and would tint the number and badge
    // if drawn later.
    if (const auto edges = band())
        wrapWithEventBorder(painter, cell, *edges, colors);
    buildCell(painter, contentRect(cell), colors, cache);
}

void DesktopDayCell::wrapWithEventBorder(QPainter& painter, const QRectF& cell, const Band& band,
                                         const EventColors& colors) const {
    const QColor color = QColor::fromRgba(colors.eventColor(*band.event->model));
    QColor fill = color;
    fill.setAlphaF(float(Cell::bandFillOpacity));
    // Antialiasing is off so that cells at fractional positions get hard edges, without soft seams
    // inside the band.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(cell, fill);
    const qreal border = band.width;
    // The top and bottom bars span the full cell width, so they meet those of the neighbouring
    // days.
    painter.fillRect(QRectF(cell.left(), cell.top(), cell.width(), border), color);
    painter.fillRect(QRectF(cell.left(), cell.bottom() - border, cell.width(), border), color);
    if (band.leftEdge)
        painter.fillRect(QRectF(cell.left(), cell.top(), border, cell.height()), color);
    if (band.rightEdge)
        painter.fillRect(QRectF(cell.right() - border, cell.top(), border, cell.height()), color);
}

void DesktopDayCell::buildCell(QPainter& painter, const QRectF& content, const EventColors& colors,
                               GridPaintCache& cache) const {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(content, backgroundColor());
    // Only the first single-day event tints the cell; others show in the badge count at most.
    if (const ShownEvent* single = firstSingleDayEvent()) {
        QColor tint = QColor::fromRgba(colors.eventColor(*single->model));
        tint.setAlphaF(float(Cell::tintOpacity));
        painter.fillRect(content, tint);
    }
    if (showsStrike())
        StrikeThroughPainter().paint(painter, content);
    // Sized by the cell and not by the content, so numbers stay equally large in days with and
    // without a band.
    buildDayNumber(painter, content, Cell::numberCircleRatio * cellSize,
                   Cell::numberTextRatio * cellSize, cache);
    if (isFocused) {
        const qreal inset = Cell::focusRingInset + Cell::focusRingWidth / 2;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor::fromRgba(Theme::palette().accent), Cell::focusRingWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(content.adjusted(inset, inset, -inset, -inset));
    }
    // The same limit as in badgeText(), so the badge is never asked for with an empty text.
    if (events.size() > size_t(Cell::eventsWithoutBadge))
        paintBadge(painter, content, cache);
}

void DesktopDayCell::buildDayNumber(QPainter& painter, const QRectF& content, qreal circleSize,
                                    qreal textSize, GridPaintCache& cache) const {
    // Today's look replaces the usual one: the early return skips dayNumberColor(), so selection
    // or hover does not change the number's colour.
    if (showsTodayCircle()) {
        QRectF circle(0, 0, circleSize, circleSize);
        circle.moveCenter(content.center());
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(Theme::palette().todayCircle));
        painter.drawEllipse(circle);
        const QFont& font =
            cache.font(int(std::lround(Cell::todayTextScale * textSize)), QFont::Bold);
        const QStaticText text = cache.number(day, font);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(Theme::palette().onMark));
        painter.drawStaticText(
            content.center() - QPointF(text.size().width() / 2, text.size().height() / 2), text);
        return;
    }
    const QFont& font = cache.font(int(std::lround(textSize)), QFont::Medium);
    const QStaticText text = cache.number(day, font);
    painter.setFont(font);
    painter.setPen(dayNumberColor());
    // drawStaticText() takes the top left corner, hence half the text's size is taken off the
    // centre.
    painter.drawStaticText(
        content.center() - QPointF(text.size().width() / 2, text.size().height() / 2), text);
}

void DesktopDayCell::paintBadge(QPainter& painter, const QRectF& content,
                                GridPaintCache& cache) const {
    // In very small cells the size could round to 0, which is no valid pixel size for a font.
    const int textSize = qMax(1, int(std::lround(Cell::badgeTextRatio * cellSize)));
    // The device's pixel ratio is passed along so the badge can be made for the screen it is drawn
    // on.
    const QPixmap badge = cache.badge(badgeText(), textSize, painter.device()->devicePixelRatioF());
    // Size in painter units: a pixmap of 32 by 24 pixels at ratio 2 takes up 16 by 12. Using the
    // raw pixel size would push the badge too far from the corner.
    const QSizeF size = badge.deviceIndependentSize();
    painter.drawPixmap(QPointF(content.right() - Cell::badgeMargin - size.width(),
                               content.bottom() - Cell::badgeMargin - size.height()),
                       badge);
}
