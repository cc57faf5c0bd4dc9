// The calendar screen: start of the live lists, the three columns and the 950-pixel rule,
// the collapsed Timeline strip, the calendar keys and the event dialog requests.
#include <tests/support/named_child.h>
#include <tests/support/stores_fixture.h>
#include <tests/support/year_view_test_data.h>

#include <host/accessibility_setup.h>

#include <app/calendars/calendar_selector_panel.h>
#include <app/onboarding/first_run_setup.h>
#include <app/onboarding/onboarding_overlay.h>
#include <app/screens/calendar_screen.h>
#include <app/services/plugin_registry.h>
#include <app/services/preference_store.h>
#include <app/timeline/collapsed_sidebar.h>
#include <app/timeline/events_sidebar.h>
#include <app/timeline/timeline_card_list.h>
#include <app/ui/cross_fade_switcher.h>
#include <app/ui/snackbar_helper.h>
#include <app/utils/clock.h>
#include <app/year_view/month_grid.h>
#include <app/year_view/year_calendar.h>

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace YearViewTestData;
using TestSupport::waitUntil;

Q_DECLARE_METATYPE(std::optional<EventModel>)

namespace {

// The screen's right column (the Timeline or its strip) and what it shows now.
QWidget* sidebarArea(const CalendarScreen* screen) {
    return TestSupport::namedChild<QWidget>(screen, "SidebarArea");
}
QWidget* currentSidebar(const CalendarScreen* screen) {
    return TestSupport::namedChild<CrossFadeSwitcher>(screen, "SidebarArea")->current();
}
// The first-run guide above the page, while it is due.
OnboardingOverlay* onboardingOverlay(const CalendarScreen* screen) {
    return screen->findChild<OnboardingOverlay*>("OnboardingOverlay");
}

// A signed-in user with `calendarCount` calendars besides the primary one, stored before
// the screen starts; the screen itself starts the live lists.
struct Screen : StoresFixture {
    QStringList stored;
    CalendarScreen* screen = nullptr;
    QWidget window;

    explicit Screen(int calendarCount = 2, const QList<EventModel>& events = {},
                    QSize size = {1200, 800}, bool firstRun = false) {
        if (!firstRun)
            TestSupport::await(FirstRunSetup::markComplete(*stores));
        for (int i = 0; i < calendarCount; ++i)
            stored << addCalendar(QStringLiteral("Calendar %1").arg(i), "#4CAF50", i);
        for (EventModel event : events) {
            if (event.calendarId == "work")
                event.calendarId = stored.value(0);
            addEvent(event);
        }
        screen = new CalendarScreen(*stores, &window);
        window.resize(size);
        screen->resize(size);
    }
    void show() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    void showAndWait(int eventCount = 0) {
        show();
        QVERIFY(waitUntil([&] {
            return calendars().calendars().size() == stored.size() + 1 &&
                   events().events().size() == eventCount;
        }));
    }
    // Sends a key to the year view, which holds the keyboard; gives whether it was handled.
    bool key(int key, Qt::KeyboardModifiers modifiers = {}, bool repeat = false) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(screen->yearCalendar(), &press);
        return press.isAccepted();
    }
};

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TestCalendarScreen : public QObject {
    Q_OBJECT
private slots:
    // The names assistive tools read, as the program gives them.
    void initTestCase() { setupAccessibility(); }
    void init() { TestSupport::fixClock(2025, 3, 15); }

    void listensStartAfterTheFirstFrameInOrder();
    void threeColumns();
    void sidebarNeedsA950PixelPage_data();
    void sidebarNeedsA950PixelPage();
    void sidebarCrossFadesToTheStripAndBack();
    void digitKeys_data();
    void digitKeys();
    void keyOneWithoutCalendarsSetsAnEmptySelection();
    void stripShowsTheNextTenEvents();
    void stripShowsTheIconForAnEmptySelection();
    void eventDialogRequests();
    void firstRunShowsTheGuideAboveThePage();
    void unreadableEventsAreToldInOneNotice();
    void aHeldKeyActsOnce_data();
    void aHeldKeyActsOnce();
    void midnightMovesToday();
    void resizeAcrossTheTimelineKeepsTheTopMonth_data();
    void resizeAcrossTheTimelineKeepsTheTopMonth();
    void tabRingStopsAreVisibleNamedControls_data();
    void tabRingStopsAreVisibleNamedControls();
};

