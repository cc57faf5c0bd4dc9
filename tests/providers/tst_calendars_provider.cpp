/*
 * Tests the live calendar list that CalendarsProvider keeps for the signed-in user. Several tests
 * write documents straight to the storage, past the provider, and these reach it as results of the
 * listen it has opened. The tests wait for the list size they expect and then check order, notices
 * and log. The primary calendar is added by the provider and not stored, so while a user is signed
 * in the expected size is one more than the number of stored calendars.
 */
#include <app/providers/calendars_provider.h>
#include <app/services/document_database.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/failure_text.h>
#include <tests/support/log_capture.h>
#include <tests/support/test_support.h>

#include <QSignalSpy>
#include <QTest>

using TestSupport::await;
using TestSupport::failureText;
using TestSupport::waitUntil;

namespace {

// Goes through CalendarModel::toMap(), so the stored fields match what the model itself writes.
ValueMap calendarDocument(const QString& ownerId, const QString& name, qint64 order) {
    CalendarModel calendar;
    calendar.ownerId = ownerId;
    calendar.name = name;
    calendar.order = order;
    return calendar.toMap();
}

QStringList names(const QList<CalendarModel>& calendars) {
    QStringList out;
    for (const CalendarModel& calendar : calendars)
        out.append(calendar.name);
    return out;
}

} // namespace

class TestCalendarsProvider : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstEmptyResultGivesThePrimaryCalendar();
    void sortsByOrderAfterThePrimaryCalendar();
    void equalOrdersKeepTheDeliveredOrder();
    void noPrimaryCalendarWithoutUser();
    void streamErrorKeepsTheListAndNotifiesOnce();
    void secondListenLeavesOneSubscription();
    void clearStopsListeningAndEmptiesTheList();
    void writesGoToTheDatabaseAndComeBackThroughTheList();

private:
    QString addStored(const QString& name, qint64 order);

    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<CalendarsProvider> m_store;
    QString m_user;
};

void TestCalendarsProvider::init() {
    m_backend = std::make_unique<BackendFixture>();
    m_user = m_backend->signUp("me@example.com");
    m_store = std::make_unique<CalendarsProvider>(m_backend->registry());
}

void TestCalendarsProvider::cleanup() {
    // The provider may still be listening to the backend's database, so it goes first.
    m_store.reset();
    m_backend.reset();
}

QString TestCalendarsProvider::addStored(const QString& name, qint64 order) {
    // Uses m_user and not the current user, so a document can also be stored for that user after a
    // sign-out.
    return await(m_backend->storage().add("calendars", calendarDocument(m_user, name, order)));
}

void TestCalendarsProvider::firstEmptyResultGivesThePrimaryCalendar() {
    QVERIFY(m_store->calendars().isEmpty());
    m_store->listenToCalendars();
    QVERIFY(waitUntil([&] { return !m_store->calendars().isEmpty(); }));
    QCOMPARE(m_store->calendars().size(), 1);
    const CalendarModel& primary = m_store->calendars().first();
    QCOMPARE(primary.id, "general");
    QCOMPARE(primary.ownerId, m_user);
    QCOMPARE(primary.name, "Primary");
    QCOMPARE(primary.emoji, "🏠");
    QVERIFY(!primary.color);
    QVERIFY(!primary.createdAt);
    QCOMPARE(primary.order, -1);
}

void TestCalendarsProvider::sortsByOrderAfterThePrimaryCalendar() {
    addStored("Two", 2);
    addStored("Zero", 0);
    // Lower than the primary calendar's -1 and still listed after it: the primary calendar comes
    // first whatever the numbers say.
    addStored("Minus five", -5);
    addStored("One", 1);
    m_store->listenToCalendars();
    QVERIFY(waitUntil([&] { return m_store->calendars().size() == 5; }));
    QCOMPARE(names(m_store->calendars()),
             QStringList({"Primary", "Minus five", "Zero", "One", "Two"}));
}

void TestCalendarsProvider::equalOrdersKeepTheDeliveredOrder() {
    // The calendar c is stored third but has the higher order, so it must move to the end while
    // the rest keep their places.
    for (const QString& name : {"a", "b", "c", "d", "e", "f"})
        addStored(name, name == "c" ? 1 : 0);
    QStringList delivered;
    // A second listen with the same query records the order in which the storage delivers, so the
    // test need not assume that it is the order of insertion. A result is the full list, hence the
    // clear().
    auto subscription = m_backend->storage()
                            .listen(Query{"calendars", "ownerId", m_user})
                            .listen([&](const QList<DocumentSnapshot>& result) {
                                delivered.clear();
                                for (const DocumentSnapshot& document : result)
                                    if (document.data.value("name").toString() != "c")
                                        delivered.append(document.data.value("name").toString());
                            });
    m_store->listenToCalendars();
    // The two listens deliver separately, so both must be complete: the primary calendar plus six
    // on one side, six less c on the other.
    QVERIFY(waitUntil([&] { return m_store->calendars().size() == 7 && delivered.size() == 5; }));
    QCOMPARE(names(m_store->calendars()),
             QStringList({"Primary"}) + delivered + QStringList({"c"}));
}

