#pragma once

#include <app/models/calendar_model.h>
#include <app/services/calendar_data_service.h>
#include <app/utils/stream.h>

#include <QList>
#include <QObject>
#include <exception>
#include <qcoro/qcorotask.h>

class PluginRegistry;

// The signed-in user's calendars as a live list sorted by order, the built-in primary
// calendar first. Writes go to the data service; the list follows the live query.
class CalendarsProvider : public QObject {
    Q_OBJECT
public:
    explicit CalendarsProvider(PluginRegistry& registry, QObject* parent = nullptr);

    // The built-in "Primary" calendar of a user: never stored, always listed first.
    static CalendarModel primaryCalendar(const QString& userId);

    const QList<CalendarModel>& calendars() const { return m_calendars; }

    // Restarts the live list for the user signed in now.
    void listenToCalendars();
    QCoro::Task<QString> createCalendar(CalendarModel calendar);
    QCoro::Task<> updateCalendar(QString id, CalendarModel calendar);
    // The calendar's events go with it. Gives what puts both back (restoreDeleted).
    QCoro::Task<WriteBatch> deleteCalendar(QString id);
    QCoro::Task<> restoreDeleted(WriteBatch restore);
    // Stops listening and empties the list (sign-out, account deletion).
    void clear();

signals:
    void changed();

private:
    void onCalendars(QList<CalendarModel> stored);
    void onStreamError(const std::exception_ptr& error);

    CalendarDataService m_service;
    QList<CalendarModel> m_calendars;
    Subscription m_subscription;
};
