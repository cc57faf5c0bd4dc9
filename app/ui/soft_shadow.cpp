#include "soft_shadow.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace {

void paintRings(QPainter& painter, const QRectF& box, qreal radius, int spread, int alpha,
                qreal offsetY) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, alpha));
    for (int ring = spread; ring >= 1; --ring)
        painter.drawRoundedRect(box.adjusted(-ring, -ring + offsetY, ring, ring + offsetY),
                                radius + ring, radius + ring);
}

} // namespace

void paintSoftShadow(QPainter& painter, const QRectF& box, qreal radius, int spread, int alpha,
                     qreal offsetY) {
    const QRectF area = box.adjusted(-spread, -spread + offsetY, spread, spread + offsetY);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("softShadow:%1x%2:%3:%4:%5:%6:%7")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(radius)
                            .arg(spread)
                            .arg(alpha)
                            .arg(offsetY)
                            .arg(ratio);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap((area.size() * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter rings(&picture);
        rings.translate(-area.topLeft());
        paintRings(rings, box, radius, spread, alpha, offsetY);
        rings.end();
        QPixmapCache::insert(key, picture);
    }
    painter.drawPixmap(area.topLeft(), picture);
}
