#pragma once

#include <app/models/calendar_model.h>
#include <app/models/event_list.h>
#include <app/models/event_model.h>
#include <app/services/document_database.h>
#include <app/utils/stream.h>

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AuthService;
struct Query;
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
    // A calendars result with a document that does not convert becomes an error event. An
    // event document that does not convert is skipped and logged, so that every other
    // event still shows; `onUnreadable` hears how many each result skipped.
    Stream<QList<CalendarModel>> calendarsStream() const;
    Stream<EventList> eventsStream(std::function<void(int)> onUnreadable = {}) const;
    // The user's events that touch a day from `first` to `last`, however early they begin or
    // late they end, each series as its occurrences in those days, as a window that can move while
    // the list runs (moveWindow): each move hands on the events that came and left, sharing every
    // other one with the list before. The first list shares each event that is in `earlier`
    // unchanged. Null without a user.
    std::shared_ptr<MovingQuery> eventsWindow(QDate first, QDate last) const;
    static void moveWindow(MovingQuery& window, QDate first, QDate last);
    Stream<EventList> eventsStream(const std::shared_ptr<MovingQuery>& window,
                                   std::function<void(int)> onUnreadable = {},
                                   EventList earlier = {}) const;
    // The user's events that begin on `from` or later, earliest first, at most `limit`.
    Stream<EventList> upcomingEventsStream(QDate from, int limit,
                                           std::function<void(int)> onUnreadable = {}) const;
    // The occurrences from `from` on of the user's series that reach that day, however long
    // ago they began, earliest first, at most `limit` (their overrides are not among them).
    Stream<EventList> upcomingOccurrencesStream(QDate from, int limit,
                                                std::function<void(int)> onUnreadable = {}) const;

    // The signed-in user's records as they are now, read once (for imports and exports).
    QCoro::Task<QList<CalendarModel>> readCalendars() const;
    QCoro::Task<QList<EventModel>> readEvents() const;

    // Creates a new document (the record's own id is ignored) and gives its id.
    QCoro::Task<QString> createCalendar(CalendarModel calendar);
    QCoro::Task<> updateCalendar(QString id, CalendarModel calendar);
    // Deletes the calendar and this user's events of it, together in one batch. Gives the
    // batch that puts back exactly what was deleted, for restoreDeleted.
    QCoro::Task<WriteBatch> deleteCalendar(QString id);

    QCoro::Task<QString> createEvent(EventModel event);
    // An occurrence of a repeating event (see EventModel::occurrenceDay) changes what all its
    // occurrences share: the title, emoji, colour and calendar go to the stored series, whose
    // days and rule stay as they are, so that saving one occurrence never writes its days over
    // the series.
    QCoro::Task<> updateEvent(QString id, EventModel event);
    // Gives the batch that puts the event back as it was stored, for restoreDeleted.
    QCoro::Task<WriteBatch> deleteEvent(QString id);
    // Commits a batch given by a delete ("Undo"), for the signed-in user only.
    QCoro::Task<> restoreDeleted(WriteBatch restore);
    // Writes of records together, all or none (one import), for the signed-in user only.
    QCoro::Task<> commit(WriteBatch batch);
    // A new document id (20 letters and digits from the system's random source), for records
    // set in a batch.
    static QString newDocumentId();

    // The user's events in one batch, then the user's calendars in another; nothing
    // without a user.
    QCoro::Task<> deleteAllUserData();

private:
    DocumentDatabase& database() const;
    QString requireUserId() const;
    // The user's events that meet `query`'s ranges (its owner condition is filled in here).
    Stream<EventList> userEvents(Query query, std::function<void(int)> onUnreadable) const;
    // The user's query: its owner condition filled in. None without a user.
    std::optional<Query> ownQuery(Query query) const;
    static Stream<EventList> converted(const Stream<ResultChange>& steps,
                                       std::function<void(int)> onUnreadable, EventList earlier);
    // Writes a calendar or an event to its collection, for the signed-in user only.
    template <typename Record> QCoro::Task<QString> addRecord(Record record);
    template <typename Record> QCoro::Task<> updateRecord(QString id, Record record);
    template <typename Record> QCoro::Task<QList<Record>> readRecords(QString ownerField) const;

    QPointer<DocumentDatabase> m_database;
    AuthService& m_auth;
};
