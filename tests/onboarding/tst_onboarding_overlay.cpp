/*
 * Drives the onboarding overlay in a real window, through clicks and its own methods, and checks
 * what reaches the stores. The overlay goes from step 0 (welcome) through step 1 (week start) to
 * step 2 (calendars), where creation starts and runs asynchronously; its callback raises
 * m_completed, which the tests wait for. init() prepares a signed-up user and the wrapped
 * database, but the window appears only when a test calls open(). That leaves room to arm a
 * failure first, or to test the flag without any window.
 */
#include <app/main.h>
#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/onboarding/first_run_setup.h>
#include <app/onboarding/onboarding_overlay.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/services/document_database.h>
#include <app/ui/overlay_host.h>
#include <app/ui/snackbar_helper.h>
#include <app/ui/style/theme.h>
#include <platform/preferences/settings_preference_store.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/controlled_database.h>
#include <tests/support/test_support.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestOnboardingOverlay : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shouldShowFollowsTheFlagPerUserAndMachine();
    void stepsAndTheCalendarsHint();
    void chipsAreAsWideAsWhatTheyShow();
    void workAloneOnMondayCreatesItsCalendarAndSamples();
    void templatesAreCreatedInTheOrderChosen();
    void failureKeepsWhatWasMadeAndRetryCreatesOnlyTheRest();

private:
    void open();
    void click(const QString& objectName);
    QList<CalendarModel> storedCalendars();
    QList<EventModel> storedEvents();

    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<ControlledDatabase> m_database;
    std::unique_ptr<StoreScope> m_stores;
    std::unique_ptr<QWidget> m_window;
    // Belongs to m_window through Qt's parent ownership, so it is usable from open() until
    // cleanup() and must not be deleted here.
    OnboardingOverlay* m_overlay = nullptr;
    QString m_userId;
    int m_completed = 0;
};

void TestOnboardingOverlay::init() {
    TestSupport::fixClock(2025, 3, 10);
    m_backend = std::make_unique<BackendFixture>();
    m_database = std::make_unique<ControlledDatabase>(m_backend->database());
    m_backend->registry().registerPlugin(PluginRegistry::DocumentDatabaseName, m_database.get());
    m_userId = m_backend->signUp(QStringLiteral("ada@example.com"));
    m_stores = std::make_unique<StoreScope>(m_backend->registry());
    m_completed = 0;
}

void TestOnboardingOverlay::cleanup() {
    // The window goes first because the overlay in it was given a reference to the stores.
    m_window.reset();
    m_stores.reset();
    m_database.reset();
    m_backend.reset();
}

