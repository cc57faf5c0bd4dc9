#pragma once

#include <QtGlobal>

class QPainter;
class QRectF;

// A soft shadow under a rounded box of a floating control: faint rings, wider and fainter
// outwards, a little lower than the box. Painting them is cheap, unlike blurring a picture
// of the widget on every frame behind which the year view scrolls; each shadow is drawn
// once into a picture, as the rings are many antialiased fills and a floating control is
// repainted on every scroll step beneath it.
void paintSoftShadow(QPainter& painter, const QRectF& box, qreal radius, int spread, int alpha = 6,
                     qreal offsetY = 2);
