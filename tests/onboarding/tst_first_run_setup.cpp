/*
 * Drives FirstRunSetup directly, with no widgets, and checks what it writes. A ControlledDatabase
 * wraps the fixture's database, so the tests can read the adds in order and make a chosen one
 * fail. Each test starts with a newly signed-up user: run() creates each chosen calendar followed
 * by its sample events, and shouldShow() tells whether the setup is still due. The stores are
 * built from the registry, so the wrapper has to be registered before them.
 */
#include <app/models/calendar_model.h>
#include <app/models/document_snapshot.h>
#include <app/models/event_model.h>
#include <app/onboarding/first_run_setup.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/services/plugin_registry.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/controlled_database.h>
#include <tests/support/test_support.h>

#include <QTest>

class TestFirstRunSetup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void createsTheChosenTemplatesInOrderAndMarksTheRunDone();
    void retryCreatesOnlyWhatAFailedRunLeftOut_data();
    void retryCreatesOnlyWhatAFailedRunLeftOut();
    void withoutAUserNothingIsCreated();

private:
    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<ControlledDatabase> m_database;
    std::unique_ptr<StoreScope> m_stores;
    std::unique_ptr<FirstRunSetup> m_setup;
};

void TestFirstRunSetup::init() {
    TestSupport::fixClock(2025, 3, 10);
    m_backend = std::make_unique<BackendFixture>();
    m_database = std::make_unique<ControlledDatabase>(m_backend->database());
    // The registry gets a plain pointer while m_database keeps ownership, so the wrapper must stay
    // alive as long as the stores use it.
    m_backend->registry().registerPlugin(PluginRegistry::DocumentDatabaseName, m_database.get());
    m_backend->signUp(QStringLiteral("ada@example.com"));
    m_stores = std::make_unique<StoreScope>(m_backend->registry());
    m_setup = std::make_unique<FirstRunSetup>(*m_stores);
}

void TestFirstRunSetup::cleanup() {
    // The reverse of init(): each object was built from an earlier one, so the last built goes
    // first.
    m_setup.reset();
    m_stores.reset();
    m_database.reset();
    m_backend.reset();
}

void TestFirstRunSetup::createsTheChosenTemplatesInOrderAndMarksTheRunDone() {
    QVERIFY(TestSupport::await(FirstRunSetup::shouldShow(*m_stores)));
    TestSupport::await(m_setup->run(
        true, {QStringLiteral("health"), QStringLiteral("nothing"), QStringLiteral("work")}));

    // "nothing" matches no template and is passed over without an error; each calendar is directly
    // followed by its own two events.
    QCOMPARE(m_database->addedNames(),
             (QStringList{"Health", "Marathon", "Dentist", "Work", "Team offsite", "Conference"}));
    const auto& added = m_database->added();
    QCOMPARE(added[0].data.value(QStringLiteral("color")).toString(), QStringLiteral("#F44336"));
    // The marathon is a one-day event 45 days on; it carries its calendar's id and colour.
    const EventModel marathon = EventModel::fromDocument({QStringLiteral("m"), added[1].data});
    // From 10 March, 21 days reach 31 March and the other 24 reach 24 April.
    QCOMPARE(marathon.startDay(), QDate(2025, 4, 24));
    QCOMPARE(marathon.endDay(), QDate(2025, 4, 24));
    QCOMPARE(marathon.categoryColor, QStringLiteral("#F44336"));
    QVERIFY(!marathon.calendarId.isEmpty());

    const QStringList shown = m_stores->events().selectedCalendarIds();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.first(), QStringLiteral("general"));
    // "added[1]" belongs to Health, the first template chosen, so its calendar comes right after
    // "general".
    QCOMPARE(shown[1], marathon.calendarId);
    QVERIFY(m_stores->settings().weekStartsOnMonday());
    QVERIFY(!TestSupport::await(FirstRunSetup::shouldShow(*m_stores)));
}

void TestFirstRunSetup::retryCreatesOnlyWhatAFailedRunLeftOut_data() {
    QTest::addColumn<QString>("collection");
    // Counts adds within the named collection only: event 3 is "Mom birthday", since "Countryside"
    // and "Beach trip" were the first two.
    QTest::addColumn<int>("nth");
    QTest::addColumn<QStringList>("afterFailure");

    QTest::newRow("second calendar fails")
        << CalendarModel::collection << 2 << QStringList{"Travel", "Countryside", "Beach trip"};
    QTest::newRow("a sample of the first calendar fails")
        << EventModel::collection << 2 << QStringList{"Travel", "Countryside"};
    QTest::newRow("first sample of the second calendar fails")
        << EventModel::collection << 3
        << QStringList{"Travel", "Countryside", "Beach trip", "Family"};
}

void TestFirstRunSetup::retryCreatesOnlyWhatAFailedRunLeftOut() {
    QFETCH(QString, collection);
    QFETCH(int, nth);
    QFETCH(QStringList, afterFailure);

    m_database->failAdd(collection, nth);
    const QStringList chosen{QStringLiteral("travel"), QStringLiteral("family")};
    QVERIFY_THROWS_EXCEPTION(std::exception, TestSupport::await(m_setup->run(false, chosen)));
    QCOMPARE(m_database->addedNames(), afterFailure);
    QVERIFY(TestSupport::await(FirstRunSetup::shouldShow(*m_stores)));

    // The failure strikes once, so the same call now goes through. The list spans both runs, so a
    // calendar or event made twice would show up in it as a duplicate.
    TestSupport::await(m_setup->run(false, chosen));
    QCOMPARE(m_database->addedNames(), (QStringList{"Travel", "Countryside", "Beach trip", "Family",
                                                    "Mom birthday", "Family reunion"}));
    QCOMPARE(m_stores->events().selectedCalendarIds().size(), 3);
    QVERIFY(!TestSupport::await(FirstRunSetup::shouldShow(*m_stores)));
}

void TestFirstRunSetup::withoutAUserNothingIsCreated() {
    m_backend->signOut();
    QVERIFY(!TestSupport::await(FirstRunSetup::shouldShow(*m_stores)));
    // Returns normally rather than throwing, and the Monday choice is dropped along with the
    // template.
    TestSupport::await(m_setup->run(true, {QStringLiteral("work")}));
    QVERIFY(m_database->added().isEmpty());
    QVERIFY(!m_stores->settings().weekStartsOnMonday());
}

QTEST_MAIN(TestFirstRunSetup)
#include "tst_first_run_setup.moc"
