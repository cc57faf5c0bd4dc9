#pragma once

#include <app/ui/painted_items_accessible.h>

#include <QAccessibleWidget>

class UserHeaderMenu;
class UserMenu;

// The user header as assistive tools see it: a button with a menu, named after its purpose
// and the person ("Account menu, Ann Lee"), the e-mail address as its description.
class UserHeaderAccessible : public QAccessibleWidget {
public:
    explicit UserHeaderAccessible(UserHeaderMenu* header);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    UserHeaderMenu* header() const;
};

// The open user menu: a popup menu whose painted rows are menu items named by their labels;
// the highlighted row is the focused item.
class UserMenuAccessible : public PaintedItemsAccessible {
public:
    explicit UserMenuAccessible(UserMenu* menu);

    int itemCount() const override;
    QAccessible::Role itemRole(int item) const override;
    QString itemText(int item, QAccessible::Text text) const override;
    QRect itemRect(int item) const override;
    int focusedItem() const override;
    void doItemAction(int item, const QString& action) override;

private:
    UserMenu* menu() const;
};

namespace AccountAccessibility {
// Lets Qt's accessibility find the interfaces above.
void install();
} // namespace AccountAccessibility
