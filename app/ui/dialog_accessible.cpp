#include "dialog_accessible.h"

#include <app/ui/alert_card.h>
#include <app/ui/confirm_dialog.h>
#include <app/ui/editor_card.h>

#include <QLabel>

DialogAccessible::DialogAccessible(QWidget* card)
    : QAccessibleWidget(card, QAccessible::Dialog) {}

QString DialogAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
        return QAccessibleWidget::text(t);
    for (const QLabel* label : widget()->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            return label->text();
    return {};
}

namespace {

QAccessibleInterface* dialogFactory(const QString&, QObject* object) {
    if (qobject_cast<EditorCard*>(object) || qobject_cast<AlertCard*>(object) ||
        qobject_cast<ConfirmDialog*>(object))
        return new DialogAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void UiAccessibility::install() {
    QAccessible::installFactory(dialogFactory);
}