void TestCalendarScreen::listensStartAfterTheFirstFrameInOrder() {
    Screen screen;
    QStringList order;
    connect(&screen.events(), &EventsProvider::changed, this, [&] { order << "events"; });
    connect(&screen.calendars(), &CalendarsProvider::changed, this, [&] { order << "calendars"; });
    screen.window.show();
    QVERIFY(order.isEmpty()); // not while the first frame is built
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
    QVERIFY(waitUntil([&] { return order.size() >= 2; }));
    QCOMPARE(order.mid(0, 2), (QStringList{"events", "calendars"}));
    QVERIFY(waitUntil([&] { return screen.calendars().calendars().size() == 3; }));
    // The events of the loaded months, the Timeline's next events and series, the calendars.
    QCOMPARE(screen.backend.database().activeListens(), 4);
    // Shown again (hidden and back): no second start.
    screen.window.hide();
    screen.window.show();
    QVERIFY(TestSupport::settle(screen.backend.database()));
    QCOMPARE(screen.backend.database().activeListens(), 4);
}

void TestCalendarScreen::threeColumns() {
    Screen screen;
    screen.showAndWait();
    auto* left = screen.screen->findChild<CalendarSelectorPanel*>();
    QVERIFY(left);
    QCOMPARE(left->geometry(), QRect(0, 0, 220, 800));
    QCOMPARE(currentSidebar(screen.screen)->objectName(), QStringLiteral("sidebar-open"));
    auto* right = qobject_cast<EventsSidebar*>(currentSidebar(screen.screen));
    QVERIFY(right && right->isVisible());
    QCOMPARE(right->width(), 240);
    QCOMPARE(sidebarArea(screen.screen)->geometry().right(), 1199);
    // The year view takes the rest, and the keyboard.
    QCOMPARE(screen.screen->yearCalendar()->geometry(), QRect(220, 0, 740, 800));
    QVERIFY(screen.screen->yearCalendar()->hasFocus());
    QCOMPARE(screen.screen->yearCalendar()->months().first(), (MonthData{2024, 1}));
}

void TestCalendarScreen::sidebarNeedsA950PixelPage_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("timelineOpen");
    QTest::addColumn<bool>("shown");
    QTest::newRow("949, open") << 949 << true << false;
    QTest::newRow("950, open") << 950 << true << true;
    QTest::newRow("949, strip") << 949 << false << false;
    QTest::newRow("950, strip") << 950 << false << true;
}

void TestCalendarScreen::sidebarNeedsA950PixelPage() {
    QFETCH(int, width);
    QFETCH(bool, timelineOpen);
    QFETCH(bool, shown);
    Screen screen;
    screen.showAndWait();
    screen.screen->setShowTimeline(timelineOpen);
    screen.window.resize(width, 700);
    screen.screen->resize(width, 700);
    QTRY_COMPARE(sidebarArea(screen.screen)->isVisible(), shown);
    QCOMPARE(screen.screen->showTimeline(), timelineOpen); // kept for when the window grows
    screen.screen->resize(1200, 700);
    QTRY_VERIFY(sidebarArea(screen.screen)->isVisible());
}

void TestCalendarScreen::sidebarCrossFadesToTheStripAndBack() {
    Screen screen;
    screen.showAndWait();
    auto* switcher = qobject_cast<CrossFadeSwitcher*>(sidebarArea(screen.screen));
    QVERIFY(switcher);
    screen.screen->setShowTimeline(false);
    QVERIFY(switcher->isFading());
    QCOMPARE(switcher->width(), 240); // as wide as the wider one while both show
    QTRY_VERIFY(!switcher->isFading());
    QCOMPARE(currentSidebar(screen.screen)->objectName(), QStringLiteral("sidebar-collapsed"));
    QTRY_COMPARE(switcher->width(), 36);
    QCOMPARE(screen.screen->findChildren<QWidget*>("sidebar-open").size(), 0);

    auto* strip = qobject_cast<CollapsedSidebar*>(currentSidebar(screen.screen));
    QVERIFY(strip);
    QCOMPARE(strip->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(18, 300));
    QVERIFY(screen.screen->showTimeline());
    QTRY_VERIFY(!switcher->isFading());
    QCOMPARE(currentSidebar(screen.screen)->objectName(), QStringLiteral("sidebar-open"));
    QTRY_COMPARE(switcher->width(), 240);
}

