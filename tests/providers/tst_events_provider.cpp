/*
 * Checks how an events store turns live database queries into lists of events, skips documents it
 * cannot read, expands recurring series into occurrences and keeps a calendar selection. The usual
 * path is to fix the clock, sign up a user, write documents, choose the shown days, start
 * listening, and then wait until a delivered result has the expected content. Deliveries are
 * asynchronous, so to show that nothing arrived a test writes a witness event or settles the
 * storage first. Signal counts matter as much as contents, because an extra notice reveals a
 * leftover subscription or a repeated error. Some tests also open the database file on a
 * connection of their own, to cause damage and failures that the storage interface would not
 * produce.
 */
#include <app/providers/events_provider.h>
#include <app/services/calendar_data_service.h>
#include <app/services/document_database.h>
#include <app/services/recurrence_rule.h>
#include <app/timeline/timeline_entries.h>
#include <app/utils/clock.h>
#include <app/year_view/events_by_date.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/failure_text.h>
#include <tests/support/log_capture.h>
#include <tests/support/test_support.h>

#include <QSignalSpy>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

// Lets a Value travel through QVariant, which the Value column in the unreadable-event rows
// depends on. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Value)
#include <algorithm>

using TestSupport::await;
using TestSupport::failureText;
using TestSupport::waitUntil;

