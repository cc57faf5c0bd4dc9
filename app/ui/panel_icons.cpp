/*
 * Draws each icon from points on a 24-unit grid, which the IconGrid helpers fit to the box. Pens
 * and radii are sized from the box too, so an icon keeps its proportions at any size.
 */
#include "panel_icons.h"

#include <app/ui/icon_grid.h>

#include <QPainter>

namespace PanelIcons {

using IconGrid::at;
using IconGrid::polyline;
using IconGrid::strokePen;

void paintTimeline(QPainter& painter, const QRectF& box, const QColor& color) {
    IconGrid::Scope scope(painter);
    // The line and the dots share these points, so the dots stay on its corners.
    const std::initializer_list<QPointF> points = {{3, 17}, {9, 11}, {13, 15}, {21, 7}};
    painter.strokePath(polyline(box, points), strokePen(box, color, 2.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // A radius of 2.4 grid units: in a box 48 wide, 48 * 2.4 / 24 = 4.8.
    const qreal r = box.width() * 2.4 / 24.0;
    for (const QPointF& p : points)
        painter.drawEllipse(at(box, p.x(), p.y()), r, r);
}

void paintCalendarCheck(QPainter& painter, const QRectF& box, const QColor& color) {
    IconGrid::Scope scope(painter);
    const qreal unit = IconGrid::unit(box);
    const QPen pen = strokePen(box, color, 1.8);
    painter.setPen(pen);
    // The corner radii are in painter units, not grid units, hence the scaling by unit.
    painter.drawRoundedRect(QRectF(at(box, 3.5, 5), at(box, 20.5, 21)), 2 * unit, 2 * unit);
    painter.drawLine(at(box, 3.5, 9.5), at(box, 20.5, 9.5));
    // The two rings run from 3 to 6.5 and so cross the page's top edge at 5.
    painter.drawLine(at(box, 8, 3), at(box, 8, 6.5));
    painter.drawLine(at(box, 16, 3), at(box, 16, 6.5));
    painter.strokePath(polyline(box, {{8.5, 15}, {11, 17.5}, {15.5, 13}}), pen);
}

void paintPlus(QPainter& painter, const QRectF& box, const QColor& color) {
    IconGrid::Scope scope(painter);
    painter.setPen(strokePen(box, color, 2.2));
    painter.drawLine(at(box, 12, 5), at(box, 12, 19));
    painter.drawLine(at(box, 5, 12), at(box, 19, 12));
}

void paintPencil(QPainter& painter, const QRectF& box, const QColor& color) {
    IconGrid::Scope scope(painter);
    const QPen pen = strokePen(box, color, 1.7);
    painter.strokePath(polyline(box, {{4, 20}, {4.8, 16}, {15.8, 5}, {19, 8.2}, {8, 19.2}}, true),
                       pen);
    // Both ends lie on the pencil's long edges: from (4.8, 16) to (15.8, 5), x = 13.5 gives y =
    // 7.3.
    painter.strokePath(polyline(box, {{13.5, 7.3}, {16.7, 10.5}}), pen);
}

void paintClose(QPainter& painter, const QRectF& box, const QColor& color) {
    IconGrid::Scope scope(painter);
    painter.setPen(strokePen(box, color, 2.0));
    painter.drawLine(at(box, 6.5, 6.5), at(box, 17.5, 17.5));
    painter.drawLine(at(box, 17.5, 6.5), at(box, 6.5, 17.5));
}

} // namespace PanelIcons