void TestCalendarScreen::digitKeys_data() {
    // Calendars: primary, A, B, C (ids g, a, b, c below). Selection before, key, after.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("after");
    const Qt::KeyboardModifiers none;
    QTest::newRow("1 with all selected selects none")
        << "g,a,b,c" << int(Qt::Key_1) << none << true << "";
    QTest::newRow("1 with some selected selects all")
        << "a,b" << int(Qt::Key_1) << none << true << "g,a,b,c";
    QTest::newRow("1 while unset selects all")
        << "unset" << int(Qt::Key_1) << none << true << "g,a,b,c";
    QTest::newRow("2 toggles the primary calendar")
        << "a" << int(Qt::Key_2) << none << true << "a,g";
    QTest::newRow("3 toggles the first stored calendar off")
        << "a,b" << int(Qt::Key_3) << none << true << "b";
    QTest::newRow("5 toggles the third stored calendar")
        << "" << int(Qt::Key_5) << none << true << "c";
    QTest::newRow("9 beyond the list does nothing, handled")
        << "a" << int(Qt::Key_9) << none << true << "a";
    QTest::newRow("2 while unset changes nothing")
        << "unset" << int(Qt::Key_2) << none << true << "";
    QTest::newRow("keypad digits do not count")
        << "a" << int(Qt::Key_2) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << "a";
    QTest::newRow("0 is not a calendar key") << "a" << int(Qt::Key_0) << none << false << "a";
    QTest::newRow("Ctrl with a digit still counts")
        << "a" << int(Qt::Key_2) << Qt::KeyboardModifiers(Qt::ControlModifier) << true << "a,g";
}

void TestCalendarScreen::digitKeys() {
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Screen screen(3);
    screen.showAndWait();
    const QStringList ids = screen.calendarIds();
    const auto toIds = [&](const QString& letters) {
        QStringList out;
        for (const QString& letter : letters.split(',', Qt::SkipEmptyParts))
            out << ids.at(QStringLiteral("gabc").indexOf(letter));
        return out;
    };
    if (before != "unset")
        screen.events().setSelectedCalendars(toIds(before));
    QTEST(screen.key(key, modifiers), "handled");
    QFETCH(QString, after);
    QCOMPARE(screen.events().selectedCalendarIds(), toIds(after));
    // A held key acts once.
    const QStringList settled = screen.events().selectedCalendarIds();
    QVERIFY(!screen.key(key, modifiers, true));
    QCOMPARE(screen.events().selectedCalendarIds(), settled);
}

void TestCalendarScreen::keyOneWithoutCalendarsSetsAnEmptySelection() {
    Screen screen(1);
    // Before the lists arrive there are no calendars: key 1 sets an empty selection...
    QVERIFY(screen.key(Qt::Key_1));
    QVERIFY(screen.events().selectedCalendarIds().isEmpty());
    screen.showAndWait();
    // ...which is set, so toggling now works.
    QVERIFY(screen.key(Qt::Key_2));
    QCOMPARE(screen.events().selectedCalendarIds(), QStringList{"general"});
}

void TestCalendarScreen::stripShowsTheNextTenEvents() {
    QList<EventModel> events;
    events << makeEvent("Running", QDate(2025, 3, 14), QDate(2025, 3, 21)) // began yesterday
           << makeEvent("Past", QDate(2025, 3, 1));
    for (int i = 11; i >= 0; --i) // stored latest first
        events << makeEvent(QStringLiteral("In %1 days").arg(i), QDate(2025, 3, 15).addDays(i));
    Screen screen(1, events);
    screen.showAndWait(int(events.size()));
    screen.events().setSelectedCalendars(screen.calendarIds());
    screen.screen->setShowTimeline(false);
    auto* strip = qobject_cast<CollapsedSidebar*>(currentSidebar(screen.screen));
    QVERIFY(strip);
    const QList<CollapsedSidebar::Entry> entries = strip->entries();
    QCOMPARE(entries.size(), 10);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(entries[i].day, QString::number(QDate(2025, 3, 15).addDays(i).day()));
    QVERIFY(entries[0].isToday);
    QVERIFY(!entries[1].isToday);
    // Today's day number is drawn in indigo.
    QTRY_VERIFY(!sidebarArea(screen.screen)->findChild<QWidget*>("sidebar-open"));
    const QImage image = strip->grab().toImage();
    int indigo = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            indigo += image.pixel(x, y) == 0xFF3949AB;
    QVERIFY(indigo > 0);
}