void TestCalendarsProvider::noPrimaryCalendarWithoutUser() {
    m_backend->signOut();
    QSignalSpy changed(m_store.get(), &CalendarsProvider::changed);
    m_store->listenToCalendars(); // the stream of no user: one empty list
    // One notice comes from the call itself and one from the empty result. Waiting for both keeps
    // the emptiness check from passing before the result is in.
    QVERIFY(waitUntil([&] { return changed.size() == 2; }));
    QVERIFY(m_store->calendars().isEmpty());

    // A result for the user that arrives after a sign-out: no primary calendar either.
    m_backend->signIn("me@example.com");
    m_store->listenToCalendars();
    QVERIFY(waitUntil([&] { return m_store->calendars().size() == 1; }));
    m_backend->signOut();
    // The listen for this user is still open, as nothing has called clear(). Whether the primary
    // calendar is added is decided when a result arrives, so the list changes from Primary to Work
    // alone.
    addStored("Work", 0);
    QVERIFY(waitUntil([&] { return names(m_store->calendars()) == QStringList{"Work"}; }));
}

void TestCalendarsProvider::streamErrorKeepsTheListAndNotifiesOnce() {
    addStored("Work", 0);
    m_store->listenToCalendars();
    QVERIFY(waitUntil([&] { return m_store->calendars().size() == 2; }));
    const QList<CalendarModel> before = m_store->calendars();

    LogCapture log("lumera.stores");
    QSignalSpy changed(m_store.get(), &CalendarsProvider::changed);
    // A number where the name should be text makes the conversion to CalendarModel fail, so this
    // result cannot replace the list.
    const QString bad =
        await(m_backend->storage().add("calendars", ValueMap{{"ownerId", m_user}, {"name", 7}}));
    QVERIFY(changed.wait());
    QCOMPARE(m_store->calendars(), before);
    QCOMPARE(log.messages().size(), 1);
    QVERIFY2(log.messages().first().startsWith("Calendars stream error: Type error: 'name'"),
             qPrintable(log.messages().first()));

    // The listen goes on: once the document is repaired, the next result is listed. Results
    // arrive in order, so a second notice of the error would have come before it.
    QCOMPARE(failureText(m_backend->storage().update("calendars", bad, {{"name", "Home"}})),
             QString());
    QVERIFY(waitUntil([&] { return m_store->calendars().size() == 3; }));
    QCOMPARE(names(m_store->calendars()), QStringList({"Primary", "Work", "Home"}));
    QCOMPARE(log.messages().size(), 1);
    // One for the error and one for the repaired result.
    QCOMPARE(changed.size(), 2);
}

void TestCalendarsProvider::secondListenLeavesOneSubscription() {
    QSignalSpy changed(m_store.get(), &CalendarsProvider::changed);
    m_store->listenToCalendars();
    m_store->listenToCalendars();
    QCOMPARE(changed.size(), 2); // one notice per call, before any result
    QCOMPARE(m_backend->database().activeListens(), 1);
    QVERIFY(waitUntil([&] { return m_store->calendars().size() == 1; }));
    const int afterFirstResult = changed.size();
    addStored("Work", 0);
    QVERIFY(waitUntil([&] { return m_store->calendars().size() == 2; }));
    addStored("Home", 0);
    QVERIFY(waitUntil([&] { return m_store->calendars().size() == 3; }));
    // One notice for each document added. A first listen left open would deliver too and raise the
    // count.
    QCOMPARE(changed.size(), afterFirstResult + 2);
    QCOMPARE(m_backend->database().activeListens(), 1);
}

void TestCalendarsProvider::clearStopsListeningAndEmptiesTheList() {
    addStored("Work", 0);
    m_store->listenToCalendars();
    QVERIFY(waitUntil([&] { return m_store->calendars().size() == 2; }));
    // Created after the list has settled, so it counts the notice of clear() alone.
    QSignalSpy changed(m_store.get(), &CalendarsProvider::changed);
    m_store->clear();
    QCOMPARE(changed.size(), 1);
    QVERIFY(m_store->calendars().isEmpty());
    // No wait here: the listen must be gone by the time clear() returns.
    QCOMPARE(m_backend->database().activeListens(), 0);
}

void TestCalendarsProvider::writesGoToTheDatabaseAndComeBackThroughTheList() {
    m_store->listenToCalendars();
    // Lets the first result in, so that the later growth to two is due to the new calendar.
    QVERIFY(waitUntil([&] { return m_store->calendars().size() == 1; }));
    CalendarModel calendar;
    calendar.ownerId = m_user;
    calendar.name = "Travel";
    calendar.emoji = "✈️";
    const QString id = await(m_store->createCalendar(calendar));
    QVERIFY(waitUntil([&] { return m_store->calendars().size() == 2; }));
    // Index 0 is the primary calendar. The id returned by the write must be the one that comes
    // back through the listen.
    QCOMPARE(m_store->calendars().at(1).id, id);

    calendar.name = "Trips";
    QCOMPARE(failureText(m_store->updateCalendar(id, calendar)), QString());
    QVERIFY(waitUntil([&] { return m_store->calendars().at(1).name == "Trips"; }));

    // An update does not create: an id without a document is an error.
    const QString missing = failureText(m_store->updateCalendar("missing", calendar));
    QVERIFY2(missing.startsWith("[database/not-found]"), qPrintable(missing));

    QCOMPARE(failureText(m_store->deleteCalendar(id)), QString());
    QVERIFY(waitUntil([&] { return m_store->calendars().size() == 1; }));
}

// The tests need an event loop but no window system, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCalendarsProvider)
#include "tst_calendars_provider.moc"
