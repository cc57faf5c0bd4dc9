/*
 * Runs FirebaseService against the backend that BackendFixture supplies. Tests sign users up
 * through the fixture, write through the service, and then check the outcome by a second route:
 * its streams, direct reads from storage(), or the batches recorded in database().commits(). Being
 * signed in matters at the moment of a call, so many tests prepare records as one user and then
 * sign out or switch user before the step under test. Work is asynchronous, so waitForTask() and
 * waitUntil() stand between each action and its check.
 */
#include <app/services/document_database.h>
#include <app/services/firebase_service.h>
#include <app/utils/errors.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/task_outcome.h>
#include <tests/support/test_support.h>

#include <QTest>

using TestSupport::waitForTask;

namespace {

// The caller passes ownerId explicitly, so a test can build a record for a user who is not signed
// in.
CalendarModel calendarNamed(const QString& ownerId, const QString& name, qint64 order = 0) {
    CalendarModel calendar;
    calendar.ownerId = ownerId;
    calendar.name = name;
    calendar.emoji = "📅";
    calendar.order = order;
    return calendar;
}

EventModel eventIn(const QString& userId, const QString& calendarId, const QString& title) {
    EventModel event;
    event.userId = userId;
    event.calendarId = calendarId;
    event.title = title;
    event.dateStart = {1, 4, 2025};
    event.dateEnd = {1, 4, 2025};
    return event;
}

// The ids of the documents of `collection` whose `field` equals `value`, read directly.
QStringList storedIds(DocumentDatabase& db, const QString& collection, const QString& field,
                      const QString& value) {
    QStringList ids;
    for (const DocumentSnapshot& document :
         waitForTask(db.get(Query{collection, field, value})).value)
        ids.append(document.id);
    // Sorting makes the result independent of the order in which the query returns documents, so
    // callers can compare it with sorted({...}).
    ids.sort();
    return ids;
}

// Ids are generated, so their order cannot be known in advance; taking the list by value lets a
// braced list be sorted in place.
QStringList sorted(QStringList ids) {
    ids.sort();
    return ids;
}

// Deletes in other collections are dropped from the result, so a test that must rule them out also
// checks deletes().size().
QStringList batchIds(const WriteBatch& batch, const QString& collection) {
    QStringList ids;
    for (const WriteBatch::Delete& del : batch.deletes())
        if (del.collection == collection)
            ids.append(del.id);
    ids.sort();
    return ids;
}

// Everything a stream delivered until it ended, or until `count` lists arrived.
template <typename T> struct Collected {
    // Grows with each delivery for as long as the subscription lives, so last() is the newest
    // state and size() tells how many results have come.
    QList<T> lists;
    QStringList errors;
    // Set by the end callback alone; an error adds to `errors` and leaves this false.
    bool ended = false;
};

// The callbacks hold `out` by reference, so it must outlive the subscription. Callers declare the
// Collected object first and the Subscription after it, which destroys them in the right order.
template <typename T> Subscription collect(const Stream<T>& stream, Collected<T>& out) {
    return stream.listen([&out](const T& value) { out.lists.append(value); },
                         [&out](const std::exception_ptr& e) { out.errors.append(errorText(e)); },
                         [&out] { out.ended = true; });
}

} // namespace

class TestFirebaseService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function, and around each row of a
    // data-driven one, so no records or commits carry over.
    void init();
    void cleanup();

    void noUserStreamsDeliverOneEmptyListThenEnd();
    void streamsDeliverOnlyTheUsersRecords();
    void badDocumentMakesTheResultAnErrorAndTheStreamGoesOn();
    void createIgnoresTheRecordsId();
    void updateKeepsKeysLeftOutAndFailsForMissingDocuments();
    void writesWithoutUserAreRefused_data();
    void writesWithoutUserAreRefused();
    void deleteCalendarRemovesOnlyThisUsersEventsInOneBatch_data();
    void deleteCalendarRemovesOnlyThisUsersEventsInOneBatch();
    void deleteCalendarWithoutEventsCommitsOneDelete();
    void deleteAllUserDataDeletesEventsThenCalendars();
    void deleteAllUserDataWithoutUserWritesNothing();

private:
    // Declared before the service, which is built on this fixture's registry, so that it is also
    // destroyed after it.
    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<FirebaseService> m_service;
};

void TestFirebaseService::init() {
    m_backend = std::make_unique<BackendFixture>();
    m_service = std::make_unique<FirebaseService>(m_backend->registry());
}

