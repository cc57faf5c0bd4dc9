#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <optional>

class PaintedItemAccessible;

// The accessible side of a widget that paints its own items (days, cards, swatches, rows):
// after the widget's own children it lists the items as children, each a light interface
// that asks this one for its role, texts, state and place, so nothing is kept twice.
// Subclasses describe the items by index; an index past itemCount() is no longer valid.
class PaintedItemsAccessible : public QAccessibleWidget {
public:
    PaintedItemsAccessible(QWidget* widget, QAccessible::Role role, const QString& name = {});
    ~PaintedItemsAccessible() override;

    virtual int itemCount() const = 0;
    virtual QAccessible::Role itemRole(int item) const = 0;
    virtual QString itemText(int item, QAccessible::Text text) const = 0;
    // In the widget's coordinates.
    virtual QRect itemRect(int item) const = 0;
    // Adds what is particular to the item to the common state (focusable, shown or not).
    virtual void addItemState(int item, QAccessible::State& state) const;
    // The widget's focus is on this item, or -1.
    virtual int focusedItem() const { return -1; }
    // Row and column of a table's item; none for items outside the table's cells.
    virtual std::optional<std::pair<int, int>> itemCell(int) const { return std::nullopt; }
    // The actions an item offers (press by default) and what they do.
    virtual QStringList itemActions(int item) const;
    virtual void doItemAction(int item, const QString& action) = 0;

    // The interface of an item, made at its first use and kept while the widget lives.
    QAccessibleInterface* item(int index) const;
    int itemIndex(const QAccessibleInterface* item) const;

    // Scrolled out of sight, the widget and its items are listed but not showing.
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // Tells assistive tools that the keyboard focus or the selection moved to an item of
    // `widget`, when accessibility is active and the widget's interface lists items.
    static void announceFocus(QWidget* widget, int item);
    static void announceSelection(QWidget* widget, int item, bool selected);

private:
    friend class PaintedItemAccessible; // reads the widget, which Qt keeps protected

    mutable QHash<int, QAccessible::Id> m_items;
};
