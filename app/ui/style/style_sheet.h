#pragma once

#include <QColor>
#include <QString>

// Colours written as style-sheet text, so that every style sheet takes its colours from the
// palette the same way.
namespace StyleSheet {

// "rgba(r,g,b,a)", the alpha from 0 to 1.
QString color(const QColor& color);
// The colour with its alpha multiplied by `opacity`.
QString color(QRgb color, qreal opacity = 1.0);

} // namespace StyleSheet
