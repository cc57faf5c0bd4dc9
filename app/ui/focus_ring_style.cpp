#include "focus_ring_style.h"

#include <app/ui/focus_ring.h>

#include <QAbstractButton>
#include <QStyleFactory>

FocusRingStyle::FocusRingStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    // The focus box comes with the label's rectangle; the ring takes the whole button.
    if (element == PE_FrameFocusRect && qobject_cast<const QAbstractButton*>(widget)) {
        FocusRing::paint(*painter, QRectF(widget->rect()), FocusRing::radiusOf(widget));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