namespace {

// Gives each event the same fixed dates, for tests that look only at titles, owners or calendars.
// A test that depends on particular days uses eventOn instead.
EventModel eventNamed(const QString& userId, const QString& title, const QString& calendarId) {
    EventModel event;
    event.userId = userId;
    event.title = title;
    event.calendarId = calendarId;
    event.dateStart = {10, 6, 2025};
    event.dateEnd = {12, 6, 2025};
    return event;
}

// Both days are inclusive, so a one-day event passes the same day twice. The dates set by
// eventNamed are overwritten here.
EventModel eventOn(const QString& userId, const QString& title, QDate first, QDate last,
                   const QString& calendarId = "general") {
    EventModel event = eventNamed(userId, title, calendarId);
    event.dateStart = DateProps::fromDateTime(first);
    event.dateEnd = DateProps::fromDateTime(last);
    return event;
}

// "Title day" for each event of `events` that touches first..last, sorted.
QStringList shownOn(const EventList& events, QDate first, QDate last) {
    // Two inclusive ranges overlap when each starts no later than the other ends, so an event
    // ending on the first day asked for still counts. Sorting makes the result independent of
    // delivery order, but it sorts text: "Birthday 2027-05-20" comes before "Party 2026-07-01".
    QStringList out;
    for (const EventModel& event : events)
        if (event.startDay() <= last && event.endDay() >= first)
            out.append(event.title + ' ' + event.startDay().toString(Qt::ISODate));
    out.sort();
    return out;
}

// Keeps the order of the list, which the unsorted-delivery test relies on. Callers that don't care
// about order sort the result or only look for a title in it.
QStringList titles(const QList<EventModel>& events) {
    QStringList out;
    for (const EventModel& event : events)
        out.append(event.title);
    return out;
}

// Runs one step of a selection script: "toggle:a", "set:a,b", "set:" (empty), "init:a",
// "ensure:a" or "clear".
void runStep(EventsProvider& store, const QString& step) {
    // The ids are everything after the first colon. Skipping empty parts makes "set:" an empty
    // list rather than a list holding one empty id, and "clear", having no colon, is all verb.
    const QString verb = step.section(':', 0, 0);
    const QStringList ids = step.section(':', 1).split(',', Qt::SkipEmptyParts);
    if (verb == "toggle")
        store.toggleCalendarSelection(ids.value(0));
    else if (verb == "set")
        store.setSelectedCalendars(ids);
    else if (verb == "init")
        store.initializeCalendarSelection(ids);
    else if (verb == "ensure")
        store.ensureCalendarSelected(ids.value(0));
    else if (verb == "clear")
        store.clear();
    else
        QFAIL(qPrintable("unknown step " + step));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. One object serves the whole run, so state that must not carry over from
// one test or row to the next is rebuilt in init and dropped in cleanup.
class TestEventsProvider : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void selectionRules_data();
    void selectionRules();
    void eventsFollowTheLiveQueryUnsorted();
    void noUserGivesOneEmptyList();
    void streamErrorKeepsTheListAndNotifiesOnce();
    void unreadableEventsAreSkippedAndCounted_data();
    void unreadableEventsAreSkippedAndCounted();
    void damagedStoredEventIsLeftOutAlone_data();
    void damagedStoredEventIsLeftOutAlone();
    void secondListenLeavesOneSubscription();
    void clearStopsListeningAndForgetsTheSelection();
    void shownDaysHoldTheEventsThatTouchThem_data();
    void shownDaysHoldTheEventsThatTouchThem();
    void movingTheShownDaysBringsEventsInAndOut();
    void changeOutsideTheHeldDaysDeliversNothing();
    void upcomingEventsOfTheSelectionAreHeldBeyondTheDays();
    void deletingACalendarRemovesEventsOutsideTheHeldDays();
    void seriesShowsInTheHeldYearsAsTheWindowMoves();
    void excludedDayDropsItsOccurrence();
    void overrideReplacesItsOccurrence_data();
    void overrideReplacesItsOccurrence();
    void timelineListsTheNextOccurrencesOfSeries();
    void calendarToggleHidesOccurrences();

private:
    // The selection rules need no user; the rest do.
    void signUp() { m_user = m_backend->signUp("me@example.com"); }
    // Writes straight to the storage, bypassing the store under test and the data service, and
    // returns the new document's id once the write has finished. What the store later shows has
    // therefore come through its queries.
    QString addStored(const EventModel& event);
    // Written as the app writes a series: through the data service, which sets its last day.
    QString addSeries(const QString& title, QDate first, const QString& rule,
                      QList<QDate> excludedDays = {}, const QString& calendarId = "general");
    // The stored text of a document, read and written past the database, as damage would.
    QByteArray storedJson(const QString& id) const;
    // The store is not told of such a write. Tests that use it wait for the live query to notice
    // the changed file.
    void setStoredJson(const QString& id, const std::string& json) const;
    // Renames the documents table past the database, so that every search fails, and back.
    void renameDocuments(const char* from, const char* to) const;

    // The store is built from the backend's registry, so the backend must outlive it. Declaring
    // the backend first gives that order on destruction too, as members are destroyed in reverse.
    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<EventsProvider> m_store;
    // Filled by signUp and not reset by init, so a test that writes events has to sign up before
    // using it.
    QString m_user;
};

// Runs before each test and again before each data row, so no row sees documents or a selection
// left by another. The backend comes first because the store takes its registry.
void TestEventsProvider::init() {
    m_backend = std::make_unique<BackendFixture>();
    m_store = std::make_unique<EventsProvider>(m_backend->registry());
}

// Qt Test calls this after a failed test as well. The store goes before the backend it uses, and
// the clock is reset because it is shared by the whole process: a day fixed in one test would
// otherwise reach the next.
void TestEventsProvider::cleanup() {
    m_store.reset();
    m_backend.reset();
    Clock::reset();
}

QString TestEventsProvider::addStored(const EventModel& event) {
    return await(m_backend->storage().add("events", event.toMap()));
}

// Starts from a one-day event on the first day and adds the rule and the excluded days to it. The
// service is a local object, so the write is awaited before it goes out of scope.
QString TestEventsProvider::addSeries(const QString& title, QDate first, const QString& rule,
                                      QList<QDate> excludedDays, const QString& calendarId) {
    EventModel series = eventOn(m_user, title, first, first, calendarId);
    series.extras.edit().repeat.rule = rule;
    series.extras.edit().repeat.excludedDays = std::move(excludedDays);
    CalendarDataService service(m_backend->registry());
    return await(service.createEvent(series));
}

// Opens a second, read-only connection, which is the SQLiteCpp default. An id without a row gives
// an empty array rather than an error.
QByteArray TestEventsProvider::storedJson(const QString& id) const {
    SQLite::Database file(m_backend->databasePath().toStdString());
    SQLite::Statement read(file, "SELECT data FROM documents WHERE id = ?");
    read.bind(1, id.toStdString());
    return read.executeStep() ? QByteArray::fromStdString(read.getColumn(0).getString())
                              : QByteArray();
}

// The write flag has to be given because the default is read-only. The text is stored as it is,
// with no check that it is valid JSON, and an id that matches no row changes nothing without
// raising an error.
void TestEventsProvider::setStoredJson(const QString& id, const std::string& json) const {
    SQLite::Database file(m_backend->databasePath().toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Statement write(file, "UPDATE documents SET data = ? WHERE id = ?");
    write.bind(1, json);
    write.bind(2, id.toStdString());
    write.exec();
}

// SQL cannot bind a table name as a parameter, so the statement is put together as text. Each
// rename must be undone with the names swapped before the store can get a good result again.
void TestEventsProvider::renameDocuments(const char* from, const char* to) const {
    SQLite::Database file(m_backend->databasePath().toStdString(), SQLite::OPEN_READWRITE);
    file.exec(std::string("ALTER TABLE ") + from + " RENAME TO " + to);
}

// A row holds the steps, the selection they must leave and the number of changed signals they must
// send. In "toggle twice", set gives a,b,c, the first toggle leaves b,c and the second appends a
// again, so the order ends as b,c,a after three notices.
void TestEventsProvider::selectionRules_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<int>("notices");

    // Unset and empty are different states although both read back as an empty list. Toggling
    // while unset does nothing and sends no notice, whereas after "set:" the same toggle selects
    // the id.
    QTest::newRow("toggle while unset changes nothing")
        << QStringList{"toggle:a"} << QStringList{} << 0;
    QTest::newRow("toggle removes a selected id")
        << QStringList{"set:a,b", "toggle:a"} << QStringList{"b"} << 2;
    QTest::newRow("toggle appends an unselected id")
        << QStringList{"set:a", "toggle:b"} << QStringList{"a", "b"} << 2;
    QTest::newRow("toggle twice moves the id last")
        << QStringList{"set:a,b,c", "toggle:a", "toggle:a"} << QStringList{"b", "c", "a"} << 3;
    QTest::newRow("toggle on an empty selection appends")
        << QStringList{"set:", "toggle:a"} << QStringList{"a"} << 2;
    QTest::newRow("init while unset") << QStringList{"init:a,b"} << QStringList{"a", "b"} << 1;
    // The single notice comes from "set:". Initializing applies only while the selection is unset,
    // so a user who has deselected everything does not get the calendars back.
    QTest::newRow("init keeps an empty selection")
        << QStringList{"set:", "init:a"} << QStringList{} << 1;
    QTest::newRow("init only once") << QStringList{"init:a", "init:b"} << QStringList{"a"} << 1;
    QTest::newRow("ensure while unset selects only that id")
        << QStringList{"ensure:a"} << QStringList{"a"} << 1;
    QTest::newRow("ensure a selected id does nothing")
        << QStringList{"set:a,b", "ensure:b"} << QStringList{"a", "b"} << 1;
    QTest::newRow("ensure appends")
        << QStringList{"set:a", "ensure:b"} << QStringList{"a", "b"} << 2;
    QTest::newRow("set replaces") << QStringList{"init:a,b", "set:c"} << QStringList{"c"} << 2;
    QTest::newRow("clear unsets") << QStringList{"set:a", "clear", "toggle:b"} << QStringList{}
                                  << 2;
    // Only the first set counts; repeating an equal selection must stay silent.
    QTest::newRow("set the same selection notifies nobody")
        << QStringList{"set:a,b", "set:a,b"} << QStringList{"a", "b"} << 1;
    // Shows that clear returns to unset rather than to empty: had it left an empty selection, init
    // would have kept it, as in the earlier row. Each of the three steps sends one notice.
    QTest::newRow("init after clear")
        << QStringList{"set:", "clear", "init:b"} << QStringList{"b"} << 3;
}

void TestEventsProvider::selectionRules() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, selection);
    QFETCH(int, notices);
    QCOMPARE(m_store->selectedCalendarIds(), QStringList{}); // unset reads as empty
    // The spy is attached before the first step so that it counts the notices of the whole script.
    QSignalSpy changed(m_store.get(), &EventsProvider::changed);
    for (const QString& step : steps)
        runStep(*m_store, step);
    QCOMPARE(m_store->selectedCalendarIds(), selection);
    QCOMPARE(changed.size(), notices);
}

