#pragma once

#include <app/models/event_model.h>
#include <app/services/calendar_data_service.h>
#include <app/utils/stream.h>

#include <QList>
#include <QObject>
#include <QStringList>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

class PluginRegistry;

// All the signed-in user's events as a live list, and the calendar selection: the ids of
// the calendars whose events the views show. The store never filters the list itself.
class EventsProvider : public QObject {
    Q_OBJECT
public:
    explicit EventsProvider(PluginRegistry& registry, QObject* parent = nullptr);

    // In the order the database delivered them.
    const QList<EventModel>& events() const { return m_events; }
    // In the order of selection; empty while the selection was never initialised.
    QStringList selectedCalendarIds() const { return m_selection.value_or(QStringList()); }

    // Restarts the live list for the user signed in now.
    void listenToEvents();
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
    void changed();

private:
    void onStreamError(const std::exception_ptr& error);

    CalendarDataService m_service;
    QList<EventModel> m_events;
    std::optional<QStringList> m_selection; // unset differs from empty (nothing shown)
    Subscription m_subscription;
};
