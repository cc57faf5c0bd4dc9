/*
 * Paints a drawing into a pixmap and serves later calls from Qt's pixmap cache, drawing again once
 * the cache has dropped it.
 */
#include "cached_picture.h"

#include <QPainter>
#include <QPixmapCache>

QPixmap cachedPicture(const QString& key, const QRectF& area, qreal devicePixelRatio,
                      const std::function<void(QPainter&)>& draw) {
    const QString fullKey = key + QLatin1Char('@') + QString::number(devicePixelRatio);
    QPixmap picture;
    if (QPixmapCache::find(fullKey, &picture))
        return picture;
    picture = QPixmap((area.size() * devicePixelRatio).toSize());
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is cached and returned.
        QPainter painter(&picture);
        painter.translate(-area.topLeft());
        draw(painter);
    }
    QPixmapCache::insert(fullKey, picture);
    return picture;
}
