/*
 * Tests the calendar data service against a backend fixture with real stored documents. Each test
 * gets a new backend and a new service, signs up the users it needs, acts through the service, and
 * then checks the result by reading the storage directly or by looking at the batches the database
 * committed. Streams are followed by collecting what they deliver and waiting until the expected
 * state is there. The tests cover who may see and write records, how repeating events are found
 * and saved, and what deletion and undo leave behind.
 */
#include <app/services/calendar_data_service.h>
#include <app/services/document_database.h>
#include <app/services/recurrence_expansion.h>
#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/failure_text.h>
#include <tests/support/test_support.h>

#include <QMap>
#include <QTest>

using TestSupport::await;
using TestSupport::failureText;

namespace {

// The emoji is the same for all calendars made here; a test that cares about the order passes its
// own.
CalendarModel calendarNamed(const QString& ownerId, const QString& name, qint64 order = 0) {
    CalendarModel calendar;
    calendar.ownerId = ownerId;
    calendar.name = name;
    calendar.emoji = "📅";
    calendar.order = order;
    return calendar;
}

// Makes a one-day event on 1 May 2025. DateProps count months from 0, so the 4 is May.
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
    for (const DocumentSnapshot& document : await(db.get(Query{collection, field, value})))
        ids.append(document.id);
    // Queries promise no order that the tests rely on, so the ids are sorted before they are
    // compared.
    ids.sort();
    return ids;
}

// Puts expected ids into the same order as storedIds() and batchIds(), because comparing lists
// also compares positions.
QStringList sorted(QStringList ids) {
    ids.sort();
    return ids;
}

// Looks at deletes of one collection only. A test that must rule out other deletes in the batch
// also checks the batch's total size.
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
    QList<T> lists;
    QStringList errors;
    bool ended = false;
};

// The callbacks write into out by reference, so out has to outlive the subscription. The tests
// declare it first for that reason. Errors are stored as text and do not set ended, which lets a
// test see that a stream goes on after one.
template <typename T> Subscription collect(const Stream<T>& stream, Collected<T>& out) {
    return stream.listen([&out](const T& value) { out.lists.append(value); },
                         [&out](const std::exception_ptr& e) { out.errors.append(errorText(e)); },
                         [&out] { out.ended = true; });
}

} // namespace

// A slot whose name ends in _data supplies the rows for the slot of the same name, which Qt Test
// then runs once per row with init() and cleanup() around each run.
class TestCalendarDataService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noUserStreamsDeliverOneEmptyListThenEnd();
    void streamsDeliverOnlyTheUsersRecords();
    void badDocumentMakesTheResultAnErrorAndTheStreamGoesOn();
    void seriesAreFoundInEveryRangeTheyReach();
    void savingAnOccurrenceKeepsTheSeriesDays();
    void createIgnoresTheRecordsId();
    void updateKeepsKeysLeftOutAndFailsForMissingDocuments();
    void writesWithoutUserAreRefused_data();
    void writesWithoutUserAreRefused();
    void deleteCalendarRemovesOnlyThisUsersEventsInOneBatch_data();
    void deleteCalendarRemovesOnlyThisUsersEventsInOneBatch();
    void deleteCalendarWithoutEventsCommitsOneDelete();
    void undoPutsBackExactlyWhatWasDeleted_data();
    void undoPutsBackExactlyWhatWasDeleted();
    void deleteAllUserDataDeletesEventsThenCalendars();
    void deleteAllUserDataWithoutUserWritesNothing();

private:
    // Declared before the service, so that it is destroyed after it.
    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<CalendarDataService> m_service;
};

void TestCalendarDataService::init() {
    m_backend = std::make_unique<BackendFixture>();
    m_service = std::make_unique<CalendarDataService>(m_backend->registry());
}

// Runs after a failed test too. The service goes before the backend it was built on, and the clock
// is reset because some tests fix or advance it for the whole process.
void TestCalendarDataService::cleanup() {
    m_service.reset();
    m_backend.reset();
    Clock::reset();
}

