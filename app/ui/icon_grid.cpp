/*
 * Maps 24-unit grid coordinates into an icon's box and builds pens and paths from them; a Scope
 * around the drawing undoes its painter changes.
 */
#include "icon_grid.h"

#include <QPainter>

namespace IconGrid {

namespace {

constexpr qreal gridSize = 24.0;

} // namespace

// In a 48-pixel box at (10, 10), the grid point (12, 6) lands on (34, 22).
QPointF at(const QRectF& box, qreal x, qreal y) {
    return {box.left() + box.width() * x / gridSize, box.top() + box.height() * y / gridSize};
}

qreal unit(const QRectF& box) {
    return box.width() / gridSize;
}

QPen roundPen(const QColor& color, qreal width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPen strokePen(const QRectF& box, const QColor& color, qreal gridWidth) {
    return roundPen(color, box.width() * gridWidth / gridSize);
}

QPainterPath polyline(const QRectF& box, std::initializer_list<QPointF> gridPoints, bool closed) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : gridPoints) {
        // Without the move, the path would start at (0, 0) instead of the first point.
        if (first)
            path.moveTo(at(box, p.x(), p.y()));
        else
            path.lineTo(at(box, p.x(), p.y()));
        first = false;
    }
    if (closed)
        path.closeSubpath();
    return path;
}

// Restoring in the destructor also covers an early return; the pen is left for the icon to set.
Scope::Scope(QPainter& painter)
    : m_painter(painter) {
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setBrush(Qt::NoBrush);
}

Scope::~Scope() {
    m_painter.restore();
}

} // namespace IconGrid
