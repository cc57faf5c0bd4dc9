/*
 * Paints small line icons into a box of the caller's choice. Each icon gives its points on the
 * grid; at() maps them into the box and strokePolyline() joins them with a round pen. The paint
 * functions save and restore the painter, so their pen, brush and render hint do not leak into the
 * caller's drawing.
 */
#include "chooser_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace ChooserIcons {

namespace {

// Icons are drawn on a 24-unit grid, as Material symbols are, then scaled to the box.
QPointF at(const QRectF& box, qreal x, qreal y) {
    // Both axes scale on their own: in a 48 by 48 box at the origin, grid point (12, 6) lands on
    // (24, 12).
    return {box.left() + box.width() * x / 24.0, box.top() + box.height() * y / 24.0};
}

// The width is in grid units and follows the box width: 2 units in an 18 pixel box give 18 * 2 /
// 24 = 1.5 pixels.
QPen strokePen(const QRectF& box, const QColor& color, qreal gridWidth) {
    QPen pen(color, box.width() * gridWidth / 24.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// One path for the whole line lets the pen round its corners; separate segments would have no
// joins.
void strokePolyline(QPainter& painter, const QRectF& box, const QPen& pen,
                    std::initializer_list<QPointF> gridPoints) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : gridPoints) {
        const QPointF point = at(box, p.x(), p.y());
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    painter.strokePath(path, pen);
}

} // namespace

void paintCalendar(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen pen = strokePen(box, color, 2.0);
    const qreal unit = box.width() / 24.0;
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(at(box, 4, 5.5), at(box, 20, 20)), 2 * unit, 2 * unit);
    painter.drawLine(at(box, 4, 10), at(box, 20, 10));
    // The two short strokes cross the frame's top edge, which lies at 5.5.
    painter.drawLine(at(box, 8.5, 3.5), at(box, 8.5, 7));
    painter.drawLine(at(box, 15.5, 3.5), at(box, 15.5, 7));
    painter.restore();
}

void paintUnfold(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen pen = strokePen(box, color, 2.0);
    strokePolyline(painter, box, pen, {{8, 9.5}, {12, 5.5}, {16, 9.5}});
    // The upper arrow mirrored about the middle, y = 12: 9.5 becomes 14.5 and 5.5 becomes 18.5.
    strokePolyline(painter, box, pen, {{8, 14.5}, {12, 18.5}, {16, 14.5}});
    painter.restore();
}

void paintChevron(QPainter& painter, const QRectF& box, const QColor& color, bool forward) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen pen = strokePen(box, color, 2.2);
    if (forward)
        strokePolyline(painter, box, pen, {{9.5, 6}, {15.5, 12}, {9.5, 18}});
    else
        strokePolyline(painter, box, pen, {{14.5, 6}, {8.5, 12}, {14.5, 18}});
    painter.restore();
}

void paintCheck(QPainter& painter, const QRectF& box, const QColor& color, qreal lineWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Unlike the other icons, this width is in painter units and does not grow with the box.
    QPen pen(color, lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    strokePolyline(painter, box, pen, {{5, 12.5}, {10, 17.5}, {19.5, 7}});
    painter.restore();
}

} // namespace ChooserIcons