void TestEventsProvider::eventsFollowTheLiveQueryUnsorted() {
    signUp();
    // "Late" is written before "Early" although its dates are later, so sorting by date could give
    // a different order from the database's own.
    const QString late = addStored(eventNamed(m_user, "Late", "work"));
    EventModel early = eventNamed(m_user, "Early", "general");
    early.dateStart = {1, 0, 2025};
    early.dateEnd = {1, 0, 2025};
    addStored(early);
    // Belongs to another user and must not be delivered, which is why the wait below expects two
    // events and not three.
    addStored(eventNamed("someone-else", "Theirs", "general"));

    m_store->listenToEvents();
    QVERIFY(waitUntil([&] { return m_store->events().size() == 2; }));
    QStringList delivered;
    for (const DocumentSnapshot& document :
         await(m_backend->storage().get(Query{"events", "userId", m_user})))
        delivered.append(document.data.value("title").toString());
    QCOMPARE(titles(m_store->events()), delivered); // as the database gave them, no sorting

    // Shown days are not set in this test, so the store holds the user's events whatever their
    // dates. Writes made through the store are checked by waiting for the list, which follows once
    // the live query delivers the change.
    const QString id = await(m_store->createEvent(eventNamed(m_user, "New", "work")));
    QVERIFY(waitUntil([&] { return m_store->events().size() == 3; }));
    QVERIFY(titles(m_store->events()).contains("New"));
    // An empty failure text stands for a write that succeeded. Comparing the text rather than a
    // flag puts the reason into the test output when it fails.
    QCOMPARE(failureText(m_store->updateEvent(id, eventNamed(m_user, "Renamed", "work"))),
             QString());
    QVERIFY(waitUntil([&] { return titles(m_store->events()).contains("Renamed"); }));
    QCOMPARE(failureText(m_store->deleteEvent(late)), QString());
    QVERIFY(waitUntil([&] { return m_store->events().size() == 2; }));
    QVERIFY(!titles(m_store->events()).contains("Late"));
    QCOMPARE(failureText(m_store->deleteEvent(id)), QString());
    QVERIFY(waitUntil([&] { return titles(m_store->events()) == QStringList{"Early"}; }));
}

void TestEventsProvider::noUserGivesOneEmptyList() {
    signUp();
    addStored(eventNamed(m_user, "Mine", "general"));
    // The event exists but its owner is signed out before listening, so an empty list can only
    // come from there being no user.
    m_backend->signOut();
    QSignalSpy changed(m_store.get(), &EventsProvider::changed);
    m_store->listenToEvents();
    // One notice comes at once from listenToEvents and the second with the single empty result. No
    // database subscription may remain open, as the count of active listens below confirms.
    QVERIFY(waitUntil([&] { return changed.size() == 2; }));
    QVERIFY(m_store->events().isEmpty());
    QCOMPARE(m_backend->database().activeListens(), 0);
}

void TestEventsProvider::streamErrorKeepsTheListAndNotifiesOnce() {
    signUp();
    addStored(eventNamed(m_user, "Good", "general"));
    const QString otherId = addStored(eventNamed(m_user, "Other", "general"));
    m_store->listenToEvents();
    QVERIFY(waitUntil([&] { return m_store->events().size() == 2; }));
    // Kept to show that a failed result leaves the last good list in place instead of emptying it.
    const QList<EventModel> before = m_store->events();

    // The log and the spy start only after the first good result, so they count nothing but what
    // the failure and the recovery bring.
    LogCapture log("lumera.stores");
    QSignalSpy changed(m_store.get(), &EventsProvider::changed);
    // A file whose documents cannot be searched at all fails the whole result.
    renameDocuments("documents", "documents_away");
    QVERIFY(changed.wait());
    QCOMPARE(m_store->events(), before);
    QCOMPARE(log.messages().size(), 1);
    QVERIFY2(log.messages().first().startsWith("Events stream error: [database/"),
             qPrintable(log.messages().first()));

    // Results arrive in order: the next good one shows that the error came only once.
    renameDocuments("documents_away", "documents");
    // The user id has to be in the new text, because the query selects by it. The document has no
    // dates and must still be read as an event. Two notices in total, one for the error and one
    // for this result, rule out a repeated error.
    setStoredJson(otherId, "{\"userId\":\"" + m_user.toStdString() + "\",\"title\":\"Mended\"}");
    QVERIFY(waitUntil([&] { return titles(m_store->events()).contains("Mended"); }));
    QCOMPARE(log.messages().size(), 1);
    QCOMPARE(changed.size(), 2);
}

