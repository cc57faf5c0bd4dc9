#pragma once

#include <QColor>
#include <QString>

// Theme colours for the sign-in screen's style sheets, written as CSS.
namespace AuthStyle {

inline QString css(QRgb color, qreal opacity = 1.0) {
    const QColor c = QColor::fromRgba(color);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF() * opacity, 0, 'f', 2);
}

} // namespace AuthStyle