void TestFirebaseService::cleanup() {
    // The service goes first because it was built from the fixture's registry.
    m_service.reset();
    m_backend.reset();
}

void TestFirebaseService::noUserStreamsDeliverOneEmptyListThenEnd() {
    QVERIFY(!m_service->currentUserId());
    Collected<QList<CalendarModel>> calendars;
    Collected<QList<EventModel>> events;
    auto a = collect(m_service->getCalendarsStream(), calendars);
    auto b = collect(m_service->getEventsStream(), events);
    QVERIFY(calendars.lists.isEmpty()); // never inside listen()
    // Both streams have to end by themselves here; with no user there is nothing further to wait
    // for.
    QVERIFY(TestSupport::waitUntil([&] { return calendars.ended && events.ended; }));
    QCOMPARE(calendars.lists.size(), 1);
    QVERIFY(calendars.lists.first().isEmpty());
    QCOMPARE(events.lists.size(), 1);
    QVERIFY(events.lists.first().isEmpty());
    // The empty lists come without a listen being opened on the database.
    QCOMPARE(m_backend->database().activeListens(), 0);
}

void TestFirebaseService::streamsDeliverOnlyTheUsersRecords() {
    // The other account's records are stored before the streams start, so a missing user filter
    // would show up in the very first lists.
    const QString other = m_backend->signUp("other@example.com");
    QVERIFY(!waitForTask(m_service->createCalendar(calendarNamed(other, "Theirs"))).failed);
    QVERIFY(!waitForTask(m_service->createEvent(eventIn(other, "general", "Theirs"))).failed);
    m_backend->signOut();
    const QString me = m_backend->signUp("me@example.com");
    QCOMPARE(m_service->currentUserId(), me);

    Collected<QList<CalendarModel>> calendars;
    Collected<QList<EventModel>> events;
    auto a = collect(m_service->getCalendarsStream(), calendars);
    auto b = collect(m_service->getEventsStream(), events);
    // Waits for the first result of both streams; without it, last() below would be called on an
    // empty list.
    QVERIFY(TestSupport::waitUntil(
        [&] { return !calendars.lists.isEmpty() && !events.lists.isEmpty(); }));
    // Empty although a calendar and an event of the other user are stored.
    QVERIFY(calendars.lists.last().isEmpty());
    QVERIFY(events.lists.last().isEmpty());

    // Order 4 differs from the helper's default of 0, so the check below shows that the value made
    // the round trip.
    const QString id = waitForTask(m_service->createCalendar(calendarNamed(me, "Mine", 4))).value;
    QVERIFY(TestSupport::waitUntil([&] { return !calendars.lists.last().isEmpty(); }));
    QCOMPARE(calendars.lists.last().size(), 1);
    const CalendarModel mine = calendars.lists.last().first();
    QCOMPARE(mine.id, id);
    QCOMPARE(mine.name, "Mine");
    QCOMPARE(mine.order, 4);

    // A stream is bound to the user it was requested for, also after a sign-out.
    m_backend->signOut();
    // Written straight to storage, since the service refuses writes once the user has signed out.
    // The stream must still bring it, making two calendars with "Mine".
    QVERIFY(!waitForTask(m_backend->storage().add("calendars", calendarNamed(me, "Later").toMap()))
                 .failed);
    QVERIFY(TestSupport::waitUntil([&] { return calendars.lists.last().size() == 2; }));
    QVERIFY(calendars.errors.isEmpty());
    QVERIFY(!calendars.ended);
}

void TestFirebaseService::badDocumentMakesTheResultAnErrorAndTheStreamGoesOn() {
    const QString me = m_backend->signUp("me@example.com");
    Collected<QList<CalendarModel>> calendars;
    auto subscription = collect(m_service->getCalendarsStream(), calendars);
    // Takes the first, empty list out of the way, so that the count of 1 further down proves that
    // the bad document added no list.
    QVERIFY(TestSupport::waitUntil([&] { return calendars.lists.size() == 1; }));

    // The model's order is a number, so a text there can only be stored by going around the
    // service.
    const QString bad =
        waitForTask(
            m_backend->storage().add(
                "calendars", ValueMap{{"ownerId", me}, {"name", "Bad"}, {"order", "first"}}))
            .value;
    QVERIFY(TestSupport::waitUntil([&] { return !calendars.errors.isEmpty(); }));
    // The message has to name the field that could not be read.
    QVERIFY2(calendars.errors.first().contains("'order'"), qPrintable(calendars.errors.first()));
    // The whole result becomes an error: no list without the bad document is delivered in its
    // place.
    QCOMPARE(calendars.lists.size(), 1);

    // The bad document is removed first so that later results can be read again.
    QVERIFY(!waitForTask(m_backend->storage().remove("calendars", bad)).failed);
    QVERIFY(!waitForTask(m_service->createCalendar(calendarNamed(me, "Good"))).failed);
    // The removal may bring an empty list before the new calendar arrives, so this waits for the
    // content and not for a number of lists.
    QVERIFY(TestSupport::waitUntil([&] {
        return !calendars.lists.last().isEmpty() && calendars.lists.last().first().name == "Good";
    }));
    QVERIFY(!calendars.ended);
}