// Each row spoils one field of an otherwise valid event: a wrong type at the top level, a wrong
// type inside a nested map, and a wrong element inside a list.
void TestEventsProvider::unreadableEventsAreSkippedAndCounted_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<Value>("value");
    QTest::newRow("title stored as a number") << QStringLiteral("title") << Value(42);
    QTest::newRow("day stored as text")
        << QStringLiteral("dateStart")
        << Value(ValueMap{{"date", "ten"}, {"month", 6}, {"year", 2025}});
    QTest::newRow("todo that is not a map") << QStringLiteral("todos") << Value(ValueList{"x"});
}

void TestEventsProvider::unreadableEventsAreSkippedAndCounted() {
    QFETCH(QString, field);
    QFETCH(Value, value);
    signUp();
    addStored(eventNamed(m_user, "First", "general"));
    ValueMap bad = eventNamed(m_user, "Unreadable", "general").toMap();
    // Replaces the valid value under that key. The storage accepts such a map, so the document is
    // sound as stored and fails only when it is turned into an event.
    bad.insert(field, value);
    const QString badId = await(m_backend->storage().add("events", bad));
    addStored(eventNamed(m_user, "Second", "general"));
    // Taken before the store sees the document, so the later comparison shows that reading an
    // unreadable event does not write back to it.
    const QByteArray storedBefore = storedJson(badId);

    LogCapture log("lumera.stores");
    QSignalSpy unreadable(m_store.get(), &EventsProvider::unreadableCountChanged);
    m_store->listenToEvents();
    QVERIFY(waitUntil([&] { return m_store->events().size() == 2; }));
    QStringList shown = titles(m_store->events());
    shown.sort();
    QCOMPARE(shown, (QStringList{"First", "Second"}));
    QCOMPARE(m_store->unreadableCount(), 1);
    // Three documents give two events, one change of the count and one log message that names the
    // skipped id, so a maintainer can find the document.
    QCOMPARE(unreadable.size(), 1);
    QVERIFY2(log.messages().size() == 1 && log.messages().first().contains(badId),
             qPrintable(log.messages().join(" | ")));
    QCOMPARE(storedJson(badId), storedBefore); // nothing rewrote it

    // Once mended, it shows and the count goes back to nothing.
    QCOMPARE(failureText(m_backend->storage().update(
                 "events", badId, eventNamed(m_user, "Mended", "general").toMap())),
             QString());
    QVERIFY(waitUntil([&] { return m_store->events().size() == 3; }));
    QCOMPARE(m_store->unreadableCount(), 0);
}

// The rows are short codes that the test translates into changes of the stored bytes: half of the
// text removed, one bit flipped in the JSON, or one bit flipped in the id itself.
void TestEventsProvider::damagedStoredEventIsLeftOutAlone_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("text cut short") << QStringLiteral("cut");
    QTest::newRow("byte flipped in the text") << QStringLiteral("flip");
    QTest::newRow("id no longer text") << QStringLiteral("id");
}

// Damage that no write through the database can do, in a real file: the one document is left
// out and counted, in the held days as they move and in the Timeline's list, never the others
// with it.
void TestEventsProvider::damagedStoredEventIsLeftOutAlone() {
    QFETCH(QString, damage);
    TestSupport::fixClock(2025, 6, 15);
    signUp();
    QStringList ids;
    // One event a week from 3 January 2025: number 26 falls 182 days later, on 4 July, and number
    // 49 on 12 December, so all fifty lie within the shown year. From the fixed 15 June on there
    // are 26, which leaves 25 for the Timeline once the damaged one is gone.
    for (int i = 0; i < 50; ++i) {
        const QDate day = QDate(2025, 1, 3).addDays(i * 7);
        ids.append(addStored(eventOn(m_user, QString("Event %1").arg(i), day, day)));
    }
    const QString damagedId = ids.at(26); // in early July: in the Timeline's list too
    {
        // The braces close this connection before the store starts listening.
        SQLite::Database file(m_backend->databasePath().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement read(file, "SELECT data FROM documents WHERE id = ?");
        read.bind(1, damagedId.toStdString());
        QVERIFY(read.executeStep());
        std::string text = read.getColumn(0).getString();
        // The changes below work on raw bytes. Flipping 0x20 turns the first colon, 0x3A, into the
        // control character 0x1A, which JSON does not allow there. Flipping 0x80 in an ASCII id
        // leaves a lone high byte, which is not valid UTF-8.
        std::string id = damagedId.toStdString();
        if (damage == "cut")
            text.resize(text.size() / 2);
        else if (damage == "flip")
            text[text.find(':')] ^= 0x20;
        else
            id[5] = char(id[5] ^ 0x80);
        SQLite::Statement write(file, "UPDATE documents SET data = ?1, id = ?2 WHERE id = ?3");
        write.bind(1, text);
        write.bind(2, id);
        write.bind(3, damagedId.toStdString());
        // One changed row proves that the damage was really stored; otherwise the test could go on
        // with fifty good events.
        QCOMPARE(write.exec(), 1);
    }

    LogCapture log("lumera.stores");
    m_store->setSelectedCalendars({"general"});
    m_store->setShownDays(QDate(2025, 1, 1), QDate(2025, 12, 31));
    m_store->listenToEvents();
    QVERIFY(waitUntil([&] { return m_store->heldEvents().size() == 49; }));
    // The damaged event falls both in the held days and among the upcoming ones, yet it must be
    // counted once. Settling afterwards lets the remaining deliveries arrive before the absence of
    // its title is checked.
    QVERIFY(waitUntil([&] { return m_store->unreadableCount() == 1; }));
    QVERIFY(TestSupport::settle(m_backend->storage()));
    QVERIFY(!titles(m_store->events()).contains("Event 26"));
    // The Timeline still lists as many events as it shows.
    QVERIFY(waitUntil(
        [&] { return m_store->upcomingEvents().size() >= EventsProvider::upcomingShown; }));
    QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join(" | "))); // no error

    // A moved window, and a write beside the damaged one, still leave out only that one.
    m_store->setShownDays(QDate(2025, 1, 1), QDate(2026, 3, 31));
    addStored(eventOn(m_user, "Later", QDate(2026, 1, 5), QDate(2026, 1, 5)));
    // The 49 readable events plus "Later" make fifty, and the count stays at one after the window
    // has moved.
    QVERIFY(waitUntil([&] { return m_store->heldEvents().size() == 50; }));
    QCOMPARE(m_store->unreadableCount(), 1);
}

