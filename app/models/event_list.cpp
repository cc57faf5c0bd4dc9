#include "event_list.h"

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
