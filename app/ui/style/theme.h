#pragma once

#include <app/ui/style/palette.h>
#include <app/ui/style/type_scale.h>

#include <QColor>
#include <QFont>

class QApplication;

namespace Theme {

namespace detail {
extern const Palette* current;
}

// The colours of the theme the application shows: one pointer away, cheap enough for a
// lookup per painted cell.
inline const Palette& palette() {
    return *detail::current;
}

// A colour with the given opacity (0..1), as views write "primary at 30%".
QColor withOpacity(QRgb color, qreal opacity);
// A colour with the given alpha (0..255), as shadows and barriers are given.
QColor withAlpha(QRgb color, int alpha);

// Roboto (system sans-serif as fallback) at a size in logical pixels.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

// Makes `colors` the current palette, and sets the palette, default font and widget style
// of the whole application from it.
void apply(QApplication& app, const Palette& colors = Palette::light);

// The style sheet of the app's standard widgets (buttons, fields), so that every
// screen shares one look.
QString styleSheet();
} // namespace Theme
