#pragma once

#include <QRectF>

class QPainter;
class QWidget;

// The ring a control draws while it has the keyboard focus: the theme's focus colour,
// 2 pixels wide, along the control's own outline just inside `box`, so that it stays clear
// of the content the control keeps inside its padding.
namespace FocusRing {
inline constexpr qreal width = 2;

void paint(QPainter& painter, const QRectF& box, qreal radius);

// The corner radius of a style-sheet button's rounded shape, for the style to follow;
// without one, a button is taken for a pill (the app's standard buttons).
void setRadius(QWidget* button, qreal radius);
qreal radiusOf(const QWidget* button);
} // namespace FocusRing
