/*
 * Paints a soft shadow by stacking translucent rounded rectangles, and goes through
 * cachedPicture() so that the stack is painted into a picture that is then drawn at the shadow's
 * place.
 */
#include "soft_shadow.h"

#include <app/ui/cached_picture.h>
#include <app/ui/style/theme.h>

#include <QPainter>

namespace {

void paintRings(QPainter& painter, const QRectF& box, qreal radius, int spread, int alpha,
                qreal offsetY) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withAlpha(Theme::palette().shadow, alpha));
    // The fills overlap and add up towards the box: with spread 4 and alpha 6, a point just beside
    // it lies under four fills (about 9% opaque), one at the rim under one (about 2%).
    for (int ring = spread; ring >= 1; --ring)
        painter.drawRoundedRect(box.adjusted(-ring, -ring + offsetY, ring, ring + offsetY),
                                radius + ring, radius + ring);
}

} // namespace

void paintSoftShadow(QPainter& painter, const QRectF& box, qreal radius, int spread, int alpha,
                     qreal offsetY) {
    const QRectF area = box.adjusted(-spread, -spread + offsetY, spread, spread + offsetY);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The key leaves out the shadow colour, so a palette change has to clear the cache.
    const QString key = QStringLiteral("softShadow:%1x%2:%3:%4:%5:%6")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(radius)
                            .arg(spread)
                            .arg(alpha)
                            .arg(offsetY);
    painter.drawPixmap(area.topLeft(), cachedPicture(key, area, ratio, [&](QPainter& rings) {
                           paintRings(rings, box, radius, spread, alpha, offsetY);
                       }));
}
