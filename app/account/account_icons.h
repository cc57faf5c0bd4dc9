#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QLabel;
class QPainter;
class QWidget;

// The line icons of the user menu, the settings and the account dialogs, drawn as paths on
// a 24-unit grid so they stay sharp at any size. Each fills the given square box.
namespace AccountIcons {

enum class Icon {
    Gear,        // outlined settings gear
    Logout,      // door frame with an arrow leaving it
    Person,      // head and shoulders
    Calendar,    // page with rings and a few days
    Info,        // "i" in a circle
    Warning,     // "!" in a rounded triangle
    Error,       // "!" in a circle
    Eye,         // the password is shown
    EyeOff,      // struck-through eye: the password is hidden
    Close,       // ×
    ChevronDown, // opens a menu
    Check,       // the chosen segment
    Import,      // an arrow down into a tray
    Export,      // an arrow up out of a tray
    Print,       // a printer with a sheet
};

void paint(QPainter& painter, Icon icon, const QRectF& box, const QColor& color);

// The icon as a QIcon for buttons and actions, sharp on high-density screens too.
QIcon icon(Icon icon, const QColor& color, int size);

// A fixed-size label that shows the icon, for rows built from layouts.
QLabel* iconLabel(Icon icon, const QColor& color, int size, QWidget* parent = nullptr);

} // namespace AccountIcons
