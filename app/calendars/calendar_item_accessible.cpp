/*
 * Exposes a calendar row to assistive tools by reading the row's current inputs on each query, so
 * it holds no copy that could go stale. Actions run the same callbacks, onTap and onEdit, that the
 * row was given. install() registers the class for its widget type.
 */
#include "calendar_item_accessible.h"

#include <app/calendars/hoverable_calendar_item.h>
#include <app/ui/accessible_factory.h>

CalendarItemAccessible::CalendarItemAccessible(HoverableCalendarItem* item)
    : QAccessibleWidget(item, QAccessible::CheckBox) {}

HoverableCalendarItem* CalendarItemAccessible::item() const {
    return static_cast<HoverableCalendarItem*>(widget());
}

QString CalendarItemAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name)
        return QAccessibleWidget::text(t);
    return item()->inputs().emoji + QLatin1Char(' ') + item()->inputs().name;
}

QAccessible::State CalendarItemAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = item()->inputs().isSelected;
    return state;
}

QStringList CalendarItemAccessible::actionNames() const {
    // After Qt's own (moving the focus here), which assistive tools rely on.
    QStringList names = QAccessibleWidget::actionNames() << toggleAction();
    if (item()->inputs().onEdit)
        names += editAction;
    return names;
}

void CalendarItemAccessible::doAction(const QString& actionName) {
    // Queued like a click: the action may rebuild the panel and delete this row.
    const auto& inputs = item()->inputs();
    // The callback is copied out of the inputs, so the queued call still has it if the row gets
    // new inputs first. An unknown action, or "Edit" on a row without onEdit, goes to Qt's own
    // handling.
    std::function<void()> action = actionName == toggleAction() ? inputs.onTap
                                   : actionName == editAction   ? inputs.onEdit
                                                                : nullptr;
    if (action)
        QMetaObject::invokeMethod(item(), std::move(action), Qt::QueuedConnection);
    else
        QAccessibleWidget::doAction(actionName);
}

QStringList CalendarItemAccessible::keyBindingsForAction(const QString& actionName) const {
    const auto& shortcut = item()->inputs().shortcutLabel;
    if (actionName == toggleAction() && shortcut)
        return {*shortcut};
    return {};
}

void CalendarsAccessibility::install() {
    installAccessibleFactory<HoverableCalendarItem, CalendarItemAccessible>();
}

void CalendarsAccessibility::announceChecked(HoverableCalendarItem& item) {
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    // This marks which state bits changed, not their new values; a tool reads those through
    // state(). The row's isSelected must therefore be up to date before this is called.
    changed.checked = true;
    QAccessibleStateChangeEvent event(&item, changed);
    QAccessible::updateAccessibility(&event);
}
