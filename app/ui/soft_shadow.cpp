#include "soft_shadow.h"

#include <QPainter>

void paintSoftShadow(QPainter& painter, const QRectF& box, qreal radius, int spread, int alpha,
                     qreal offsetY) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, alpha));
    for (int ring = spread; ring >= 1; --ring)
        painter.drawRoundedRect(box.adjusted(-ring, -ring + offsetY, ring, ring + offsetY),
                                radius + ring, radius + ring);
}
