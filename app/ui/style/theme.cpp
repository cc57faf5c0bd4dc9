#include "theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace Theme {

QColor withOpacity(QRgb color, qreal opacity) {
    QColor c = QColor::fromRgba(color);
    c.setAlphaF(float(opacity));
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

void apply(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, QColor::fromRgba(surface));
    p.setColor(QPalette::WindowText, QColor::fromRgba(onSurface));
    p.setColor(QPalette::Base, QColor::fromRgba(surfaceContainerLowest));
    p.setColor(QPalette::AlternateBase, QColor::fromRgba(surfaceContainerLow));
    p.setColor(QPalette::Text, QColor::fromRgba(onSurface));
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(onSurfaceVariant));
    p.setColor(QPalette::Button, QColor::fromRgba(surfaceContainerLow));
    p.setColor(QPalette::ButtonText, QColor::fromRgba(primary));
    p.setColor(QPalette::Highlight, QColor::fromRgba(primary));
    p.setColor(QPalette::HighlightedText, QColor::fromRgba(onPrimary));
    p.setColor(QPalette::ToolTipBase, QColor::fromRgba(inverseSurface));
    p.setColor(QPalette::ToolTipText, QColor::fromRgba(surfaceContainerLowest));
    p.setColor(QPalette::Link, QColor::fromRgba(primary));
    p.setColor(QPalette::Disabled, QPalette::Text, withOpacity(onSurface, 0.38));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(onSurface, 0.38));
    app.setPalette(p);
    app.setFont(font(14));
    app.setStyleSheet(styleSheet());
}

QString styleSheet() {
    return QStringLiteral(R"(
QToolTip { color: #FFFFFF; background: #303036; border: none; border-radius: 4px; padding: 4px 8px; }
QLineEdit { background: #FFFFFF; border: 1px solid #767680; border-radius: 4px; padding: 8px 12px; selection-background-color: #515B92; }
QLineEdit:focus { border: 2px solid #515B92; padding: 7px 11px; }
QPushButton[kind="filled"] { background: #515B92; color: #FFFFFF; border: none; border-radius: 20px; padding: 0 24px; min-height: 40px; font-weight: 500; }
QPushButton[kind="filled"]:hover { background: #5F68A0; }
QPushButton[kind="filled"]:disabled { background: rgba(27,27,33,0.12); color: rgba(27,27,33,0.38); }
QPushButton[kind="text"] { background: transparent; color: #515B92; border: none; border-radius: 20px; padding: 0 12px; min-height: 40px; font-weight: 500; }
QPushButton[kind="text"]:hover { background: rgba(81,91,146,0.08); }
QPushButton[kind="text"]:disabled { color: rgba(27,27,33,0.38); }
QPushButton[kind="outlined"] { background: transparent; color: #515B92; border: 1px solid #767680; border-radius: 20px; padding: 0 24px; min-height: 40px; font-weight: 500; }
QPushButton[kind="outlined"]:hover { background: rgba(81,91,146,0.08); }
QPushButton[kind="danger"] { background: #BA1A1A; color: #FFFFFF; border: none; border-radius: 20px; padding: 0 24px; min-height: 40px; font-weight: 500; }
QPushButton[kind="danger"]:disabled { background: rgba(27,27,33,0.12); color: rgba(27,27,33,0.38); }
QScrollArea { background: transparent; border: none; }
)");
}

} // namespace Theme
