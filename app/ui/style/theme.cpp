/*
 * Holds the pointer to the current palette and carries a change of it through the application.
 * apply() moves the pointer, rebuilds the application's palette, font and style sheet from it,
 * then emits changed(), which reruns the callbacks registered through follow(). PaletteScope moves
 * the same pointer for a while without emitting, so widgets keep their own colours and just the
 * code that reads palette() meanwhile sees the other one.
 */
#include "theme.h"

#include <app/ui/focus_ring_style.h>
#include <app/ui/style/style_sheet.h>

#include <QApplication>
#include <QPalette>
#include <QPixmapCache>
#include <QWidget>

namespace Theme {

namespace detail {
const Palette* current = &Palette::light;
}

PaletteScope::PaletteScope(const Palette& colors)
    : m_previous(detail::current) {
    if (m_previous == &colors)
        return;
    QPixmapCache::clear();
    detail::current = &colors;
}

PaletteScope::~PaletteScope() {
    // Still equal when the constructor had nothing to switch; the cached pictures then stay valid
    // and are kept.
    if (detail::current == m_previous)
        return;
    QPixmapCache::clear();
    detail::current = m_previous;
}

// Replaces the colour's alpha, where StyleSheet::color() multiplies it: 0xD9000000 at 0.5 becomes
// half opaque here, about 43% there.
QColor withOpacity(QRgb color, qreal opacity) {
    QColor c = QColor::fromRgba(color);
    c.setAlphaF(float(opacity));
    return c;
}

QColor withAlpha(QRgb color, int alpha) {
    QColor c = QColor::fromRgba(color);
    c.setAlpha(alpha);
    return c;
}

QFont font(int pixelSize, QFont::Weight weight) {
    QFont f(QStringLiteral("Roboto"));
    f.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Color Emoji"),
                   QStringLiteral("sans-serif")});
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

Notifier& notifier() {
    static Notifier instance;
    return instance;
}

void follow(QObject* owner, std::function<void()> restyle) {
    restyle();
    // With `owner` as the context object, Qt drops the connection when it is destroyed, so a
    // callback may capture the owner as a plain pointer, as setWidgetColor() does.
    QObject::connect(&notifier(), &Notifier::changed, owner, std::move(restyle));
}

void setWidgetColor(QWidget* widget, QPalette::ColorRole part, Role role) {
    follow(widget, [widget, part, role] {
        QPalette colors = widget->palette();
        // The role is a pointer to member, looked up at each run, so it yields the field of
        // whichever palette is current then.
        colors.setColor(part, QColor::fromRgba(palette().*role));
        widget->setPalette(colors);
    });
}

void apply(QApplication& app, const Palette& colors) {
    const bool changed = detail::current != &colors;
    // Must precede styleSheet() and the callbacks below, as they read the colours through
    // palette().
    detail::current = &colors;
    const Palette& c = colors;
    if (changed)
        QPixmapCache::clear(); // the year view's pictures, shadows and scroll bars
    static bool styled = false;
    // The application takes ownership of the style, and one instance serves every later palette.
    if (!styled)
        app.setStyle(new FocusRingStyle);
    styled = true;
    QPalette p;
    p.setColor(QPalette::Window, QColor::fromRgba(c.surface));
    p.setColor(QPalette::WindowText, QColor::fromRgba(c.onSurface));
    p.setColor(QPalette::Base, QColor::fromRgba(c.surfaceContainerLowest));
    p.setColor(QPalette::AlternateBase, QColor::fromRgba(c.surfaceContainerLow));
    p.setColor(QPalette::Text, QColor::fromRgba(c.onSurface));
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(c.onSurfaceVariant));
    p.setColor(QPalette::Button, QColor::fromRgba(c.surfaceContainerLow));
    p.setColor(QPalette::ButtonText, QColor::fromRgba(c.primary));
    p.setColor(QPalette::Highlight, QColor::fromRgba(c.primary));
    p.setColor(QPalette::HighlightedText, QColor::fromRgba(c.onPrimary));
    p.setColor(QPalette::ToolTipBase, QColor::fromRgba(c.inverseSurface));
    p.setColor(QPalette::ToolTipText, QColor::fromRgba(c.surfaceContainerLowest));
    p.setColor(QPalette::Link, QColor::fromRgba(c.primary));
    // The calls above set a role for all colour groups, so the disabled shades have to come after
    // them or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, withOpacity(c.onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(c.onSurface, 0.38));
    app.setPalette(p);
    app.setFont(font(TypeScale::body));
    app.setStyleSheet(styleSheet());
    // The pointer starts at the light palette, so a first call with light installs everything
    // above but has nobody to notify.
    if (!changed)
        return;
    emit notifier().changed();
    // Painted views read the palette when they paint; this paints them all again.
    for (QWidget* widget : QApplication::allWidgets())
        widget->update();
}

QString styleSheet() {
    const Palette& c = palette();
    using StyleSheet::color;
    // The markers follow the order of the arguments: %4 is primary, %11 onError. A focused field
    // has a border 1px thicker and a padding 1px smaller (1 + 8 = 2 + 7 vertically, 1 + 12 = 2 +
    // 11 horizontally), so its text does not move when the focus comes.
    return QStringLiteral(R"(
QToolTip { color: %1; background: %2; border: none; border-radius: 4px; padding: 4px 8px; }
QLineEdit { background: %1; border: 1px solid %3; border-radius: 4px; padding: 8px 12px; selection-background-color: %4; }
QLineEdit:focus { border: 2px solid %4; padding: 7px 11px; }
QPushButton[kind="filled"] { background: %4; color: %5; border: none; border-radius: 20px; padding: 0 24px; min-height: 40px; font-weight: 500; }
QPushButton[kind="filled"]:hover { background: %6; }
QPushButton[kind="filled"]:disabled { background: %7; color: %8; }
QPushButton[kind="text"] { background: transparent; color: %4; border: none; border-radius: 20px; padding: 0 12px; min-height: 40px; font-weight: 500; }
QPushButton[kind="text"]:hover { background: %9; }
QPushButton[kind="text"]:disabled { color: %8; }
QPushButton[kind="outlined"] { background: transparent; color: %4; border: 1px solid %3; border-radius: 20px; padding: 0 24px; min-height: 40px; font-weight: 500; }
QPushButton[kind="outlined"]:hover { background: %9; }
QPushButton[kind="danger"] { background: %10; color: %11; border: none; border-radius: 20px; padding: 0 24px; min-height: 40px; font-weight: 500; }
QPushButton[kind="danger"]:disabled { background: %7; color: %8; }
QScrollArea { background: transparent; border: none; }
)")
        .arg(color(c.surfaceContainerLowest), color(c.inverseSurface), color(c.outline),
             color(c.primary), color(c.onPrimary), color(c.primaryHovered),
             color(c.onSurface, 0.12), color(c.onSurface, 0.38), color(c.primary, 0.08),
             color(c.error), color(c.onError));
}

} // namespace Theme
