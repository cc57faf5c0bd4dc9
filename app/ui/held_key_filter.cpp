/*
 * Records for each key code whether it is down and when it was last released, and judges presses
 * on the watched widget against that. Repeated presses stop here; releases are noted and travel
 * on.
 */
#include "held_key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

HeldKeyFilter::HeldKeyFilter(QWidget* widget)
    : QObject(widget) {
    widget->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this] { m_keys.clear(); });
}

bool HeldKeyFilter::isRepeat(const QKeyEvent& press) const {
    const KeyState state = m_keys.value(press.key());
    // Zero means no release yet, so a first press stamped 0 is not mistaken for a repeat.
    const bool releasedJustNow = state.releasedAt != 0 && state.releasedAt == press.timestamp();
    return press.isAutoRepeat() || state.down || releasedJustNow;
}

bool HeldKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto& press = static_cast<const QKeyEvent&>(*event);
        const bool repeat = isRepeat(press);
        // Set only after isRepeat() has looked, or the first press would count as its own repeat.
        m_keys[press.key()].down = true;
        if (repeat)
            event->ignore(); // not handled: a repeat acts on nothing
        return repeat;
    }
    if (event->type() == QEvent::KeyRelease) {
        const auto& release = static_cast<const QKeyEvent&>(*event);
        m_keys[release.key()] = {false, release.timestamp()};
    }
    return QObject::eventFilter(watched, event);
}