void TestCalendarScreen::stripShowsTheIconForAnEmptySelection() {
    Screen screen(1, {makeEvent("Soon", QDate(2025, 3, 20), "work")});
    screen.showAndWait(1);
    screen.screen->setShowTimeline(false);
    auto* strip = qobject_cast<CollapsedSidebar*>(currentSidebar(screen.screen));
    screen.events().setSelectedCalendars(screen.calendarIds());
    QCOMPARE(strip->entries().size(), 1);
    screen.events().setSelectedCalendars({});
    QVERIFY(strip->entries().isEmpty());
}

void TestCalendarScreen::eventDialogRequests() {
    Screen screen(1, {makeEvent("Lunch", QDate(2025, 3, 20), "work")});
    screen.showAndWait(1);
    screen.events().setSelectedCalendars(screen.calendarIds());
    QSignalSpy requests(screen.screen, &CalendarScreen::eventDialogRequested);
    // A range picked in the year view.
    DesktopYearCalendar* year = screen.screen->yearCalendar();
    QTest::keyClick(year, Qt::Key_N);
    QVERIFY(requests.wait());
    QCOMPARE(requests.last()[0].toDate(), QDate(2025, 3, 15));
    QCOMPARE(requests.last()[1].toDate(), QDate(2025, 3, 15));
    QVERIFY(!requests.last()[2].value<std::optional<EventModel>>().has_value());
    // An event opened.
    const EventModel lunch = screen.events().events().first();
    screen.screen->onEventTap(lunch);
    QCOMPARE(requests.last()[0].toDate(), QDate(2025, 3, 20));
    QCOMPARE(requests.last()[1].toDate(), QDate(2025, 3, 20));
    QCOMPARE(requests.last()[2].value<std::optional<EventModel>>()->title, QStringLiteral("Lunch"));
}

void TestCalendarScreen::firstRunShowsTheGuideAboveThePage() {
    Screen later;
    later.showAndWait();
    // A barrier: the screen's read of the first-run mark is queued before this one.
    QVERIFY(TestSupport::processPostedEvents());
    TestSupport::await(later.backend.registry()
                           .get<PreferenceStore>(PluginRegistry::PreferencesName)
                           ->read(QStringLiteral("barrier")));
    QVERIFY(!later.screen->showOnboarding());
    QVERIFY(!onboardingOverlay(later.screen));

    Screen first(2, {}, {1200, 800}, true);
    first.showAndWait();
    QVERIFY(waitUntil([&] { return onboardingOverlay(first.screen) != nullptr; }));
    QVERIFY(first.screen->showOnboarding());
    OnboardingOverlay* overlay = onboardingOverlay(first.screen);
    QCOMPARE(overlay->geometry(), first.screen->rect());
    QVERIFY(overlay->isVisible());
    // Completing the guide removes it and gives the keyboard back to the year view.
    TestSupport::await(overlay->completeOnboarding());
    QVERIFY(!first.screen->showOnboarding());
    QVERIFY(waitUntil([&] { return first.screen->findChild<OnboardingOverlay*>() == nullptr; }));
    QVERIFY(first.screen->yearCalendar()->hasFocus());
}

void TestCalendarScreen::unreadableEventsAreToldInOneNotice() {
    Screen screen(
        1, {makeEvent("Dentist", QDate(2025, 3, 20)), makeEvent("Trip", QDate(2025, 3, 22))});
    // Stored by another program: a title that is a number.
    ValueMap unreadable = makeEvent("Broken", QDate(2025, 3, 21)).toMap();
    unreadable.insert(QStringLiteral("userId"), screen.userId);
    unreadable.insert(QStringLiteral("title"), 42);
    TestSupport::await(screen.backend.storage().add(EventModel::collection, unreadable));
    screen.showAndWait(2);
    QTRY_COMPARE(NoticeQueue::of(screen.screen)->currentMessage(),
                 QStringLiteral("1 event could not be read"));
    QCOMPARE(NoticeQueue::of(screen.screen)->pendingCount(), 0);
}