void TestEventsProvider::secondListenLeavesOneSubscription() {
    signUp();
    QSignalSpy changed(m_store.get(), &EventsProvider::changed);
    m_store->listenToEvents();
    m_store->listenToEvents();
    // Each call sends a notice at once, which makes two. Only one first result may follow, giving
    // three, and the two writes bring the total to five. A first subscription still alive would
    // push the count higher.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(m_backend->database().activeListens(), 1);
    QVERIFY(waitUntil([&] { return changed.size() == 3; }));
    addStored(eventNamed(m_user, "One", "general"));
    QVERIFY(waitUntil([&] { return m_store->events().size() == 1; }));
    addStored(eventNamed(m_user, "Two", "general"));
    QVERIFY(waitUntil([&] { return m_store->events().size() == 2; }));
    QCOMPARE(changed.size(), 5);
    QCOMPARE(m_backend->database().activeListens(), 1);
}

void TestEventsProvider::clearStopsListeningAndForgetsTheSelection() {
    signUp();
    addStored(eventNamed(m_user, "Mine", "general"));
    m_store->listenToEvents();
    m_store->setSelectedCalendars({"general"});
    QVERIFY(waitUntil([&] { return m_store->events().size() == 1; }));
    QSignalSpy changed(m_store.get(), &EventsProvider::changed);
    // Emptying the events and unsetting the selection share a single notice.
    m_store->clear();
    QCOMPARE(changed.size(), 1);
    QVERIFY(m_store->events().isEmpty());
    QCOMPARE(m_store->selectedCalendarIds(), QStringList{});
    QCOMPARE(m_backend->database().activeListens(), 0);
    m_store->toggleCalendarSelection("general"); // unset again: toggling selects nothing
    QCOMPARE(m_store->selectedCalendarIds(), QStringList{});
}

// Today is 15 June 2025; the year view has loaded 2025 (the store holds those days), and later
// events come from the Timeline's list.
void TestEventsProvider::shownDaysHoldTheEventsThatTouchThem_data() {
    // The shown year starts on 1 January 2025, so an event ending that day is held and one ending
    // on 31 December 2024 is not. The 2030 row lies outside the year too, but is held because it
    // is still to come on the fixed day.
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<bool>("held");
    QTest::newRow("inside") << QDate(2025, 3, 1) << QDate(2025, 3, 2) << true;
    QTest::newRow("from long before to long after")
        << QDate(1990, 1, 1) << QDate(2040, 12, 31) << true;
    QTest::newRow("ends on the first held day") << QDate(2020, 1, 1) << QDate(2025, 1, 1) << true;
    QTest::newRow("ends the day before") << QDate(2020, 1, 1) << QDate(2024, 12, 31) << false;
    QTest::newRow("years before") << QDate(2010, 5, 1) << QDate(2010, 5, 3) << false;
    QTest::newRow("upcoming, after the held days")
        << QDate(2030, 1, 1) << QDate(2030, 1, 1) << true;
}

void TestEventsProvider::shownDaysHoldTheEventsThatTouchThem() {
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(bool, held);
    TestSupport::fixClock(2025, 6, 15);
    signUp();
    addStored(eventOn(m_user, "Asked", first, last));
    // Lies on the first shown day and is sure to be held. Once it has arrived, the held days have
    // been answered, so a missing "Asked" is a real absence and not a late delivery. The selection
    // is left unset, which must not keep upcoming events out.
    addStored(eventOn(m_user, "Witness", QDate(2025, 1, 1), QDate(2025, 1, 1)));
    m_store->setShownDays(QDate(2025, 1, 1), QDate(2025, 12, 31));
    m_store->listenToEvents();
    QVERIFY(waitUntil([&] { return titles(m_store->events()).contains("Witness"); }));
    // The Timeline's own query may answer after the held days': let both be delivered.
    QVERIFY(TestSupport::settle(m_backend->storage()));
    QCOMPARE(titles(m_store->events()).contains("Asked"), held);
    QCOMPARE(m_store->heldDays(),
             std::make_optional(std::pair(QDate(2025, 1, 1), QDate(2025, 12, 31))));
}

