#pragma once

#include <app/models/event_model.h>

#include <QDate>
#include <QList>
#include <QStringList>
#include <span>
#include <vector>

// An event shown in the year view, with its first and last local day worked out once.
struct ShownEvent {
    const EventModel* model = nullptr;
    QDate first;
    QDate last;

    bool isMultiDay() const { return first != last; }
};

// The day-to-events index of the year view: for each local day of a fixed range, the shown
// events that cover it, in the events store's order. Each event's range is clipped to the
// indexed days, so an event running for years costs no more than the days it covers here.
class EventsByDate {
public:
    using DayEvents = std::span<const ShownEvent* const>;

    EventsByDate() = default;
    // Indexes the events whose calendar is in `selectedCalendarIds` over `first`..`last`.
    EventsByDate(const QList<EventModel>& events, const QStringList& selectedCalendarIds,
                 const QDate& first, const QDate& last);
    // Entries point into the object's own arrays: moving keeps them, copying would not.
    EventsByDate(EventsByDate&&) = default;
    EventsByDate& operator=(EventsByDate&&) = default;
    EventsByDate(const EventsByDate&) = delete;
    EventsByDate& operator=(const EventsByDate&) = delete;

    // The events covering `day`; empty outside the indexed range.
    DayEvents on(const QDate& day) const;

    QDate firstDay() const { return m_first; }
    QDate lastDay() const { return m_last; }
    int shownCount() const { return int(m_shown.size()); }

private:
    // Keeps the store's list alive (shared, never detached) so that the models stay put.
    QList<EventModel> m_events;
    QDate m_first;
    QDate m_last;
    std::vector<ShownEvent> m_shown;
    std::vector<int> m_dayStart; // per day, the first entry; one extra at the end
    std::vector<const ShownEvent*> m_entries;
};