void TestFirebaseService::createIgnoresTheRecordsId() {
    const QString me = m_backend->signUp("me@example.com");
    CalendarModel calendar = calendarNamed(me, "Work");
    calendar.id = "chosen-by-me";
    // The same record is created twice. If its id were used, the second call would hit the first
    // document; two different ids and two stored documents show that each call makes a new one.
    const QString first = waitForTask(m_service->createCalendar(calendar)).value;
    const QString second = waitForTask(m_service->createCalendar(calendar)).value;
    QVERIFY(!first.isEmpty());
    QVERIFY(first != "chosen-by-me");
    QVERIFY(second != first);
    QCOMPARE(storedIds(m_backend->storage(), "calendars", "ownerId", me), sorted({first, second}));

    EventModel event = eventIn(me, first, "Standup");
    event.id = "chosen-by-me";
    const QString eventId = waitForTask(m_service->createEvent(event)).value;
    QVERIFY(!eventId.isEmpty() && eventId != "chosen-by-me");
    // Reading storage confirms that the returned id is the one the event is stored under.
    QCOMPARE(storedIds(m_backend->storage(), "events", "userId", me), QStringList{eventId});
}

void TestFirebaseService::updateKeepsKeysLeftOutAndFailsForMissingDocuments() {
    const QString me = m_backend->signUp("me@example.com");
    EventModel event = eventIn(me, "general", "Draft");
    // Gives the stored document a value that the later edit does not carry.
    event.updatedAt = "2025-03-01";
    const QString id = waitForTask(m_service->createEvent(event)).value;

    // The event dialog saves without updatedAt: the stored one stays.
    EventModel edited = eventIn(me, "general", "Final");
    // Title changes from "Draft" to "Final" while updatedAt is absent from the edit. Replacing the
    // document instead of merging into it would lose the date.
    QVERIFY(!waitForTask(m_service->updateEvent(id, edited)).failed);
    const QList<DocumentSnapshot> stored =
        waitForTask(m_backend->storage().get(Query{"events", "userId", me})).value;
    QCOMPARE(stored.size(), 1);
    const EventModel back = EventModel::fromFirestore(stored.first());
    QCOMPARE(back.title, "Final");
    QCOMPARE(back.updatedAt, QString("2025-03-01"));

    // An update must not create the document when the id is unknown; it fails with the backend's
    // "not-found" text.
    const TaskOutcome<void> missing = waitForTask(m_service->updateEvent("no-such-id", edited));
    QVERIFY(missing.failed);
    QVERIFY2(missing.error.contains("not-found"), qPrintable(missing.error));
    const TaskOutcome<void> missingCalendar =
        waitForTask(m_service->updateCalendar("no-such-id", calendarNamed(me, "X")));
    QVERIFY2(missingCalendar.error.contains("not-found"), qPrintable(missingCalendar.error));
}

// Qt Test pairs this with the test of the same name without "_data" and runs that once per row.
void TestFirebaseService::writesWithoutUserAreRefused_data() {
    QTest::addColumn<int>("operation");
    const char* names[] = {"createCalendar", "updateCalendar", "deleteCalendar",
                           "createEvent",    "updateEvent",    "deleteEvent"};
    // The row's index is what selects the switch case in the test, so the order of the names must
    // match the cases: row 4, "updateEvent", runs case 4.
    for (int i = 0; i < 6; ++i)
        QTest::newRow(names[i]) << i;
}