void TestCalendarDataService::noUserStreamsDeliverOneEmptyListThenEnd() {
    // Nobody has signed up on the new backend, so this is the signed-out state the test is about.
    QVERIFY(!m_service->currentUserId());
    Collected<QList<CalendarModel>> calendars;
    Collected<EventList> events;
    auto a = collect(m_service->calendarsStream(), calendars);
    auto b = collect(m_service->eventsStream(), events);
    QVERIFY(calendars.lists.isEmpty()); // never inside listen()
    // Both streams have to end by themselves; an open stream without a user would wait for changes
    // that cannot concern it.
    QVERIFY(TestSupport::waitUntil([&] { return calendars.ended && events.ended; }));
    QCOMPARE(calendars.lists.size(), 1);
    QVERIFY(calendars.lists.first().isEmpty());
    QCOMPARE(events.lists.size(), 1);
    QVERIFY(events.lists.first().isEmpty());
    // The empty lists were given without opening a listener on the database.
    QCOMPARE(m_backend->database().activeListens(), 0);
}

void TestCalendarDataService::streamsDeliverOnlyTheUsersRecords() {
    const QString other = m_backend->signUp("other@example.com");
    // An empty failure text means that the call succeeded. The other user's records are made
    // through the service while that user is signed in.
    QCOMPARE(failureText(m_service->createCalendar(calendarNamed(other, "Theirs"))), QString());
    QCOMPARE(failureText(m_service->createEvent(eventIn(other, "general", "Theirs"))), QString());
    m_backend->signOut();
    const QString me = m_backend->signUp("me@example.com");
    QCOMPARE(m_service->currentUserId(), me);

    Collected<QList<CalendarModel>> calendars;
    Collected<EventList> events;
    auto a = collect(m_service->calendarsStream(), calendars);
    auto b = collect(m_service->eventsStream(), events);
    QVERIFY(TestSupport::waitUntil(
        [&] { return !calendars.lists.isEmpty() && !events.lists.isEmpty(); }));
    // The other user's calendar and event are in the storage by now, so empty lists show that the
    // streams filter by user.
    QVERIFY(calendars.lists.last().isEmpty());
    QVERIFY(events.lists.last().isEmpty());

    // The order 4 differs from the default 0, so the comparison below shows that the value was
    // stored and read back.
    const QString id = await(m_service->createCalendar(calendarNamed(me, "Mine", 4)));
    // The stream opened before the calendar existed delivers it without a new request.
    QVERIFY(TestSupport::waitUntil([&] { return !calendars.lists.last().isEmpty(); }));
    QCOMPARE(calendars.lists.last().size(), 1);
    const CalendarModel mine = calendars.lists.last().first();
    QCOMPARE(mine.id, id);
    QCOMPARE(mine.name, "Mine");
    QCOMPARE(mine.order, 4);

    // A stream is bound to the user it was requested for, also after a sign-out.
    m_backend->signOut();
    // Goes to the storage directly, because the service refuses to create anything after the
    // sign-out. The record still names the first user as owner, so that user's open stream has to
    // deliver it as the second calendar.
    QCOMPARE(failureText(m_backend->storage().add("calendars", calendarNamed(me, "Later").toMap())),
             QString());
    QVERIFY(TestSupport::waitUntil([&] { return calendars.lists.last().size() == 2; }));
    QVERIFY(calendars.errors.isEmpty());
    QVERIFY(!calendars.ended);
}

void TestCalendarDataService::badDocumentMakesTheResultAnErrorAndTheStreamGoesOn() {
    const QString me = m_backend->signUp("me@example.com");
    Collected<QList<CalendarModel>> calendars;
    auto subscription = collect(m_service->calendarsStream(), calendars);
    QVERIFY(TestSupport::waitUntil([&] { return calendars.lists.size() == 1; }));

    // The order is a text where a number belongs, so this document cannot be read as a calendar.
    // It is written to the storage directly, since the model could not hold such a value.
    const QString bad = await(m_backend->storage().add(
        "calendars", ValueMap{{"ownerId", me}, {"name", "Bad"}, {"order", "first"}}));
    QVERIFY(TestSupport::waitUntil([&] { return !calendars.errors.isEmpty(); }));
    // The message has to name the field, so that the bad document can be traced.
    QVERIFY2(calendars.errors.first().contains("'order'"), qPrintable(calendars.errors.first()));
    // Still just the first, empty list: the bad document produced an error in place of a list, not
    // a list that leaves it out.
    QCOMPARE(calendars.lists.size(), 1);

    QCOMPARE(failureText(m_backend->storage().remove("calendars", bad)), QString());
    QCOMPARE(failureText(m_service->createCalendar(calendarNamed(me, "Good"))), QString());
    // Removing the bad document may deliver an empty list before the good calendar arrives, so the
    // wait is for the name and not for a number of lists.
    QVERIFY(TestSupport::waitUntil([&] {
        return !calendars.lists.last().isEmpty() && calendars.lists.last().first().name == "Good";
    }));
    QVERIFY(!calendars.ended);
}

