#pragma once

#include <app/ui/style/palette.h>
#include <app/ui/style/type_scale.h>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <functional>

class QApplication;
class QWidget;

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
// of the whole application from it. When the palette changes, the drawn pictures that
// hold its colours are dropped, changed() is emitted and every widget is repainted.
void apply(QApplication& app, const Palette& colors = Palette::light);

// Paints with `colors` while it lives: paper always takes the light colours, whatever the
// screen shows. Pictures cached in the other palette are dropped on the way in and out.
class PaletteScope {
public:
    explicit PaletteScope(const Palette& colors);
    ~PaletteScope();
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;

private:
    const Palette* m_previous;
};

// Tells that the palette changed.
class Notifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};
Notifier& notifier();

// Runs `restyle` now and again after every change of the palette, as long as `owner`
// lives: for the colours a widget keeps itself (its style sheet, its own palette, an icon).
void follow(QObject* owner, std::function<void()> restyle);

// A colour of the palette by its role, as &Palette::textPrimary.
using Role = QRgb Palette::*;
// Sets `part` of `widget`'s own palette to the theme's `role`, now and after every change.
void setWidgetColor(QWidget* widget, QPalette::ColorRole part, Role role);

// The style sheet of the app's standard widgets (buttons, fields), so that every
// screen shares one look.
QString styleSheet();
} // namespace Theme
