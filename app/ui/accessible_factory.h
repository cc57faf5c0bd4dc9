#pragma once

#include <QAccessible>
#include <QObject>

// Lets Qt's accessibility give every object of class `Widget` (and its subclasses) the
// interface `Accessible`, made from the widget when a tool first asks for it.
template <class Widget, class Accessible> void installAccessibleFactory() {
    QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
        auto* widget = qobject_cast<Widget*>(object);
        return widget ? new Accessible(widget) : nullptr;
    });
}