void TestEventsProvider::movingTheShownDaysBringsEventsInAndOut() {
    TestSupport::fixClock(2025, 6, 15);
    signUp();
    // Both events lie before the fixed 15 June 2025, so the upcoming list cannot hold either of
    // them and only the shown days decide what appears.
    addStored(eventOn(m_user, "Old", QDate(2010, 5, 1), QDate(2010, 5, 3)));
    addStored(eventOn(m_user, "Spring", QDate(2025, 3, 1), QDate(2025, 3, 1)));
    m_store->setShownDays(QDate(2025, 1, 1), QDate(2025, 12, 31));
    m_store->listenToEvents();
    QVERIFY(waitUntil([&] { return titles(m_store->events()) == QStringList{"Spring"}; }));

    // Days inside those held already move nothing; a move reaches three months ahead.
    m_store->setShownDays(QDate(2025, 4, 1), QDate(2025, 9, 30));
    QCOMPARE(m_store->heldDays(),
             std::make_optional(std::pair(QDate(2025, 1, 1), QDate(2025, 12, 31))));
    // The end moves to 31 March 2026 and the held days then run to 30 June, three months further,
    // while the start stays where it was.
    m_store->setShownDays(QDate(2025, 1, 1), QDate(2026, 3, 31));
    QCOMPARE(m_store->heldDays(),
             std::make_optional(std::pair(QDate(2025, 1, 1), QDate(2026, 6, 30))));

    // The moved window shares the event it still holds: the same item, not a copy.
    const auto heldItem = [&](const QString& title) {
        const EventList& held = m_store->heldEvents();
        for (qsizetype i = 0; i < held.size(); ++i)
            if (held.at(i).title == title)
                return held.itemAt(i);
        return EventList::Item();
    };
    const EventList::Item spring = heldItem("Spring");
    // Without this check the later comparison would also pass if both lookups had found nothing,
    // as two empty items could compare equal.
    QVERIFY(spring);
    m_store->setShownDays(QDate(2010, 1, 1), QDate(2025, 12, 31));
    QVERIFY(waitUntil([&] { return titles(m_store->events()).contains("Old"); }));
    QCOMPARE(heldItem("Spring"), spring);

    // The year 2012 lies between the two events, so neither "Old" from 2010 nor "Spring" from 2025
    // may stay.
    m_store->setShownDays(QDate(2012, 1, 1), QDate(2012, 12, 31));
    QVERIFY(waitUntil([&] { return m_store->events().isEmpty(); }));
}

void TestEventsProvider::changeOutsideTheHeldDaysDeliversNothing() {
    TestSupport::fixClock(2025, 6, 15);
    signUp();
    m_store->setShownDays(QDate(2025, 1, 1), QDate(2025, 12, 31));
    QSignalSpy changed(m_store.get(), &EventsProvider::changed);
    m_store->listenToEvents();
    // The held days and the Timeline's two: its events and its series.
    QCOMPARE(m_backend->database().activeListens(), 3);
    // One notice comes from listening itself and one from each of the three subscriptions' first
    // results, even though they are empty. Waiting for all four before clearing the spy keeps late
    // ones out of the count below.
    QVERIFY(waitUntil([&] { return changed.size() == 4; })); // at once, then the first results
    changed.clear();

    // An event of 2010 is outside the held days and is not upcoming either, so neither adding it
    // nor renaming it may reach the store. "Spring" is past on the fixed day as well, which is why
    // it brings one notice, from the held days alone.
    const QString old = addStored(eventOn(m_user, "Old", QDate(2010, 5, 1), QDate(2010, 5, 3)));
    QCOMPARE(failureText(m_backend->storage().update("events", old, {{"title", "Older"}})),
             QString());
    // Deliveries come in the order of the writes: the next one shows that the two before it
    // brought nothing.
    addStored(eventOn(m_user, "Spring", QDate(2025, 3, 1), QDate(2025, 3, 1)));
    QVERIFY(waitUntil([&] { return !m_store->events().isEmpty(); }));
    QCOMPARE(titles(m_store->events()), QStringList{"Spring"});
    QCOMPARE(changed.size(), 1);
}

void TestEventsProvider::upcomingEventsOfTheSelectionAreHeldBeyondTheDays() {
    TestSupport::fixClock(2025, 6, 15);
    signUp();
    // Far after the held days: 30 events of a hidden calendar come before the shown ones.
    for (int i = 0; i < 30; ++i)
        addStored(eventOn(m_user, QString("Hidden %1").arg(i), QDate(2030, 1, 1).addDays(i),
                          QDate(2030, 1, 1).addDays(i), "hidden"));
    // The hidden events fill January 2030 and these follow a year later. If the list were cut to
    // its length before hidden calendars were filtered out, the hidden events would take the
    // places and these would be missing.
    for (int i = 0; i < 25; ++i)
        addStored(eventOn(m_user, QString("Shown %1").arg(i), QDate(2031, 1, 1).addDays(i),
                          QDate(2031, 1, 1).addDays(i), "shown"));
    m_store->setSelectedCalendars({"shown"});
    m_store->setShownDays(QDate(2025, 1, 1), QDate(2025, 12, 31));
    m_store->listenToEvents();
    const auto shownCount = [&] {
        const QList<EventModel> events = m_store->events();
        return std::count_if(events.begin(), events.end(),
                             [](const EventModel& e) { return e.calendarId == "shown"; });
    };
    QVERIFY(waitUntil([&] { return shownCount() >= EventsProvider::upcomingShown; }));
    // The earliest of them, never a gap.
    for (int i = 0; i < EventsProvider::upcomingShown; ++i)
        QVERIFY(titles(m_store->events()).contains(QString("Shown %1").arg(i)));
}

void TestEventsProvider::deletingACalendarRemovesEventsOutsideTheHeldDays() {
    TestSupport::fixClock(2025, 6, 15);
    signUp();
    // Never reaches the store's list, being outside the shown year and past, so the store could
    // not name it for deletion. The final query reads the database directly to show that it went
    // along with the visible one.
    addStored(eventOn(m_user, "Old trip", QDate(2010, 5, 1), QDate(2010, 5, 3), "trip"));
    addStored(eventOn(m_user, "Trip", QDate(2025, 3, 1), QDate(2025, 3, 1), "trip"));
    m_store->setShownDays(QDate(2025, 1, 1), QDate(2025, 12, 31));
    m_store->listenToEvents();
    QVERIFY(waitUntil([&] { return m_store->events().size() == 1; }));

    CalendarDataService service(m_backend->registry());
    QCOMPARE(failureText(service.deleteCalendar("trip")), QString());
    QVERIFY(waitUntil([&] { return m_store->events().isEmpty(); }));
    QVERIFY(await(m_backend->storage().get(Query{"events", "calendarId", "trip"})).isEmpty());
}

