/*
 * Answers accessibility queries about a single item that a widget paints itself, holding only an
 * owner and an index. Every answer that depends on the item first passes isValid() and is then
 * asked of the owner, so nothing here goes stale when the widget changes. If the item is gone, the
 * queries return empty values, NoRole, an invalid state or -1.
 */
#include "painted_item_accessible.h"

#include "painted_items_accessible.h"

#include <QWidget>

PaintedItemAccessible::PaintedItemAccessible(PaintedItemsAccessible* owner, int index)
    : m_owner(owner)
    , m_index(index) {}

// The index is not renumbered: when the count falls from 5 to 3, items 3 and 4 turn invalid but
// keep existing.
bool PaintedItemAccessible::isValid() const {
    return m_owner->isValid() && m_index < m_owner->itemCount();
}

QWindow* PaintedItemAccessible::window() const {
    return m_owner->window();
}

QAccessibleInterface* PaintedItemAccessible::parent() const {
    return m_owner;
}

QString PaintedItemAccessible::text(QAccessible::Text t) const {
    return isValid() ? m_owner->itemText(m_index, t) : QString();
}

QRect PaintedItemAccessible::rect() const {
    if (!isValid())
        return {};
    const QRect local = m_owner->itemRect(m_index);
    // The owner answers in widget coordinates, but assistive tools expect screen ones: (10, 20) in
    // a widget whose corner is at (100, 200) becomes (110, 220).
    return local.translated(m_owner->widget()->mapToGlobal(QPoint(0, 0)));
}

QAccessible::Role PaintedItemAccessible::role() const {
    return isValid() ? m_owner->itemRole(m_index) : QAccessible::NoRole;
}

QAccessible::State PaintedItemAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const QWidget* widget = m_owner->widget();
    state.focusable = widget->focusPolicy() != Qt::NoFocus;
    // Scrolled out of sight: still listed, but not showing.
    const QRect local = m_owner->itemRect(m_index);
    state.invisible = !widget->isVisible();
    state.offscreen = widget->visibleRegion().intersected(local).isEmpty();
    state.focused = m_owner->focusedItem() == m_index && widget->hasFocus();
    // Runs last, so that a subclass can overrule the common flags set above.
    m_owner->addItemState(m_index, state);
    return state;
}

void* PaintedItemAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    // Items without a cell must not pass for table cells.
    if (type == QAccessible::TableCellInterface && isValid() && m_owner->itemCell(m_index))
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

QStringList PaintedItemAccessible::actionNames() const {
    return isValid() ? m_owner->itemActions(m_index) : QStringList();
}

void PaintedItemAccessible::doAction(const QString& actionName) {
    if (isValid() && m_owner->itemActions(m_index).contains(actionName))
        m_owner->doItemAction(m_index, actionName);
}

int PaintedItemAccessible::columnIndex() const {
    const auto cell = isValid() ? m_owner->itemCell(m_index) : std::nullopt;
    // The pair is row first, then column: {2, 5} gives column 5.
    return cell ? cell->second : -1;
}

int PaintedItemAccessible::rowIndex() const {
    const auto cell = isValid() ? m_owner->itemCell(m_index) : std::nullopt;
    return cell ? cell->first : -1;
}

QAccessibleInterface* PaintedItemAccessible::table() const {
    return m_owner;
}