void TestCalendarDataService::seriesAreFoundInEveryRangeTheyReach() {
    const QString me = m_backend->signUp("me@example.com");
    // Builds a series that starts on the given day. The last day is worked out after the rule is
    // set, because it is computed from the series, and it is stored along with the rule.
    auto seriesOf = [&](const QString& title, const QDate& start, const QString& rule) {
        EventModel series = eventIn(me, "general", title);
        series.dateStart = series.dateEnd = DateProps::fromDateTime(start);
        series.extras.edit().repeat.rule = rule;
        series.extras.edit().repeat.lastDay = RecurrenceExpansion::lastDay(series);
        return series;
    };
    EventModel birthday = seriesOf("Birthday", QDate(1990, 6, 14), "FREQ=YEARLY");
    // The stored id is kept, since the override below has to name the series it belongs to.
    birthday.id = await(m_service->createEvent(birthday));
    // Ten Mondays from 6 January 2025: the last is nine weeks later, on 10 March. The March window
    // therefore holds just the ninth and tenth.
    const EventModel course = seriesOf("Course", QDate(2025, 1, 6), "FREQ=WEEKLY;COUNT=10");
    await(m_service->createEvent(course));
    // An override: the birthday of 14 June 2031 is held as a party on 1 September instead. It is a
    // document of its own, tied to the series by the series id and the day it replaces.
    EventModel moved = eventIn(me, "general", "Party");
    moved.dateStart = moved.dateEnd = DateProps::fromDateTime(QDate(2031, 9, 1));
    moved.extras.edit().seriesId = birthday.id;
    moved.extras.edit().replacesDay = QDate(2031, 6, 14);
    await(m_service->createEvent(moved));
    await(m_service->createEvent(eventIn(me, "general", "Single"))); // 1 May 2025

    // Opens a new stream for the window, takes the latest list delivered and returns each title
    // with its start day, sorted. A timeout returns a text that no expectation contains, so the
    // comparison fails with a readable reason.
    auto titlesIn = [&](const QDate& first, const QDate& last) {
        Collected<EventList> events;
        auto subscription =
            collect(m_service->eventsStream(m_service->eventsWindow(first, last), {}, {}), events);
        if (!TestSupport::waitUntil([&] { return !events.lists.isEmpty(); }))
            return QStringList{"no result"};
        QStringList titles;
        for (const EventModel& event : events.lists.last()) {
            titles.append(event.title + ' ' + event.startDay().toString(Qt::ISODate));
            // An occurrence keeps the id of its series. A different id adds an entry that no
            // expected list has.
            if (event.title == "Birthday" && event.id != birthday.id)
                titles.append("changed on the way");
        }
        return sorted(titles);
    };
    // Each series as its occurrences in the days.
    QCOMPARE(titlesIn(QDate(2025, 3, 1), QDate(2025, 3, 31)),
             QStringList({"Course 2025-03-03", "Course 2025-03-10"}));
    // The course ended on 10 March and is gone from this window, while the birthday begun in 1990
    // still reaches it.
    QCOMPARE(titlesIn(QDate(2025, 4, 1), QDate(2025, 6, 30)),
             QStringList({"Birthday 2025-06-14", "Single 2025-05-01"}));
    // The override where its occurrence was, so that the occurrence is left out there, and
    // where it moved to.
    QCOMPARE(titlesIn(QDate(2031, 6, 1), QDate(2031, 6, 30)), QStringList({"Party 2031-09-01"}));
    QCOMPARE(titlesIn(QDate(2031, 9, 1), QDate(2031, 9, 30)), QStringList({"Party 2031-09-01"}));
    // Neither the birthday in June nor the moved party falls in October.
    QCOMPARE(titlesIn(QDate(2031, 10, 1), QDate(2031, 10, 31)), QStringList());
    // The yearly rule has no end, and replacing the day in 2031 does not affect later years.
    QCOMPARE(titlesIn(QDate(2040, 6, 1), QDate(2040, 6, 30)), QStringList({"Birthday 2040-06-14"}));
    // The window ends before the series starts, so nothing is found.
    QCOMPARE(titlesIn(QDate(1989, 1, 1), QDate(1989, 12, 31)), QStringList());
}