void TestOnboardingOverlay::open() {
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    new OverlayHost(m_window.get());
    m_overlay = new OnboardingOverlay(
        *m_stores, [this] { ++m_completed; }, m_window.get());
    // The window has no layout, so the overlay is sized by hand to cover it.
    m_overlay->setGeometry(m_window->rect());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestOnboardingOverlay::click(const QString& objectName) {
    auto* button = m_overlay->findChild<QAbstractButton*>(objectName);
    // findChild() also finds widgets on steps that are not showing, so being found is not enough:
    // the button must be visible to be clicked.
    QVERIFY2(button && button->isVisible(), qPrintable(objectName));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Reads the fixture's storage rather than the wrapper's record of adds, so it shows what is really
// kept for m_userId.
QList<CalendarModel> TestOnboardingOverlay::storedCalendars() {
    QList<CalendarModel> out;
    for (const auto& doc : TestSupport::await(m_backend->storage().get(
             {CalendarModel::collection, QStringLiteral("ownerId"), m_userId})))
        out.append(CalendarModel::fromDocument(doc));
    return out;
}

QList<EventModel> TestOnboardingOverlay::storedEvents() {
    QList<EventModel> out;
    for (const auto& doc : TestSupport::await(m_backend->storage().get(
             {EventModel::collection, QStringLiteral("userId"), m_userId})))
        out.append(EventModel::fromDocument(doc));
    return out;
}

void TestOnboardingOverlay::shouldShowFollowsTheFlagPerUserAndMachine() {
    PluginRegistry& registry = m_backend->registry();
    QVERIFY(TestSupport::await(FirstRunSetup::shouldShow(*m_stores)));
    // Sets the flag without running a setup, so the change in shouldShow() comes from the flag
    // alone.
    TestSupport::await(FirstRunSetup::markComplete(*m_stores));
    QVERIFY(!TestSupport::await(FirstRunSetup::shouldShow(*m_stores)));
    QCOMPARE(SettingsProvider::onboardingKey(m_userId),
             QStringLiteral("onboarding_completed_") + m_userId);

    // Another user on this machine still has to see it.
    m_backend->signOut();
    m_backend->signUp(QStringLiteral("grace@example.com"));
    QVERIFY(TestSupport::await(FirstRunSetup::shouldShow(*m_stores)));

    // The flag lives on the machine: another machine's preferences have no flag.
    QTemporaryDir otherMachine;
    SettingsPreferenceStore otherPreferences(otherMachine.filePath(QStringLiteral("p.ini")));
    m_backend->signOut();
    // The first user's flag is already set in the original preferences, so a true answer below can
    // only come from the replaced ones.
    m_backend->signIn(QStringLiteral("ada@example.com"));
    registry.registerPlugin(PluginRegistry::PreferencesName, &otherPreferences);
    // Built after the new preferences are registered, so that it picks them up; m_stores was made
    // with the old ones.
    StoreScope otherStores(registry);
    QVERIFY(TestSupport::await(FirstRunSetup::shouldShow(otherStores)));

    m_backend->signOut();
    // The flag is still unset here, so it is the missing user alone that makes the answer false.
    QVERIFY(!TestSupport::await(FirstRunSetup::shouldShow(otherStores)));
}

void TestOnboardingOverlay::stepsAndTheCalendarsHint() {
    open();
    QCOMPARE(m_overlay->currentStep(), 0);
    click(QStringLiteral("GetStartedButton"));
    QCOMPARE(m_overlay->currentStep(), 1);
    QVERIFY(!m_overlay->weekStartsOnMonday()); // starts at Sunday whatever the settings say
    click(QStringLiteral("MondayOption"));
    QVERIFY(m_overlay->weekStartsOnMonday());
    click(QStringLiteral("ContinueButton"));
    QCOMPARE(m_overlay->currentStep(), 2);

    auto* create = m_overlay->findChild<QPushButton*>(QStringLiteral("CreateButton"));
    QVERIFY(create && !create->isEnabled());
    // Shown as "Create & Start": no "&" may turn the next letter into a shortcut mark.
    QCOMPARE(create->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
             QStringLiteral("Create & Start"));
    QVERIFY(QKeySequence::mnemonic(create->text()).isEmpty());
    QList<QLabel*> hints;
    for (auto* label : m_overlay->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Please select at least one calendar"))
            hints.append(label);
    // The search spans the labels of all steps, so it also proves that the hint exists only once.
    QCOMPARE(hints.size(), 1);
    QVERIFY(hints.first()->isVisible());

    click(QStringLiteral("chip-health"));
    QVERIFY(create->isEnabled());
    QVERIFY(!hints.first()->isVisible());
    // A second click takes the choice back, leaving nothing chosen, so the button is disabled
    // again.
    click(QStringLiteral("chip-health"));
    QVERIFY(!create->isEnabled());

    m_overlay->previousStep();
    QCOMPARE(m_overlay->currentStep(), 1);
    QVERIFY(m_overlay->weekStartsOnMonday()); // choices survive moving between steps
    m_overlay->previousStep();
    // One call more than needed: going back from step 0 stays at step 0.
    m_overlay->previousStep();
    QCOMPARE(m_overlay->currentStep(), 0);
}

// An unchosen chip keeps no room for the tick; choosing one widens it for the tick, and the
// chips after it make way as it grows.
void TestOnboardingOverlay::chipsAreAsWideAsWhatTheyShow() {
    open();
    click(QStringLiteral("GetStartedButton"));
    click(QStringLiteral("ContinueButton"));
    auto* work = m_overlay->findChild<QAbstractButton*>(QStringLiteral("chip-work"));
    auto* personal = m_overlay->findChild<QAbstractButton*>(QStringLiteral("chip-personal"));
    QVERIFY(work && personal);
    QVERIFY(TestSupport::waitUntil([&] { return work->isVisible(); }));
    // QRect::right() is x + width - 1, so this is one more than the visible space: a chip at 0,
    // 100 wide, with the next at 108, gives 9. Measured the same way each time, it still compares
    // exactly.
    const int gap = personal->x() - work->geometry().right();
    const int unchosen = work->width();
    // Padding, emoji, gap and the name, and nothing more.
    const int content = 14 * 2 + 18 + 4 + 8 +
                        QFontMetrics(Theme::font(14, QFont::Medium)).horizontalAdvance("Work");
    QCOMPARE(unchosen, content);

    click(QStringLiteral("chip-work"));
    // The tick adds at least 22 pixels. The width grows over time, so it is polled rather than
    // read right after the click.
    QVERIFY(TestSupport::waitUntil([&] { return work->width() >= unchosen + 6 + 16; }));
    QCOMPARE(work->width(), work->sizeHint().width());
    // An unchanged gap means the next chip moved by exactly as much as this one grew.
    QCOMPARE(personal->x() - work->geometry().right(), gap);

    click(QStringLiteral("chip-work"));
    QVERIFY(TestSupport::waitUntil([&] { return work->width() == unchosen; }));
    QCOMPARE(personal->x() - work->geometry().right(), gap);
}

void TestOnboardingOverlay::workAloneOnMondayCreatesItsCalendarAndSamples() {
    open();
    m_overlay->nextStep();
    m_overlay->setWeekStartsOnMonday(true);
    m_overlay->nextStep();
    click(QStringLiteral("chip-work"));
    click(QStringLiteral("CreateButton"));
    // The click only starts the work; m_completed can rise only once the event loop runs, in the
    // wait below.
    QVERIFY(m_overlay->isCreating());
    QTRY_COMPARE_WITH_TIMEOUT(m_completed, 1, 10000);

    QVERIFY(m_stores->settings().weekStartsOnMonday());
    const auto calendars = storedCalendars();
    QCOMPARE(calendars.size(), 1);
    QCOMPARE(calendars[0].name, QStringLiteral("Work"));
    QCOMPARE(calendars[0].emoji, QStringLiteral("💼"));
    QCOMPARE(calendars[0].color, std::optional<QString>(QStringLiteral("#2196F3")));
    QCOMPARE(calendars[0].order, 0);

    auto events = storedEvents();
    // The query promises no order, so the events are sorted by day before being checked by
    // position.
    std::sort(events.begin(), events.end(),
              [](const auto& a, const auto& b) { return a.startDay() < b.startDay(); });
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0].title, QStringLiteral("Team offsite"));
    // Twelve days after the fixed 10 March; the end day is inclusive, so the offsite covers three
    // days.
    QCOMPARE(events[0].startDay(), QDate(2025, 3, 22));
    QCOMPARE(events[0].endDay(), QDate(2025, 3, 24));
    QCOMPARE(events[1].title, QStringLiteral("Conference"));
    // Thirty days on: 21 to reach 31 March, then 9 into April.
    QCOMPARE(events[1].startDay(), QDate(2025, 4, 9));
    QCOMPARE(events[1].endDay(), QDate(2025, 4, 9));
    for (const auto& event : events) {
        QCOMPARE(event.calendarId, calendars[0].id);
        QCOMPARE(event.categoryColor, QStringLiteral("#2196F3"));
    }

    // "general" is selected although it is not among the stored calendars, of which there is just
    // one.
    QCOMPARE(m_stores->events().selectedCalendarIds(),
             (QStringList{QStringLiteral("general"), calendars[0].id}));
    QVERIFY(!TestSupport::await(FirstRunSetup::shouldShow(*m_stores)));
}

void TestOnboardingOverlay::templatesAreCreatedInTheOrderChosen() {
    open();
    m_overlay->nextStep();
    m_overlay->nextStep();
    m_overlay->toggleTemplate(QStringLiteral("travel"));
    m_overlay->toggleTemplate(QStringLiteral("work"));
    // On the last step, nextStep() starts the creation just as the button does.
    m_overlay->nextStep();
    QTRY_COMPARE_WITH_TIMEOUT(m_completed, 1, 10000);
    // Calendars by name, events by title, in the order they were added.
    QCOMPARE(m_database->addedNames(), (QStringList{"Travel", "Countryside", "Beach trip", "Work",
                                                    "Team offsite", "Conference"}));
}

void TestOnboardingOverlay::failureKeepsWhatWasMadeAndRetryCreatesOnlyTheRest() {
    // Work is chosen first, so the second calendar to be added, and the one that fails, is Health.
    m_database->failAdd(CalendarModel::collection, 2);
    open();
    m_overlay->nextStep();
    m_overlay->nextStep();
    m_overlay->toggleTemplate(QStringLiteral("work"));
    m_overlay->toggleTemplate(QStringLiteral("health"));
    click(QStringLiteral("CreateButton"));
    // Creation also ends on failure, without the callback, so this waits on isCreating() instead
    // of m_completed.
    QTRY_VERIFY(!m_overlay->isCreating());
    QCOMPARE(m_completed, 0);
    QCOMPARE(
        NoticeQueue::of(m_window.get())->currentMessage(),
        QStringLiteral("Setup failed: [database/unavailable] disk is full. Please try again."));
    // Work was finished with both its events before the failure, and nothing is rolled back.
    QCOMPARE(storedCalendars().size(), 1);
    QCOMPARE(storedEvents().size(), 2);
    QCOMPARE(m_overlay->currentStep(), 2);
    QVERIFY(TestSupport::await(FirstRunSetup::shouldShow(*m_stores)));

    // A second "Create & Start" makes only the second template's calendar and events.
    click(QStringLiteral("CreateButton"));
    QTRY_COMPARE_WITH_TIMEOUT(m_completed, 1, 10000);
    const auto calendars = storedCalendars();
    QCOMPARE(calendars.size(), 2);
    // Two events for each calendar; had Work been made again there would be six.
    QCOMPARE(storedEvents().size(), 4);
    QStringList names;
    for (const auto& c : calendars)
        names.append(c.name);
    names.sort();
    QCOMPARE(names, (QStringList{"Health", "Work"}));
    QCOMPARE(m_stores->events().selectedCalendarIds().size(), 3);
}

QTEST_MAIN(TestOnboardingOverlay)
#include "tst_onboarding_overlay.moc"
