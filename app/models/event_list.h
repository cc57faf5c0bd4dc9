#pragma once

#include <app/models/event_model.h>

#include <QList>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>

// A list of events that shares each event with the lists it was made from: copying the list,
// or making the next one out of most of its events, copies no event, and an event stays at
// one address for as long as a list holds it.
class EventList {
public:
    using Item = std::shared_ptr<const EventModel>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EventModel;
        using difference_type = std::ptrdiff_t;
        using pointer = const EventModel*;
        using reference = const EventModel&;

        const_iterator() = default;
        explicit const_iterator(QList<Item>::const_iterator at)
            : m_at(at) {}
        reference operator*() const { return **m_at; }
        pointer operator->() const { return m_at->get(); }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_at++); }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        QList<Item>::const_iterator m_at;
    };

    EventList() = default;
    // Each event copied once, into an item of its own (lists made by tests and the printer).
    EventList(const QList<EventModel>& events); // NOLINT(google-explicit-constructor)
    EventList(std::initializer_list<EventModel> events)
        : EventList(QList<EventModel>(events)) {}

    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const EventModel& at(qsizetype i) const { return *m_items.at(i); }
    // The shared event itself: one item in two lists is the same event, unchanged.
    const Item& itemAt(qsizetype i) const { return m_items.at(i); }
    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }

    void reserve(qsizetype size) { m_items.reserve(size); }
    void append(Item item) { m_items.append(std::move(item)); }
    void append(EventModel event);

    QList<EventModel> toList() const;
    // Whether both are copies of one list that neither has changed since (a cheap "same").
    bool isSharedWith(const EventList& other) const { return m_items.isSharedWith(other.m_items); }
    // Lets go of `list`; the last copy of a long list is dropped on a background thread:
    // dropping a hundred thousand shared events one by one takes the UI thread milliseconds.
    static void release(EventList list);

private:
    QList<Item> m_items;
};
