#include "cached_scroll_bar_style.h"

#include <app/ui/cached_picture.h>

#include <QPainter>

#include <algorithm>

namespace {

// How far outside its rectangle the style may draw a handle's outline and shadow.
constexpr int handleOutline = 2;
// The raster engine paints a picture of up to this many device rows on the calling thread.
constexpr int bandRows = 64;

constexpr QStyle::SubControls arrows = QStyle::SC_ScrollBarSubLine | QStyle::SC_ScrollBarAddLine |
                                       QStyle::SC_ScrollBarFirst | QStyle::SC_ScrollBarLast;

// What the style's drawing of one part depends on; `detail` adds what only that part needs.
QString lookKey(const QStyleOptionSlider& option, const QString& detail) {
    return QStringLiteral("scrollbar:%1x%2:%3:%4:%5:%6:%7")
        .arg(option.rect.width())
        .arg(option.rect.height())
        .arg(int(option.state))
        .arg(int(option.activeSubControls))
        .arg(int(option.subControls))
        .arg(option.palette.cacheKey())
        .arg(detail);
}

// Copies `to.size()` of `picture` from `from` (in the picture's unscaled pixels) in bands short
// enough to stay on this thread.
void drawInBands(QPainter* painter, const QRect& to, const QPixmap& picture, const QPoint& from) {
    const qreal ratio = picture.devicePixelRatio();
    const int band = std::max(1, int(bandRows / ratio));
    for (int y = 0; y < to.height(); y += band) {
        const int rows = std::min(band, to.height() - y);
        painter->drawPixmap(
            QRectF(to.x(), to.y() + y, to.width(), rows), picture,
            QRectF(from.x() * ratio, (from.y() + y) * ratio, to.width() * ratio, rows * ratio));
    }
}

} // namespace

void CachedScrollBarStyle::drawComplexControl(ComplexControl control,
                                              const QStyleOptionComplex* option, QPainter* painter,
                                              const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatioF();
    // In the style's order: the groove, the handle over it, the arrows over the handle's ends.
    QStyleOptionSlider groove = *bar;
    groove.subControls &= ~(SC_ScrollBarSlider | arrows);
    drawInBands(painter, bar->rect, picture(groove, bar->rect, lookKey(groove, {}), widget, ratio),
                {});
    if (bar->subControls & SC_ScrollBarSlider)
        drawHandle(*bar, painter, widget, ratio);
    QStyleOptionSlider ends = *bar;
    ends.subControls &= arrows;
    // An arrow looks disabled at its end of the range.
    const QString atEnds = QStringLiteral("%1%2").arg(int(bar->sliderValue == bar->minimum),
                                                      int(bar->sliderValue == bar->maximum));
    drawInBands(painter, bar->rect, picture(ends, bar->rect, lookKey(ends, atEnds), widget, ratio),
                {});
}

void CachedScrollBarStyle::drawHandle(const QStyleOptionSlider& bar, QPainter* painter,
                                      const QWidget* widget, qreal ratio) const {
    // The handle is drawn at the start of its groove, with a margin for the outline the style
    // draws just outside it, and that picture is moved to where the handle is.
    QStyleOptionSlider handle = bar;
    handle.subControls = SC_ScrollBarSlider;
    handle.sliderPosition = handle.sliderValue = handle.minimum;
    const QMargins outline(handleOutline, handleOutline, handleOutline, handleOutline);
    const QRect from =
        subControlRect(CC_ScrollBar, &handle, SC_ScrollBarSlider, widget).marginsAdded(outline);
    const QRect to =
        subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget).marginsAdded(outline);
    const QString length = QString::number(from.height());
    drawInBands(painter, to, picture(handle, from, lookKey(handle, length), widget, ratio), {});
}

QPixmap CachedScrollBarStyle::picture(const QStyleOptionSlider& option, const QRect& area,
                                      const QString& key, const QWidget* widget,
                                      qreal devicePixelRatio) const {
    return cachedPicture(key, area, devicePixelRatio, [&](QPainter& painter) {
        QProxyStyle::drawComplexControl(CC_ScrollBar, &option, &painter, widget);
    });
}
