/*
 * Reads and writes the signed-in user's calendars and events through the registered document
 * database. The streams are live queries on the owner's id with each result converted to records,
 * and the writes first make sure that someone is signed in. Sign-in state is asked anew at each
 * call, nothing is cached here, and deletes that span several documents go through a WriteBatch.
 */
#include "firebase_service.h"

#include <app/services/auth_service.h>
#include <app/services/document_database.h>
#include <app/services/plugin_registry.h>
#include <app/utils/errors.h>

namespace {

// The two collections keep the owner's id under different keys. A query with the wrong one matches
// no document of that owner.
const QString calendarsOwnerField = QStringLiteral("ownerId");
const QString eventsOwnerField = QStringLiteral("userId");

// Each result of a live query as a list of records, in the order delivered.
template <typename Record>
Stream<QList<Record>> toRecords(const Stream<QList<DocumentSnapshot>>& documents) {
    // Every result is converted in full again, with one record for each document; none is skipped
    // here.
    return documents.map([](const QList<DocumentSnapshot>& result) {
        QList<Record> records;
        records.reserve(result.size());
        for (const DocumentSnapshot& document : result)
            records.append(Record::fromFirestore(document));
        return records;
    });
}

WriteBatch deleteAll(const QString& collection, const QList<DocumentSnapshot>& documents) {
    WriteBatch batch;
    for (const DocumentSnapshot& document : documents)
        batch.deleteDocument(collection, document.id);
    return batch;
}

} // namespace

// The auth service is dereferenced at once, so it must be registered before this object is made. A
// missing database is accepted here and reported by database() at the first use.
FirebaseService::FirebaseService(PluginRegistry& registry)
    : m_database(registry.get<DocumentDatabase>(PluginRegistry::DocumentDatabaseName))
    , m_auth(*registry.get<AuthService>(PluginRegistry::AuthName)) {}

DocumentDatabase& FirebaseService::database() const {
    if (!m_database)
        throw AppError(QStringLiteral("The document database is not available"));
    return *m_database;
}

std::optional<QString> FirebaseService::currentUserId() const {
    const std::optional<AuthUser> user = m_auth.currentUser();
    return user ? std::optional<QString>(user->uid) : std::nullopt;
}

QString FirebaseService::requireUserId() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId)
        throw AppError(QStringLiteral("No user signed in"));
    return *userId;
}

// The user id is read once, when the stream is asked for: after another user signs in, a new
// stream is needed. Signed out, it gives one empty list and does not touch the database.
Stream<QList<CalendarModel>> FirebaseService::getCalendarsStream() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId)
        return Stream<QList<CalendarModel>>::single({});
    return toRecords<CalendarModel>(
        database().listen(Query{CalendarModel::collection, calendarsOwnerField, *userId}));
}

Stream<QList<EventModel>> FirebaseService::getEventsStream() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId)
        return Stream<QList<EventModel>>::single({});
    return toRecords<EventModel>(
        database().listen(Query{EventModel::collection, eventsOwnerField, *userId}));
}

// The coroutines below take what they need from `this` before their first suspension:
// the store that owns this service may be gone when they resume.

QCoro::Task<QString> FirebaseService::createCalendar(CalendarModel calendar) {
    // Called only for its throw: with nobody signed in, the task fails before anything is written.
    requireUserId();
    co_return co_await database().add(CalendarModel::collection, calendar.toMap());
}

QCoro::Task<> FirebaseService::updateCalendar(QString id, CalendarModel calendar) {
    requireUserId();
    co_await database().update(CalendarModel::collection, id, calendar.toMap());
}

// Finds the events by calendar id, keeps those of the signed-in user, and deletes them together
// with the calendar in one commit, so that a failure leaves both in place.
QCoro::Task<> FirebaseService::deleteCalendar(QString id) {
    const QString userId = requireUserId();
    DocumentDatabase& db = database();
    // Only this user's events go with the calendar: other accounts may use the same
    // calendar id (every user's primary calendar is "general").
    const QList<DocumentSnapshot> events =
        co_await db.get(Query{EventModel::collection, QStringLiteral("calendarId"), id});
    WriteBatch batch;
    for (const DocumentSnapshot& event : events) {
        // With events of users A and B both under "general", a call by A puts only A's events in
        // the batch.
        if (event.data.value(eventsOwnerField) == Value(userId))
            batch.deleteDocument(EventModel::collection, event.id);
    }
    batch.deleteDocument(CalendarModel::collection, id);
    co_await db.commit(std::move(batch));
}

QCoro::Task<QString> FirebaseService::createEvent(EventModel event) {
    requireUserId();
    co_return co_await database().add(EventModel::collection, event.toMap());
}

QCoro::Task<> FirebaseService::updateEvent(QString id, EventModel event) {
    requireUserId();
    // Sets the keys that toMap() gives and leaves other stored keys alone; an unknown id fails and
    // creates nothing.
    co_await database().update(EventModel::collection, id, event.toMap());
}

QCoro::Task<> FirebaseService::deleteEvent(QString id) {
    requireUserId();
    co_await database().remove(EventModel::collection, id);
}

// Signed out, this ends quietly with nothing deleted, where the other writes throw.
QCoro::Task<> FirebaseService::deleteAllUserData() {
    const std::optional<QString> userId = currentUserId();
    if (!userId)
        co_return;
    // Taken before the first wait because four later steps use it; the database itself must live
    // until the last of them.
    DocumentDatabase& db = database();
    // Events before calendars; each set in one batch, never split.
    const QList<DocumentSnapshot> events =
        co_await db.get(Query{EventModel::collection, eventsOwnerField, *userId});
    // Committed before the calendars are even read. If a later step fails, calendars without these
    // events remain, and calling again finishes the work: it finds no old events and goes on to
    // the calendars.
    co_await db.commit(deleteAll(EventModel::collection, events));
    const QList<DocumentSnapshot> calendars =
        co_await db.get(Query{CalendarModel::collection, calendarsOwnerField, *userId});
    co_await db.commit(deleteAll(CalendarModel::collection, calendars));
}
