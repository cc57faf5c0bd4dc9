#pragma once

#include <QAccessibleWidget>

class HoverableCalendarItem;

// A row of the calendar selector as assistive tools see it: a check box named by the
// calendar ("🏠 Primary"), checked while its events are shown; toggling shows or hides
// them, and an editable row also offers "Edit".
class CalendarItemAccessible : public QAccessibleWidget {
public:
    static inline const QString editAction = QStringLiteral("Edit");

    explicit CalendarItemAccessible(HoverableCalendarItem* item);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    HoverableCalendarItem* item() const;
};

namespace CalendarsAccessibility {
void install();
// The row's calendar was shown or hidden: tell assistive tools its check box changed.
void announceChecked(HoverableCalendarItem& item);
} // namespace CalendarsAccessibility