void TestFirebaseService::writesWithoutUserAreRefused() {
    QFETCH(int, operation);
    // The records are made while signed in, so that the updates and deletes below have real
    // targets and are refused for the missing user rather than for a missing document.
    const QString me = m_backend->signUp("me@example.com");
    const QString calendarId =
        waitForTask(m_service->createCalendar(calendarNamed(me, "Work"))).value;
    const QString eventId =
        waitForTask(m_service->createEvent(eventIn(me, calendarId, "Trip"))).value;
    m_backend->signOut();

    // Creating yields an id and the other operations yield nothing, so the creates are cut down to
    // failure and error text to give all six one result type.
    auto run = [&]() -> TaskOutcome<void> {
        switch (operation) {
        case 0: {
            const auto created = waitForTask(m_service->createCalendar(calendarNamed(me, "New")));
            return {created.failed, created.error};
        }
        case 1:
            return waitForTask(m_service->updateCalendar(calendarId, calendarNamed(me, "Renamed")));
        case 2:
            return waitForTask(m_service->deleteCalendar(calendarId));
        case 3: {
            const auto created =
                waitForTask(m_service->createEvent(eventIn(me, calendarId, "New")));
            return {created.failed, created.error};
        }
        case 4:
            return waitForTask(m_service->updateEvent(eventId, eventIn(me, calendarId, "Renamed")));
        // Row 5, "deleteEvent".
        default:
            return waitForTask(m_service->deleteEvent(eventId));
        }
    };
    const TaskOutcome<void> outcome = run();
    QVERIFY(outcome.failed);
    QCOMPARE(outcome.error, "No user signed in");

    // Read directly from storage, because the service has no user to read for any more. One
    // calendar and one event with their old names show that neither a create, an update nor a
    // delete got through.
    const QList<DocumentSnapshot> calendars =
        waitForTask(m_backend->storage().get(Query{"calendars", "ownerId", me})).value;
    const QList<DocumentSnapshot> events =
        waitForTask(m_backend->storage().get(Query{"events", "userId", me})).value;
    QCOMPARE(calendars.size(), 1);
    QCOMPARE(CalendarModel::fromFirestore(calendars.first()).name, "Work");
    QCOMPARE(events.size(), 1);
    QCOMPARE(EventModel::fromFirestore(events.first()).title, "Trip");
    // The creates made before the sign-out are not recorded as commits, so the list is empty
    // without being cleared first.
    QVERIFY(m_backend->database().commits().isEmpty());
}

void TestFirebaseService::deleteCalendarRemovesOnlyThisUsersEventsInOneBatch_data() {
    QTest::addColumn<bool>("primary");
    QTest::newRow("a stored calendar") << false;
    // Every account's primary calendar has the same id.
    QTest::newRow("the primary calendar's id") << true;
}

void TestFirebaseService::deleteCalendarRemovesOnlyThisUsersEventsInOneBatch() {
    QFETCH(bool, primary);
    const QString other = m_backend->signUp("other@example.com");
    // Signing up the second account makes it the current user, so the service calls below act for
    // `me`.
    const QString me = m_backend->signUp("me@example.com");
    // The primary row uses the id "general" without creating a calendar document for it; the other
    // row takes the id of a stored calendar.
    const QString doomed =
        primary ? QString("general")
                : waitForTask(m_service->createCalendar(calendarNamed(me, "Doomed"))).value;
    const QString kept = waitForTask(m_service->createCalendar(calendarNamed(me, "Kept"))).value;
    const QString e1 = waitForTask(m_service->createEvent(eventIn(me, doomed, "One"))).value;
    const QString e2 = waitForTask(m_service->createEvent(eventIn(me, doomed, "Two"))).value;
    const QString e3 = waitForTask(m_service->createEvent(eventIn(me, kept, "Three"))).value;
    // Another account's event that names the same calendar id.
    const QString theirs =
        waitForTask(m_backend->storage().add("events", eventIn(other, doomed, "Theirs").toMap()))
            .value;
    // Leaves the delete under test as the one thing that the commit count below can see.
    m_backend->database().clearCommits();

    QVERIFY(!waitForTask(m_service->deleteCalendar(doomed)).failed);

    // A single commit means the events and their calendar go together or not at all.
    QCOMPARE(m_backend->database().commits().size(), 1);
    const WriteBatch& batch = m_backend->database().commits().first();
    // Theirs has the same calendar id, so this fails if events are matched by calendar alone and
    // not by user as well.
    QCOMPARE(batchIds(batch, "events"), sorted({e1, e2}));
    // Holds for the primary row too: the batch includes a delete for "general" although no such
    // document is stored.
    QCOMPARE(batchIds(batch, "calendars"), QStringList{doomed});
    QCOMPARE(storedIds(m_backend->storage(), "events", "userId", me), QStringList{e3});
    QCOMPARE(storedIds(m_backend->storage(), "events", "userId", other), QStringList{theirs});
    // The kept calendar and its event e3 survive, so the delete is limited to the chosen calendar.
    QCOMPARE(storedIds(m_backend->storage(), "calendars", "ownerId", me), QStringList{kept});
}