// The event dialog saves what it opened: for an occurrence, a copy of the series on other days.
void TestCalendarDataService::savingAnOccurrenceKeepsTheSeriesDays() {
    const QString me = m_backend->signUp("me@example.com");
    EventModel series = eventIn(me, "general", "Birthday");
    series.dateStart = series.dateEnd = DateProps::fromDateTime(QDate(1990, 6, 14));
    series.extras.edit().repeat.rule = QStringLiteral("FREQ=YEARLY");
    series.id = await(m_service->createEvent(series));
    // A yearly series gives one occurrence in a window of one year, here on 14 June 2030.
    const QList<EventModel> occurrences =
        RecurrenceExpansion::expand(series, {}, QDate(2030, 1, 1), QDate(2030, 12, 31)).occurrences;
    QCOMPARE(occurrences.size(), 1);
    EventModel edited = occurrences.first();
    // A valid occurrence day is what tells this copy from the stored series.
    QVERIFY(edited.occurrenceDay().isValid());
    edited.title = QStringLiteral("Mum's birthday");
    edited.emoji = QStringLiteral("🎂");
    // The end is moved to 15 June 2030, while the start is left on the occurrence's day. The
    // checks below make sure that the stored start remains in 1990.
    edited.dateEnd = DateProps::fromDateTime(QDate(2030, 6, 15));

    // The occurrence is saved under the id of the series, so the change is to the series as a
    // whole.
    QCOMPARE(failureText(m_service->updateEvent(series.id, edited)), QString());
    const QList<DocumentSnapshot> stored =
        await(m_backend->storage().get(Query{"events", "userId", me}));
    // One document means that the series was updated in place and no separate event was added for
    // 2030.
    QCOMPARE(stored.size(), 1);
    const EventModel read = EventModel::fromDocument(stored.first());
    QCOMPARE(read.title, QStringLiteral("Mum's birthday"));
    QCOMPARE(read.emoji, QStringLiteral("🎂"));
    QCOMPARE(read.startDay(), QDate(1990, 6, 14));
    QCOMPARE(read.extras->repeat.rule, QStringLiteral("FREQ=YEARLY"));
    // The stored record must not have become an override of itself, nor carry the occurrence day
    // that was known only in memory.
    QVERIFY(!read.extras->seriesId && !read.extras->replacesDay);
    QVERIFY(!read.occurrenceDay().isValid());
}

void TestCalendarDataService::createIgnoresTheRecordsId() {
    const QString me = m_backend->signUp("me@example.com");
    CalendarModel calendar = calendarNamed(me, "Work");
    // The same record with the same id is created twice. If the id were used, the second call
    // would meet the first document; instead there are two documents with ids of their own.
    calendar.id = "chosen-by-me";
    const QString first = await(m_service->createCalendar(calendar));
    const QString second = await(m_service->createCalendar(calendar));
    QVERIFY(!first.isEmpty());
    QVERIFY(first != "chosen-by-me");
    QVERIFY(second != first);
    QCOMPARE(storedIds(m_backend->storage(), "calendars", "ownerId", me), sorted({first, second}));

    // The same rule for events: the id in the record is ignored and the one returned is the one
    // stored.
    EventModel event = eventIn(me, first, "Standup");
    event.id = "chosen-by-me";
    const QString eventId = await(m_service->createEvent(event));
    QVERIFY(!eventId.isEmpty() && eventId != "chosen-by-me");
    QCOMPARE(storedIds(m_backend->storage(), "events", "userId", me), QStringList{eventId});
}

void TestCalendarDataService::updateKeepsKeysLeftOutAndFailsForMissingDocuments() {
    const QString me = m_backend->signUp("me@example.com");
    EventModel event = eventIn(me, "general", "Draft");
    // Given a value on creation, so that the test can tell a field kept by the update from one
    // that was cleared.
    event.updatedAt = "2025-03-01";
    const QString id = await(m_service->createEvent(event));

    // The event dialog saves without updatedAt: the stored one stays.
    EventModel edited = eventIn(me, "general", "Final");
    QCOMPARE(failureText(m_service->updateEvent(id, edited)), QString());
    const QList<DocumentSnapshot> stored =
        await(m_backend->storage().get(Query{"events", "userId", me}));
    QCOMPARE(stored.size(), 1);
    const EventModel back = EventModel::fromDocument(stored.first());
    QCOMPARE(back.title, "Final");
    QCOMPARE(back.updatedAt, QString("2025-03-01"));

    // Updating an id that does not exist must fail with the database's error and not create the
    // document.
    const QString missing = failureText(m_service->updateEvent("no-such-id", edited));
    QVERIFY2(missing.startsWith("[database/not-found]"), qPrintable(missing));
    const QString missingCalendar =
        failureText(m_service->updateCalendar("no-such-id", calendarNamed(me, "X")));
    QVERIFY2(missingCalendar.startsWith("[database/not-found]"), qPrintable(missingCalendar));
}

