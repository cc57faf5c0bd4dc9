#pragma once

#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/utils/stream.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class AuthService;
class DocumentDatabase;
class PluginRegistry;

// The only code that talks to the document database: the signed-in user's documents as
// live lists of records, and record operations as document writes. Holds no state of its
// own; every call reads the signed-in user at the time of the call.
class CalendarDataService {
public:
    explicit CalendarDataService(PluginRegistry& registry);

    std::optional<QString> currentUserId() const;

    // Bound to the user signed in now; without a user, one empty list and then the end.
    // A result with a document that does not convert becomes an error event.
    Stream<QList<CalendarModel>> calendarsStream() const;
    Stream<QList<EventModel>> eventsStream() const;

    // The signed-in user's records as they are now, read once (for imports and exports).
    QCoro::Task<QList<CalendarModel>> readCalendars() const;
    QCoro::Task<QList<EventModel>> readEvents() const;

    // Creates a new document (the record's own id is ignored) and gives its id.
    QCoro::Task<QString> createCalendar(CalendarModel calendar);
    QCoro::Task<> updateCalendar(QString id, CalendarModel calendar);
    // Deletes the calendar and this user's events of it, together in one batch.
    QCoro::Task<> deleteCalendar(QString id);

    QCoro::Task<QString> createEvent(EventModel event);
    QCoro::Task<> updateEvent(QString id, EventModel event);
    QCoro::Task<> deleteEvent(QString id);

    // The user's events in one batch, then the user's calendars in another; nothing
    // without a user.
    QCoro::Task<> deleteAllUserData();

private:
    DocumentDatabase& database() const;
    QString requireUserId() const;
    // Writes a calendar or an event to its collection, for the signed-in user only.
    template <typename Record> QCoro::Task<QString> addRecord(Record record);
    template <typename Record> QCoro::Task<> updateRecord(QString id, Record record);
    template <typename Record> QCoro::Task<QList<Record>> readRecords(QString ownerField) const;

    QPointer<DocumentDatabase> m_database;
    AuthService& m_auth;
};
