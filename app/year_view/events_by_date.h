#pragma once

#include <app/models/event_list.h>

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// An event shown in the year view, with its first and last local day worked out once.
struct ShownEvent {
    const EventModel* model = nullptr;
    QDate first;
    QDate last;
    qsizetype position = 0; // in the store's list: the order of a day's events

    bool isMultiDay() const { return first != last; }
};

// The day-to-events index of the year view: for each local day of a fixed range, the shown
// events that cover it, in the events store's order. Each event's range is clipped to the
// indexed days, so an event running for years costs no more than the days it covers here.
class EventsByDate {
public:
    using DayEvents = std::span<const ShownEvent* const>;
    using Days = std::pair<QDate, QDate>;

    EventsByDate() = default;
    // Indexes the events whose calendar is in `selectedCalendarIds` over `first`..`last`.
    EventsByDate(const EventList& events, const QStringList& selectedCalendarIds,
                 const QDate& first, const QDate& last);
    // Entries point at shown events of their own: moving keeps them, copying would not.
    EventsByDate(EventsByDate&&) = default;
    EventsByDate& operator=(EventsByDate&&) = default;
    EventsByDate(const EventsByDate&) = delete;
    EventsByDate& operator=(const EventsByDate&) = delete;

    // The events covering `day`; empty outside the indexed range.
    DayEvents on(const QDate& day) const;

    QDate firstDay() const { return m_first; }
    QDate lastDay() const { return m_last; }
    int shownCount() const { return m_shownCount; }

    // Whether this index is of these days and this selection, so that it can be patched.
    bool indexes(const QStringList& selectedCalendarIds, const QDate& first,
                 const QDate& last) const;
    // Takes the store's new list, reindexing only the events that are not the same items as in
    // the last one (or equal to them),
    // and gives the indexed days whose events changed (none when nothing shown changed).
    // Gives nothing, and changes nothing, when so much changed that building anew is cheaper.
    std::optional<QList<Days>> patch(const EventList& events);
    // Takes another calendar selection, indexing or dropping only the events of the calendars
    // that came or went; gives the span of days whose events changed, if any did.
    QList<Days> select(const QStringList& selectedCalendarIds);
    // Grows the indexed days to `first`..`last`, indexing only the new days; gives them.
    // Gives nothing, and changes nothing, when those days do not hold the indexed ones.
    std::optional<QList<Days>> extend(const QDate& first, const QDate& last);

private:
    // A number for each calendar id, so that the events' calendars can be looked through
    // without reaching each event.
    class CalendarNumbers {
    public:
        int of(const QString& calendarId);
        const QStringList& ids() const { return m_ids; }

    private:
        QStringList m_ids;
        QHash<QString, int> m_numbers;
        // The id last asked for, held so that its text stays put: a calendar's events mostly
        // share one copy, and the same text is told by its address.
        QString m_last;
        int m_lastNumber = -1;
    };

    std::unique_ptr<ShownEvent> makeShown(qsizetype position) const;
    Days clipped(const ShownEvent& shown) const;
    void insert(const ShownEvent* shown);
    // Lists the event on `from`..`to` (indexed days), in the store's order.
    void insertOn(const ShownEvent* shown, const QDate& from, const QDate& to);
    // Takes out of `m_days` every entry whose event is in `gone`; the caller drops those events.
    void eraseAll(const std::vector<std::unique_ptr<ShownEvent>>& gone);

    // Keeps the store's events alive, so that the models stay put.
    EventList m_events;
    QSet<QString> m_selected;
    QDate m_first;
    QDate m_last;
    std::vector<std::unique_ptr<ShownEvent>> m_byPosition; // per event of the list, if shown
    std::vector<int> m_calendarAt;                         // per event of the list
    CalendarNumbers m_calendars;
    std::vector<std::vector<const ShownEvent*>> m_days; // per indexed day, in store order
    int m_shownCount = 0;
};