void TestCalendarDataService::writesWithoutUserAreRefused_data() {
    QTest::addColumn<int>("operation");
    // The position of a name is the operation number that the switch in the test uses, so both
    // have to be kept in the same order.
    const char* names[] = {"createCalendar", "updateCalendar", "deleteCalendar",
                           "createEvent",    "updateEvent",    "deleteEvent"};
    for (int i = 0; i < 6; ++i)
        QTest::newRow(names[i]) << i;
}

void TestCalendarDataService::writesWithoutUserAreRefused() {
    QFETCH(int, operation);
    // Calendar and event are made while signed in, so that updates and deletes have real documents
    // they could have changed.
    const QString me = m_backend->signUp("me@example.com");
    const QString calendarId = await(m_service->createCalendar(calendarNamed(me, "Work")));
    const QString eventId = await(m_service->createEvent(eventIn(me, calendarId, "Trip")));
    m_backend->signOut();

    // Runs the one operation of this row. The lambda gives all six the same result type, the
    // failure text, although the service's calls return different things.
    auto run = [&]() -> QString {
        switch (operation) {
        case 0:
            return failureText(m_service->createCalendar(calendarNamed(me, "New")));
        case 1:
            return failureText(m_service->updateCalendar(calendarId, calendarNamed(me, "Renamed")));
        case 2:
            return failureText(m_service->deleteCalendar(calendarId));
        case 3:
            return failureText(m_service->createEvent(eventIn(me, calendarId, "New")));
        case 4:
            return failureText(m_service->updateEvent(eventId, eventIn(me, calendarId, "Renamed")));
        default:
            return failureText(m_service->deleteEvent(eventId));
        }
    };
    QCOMPARE(run(), "No user signed in");

    // The storage can be read without a user, so the test can look at the records after the
    // sign-out. Old names and single counts show that nothing was renamed, added or removed.
    const QList<DocumentSnapshot> calendars =
        await(m_backend->storage().get(Query{"calendars", "ownerId", me}));
    const QList<DocumentSnapshot> events =
        await(m_backend->storage().get(Query{"events", "userId", me}));
    QCOMPARE(calendars.size(), 1);
    QCOMPARE(CalendarModel::fromDocument(calendars.first()).name, "Work");
    QCOMPARE(events.size(), 1);
    QCOMPARE(EventModel::fromDocument(events.first()).title, "Trip");
    // Creating records does not add to the commits, so an empty list means that the refused call
    // sent no batch.
    QVERIFY(m_backend->database().commits().isEmpty());
}

void TestCalendarDataService::deleteCalendarRemovesOnlyThisUsersEventsInOneBatch_data() {
    QTest::addColumn<bool>("primary");
    QTest::newRow("a stored calendar") << false;
    // Every account's primary calendar has the same id.
    QTest::newRow("the primary calendar's id") << true;
}