void TestFirebaseService::deleteCalendarWithoutEventsCommitsOneDelete() {
    const QString me = m_backend->signUp("me@example.com");
    const QString id = waitForTask(m_service->createCalendar(calendarNamed(me, "Empty"))).value;
    QVERIFY(!waitForTask(m_service->deleteCalendar(id)).failed);
    QCOMPARE(m_backend->database().commits().size(), 1);
    // The one delete is the calendar itself; having no events must not skip the commit.
    QCOMPARE(m_backend->database().commits().first().deletes().size(), 1);
    QVERIFY(storedIds(m_backend->storage(), "calendars", "ownerId", me).isEmpty());
}

void TestFirebaseService::deleteAllUserDataDeletesEventsThenCalendars() {
    const QString other = m_backend->signUp("other@example.com");
    const QString theirCalendar =
        waitForTask(m_service->createCalendar(calendarNamed(other, "Theirs"))).value;
    const QString theirEvent =
        waitForTask(m_service->createEvent(eventIn(other, theirCalendar, "Theirs"))).value;
    // Everything so far belongs to the other account and has to be untouched at the end.
    m_backend->signOut();
    const QString me = m_backend->signUp("me@example.com");
    const QString c1 = waitForTask(m_service->createCalendar(calendarNamed(me, "A"))).value;
    const QString c2 = waitForTask(m_service->createCalendar(calendarNamed(me, "B"))).value;
    const QString e1 = waitForTask(m_service->createEvent(eventIn(me, c1, "One"))).value;
    // This event's calendar has no document, so deleting calendar by calendar through c1 and c2
    // would miss it; events have to be found by their user.
    const QString e2 = waitForTask(m_service->createEvent(eventIn(me, "general", "Two"))).value;

    QVERIFY(!waitForTask(m_service->deleteAllUserData()).failed);

    // Commits are kept in the order they were made: index 0 holds the events, index 1 the
    // calendars. If the second one failed, calendars without events would remain, not events
    // without their calendars.
    const QList<WriteBatch>& commits = m_backend->database().commits();
    QCOMPARE(commits.size(), 2);
    QCOMPARE(batchIds(commits.at(0), "events"), sorted({e1, e2}));
    // batchIds() filters by collection, so the total is checked as well: two deletes in all means
    // none for calendars in this batch.
    QCOMPARE(commits.at(0).deletes().size(), 2);
    QCOMPARE(batchIds(commits.at(1), "calendars"), sorted({c1, c2}));
    QCOMPARE(commits.at(1).deletes().size(), 2);
    QVERIFY(storedIds(m_backend->storage(), "events", "userId", me).isEmpty());
    QVERIFY(storedIds(m_backend->storage(), "calendars", "ownerId", me).isEmpty());
    // The other account's event and calendar are still there after both batches.
    QCOMPARE(storedIds(m_backend->storage(), "events", "userId", other), QStringList{theirEvent});
    QCOMPARE(storedIds(m_backend->storage(), "calendars", "ownerId", other),
             QStringList{theirCalendar});

    // Nothing left: two empty batches.
    m_backend->database().clearCommits();
    QVERIFY(!waitForTask(m_service->deleteAllUserData()).failed);
    // Both commits are made even when there is nothing to delete, so a repeated call succeeds in
    // the same way as the first.
    QCOMPARE(m_backend->database().commits().size(), 2);
    QVERIFY(m_backend->database().commits().at(0).deletes().isEmpty());
}

void TestFirebaseService::deleteAllUserDataWithoutUserWritesNothing() {
    const QString me = m_backend->signUp("me@example.com");
    QVERIFY(!waitForTask(m_service->createCalendar(calendarNamed(me, "Work"))).failed);
    m_backend->signOut();
    // Unlike the single writes, which fail with "No user signed in", this call succeeds without a
    // user and simply does nothing.
    QVERIFY(!waitForTask(m_service->deleteAllUserData()).failed);
    QVERIFY(m_backend->database().commits().isEmpty());
    // The id saved before the sign-out still finds the one calendar.
    QCOMPARE(storedIds(m_backend->storage(), "calendars", "ownerId", me).size(), 1);
}

// Runs the tests with a QCoreApplication, which supplies the event loop without needing a display.
// The .moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFirebaseService)
#include "tst_firebase_service.moc"