void TestCalendarScreen::aHeldKeyActsOnce_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("arrow, at the year view") << int(Qt::Key_Right);
    QTest::newRow("digit, passed on to the screen") << int(Qt::Key_2);
}

// Whatever the platform's repeat flag says: presses with no release between them, and a
// press at the very instant of its key's release, are the window system's repeats.
void TestCalendarScreen::aHeldKeyActsOnce() {
    QFETCH(int, key);
    Screen screen(1);
    screen.showAndWait();
    screen.events().setSelectedCalendars(screen.calendarIds());
    DesktopYearCalendar* year = screen.screen->yearCalendar();
    QSignalSpy selectionChanges(&screen.events(), &EventsProvider::changed);
    const QDate start = year->focusedDate();
    const auto send = [&](QEvent::Type type, quint64 at) {
        QKeyEvent event(type, key, Qt::NoModifier);
        event.setTimestamp(at);
        QCoreApplication::sendEvent(year, &event);
    };
    const auto acted = [&] {
        return key == Qt::Key_Right ? int(start.daysTo(year->focusedDate()))
                                    : int(selectionChanges.size());
    };

    send(QEvent::KeyPress, 100); // held: no release between the presses
    send(QEvent::KeyPress, 140);
    send(QEvent::KeyPress, 180);
    send(QEvent::KeyRelease, 200);
    QCOMPARE(acted(), 1);
    send(QEvent::KeyPress, 300); // held, repeated as a release and a press at one instant
    send(QEvent::KeyRelease, 340);
    send(QEvent::KeyPress, 340);
    send(QEvent::KeyRelease, 400);
    QCOMPARE(acted(), 2);
    send(QEvent::KeyPress, 500); // pressed again
    send(QEvent::KeyRelease, 560);
    QCOMPARE(acted(), 3);
}

// The program runs for days: at midnight "today", the greyed past and the Timeline's day
// texts move on by themselves, without anything else asking for a repaint.
void TestCalendarScreen::midnightMovesToday() {
    TestSupport::fixClock(2025, 3, 15, 23, 59);
    Screen screen(1, {makeEvent("Dentist", QDate(2025, 3, 16))});
    screen.showAndWait(1);
    screen.events().setSelectedCalendars(screen.calendarIds());
    DesktopYearCalendar* year = screen.screen->yearCalendar();
    DesktopMonthGrid* march = year->gridFor({2025, 3});
    auto* timeline = currentSidebar(screen.screen)->findChild<TimelineCardList*>();
    QVERIFY(march && timeline);
    QVERIFY(waitUntil([&] { return timeline->entries().size() == 1; }));
    QVERIFY(!timeline->entries().first().beginsToday);
    const QString tomorrowLine = timeline->entries().first().dateLine;
    QCOMPARE(year->focusedDate(), QDate(2025, 3, 15));
    QVERIFY(march->dayCell(15).isToday && !march->dayCell(15).isPast);
    QVERIFY(waitUntil([&] { return march->isVisible() && !march->visibleRegion().isEmpty(); }));
    PaintCounter painted(march);

    Clock::advance(qint64{2} * 60 * 1000);
    QVERIFY(waitUntil([&] { return painted.paints > 0; }));
    QVERIFY(march->dayCell(16).isToday);
    QVERIFY(march->dayCell(15).isPast);
    QVERIFY(waitUntil([&] { return timeline->entries().first().beginsToday; }));
    QVERIFY(timeline->entries().first().dateLine != tomorrowLine);
    // An unmoved focus is today's.
    QCOMPARE(year->focusedDate(), QDate(2025, 3, 16));
}

void TestCalendarScreen::resizeAcrossTheTimelineKeepsTheTopMonth_data() {
    QTest::addColumn<QDate>("today");
    QTest::newRow("November") << QDate(2025, 11, 20);
    QTest::newRow("March") << QDate(2025, 3, 15);
}

