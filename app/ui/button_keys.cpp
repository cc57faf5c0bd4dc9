#include "button_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// The focused button Enter would press, or nullptr.
QAbstractButton* pressedByEnter(QObject* watched, const QKeyEvent& key) {
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !button->hasFocus() || !button->isEnabled() || key.isAutoRepeat())
        return nullptr;
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return nullptr;
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return nullptr;
    // A push button in a dialog presses itself.
    if (auto* push = qobject_cast<QPushButton*>(button); push && push->autoDefault())
        return nullptr;
    return button;
}

} // namespace

void ButtonKeys::install() {
    qApp->installEventFilter(new ButtonKeys(qApp));
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    QAbstractButton* button = pressedByEnter(watched, *static_cast<QKeyEvent*>(event));
    if (!button)
        return false;
    // The button takes Enter before any shortcut of its window (a dialog's "save" on Enter).
    event->accept();
    if (type == QEvent::KeyPress)
        button->click();
    return true;
}
