/*
 * Declares the accessible interface of one painted item, which serves as a plain object, an action
 * target and a table cell at once. An item is a leaf: it has no children, and its parent and table
 * are both the owner. Whether the action and cell sides are offered is decided at run time in
 * interface_cast().
 */
#pragma once

#include <QAccessibleInterface>

class PaintedItemsAccessible;

// One painted item of a widget (a day, a card, a swatch) as assistive tools see it: every
// answer comes from the widget's interface, which owns this one and deletes it with itself.
class PaintedItemAccessible : public QAccessibleInterface,
                              public QAccessibleActionInterface,
                              public QAccessibleTableCellInterface {
public:
    PaintedItemAccessible(PaintedItemsAccessible* owner, int index);

    int index() const { return m_index; }

    bool isValid() const override;
    // No QObject stands behind an item, so the owner registers it and later deletes it by its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // Selection comes from whatever the owner's addItemState() put into the state.
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    // A plain pointer, valid because the owner deletes its items in its own destructor.
    PaintedItemsAccessible* m_owner;
    int m_index;
};