// The Timeline folds away below 950 pixels: the year view gets three columns instead of two
// and back again. The month at the top stays the same, however often that happens.
void TestCalendarScreen::resizeAcrossTheTimelineKeepsTheTopMonth() {
    QFETCH(QDate, today);
    TestSupport::fixClock(today.year(), today.month(), today.day());
    Screen screen;
    screen.showAndWait();
    DesktopYearCalendar* year = screen.screen->yearCalendar();
    QScrollBar* bar = year->scrollArea()->verticalScrollBar();
    const auto topMonth = [&] {
        for (const MonthData& month : year->months())
            if (DesktopMonthGrid* grid = year->gridFor(month);
                grid && grid->geometry().bottom() >= bar->value())
                return month;
        return MonthData{};
    };
    QTest::keyClick(year, Qt::Key_T);
    QVERIFY(waitUntil([&] { return !year->isJumpingToToday() && bar->value() > 0; }));
    QVERIFY(waitUntil([&] { return bar->value() == year->gridFor(MonthData::of(today))->y(); }));
    const MonthData top = topMonth();

    for (int round = 0; round < 2; ++round) {
        for (int width : {949, 1200}) {
            screen.window.resize(width, 800);
            screen.screen->resize(width, 800);
            QVERIFY(waitUntil([&] {
                return year->width() == screen.screen->width() - 220 - (width >= 950 ? 240 : 0);
            }));
            QCoreApplication::processEvents();
        }
        QCOMPARE(topMonth(), top);
    }
}

void TestCalendarScreen::tabRingStopsAreVisibleNamedControls_data() {
    QTest::addColumn<bool>("timeline");
    QTest::addColumn<bool>("firstRun");
    QTest::newRow("Timeline open") << true << false;
    QTest::newRow("Timeline strip") << false << false;
    QTest::newRow("first-run guide") << true << true;
}

// Tab from the year view goes once round the page: every stop is a control one can see, has
// a name and looks different while it holds the focus; the user header is one of them.
void TestCalendarScreen::tabRingStopsAreVisibleNamedControls() {
    QFETCH(bool, timeline);
    QFETCH(bool, firstRun);
    QList<EventModel> events;
    for (int i = 0; i < 3; ++i)
        events << makeEvent(QStringLiteral("Trip %1").arg(i), QDate(2025, 3, 16).addDays(i));
    // Five calendars: the "Show All" row shows above them.
    Screen screen(4, events, {1200, 800}, firstRun);
    screen.showAndWait(int(events.size()));
    QVERIFY(QTest::qWaitForWindowActive(&screen.window));
    screen.events().setSelectedCalendars(screen.calendarIds());
    screen.screen->setShowTimeline(timeline);
    QVERIFY(waitUntil([&] { return !screen.screen->findChild<CrossFadeSwitcher*>()->isFading(); }));
    if (firstRun)
        QVERIFY(waitUntil([&] { return onboardingOverlay(screen.screen) != nullptr; }));
    QWidget* start = QApplication::focusWidget();
    QVERIFY(start);
    // The guide opens on its first control; the page on the year view.
    if (firstRun)
        QCOMPARE(QAccessible::queryAccessibleInterface(start)->text(QAccessible::Name),
                 QStringLiteral("Get Started"));
    else
        QCOMPARE(start, screen.screen->yearCalendar());

    struct Stop {
        QPointer<QWidget> widget;
        QImage focused;
    };
    QList<Stop> stops;
    for (int step = 0; step < 40; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (focus == start)
            break;
        stops.append({focus, focus->grab().toImage()});
    }
    QCOMPARE(QApplication::focusWidget(), start);
    QVERIFY2(firstRun || stops.size() >= 2, "Tab reached no control");

    bool headerReached = false;
    for (const Stop& stop : stops) {
        QVERIFY(stop.widget);
        const QByteArray what = stop.widget->metaObject()->className() + QByteArray(" ") +
                                stop.widget->objectName().toUtf8();
        QVERIFY2(stop.widget->isVisible() && !stop.widget->visibleRegion().isEmpty(), what);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(stop.widget);
        QVERIFY2(accessible && !accessible->text(QAccessible::Name).isEmpty(), what);
        QVERIFY2(stop.widget->grab().toImage() != stop.focused,
                 what + " looks the same with and without the focus");
        headerReached |= stop.widget->objectName() == QLatin1String("UserHeaderMenu");
    }
    QCOMPARE(headerReached, !firstRun); // the guide keeps Tab inside itself
}

QTEST_MAIN(TestCalendarScreen)
#include "tst_calendar_screen.moc"