void TestEventsProvider::seriesShowsInTheHeldYearsAsTheWindowMoves() {
    TestSupport::fixClock(2026, 6, 15);
    signUp();
    // A single stored document from 1990 supplies the occurrence of each year looked at below; no
    // occurrence is written on its own.
    const QString birthday = addSeries("Birthday", QDate(1990, 5, 20), RecurrenceRule::yearly);
    addStored(eventOn(m_user, "Single", QDate(2026, 2, 1), QDate(2026, 2, 1)));
    m_store->setShownDays(QDate(2026, 1, 1), QDate(2026, 12, 31));
    m_store->listenToEvents();
    QVERIFY(waitUntil([&] {
        return shownOn(m_store->heldEvents(), QDate(2026, 1, 1), QDate(2026, 12, 31)).size() == 2;
    }));
    QCOMPARE(shownOn(m_store->heldEvents(), QDate(2026, 1, 1), QDate(2026, 12, 31)),
             (QStringList{"Birthday 2026-05-20", "Single 2026-02-01"}));
    const auto occurrence = [&](QDate day) {
        const EventList& held = m_store->heldEvents();
        for (qsizetype i = 0; i < held.size(); ++i)
            if (held.at(i).occurrenceDay() == day)
                return held.itemAt(i);
        return EventList::Item();
    };
    // Each occurrence names the stored series, for opening it.
    QCOMPARE(occurrence(QDate(2026, 5, 20))->id, birthday);
    // Covers all four years although the store holds only 2026 so far, and is left alone until the
    // moves are over. The one patch at the end must then drop the events of 2026 and add the
    // occurrence of 2029.
    EventsByDate index(m_store->heldEvents(), {"general"}, QDate(2026, 1, 1), QDate(2029, 12, 31));

    // Scrolled ahead year by year, three years: every held year shows its occurrence, and an
    // occurrence the window still holds stays the same item.
    const EventList::Item in2026 = occurrence(QDate(2026, 5, 20));
    m_store->setShownDays(QDate(2026, 1, 1), QDate(2027, 12, 31));
    QVERIFY(waitUntil([&] { return bool(occurrence(QDate(2027, 5, 20))); }));
    QCOMPARE(occurrence(QDate(2026, 5, 20)), in2026);
    // Shows 2027 to 2028 first and then 2028 to 2029, so neighbouring windows overlap by a year as
    // they do when scrolling.
    for (int year = 2028; year <= 2029; ++year) {
        m_store->setShownDays(QDate(year - 1, 1, 1), QDate(year, 12, 31));
        QVERIFY(waitUntil([&] { return bool(occurrence(QDate(year, 5, 20))); }));
    }
    m_store->setShownDays(QDate(2029, 1, 1), QDate(2029, 12, 31));
    QVERIFY(waitUntil([&] {
        return shownOn(m_store->heldEvents(), QDate(2026, 1, 1), QDate(2029, 12, 31)) ==
               QStringList{"Birthday 2029-05-20"};
    }));

    // The day index follows the moves by patches as it would by building anew.
    QVERIFY(index.patch(m_store->heldEvents()).has_value());
    QCOMPARE(index.on(QDate(2026, 5, 20)).size(), size_t(0));
    QCOMPARE(index.on(QDate(2029, 5, 20)).size(), size_t(1));
    QCOMPARE(index.shownCount(), 1);
}

void TestEventsProvider::excludedDayDropsItsOccurrence() {
    TestSupport::fixClock(2026, 6, 15);
    signUp();
    // COUNT=4 from Monday 2 March gives the 2nd, 9th, 16th and 23rd. The excluded 9th still uses
    // up one of the four, so three remain and the series does not run on to the 30th.
    addSeries("Class", QDate(2026, 3, 2), "FREQ=WEEKLY;COUNT=4", {QDate(2026, 3, 9)});
    m_store->setShownDays(QDate(2026, 1, 1), QDate(2026, 12, 31));
    m_store->listenToEvents();
    QVERIFY(waitUntil([&] { return !m_store->heldEvents().isEmpty(); }));
    QCOMPARE(shownOn(m_store->heldEvents(), QDate(2026, 1, 1), QDate(2026, 12, 31)),
             (QStringList{"Class 2026-03-02", "Class 2026-03-16", "Class 2026-03-23"}));
}

// The held days are 2026 and 2027. Moving the event to 2030 must still remove the occurrence of
// 2026, so an override counts even when it lies outside the window itself. In the last row the
// series ended in 2000, and its moved event must show without any occurrence beside it.
void TestEventsProvider::overrideReplacesItsOccurrence_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDate>("replaced");
    QTest::addColumn<QDate>("movedTo");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("moved within the held days")
        << RecurrenceRule::yearly << QDate(2026, 5, 20) << QDate(2026, 7, 1)
        << QStringList{"Birthday 2027-05-20", "Party 2026-07-01"};
    QTest::newRow("moved into the held days from years before")
        << RecurrenceRule::yearly << QDate(1995, 5, 20) << QDate(2026, 8, 3)
        << QStringList{"Birthday 2026-05-20", "Birthday 2027-05-20", "Party 2026-08-03"};
    QTest::newRow("moved out of the held days")
        << RecurrenceRule::yearly << QDate(2026, 5, 20) << QDate(2030, 1, 1)
        << QStringList{"Birthday 2027-05-20"};
    QTest::newRow("its series ended long before the held days")
        << QString("FREQ=YEARLY;UNTIL=20001231") << QDate(1995, 5, 20) << QDate(2026, 8, 3)
        << QStringList{"Party 2026-08-03"};
}

