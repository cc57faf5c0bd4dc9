/*
 * Writes colours as rgba() text; the QRgb overload scales the colour's own alpha, then leaves the
 * formatting to the QColor one.
 */
#include "style_sheet.h"

namespace StyleSheet {

QString color(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

QString color(QRgb rgba, qreal opacity) {
    QColor c = QColor::fromRgba(rgba);
    c.setAlphaF(float(c.alphaF() * opacity));
    return color(c);
}

} // namespace StyleSheet
