#pragma once

#include <QRectF>

class QPainter;

// The ring a painted control draws while it has the keyboard focus: the accent of the year
// view's focused day, 2 pixels wide, just inside `box`.
namespace FocusRing {
inline constexpr qreal width = 2;

void paint(QPainter& painter, const QRectF& box, qreal radius);
} // namespace FocusRing