void TestCalendarDataService::deleteCalendarRemovesOnlyThisUsersEventsInOneBatch() {
    QFETCH(bool, primary);
    const QString other = m_backend->signUp("other@example.com");
    const QString me = m_backend->signUp("me@example.com");
    // The primary calendar is not created here. In that row only events carry its id and there is
    // no calendar document of that name to delete.
    const QString doomed = primary ? QString("general")
                                   : await(m_service->createCalendar(calendarNamed(me, "Doomed")));
    const QString kept = await(m_service->createCalendar(calendarNamed(me, "Kept")));
    const QString e1 = await(m_service->createEvent(eventIn(me, doomed, "One")));
    const QString e2 = await(m_service->createEvent(eventIn(me, doomed, "Two")));
    // Belongs to the calendar that stays, so it shows that the deletion does not take all of the
    // user's events.
    const QString e3 = await(m_service->createEvent(eventIn(me, kept, "Three")));
    // Another account's event that names the same calendar id.
    const QString theirs =
        await(m_backend->storage().add("events", eventIn(other, doomed, "Theirs").toMap()));
    // From here on the commits are those of the deletion alone.
    m_backend->database().clearCommits();

    QCOMPARE(failureText(m_service->deleteCalendar(doomed)), QString());

    // One commit means that the calendar and its events go together or not at all.
    QCOMPARE(m_backend->database().commits().size(), 1);
    const WriteBatch& batch = m_backend->database().commits().first();
    // The other account's event names the same calendar id in both rows. Its absence from the
    // batch shows that events are chosen by user as well as by calendar.
    QCOMPARE(batchIds(batch, "events"), sorted({e1, e2}));
    // The batch names the calendar in both rows, even for the primary one without a stored
    // document.
    QCOMPARE(batchIds(batch, "calendars"), QStringList{doomed});
    QCOMPARE(storedIds(m_backend->storage(), "events", "userId", me), QStringList{e3});
    QCOMPARE(storedIds(m_backend->storage(), "events", "userId", other), QStringList{theirs});
    QCOMPARE(storedIds(m_backend->storage(), "calendars", "ownerId", me), QStringList{kept});
}

void TestCalendarDataService::deleteCalendarWithoutEventsCommitsOneDelete() {
    const QString me = m_backend->signUp("me@example.com");
    const QString id = await(m_service->createCalendar(calendarNamed(me, "Empty")));
    QCOMPARE(failureText(m_service->deleteCalendar(id)), QString());
    // The creation above is not counted, so the single commit is the deletion. Its one delete is
    // the calendar itself.
    QCOMPARE(m_backend->database().commits().size(), 1);
    QCOMPARE(m_backend->database().commits().first().deletes().size(), 1);
    QVERIFY(storedIds(m_backend->storage(), "calendars", "ownerId", me).isEmpty());
}

void TestCalendarDataService::undoPutsBackExactlyWhatWasDeleted_data() {
    QTest::addColumn<bool>("calendar");
    QTest::newRow("an event") << false;
    QTest::newRow("a calendar with its events") << true;
}

// The same ids and every stored field, timestamps and fields the app does not know
// included, even when the clock has moved on before the undo.
void TestCalendarDataService::undoPutsBackExactlyWhatWasDeleted() {
    QFETCH(bool, calendar);
    // A known time before the first write, so that moving the clock later gives a clearly
    // different one.
    TestSupport::fixClock(2025, 3, 15);
    const QString me = m_backend->signUp("me@example.com");
    const QString doomed = await(m_service->createCalendar(calendarNamed(me, "Doomed")));
    // Starts from the plain map because the model has no place for the extra note, and a restore
    // that went through the model would lose it.
    ValueMap withExtra = eventIn(me, doomed, "One").toMap();
    withExtra.insert("note", "kept by another version of the app");
    // A server timestamp is filled in when the document is stored. The restore has to put back
    // that filled-in time and not ask for a new one.
    withExtra.insert("updatedAt", Value::serverTimestamp());
    const QString e1 = await(m_backend->storage().add("events", withExtra));
    const QString e2 = await(m_service->createEvent(eventIn(me, doomed, "Two")));
    // Takes a picture of all the user's documents, keyed by collection and id, as in events/
    // followed by the id. Events are found by userId and calendars by ownerId.
    const auto everything = [this, &me] {
        QMap<QString, ValueMap> stored;
        for (const QString& collection : {QStringLiteral("events"), QStringLiteral("calendars")})
            for (const DocumentSnapshot& document : await(m_backend->storage().get(
                     Query{collection, collection == "events" ? "userId" : "ownerId", me})))
                stored.insert(collection + "/" + document.id, document.data);
        return stored;
    };
    const QMap<QString, ValueMap> before = everything();
    // One calendar and two events.
    QCOMPARE(before.size(), 3);

    // Both deletions return the batch that undoes them, which the caller has to keep for the
    // restore.
    const WriteBatch restore =
        await(calendar ? m_service->deleteCalendar(doomed) : m_service->deleteEvent(e1));
    // Deleting the calendar takes both events with it and leaves nothing of the three; deleting
    // one event leaves the calendar and the other event.
    QCOMPARE(everything().size(), calendar ? 0 : 2);
    // One hour in milliseconds. A timestamp renewed by the restore would now differ from the first
    // picture.
    Clock::advance(3'600'000);
    await(m_service->restoreDeleted(restore));
    const QMap<QString, ValueMap> after = everything();
    // Equal keys mean that the same ids came back with none missing or added; the loop then
    // compares each document's fields.
    QCOMPARE(after.keys(), before.keys());
    for (const QString& key : before.keys())
        QVERIFY2(after.value(key) == before.value(key), qPrintable(key));
    // The restored documents can also be found by a query on their calendar, not just by reading
    // them.
    QCOMPARE(storedIds(m_backend->storage(), "events", "calendarId", doomed), sorted({e1, e2}));

    // Without a user nothing is put back.
    await(m_service->deleteEvent(e2));
    m_backend->signOut();
    // The same batch that was accepted before is refused after the sign-out, so the check is made
    // when restoring and not when the batch is made.
    QCOMPARE(failureText(m_service->restoreDeleted(restore)), QString("No user signed in"));
}

