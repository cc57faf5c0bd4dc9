#include "event_list.h"

#include <algorithm>

EventList::EventList(const QList<EventModel>& events) {
    m_items.reserve(events.size());
    for (const EventModel& event : events)
        append(event);
}

void EventList::append(EventModel event) {
    m_items.append(std::make_shared<const EventModel>(std::move(event)));
}

QList<EventModel> EventList::toList() const {
    return QList<EventModel>(begin(), end());
}

bool operator==(const EventList& a, const EventList& b) {
    return std::equal(
        a.m_items.cbegin(), a.m_items.cend(), b.m_items.cbegin(), b.m_items.cend(),
        [](const EventList::Item& x, const EventList::Item& y) { return x == y || *x == *y; });
}