void TestEventsProvider::overrideReplacesItsOccurrence() {
    QFETCH(QString, rule);
    QFETCH(QDate, replaced);
    QFETCH(QDate, movedTo);
    QFETCH(QStringList, shown);
    TestSupport::fixClock(2026, 6, 15);
    signUp();
    const QString birthday = addSeries("Birthday", QDate(1990, 5, 20), rule);
    EventModel party = eventOn(m_user, "Party", movedTo, movedTo);
    // The series id and the replaced day together name the occurrence to drop. That day is where
    // the series would have put it, while the event's own dates say where it is now.
    party.extras.edit().seriesId = birthday;
    party.extras.edit().replacesDay = replaced;
    CalendarDataService service(m_backend->registry());
    await(service.createEvent(party));
    m_store->setShownDays(QDate(2026, 1, 1), QDate(2027, 12, 31));
    m_store->listenToEvents();
    // Lets pending deliveries arrive first, so the comparison is made with the final list and not
    // with one still missing the series or its override.
    QVERIFY(TestSupport::settle(m_backend->storage()));
    QVERIFY(waitUntil([&] {
        return shownOn(m_store->heldEvents(), QDate(2026, 1, 1), QDate(2027, 12, 31)) == shown;
    }));
}

void TestEventsProvider::timelineListsTheNextOccurrencesOfSeries() {
    TestSupport::fixClock(2026, 6, 17); // a Wednesday
    signUp();
    // The rule gives Mondays and Thursdays. From Wednesday 17 June the next are the 18th, the
    // excluded 22nd and the 25th, with the dentist on the 19th in between.
    addSeries("Class", QDate(2012, 1, 2), "FREQ=WEEKLY;BYDAY=MO,TH", {QDate(2026, 6, 22)});
    addStored(eventOn(m_user, "Dentist", QDate(2026, 6, 19), QDate(2026, 6, 19)));
    m_store->setSelectedCalendars({"general"});
    // The held days are years away: the Timeline has lists of its own.
    m_store->setShownDays(QDate(2010, 1, 1), QDate(2010, 12, 31));
    m_store->listenToEvents();
    const QDate today = Clock::today();
    const auto timeline = [&] {
        QStringList out;
        for (const EventModel& event : TimelineEntries::upcomingEvents(
                 m_store->upcomingEvents(), m_store->selectedCalendarIds(), today))
            out.append(event.title + ' ' + event.startDay().toString(Qt::ISODate));
        return out;
    };
    QVERIFY(waitUntil([&] { return timeline().size() == TimelineEntries::maxEntries; }));
    QStringList expected{"Class 2026-06-18", "Dentist 2026-06-19", "Class 2026-06-25"};
    // Each turn adds a Monday and the Thursday three days later, starting with 29 June and 2 July.
    // Adding pairs to a list of three can overshoot the limit by one, which the resize after the
    // loop cuts off.
    for (QDate monday(2026, 6, 29); expected.size() < TimelineEntries::maxEntries;
         monday = monday.addDays(7))
        expected << "Class " + monday.toString(Qt::ISODate)
                 << "Class " + monday.addDays(3).toString(Qt::ISODate);
    expected.resize(TimelineEntries::maxEntries);
    QCOMPARE(timeline(), expected);
}

void TestEventsProvider::calendarToggleHidesOccurrences() {
    TestSupport::fixClock(2026, 6, 15);
    signUp();
    addSeries("Standup", QDate(2020, 1, 6), "FREQ=WEEKLY", {}, "work");
    addStored(eventOn(m_user, "Lunch", QDate(2026, 6, 22), QDate(2026, 6, 22)));
    m_store->setSelectedCalendars({"general", "work"});
    m_store->setShownDays(QDate(2026, 1, 1), QDate(2026, 12, 31));
    m_store->listenToEvents();
    // 2026 has 52 Mondays, from 5 January to 28 December, and the lunch makes 53. The lunch is on
    // a Monday as well, so 22 June holds two events.
    QVERIFY(waitUntil([&] { return m_store->heldEvents().size() == 53; }));
    EventsByDate index(m_store->heldEvents(), m_store->selectedCalendarIds(), QDate(2026, 1, 1),
                       QDate(2026, 12, 31));
    QCOMPARE(index.shownCount(), 53);
    QCOMPARE(index.on(QDate(2026, 6, 22)).size(), size_t(2));

    // Toggling changes only the selection in the store, so the index has to be told through
    // select. Hiding "work" takes away the 52 occurrences and leaves the lunch; selecting it again
    // brings back all 53 without a rebuilt index.
    m_store->toggleCalendarSelection("work");
    QVERIFY(!index.select(m_store->selectedCalendarIds()).isEmpty());
    QCOMPARE(index.shownCount(), 1);
    QCOMPARE(index.on(QDate(2026, 6, 22)).size(), size_t(1));
    QCOMPARE(index.on(QDate(2026, 6, 22)).front()->model->title, QString("Lunch"));
    m_store->toggleCalendarSelection("work");
    index.select(m_store->selectedCalendarIds());
    QCOMPARE(index.shownCount(), 53);
}

// Supplies a main function with a QCoreApplication, so the tests have an event loop for signals
// and waits but need no display. The moc file is included after it because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEventsProvider)
#include "tst_events_provider.moc"