void TestCalendarDataService::deleteAllUserDataDeletesEventsThenCalendars() {
    // A second account with a calendar and an event, which has to come through the deletion
    // untouched.
    const QString other = m_backend->signUp("other@example.com");
    const QString theirCalendar = await(m_service->createCalendar(calendarNamed(other, "Theirs")));
    const QString theirEvent =
        await(m_service->createEvent(eventIn(other, theirCalendar, "Theirs")));
    m_backend->signOut();
    const QString me = m_backend->signUp("me@example.com");
    const QString c1 = await(m_service->createCalendar(calendarNamed(me, "A")));
    const QString c2 = await(m_service->createCalendar(calendarNamed(me, "B")));
    const QString e1 = await(m_service->createEvent(eventIn(me, c1, "One")));
    // This event is in the primary calendar, which has no document in this test. It is deleted all
    // the same, so events are found by user and not by going through the stored calendars.
    const QString e2 = await(m_service->createEvent(eventIn(me, "general", "Two")));

    QCOMPARE(failureText(m_service->deleteAllUserData()), QString());

    const QList<WriteBatch>& commits = m_backend->database().commits();
    // The first commit holds the events and the second the calendars. If the work stopped in
    // between, calendars without events would remain, and no event would name a deleted calendar.
    QCOMPARE(commits.size(), 2);
    QCOMPARE(batchIds(commits.at(0), "events"), sorted({e1, e2}));
    // The total equals the two events found above, so the batch has no deletes of other
    // collections.
    QCOMPARE(commits.at(0).deletes().size(), 2);
    QCOMPARE(batchIds(commits.at(1), "calendars"), sorted({c1, c2}));
    QCOMPARE(commits.at(1).deletes().size(), 2);
    QVERIFY(storedIds(m_backend->storage(), "events", "userId", me).isEmpty());
    QVERIFY(storedIds(m_backend->storage(), "calendars", "ownerId", me).isEmpty());
    QCOMPARE(storedIds(m_backend->storage(), "events", "userId", other), QStringList{theirEvent});
    QCOMPARE(storedIds(m_backend->storage(), "calendars", "ownerId", other),
             QStringList{theirCalendar});

    // Nothing left: two empty batches.
    m_backend->database().clearCommits();
    QCOMPARE(failureText(m_service->deleteAllUserData()), QString());
    // The number of commits does not depend on how much there is to delete.
    QCOMPARE(m_backend->database().commits().size(), 2);
    QVERIFY(m_backend->database().commits().at(0).deletes().isEmpty());
}

void TestCalendarDataService::deleteAllUserDataWithoutUserWritesNothing() {
    const QString me = m_backend->signUp("me@example.com");
    QCOMPARE(failureText(m_service->createCalendar(calendarNamed(me, "Work"))), QString());
    m_backend->signOut();
    // Unlike the other writes, this call does not report a missing user as a failure; it succeeds
    // and does nothing.
    QCOMPARE(failureText(m_service->deleteAllUserData()), QString());
    QVERIFY(m_backend->database().commits().isEmpty());
    // The calendar is still there after the sign-out and the call.
    QCOMPARE(storedIds(m_backend->storage(), "calendars", "ownerId", me).size(), 1);
}

// Runs the tests with a core application, which gives the streams and waits their event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestCalendarDataService)
#include "tst_calendar_data_service.moc"
