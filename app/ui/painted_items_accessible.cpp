/*
 * Merges a widget's real children and its painted items into one list of accessible children, the
 * widgets first. Item interfaces are made on demand by item(), registered with Qt and cached by
 * index in m_items. The static announce functions find the widget's interface and send events on
 * behalf of one item.
 */
#include "painted_items_accessible.h"

#include "painted_item_accessible.h"

#include <QWidget>

PaintedItemsAccessible::PaintedItemsAccessible(QWidget* widget, QAccessible::Role role,
                                               const QString& name)
    : QAccessibleWidget(widget, role, name) {}

// The items have no QObject whose end would remove them from Qt's registry, and they point back to
// this object, so they must go here.
PaintedItemsAccessible::~PaintedItemsAccessible() {
    for (QAccessible::Id id : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(id);
}

void PaintedItemsAccessible::addItemState(int, QAccessible::State&) const {}

QStringList PaintedItemsAccessible::itemActions(int) const {
    return {QAccessibleActionInterface::pressAction()};
}

// The range is checked before the cache, since an entry made when there were more items may still
// be there; it is used again if the count grows back.
QAccessibleInterface* PaintedItemsAccessible::item(int index) const {
    if (index < 0 || index >= itemCount())
        return nullptr;
    if (const auto found = m_items.constFind(index); found != m_items.cend())
        return QAccessible::accessibleInterface(*found);
    auto* created = new PaintedItemAccessible(const_cast<PaintedItemsAccessible*>(this), index);
    m_items.insert(index, QAccessible::registerAccessibleInterface(created));
    return created;
}

int PaintedItemsAccessible::itemIndex(const QAccessibleInterface* item) const {
    const auto* painted = dynamic_cast<const PaintedItemAccessible*>(item);
    // Another widget's item, or one past the current count, is treated as not listed here.
    if (!painted || painted->parent() != this || !painted->isValid())
        return -1;
    return painted->index();
}

QAccessible::State PaintedItemsAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.offscreen = state.offscreen || widget()->visibleRegion().isEmpty();
    return state;
}

int PaintedItemsAccessible::childCount() const {
    return QAccessibleWidget::childCount() + itemCount();
}

QAccessibleInterface* PaintedItemsAccessible::child(int index) const {
    const int widgets = QAccessibleWidget::childCount();
    // With 2 child widgets, child 3 is item 1; indexOfChild() must add the same offset back.
    return index < widgets ? QAccessibleWidget::child(index) : item(index - widgets);
}

int PaintedItemsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const int index = itemIndex(child);
    return index < 0 ? QAccessibleWidget::indexOfChild(child)
                     : QAccessibleWidget::childCount() + index;
}

QAccessibleInterface* PaintedItemsAccessible::childAt(int x, int y) const {
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    // The last item drawn lies on top.
    for (int index = itemCount() - 1; index >= 0; --index)
        if (itemRect(index).contains(local))
            return item(index);
    // Child widgets are asked only where no painted item lies.
    return QAccessibleWidget::childAt(x, y);
}

QAccessibleInterface* PaintedItemsAccessible::focusChild() const {
    // A focusedItem() of -1 fails the range check in item(), which leads to the widget's own
    // answer.
    if (QAccessibleInterface* focused = item(focusedItem()))
        return focused;
    return QAccessibleWidget::focusChild();
}

namespace {

PaintedItemsAccessible* itemsOf(QWidget* widget) {
    // Checked first, so that no interface is built while no assistive tool is listening.
    if (!widget || !QAccessible::isActive())
        return nullptr;
    return dynamic_cast<PaintedItemsAccessible*>(QAccessible::queryAccessibleInterface(widget));
}

} // namespace

void PaintedItemsAccessible::announceFocus(QWidget* widget, int item) {
    PaintedItemsAccessible* items = itemsOf(widget);
    if (QAccessibleInterface* focused = items ? items->item(item) : nullptr) {
        QAccessibleEvent event(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void PaintedItemsAccessible::announceSelection(QWidget* widget, int item, bool selected) {
    PaintedItemsAccessible* items = itemsOf(widget);
    if (QAccessibleInterface* changed = items ? items->item(item) : nullptr) {
        QAccessibleEvent event(changed,
                               selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
        QAccessible::updateAccessibility(&event);
    }
}
