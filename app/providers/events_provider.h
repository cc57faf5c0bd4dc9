#pragma once

#include <app/models/event_list.h>
#include <app/models/event_model.h>
#include <app/services/calendar_data_service.h>
#include <app/utils/stream.h>

#include <QDate>
#include <QList>
#include <QObject>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class PluginRegistry;

// The signed-in user's events as live lists, and the calendar selection: the ids of the
// calendars whose events the views show. The store never filters by calendar itself.
//
// Until a view names the days it shows, the store holds every event of the user. Once it
// has (setShownDays), it holds only the events that touch those days (and, once they move,
// three months ahead), plus the next events from today for the Timeline: never a user's
// whole history. A series among the held events is held as its occurrences in the held days
// (each an event of its own days, with the series' id).
class EventsProvider : public QObject {
    Q_OBJECT
public:
    // At least as many upcoming events as the Timeline lists, of the selected calendars.
    static constexpr int upcomingShown = 20;
    // Months held beyond the shown days in the direction they move: the months that the year
    // view loads next (three at a time) are there already.
    static constexpr int windowMarginMonths = 3;

    explicit EventsProvider(PluginRegistry& registry, QObject* parent = nullptr);

    // The events of the shown days (or all of them), then the upcoming events beyond those
    // days, each in the order the database delivered them. Copied out on each call.
    QList<EventModel> events() const;
    // The events of the held days (or all of them), in the order the database delivered them:
    // a change of a few events leaves the others the same items.
    const EventList& heldEvents() const { return m_heldEvents; }
    // The events among which are the next ones of the selection from today: the upcoming list
    // once it has come (with held days), every held event before.
    // The next occurrences of series are among them, however long ago the series began.
    const EventList& upcomingEvents() const {
        return m_upcomingEvents ? m_upcomingMerged : m_heldEvents;
    }
    // How many of the user's event documents the last result could not read (skipped).
    int unreadableCount() const { return m_unreadableCount; }
    // In the order of selection; empty while the selection was never initialised.
    QStringList selectedCalendarIds() const { return m_selection.value_or(QStringList()); }

    // Restarts the live lists for the user signed in now.
    void listenToEvents();
    // The days the year view has loaded. Moves the live list when they reach beyond the days
    // already held; notifies when the new list arrives.
    void setShownDays(QDate first, QDate last);
    // The days whose events are held: none while every event is held.
    std::optional<std::pair<QDate, QDate>> heldDays() const { return m_window; }

    QCoro::Task<QString> createEvent(EventModel event);
    QCoro::Task<> updateEvent(QString id, EventModel event);
    // Gives what puts the event back (restoreDeleted), for an "Undo".
    QCoro::Task<WriteBatch> deleteEvent(QString id);
    QCoro::Task<> restoreDeleted(WriteBatch restore);

    // Removes a selected id or appends an unselected one; no change while unset.
    void toggleCalendarSelection(const QString& calendarId);
    void setSelectedCalendars(QStringList calendarIds);
    // Only while the selection is unset; otherwise nothing happens and nobody is notified.
    void initializeCalendarSelection(QStringList calendarIds);
    // Makes sure the id is shown; an unset selection becomes exactly [id].
    void ensureCalendarSelected(const QString& calendarId);

    // Stops listening, empties the list and unsets the selection (sign-out, deletion).
    void clear();

signals:
    // Any change: the events or the selection.
    void changed();
    void unreadableCountChanged(int count);
    // The selection alone changed (also announced by changed()).
    void selectionChanged();

private:
    using Days = std::pair<QDate, QDate>;

    void listenToHeldDays();
    void listenToUpcoming();
    // The upcoming events and the series' next occurrences as one list, by first day.
    void mergeUpcoming();
    void onStreamError(const std::exception_ptr& error);
    void setUnreadableCount(int count);
    // The upcoming list is cut at a count of all calendars: ask for more while it is full
    // and still holds fewer than upcomingShown events of the selection.
    void growUpcomingWhenShort();
    void selectionWasChanged();

    CalendarDataService m_service;
    int m_unreadableCount = 0;
    std::optional<QStringList> m_selection; // unset differs from empty (nothing shown)
    bool m_listening = false;
    std::optional<Days> m_window;               // the days asked for; none: every event
    std::shared_ptr<MovingQuery> m_windowQuery; // of m_window, while it is listened to
    EventList m_heldEvents;                     // of the days last delivered (or all)
    std::optional<EventList> m_upcomingEvents;  // from today, earliest first
    EventList m_upcomingOccurrences;            // of the series that reach today
    EventList m_upcomingMerged;                 // both, once the first has come
    int m_upcomingLimit = upcomingShown;
    int m_upcomingUnreadable = 0;           // of the last upcoming list
    Subscription m_subscription;            // the held days (or all)
    Subscription m_upcomingSubscription;    // the Timeline's
    Subscription m_occurrencesSubscription; // the Timeline's series
};
