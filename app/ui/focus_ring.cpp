/*
 * Strokes the focus ring, and keeps a button's corner radius in a dynamic property of that button.
 */
#include "focus_ring.h"

#include <app/ui/style/theme.h>

#include <QPainter>
#include <QWidget>

namespace {
constexpr char radiusProperty[] = "focusRingRadius";
} // namespace

void FocusRing::paint(QPainter& painter, const QRectF& box, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(Theme::palette().focus), width));
    // A stroke straddles its path, so the path moves in by half the width: 1 pixel per side, and a
    // radius of 8 becomes 7.
    const qreal inset = width / 2;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), qMax(0.0, radius - inset),
                            qMax(0.0, radius - inset));
    painter.restore();
}

void FocusRing::setRadius(QWidget* button, qreal radius) {
    button->setProperty(radiusProperty, radius);
}

qreal FocusRing::radiusOf(const QWidget* button) {
    const qreal pill = qMin(button->width(), button->height()) / 2.0;
    const QVariant radius = button->property(radiusProperty);
    // Capped at half the shorter side: 40 on a 100 by 30 button gives 15.
    return radius.isValid() ? qMin(radius.toReal(), pill) : pill;
}
