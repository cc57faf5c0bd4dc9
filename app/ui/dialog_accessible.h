#pragma once

#include <QAccessibleWidget>

// A dialog card of the overlay layer as assistive tools see it: a dialog named by its
// accessible name or, without one, by its first text (its title), so that a screen reader
// says which dialog the keyboard focus has entered.
class DialogAccessible : public QAccessibleWidget {
public:
    explicit DialogAccessible(QWidget* card);

    QString text(QAccessible::Text t) const override;
};

namespace UiAccessibility {
void install();
} // namespace UiAccessibility
