/*
 * Presents the account header button and its popup menu to Qt's accessibility layer. The adapters
 * store no names, rows or open state of their own, so each query is answered from the widget as it
 * is at that moment. Opening the menu and choosing a row are posted to the event loop, so the
 * assistive tool's call returns before the widget reacts. install() registers the factories that
 * pair each widget type with its adapter.
 */
#include "account_accessible.h"

#include <app/account/user_header_menu.h>
#include <app/account/user_menu.h>
#include <app/ui/accessible_factory.h>
#include <app/ui/overlay_host.h>

UserHeaderAccessible::UserHeaderAccessible(UserHeaderMenu* header)
    : QAccessibleWidget(header, QAccessible::ButtonMenu) {}

UserHeaderMenu* UserHeaderAccessible::header() const {
    // The unchecked cast holds because the constructor accepts only a UserHeaderMenu.
    return static_cast<UserHeaderMenu*>(widget());
}

QString UserHeaderAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return QStringLiteral("Account menu, %1").arg(header()->displayName());
    case QAccessible::Description:
        return header()->email();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State UserHeaderAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.hasPopup = true;
    state.expandable = true;
    // The route is tested first, so a header with no menu route reports itself as collapsed.
    state.expanded = header()->menuRoute() && header()->menuRoute()->isOpen();
    return state;
}

QStringList UserHeaderAccessible::actionNames() const {
    return QAccessibleWidget::actionNames() << pressAction() << showMenuAction();
}

void UserHeaderAccessible::doAction(const QString& actionName) {
    // Both names lead to the same queued openMenu(true); Qt drops the queued call if the header is
    // destroyed before it runs.
    if (actionName == pressAction() || actionName == showMenuAction())
        QMetaObject::invokeMethod(
            header(), [header = header()] { header->openMenu(true); }, Qt::QueuedConnection);
    else
        QAccessibleWidget::doAction(actionName);
}

UserMenuAccessible::UserMenuAccessible(UserMenu* menu)
    : PaintedItemsAccessible(menu, QAccessible::PopupMenu, QStringLiteral("Account menu")) {}

UserMenu* UserMenuAccessible::menu() const {
    return static_cast<UserMenu*>(widget());
}

int UserMenuAccessible::itemCount() const {
    return menu()->itemCount();
}

QAccessible::Role UserMenuAccessible::itemRole(int) const {
    return QAccessible::MenuItem;
}

QString UserMenuAccessible::itemText(int item, QAccessible::Text text) const {
    // Rows answer only for their name; other kinds of text come back as a null string.
    return text == QAccessible::Name ? menu()->label(item) : QString();
}

QRect UserMenuAccessible::itemRect(int item) const {
    return menu()->itemRect(item);
}

int UserMenuAccessible::focusedItem() const {
    return menu()->highlighted();
}

// The action name is ignored, so whatever action is requested on a row chooses that row.
void UserMenuAccessible::doItemAction(int item, const QString&) {
    // Queued like a click: choosing closes and deletes the menu.
    QMetaObject::invokeMethod(
        menu(), [menu = menu(), item] { menu->choose(item); }, Qt::QueuedConnection);
}

void AccountAccessibility::install() {
    installAccessibleFactory<UserHeaderMenu, UserHeaderAccessible>();
    installAccessibleFactory<UserMenu, UserMenuAccessible>();
}
