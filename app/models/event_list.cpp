/*
 * Builds lists of shared events, copies them out again and drops long ones in the background.
 */
#include "event_list.h"

#include <QThreadPool>

namespace {

constexpr qsizetype dropAsideFrom = 4096;

} // namespace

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

void EventList::release(EventList list) {
    // While another copy shares the items, dropping this one only lowers a reference count.
    if (list.size() < dropAsideFrom || !list.m_items.isDetached())
        return;
    QThreadPool::globalInstance()->start([list = std::move(list)] {});
}
