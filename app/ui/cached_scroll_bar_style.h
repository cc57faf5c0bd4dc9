#pragma once

#include <QProxyStyle>
#include <QStyleOptionSlider>

// Paints a scroll bar exactly as the application style does, from three cached pictures: the
// groove, the handle moved to where it is, and the arrows. Qt's raster engine splits
// every fill taller than about 96 rows across its global thread pool and waits for the
// parts; a tall groove is such a fill, and a scroll bar repaints at every scroll step. On a
// busy machine the parts wait for a core, and the step's frame with them.
class CachedScrollBarStyle : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;

private:
    void drawHandle(const QStyleOptionSlider& bar, QPainter* painter, const QWidget* widget,
                    qreal ratio) const;
    // The style's drawing of `option` within `area`, cached under `key`.
    QPixmap picture(const QStyleOptionSlider& option, const QRect& area, const QString& key,
                    const QWidget* widget, qreal devicePixelRatio) const;
};
