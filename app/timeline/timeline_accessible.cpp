/*
 * Presents the painted cards to assistive tools as items of a list, although they are not widgets.
 * Each answer is read from the TimelineCardList at the time of the call, so there is no copy to
 * keep in step.
 */
#include "timeline_accessible.h"

#include <app/timeline/events_sidebar.h>
#include <app/timeline/timeline_card_list.h>
#include <app/ui/accessible_factory.h>

TimelineCardsAccessible::TimelineCardsAccessible(TimelineCardList* list)
    : PaintedItemsAccessible(list, QAccessible::List, EventsSidebar::title) {}

TimelineCardList* TimelineCardsAccessible::list() const {
    // The cast is sound because the constructor accepts only a TimelineCardList.
    return static_cast<TimelineCardList*>(widget());
}

// Without cards the one item is the empty state's text.
int TimelineCardsAccessible::itemCount() const {
    return qMax<int>(1, int(list()->entries().size()));
}

QAccessible::Role TimelineCardsAccessible::itemRole(int) const {
    return list()->entries().isEmpty() ? QAccessible::StaticText : QAccessible::ListItem;
}

QString TimelineCardsAccessible::itemText(int item, QAccessible::Text text) const {
    if (text != QAccessible::Name)
        return {};
    const auto& entries = list()->entries();
    if (entries.isEmpty())
        return TimelineCardList::emptyText;
    const TimelineEntry& entry = entries.at(item);
    return QStringLiteral("%1 %2, %3").arg(entry.event.emoji, entry.event.title, entry.dateLine);
}

QRect TimelineCardsAccessible::itemRect(int item) const {
    // The empty state's text item covers the whole list widget.
    return list()->entries().isEmpty() ? list()->rect() : list()->cardRect(item);
}

int TimelineCardsAccessible::focusedItem() const {
    return list()->focusedCard();
}

// Emits the list's own signal, so an assistive press takes the same path as a mouse click. With no
// cards, item 0 fails the check and nothing happens.
void TimelineCardsAccessible::doItemAction(int item, const QString&) {
    const auto& entries = list()->entries();
    if (item < entries.size())
        emit list()->cardClicked(entries.at(item).event);
}

void TimelineAccessibility::install() {
    installAccessibleFactory<TimelineCardList, TimelineCardsAccessible>();
}
