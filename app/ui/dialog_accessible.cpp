/*
 * Gives dialog cards an accessible object with the Dialog role and a fallback name, and registers
 * it for the card classes once install is called.
 */
#include "dialog_accessible.h"

#include <app/ui/accessible_factory.h>
#include <app/ui/alert_card.h>
#include <app/ui/confirm_dialog.h>
#include <app/ui/editor_card.h>

#include <QLabel>

DialogAccessible::DialogAccessible(QWidget* card)
    : QAccessibleWidget(card, QAccessible::Dialog) {}

QString DialogAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
        return QAccessibleWidget::text(t);
    // Labels without text are passed over; if none has text, the name is empty.
    for (const QLabel* label : widget()->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            return label->text();
    return {};
}

void UiAccessibility::install() {
    installAccessibleFactory<EditorCard, DialogAccessible>();
    installAccessibleFactory<AlertCard, DialogAccessible>();
    installAccessibleFactory<ConfirmDialog, DialogAccessible>();
}
