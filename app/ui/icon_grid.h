#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <initializer_list>

class QPainter;

// What the line icons share: they are drawn on a 24-unit grid, as Material symbols are,
// then scaled to the square box they are given.
namespace IconGrid {

// A grid point in the box.
QPointF at(const QRectF& box, qreal x, qreal y);
// One grid unit in the box.
qreal unit(const QRectF& box);
// A round-capped, round-joined pen `width` logical pixels wide.
QPen roundPen(const QColor& color, qreal width);
// The same pen `gridWidth` grid units wide.
QPen strokePen(const QRectF& box, const QColor& color, qreal gridWidth);
// Straight lines through grid points, closed back to the first one if asked.
QPainterPath polyline(const QRectF& box, std::initializer_list<QPointF> gridPoints,
                      bool closed = false);

// Saves the painter and turns on antialiasing with no fill for one icon; restores it when
// the icon is done.
class Scope {
public:
    explicit Scope(QPainter& painter);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    QPainter& m_painter;
};

} // namespace IconGrid
