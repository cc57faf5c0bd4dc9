#pragma once

#include <QPixmap>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;

// What `draw` paints within `area`, as a transparent picture at `devicePixelRatio`: drawn once,
// then taken from QPixmapCache under `key` (the ratio is added to it). For drawings that are
// costly to repeat and repainted often, such as those under which the year view scrolls.
QPixmap cachedPicture(const QString& key, const QRectF& area, qreal devicePixelRatio,
                      const std::function<void(QPainter&)>& draw);
