/*
 * Strokes line icons whose points are grid coordinates that IconGrid maps onto the caller's box,
 * so one set of numbers serves every size. Each function opens a Scope on the painter, makes a pen
 * for the icon and strokes its lines with it.
 */
#include "chooser_icons.h"

#include <app/ui/icon_grid.h>

#include <QPainter>

namespace ChooserIcons {

using IconGrid::at;
using IconGrid::polyline;
using IconGrid::strokePen;

void paintCalendar(QPainter& painter, const QRectF& box, const QColor& color) {
    IconGrid::Scope scope(painter);
    const QPen pen = strokePen(box, color, 2.0);
    const qreal unit = IconGrid::unit(box);
    painter.setPen(pen);
    // The corner radius is a plain length that does not pass through at(), so it is scaled by the
    // unit here.
    painter.drawRoundedRect(QRectF(at(box, 4, 5.5), at(box, 20, 20)), 2 * unit, 2 * unit);
    painter.drawLine(at(box, 4, 10), at(box, 20, 10));
    painter.drawLine(at(box, 8.5, 3.5), at(box, 8.5, 7));
    painter.drawLine(at(box, 15.5, 3.5), at(box, 15.5, 7));
}

void paintUnfold(QPainter& painter, const QRectF& box, const QColor& color) {
    IconGrid::Scope scope(painter);
    const QPen pen = strokePen(box, color, 2.0);
    // The two chevrons mirror each other about y = 12, with their tips at 5.5 and 18.5.
    painter.strokePath(polyline(box, {{8, 9.5}, {12, 5.5}, {16, 9.5}}), pen);
    painter.strokePath(polyline(box, {{8, 14.5}, {12, 18.5}, {16, 14.5}}), pen);
}

void paintChevron(QPainter& painter, const QRectF& box, const QColor& color, bool forward) {
    IconGrid::Scope scope(painter);
    const QPen pen = strokePen(box, color, 2.2);
    // The two directions mirror each other about x = 12: the tip is at 15.5 or 8.5.
    if (forward)
        painter.strokePath(polyline(box, {{9.5, 6}, {15.5, 12}, {9.5, 18}}), pen);
    else
        painter.strokePath(polyline(box, {{14.5, 6}, {8.5, 12}, {14.5, 18}}), pen);
}

void paintCheck(QPainter& painter, const QRectF& box, const QColor& color, qreal lineWidth) {
    IconGrid::Scope scope(painter);
    // Made without the box, so the caller must choose a line width that suits the box's size.
    const QPen pen = IconGrid::roundPen(color, lineWidth);
    painter.strokePath(polyline(box, {{5, 12.5}, {10, 17.5}, {19.5, 7}}), pen);
}

} // namespace ChooserIcons
