#include <tests/support/named_child.h>
#include <tests/support/panels_world.h>

#include <app/timeline/events_sidebar.h>
#include <app/timeline/timeline_card_list.h>
#include <app/ui/icon_button.h>

#include <app/ui/style/theme.h>
#include <app/utils/clock.h>

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

using TestSupport::waitUntil;

namespace {

const QDate today(2025, 3, 5);

// How far two colours are apart, channel by channel.
int distance(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

} // namespace

// The Timeline over the real backend with a fixed clock: which cards it shows, how they are
// drawn, and what a click does.
class TestEventsSidebar : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsTheTwentyEarliestUpcomingEvents();
    void highlightsCardsOfEventsBeginningToday();
    void followsTheSelectionAndShowsTheEmptyState();
    void eventOfRemovedCalendarKeepsItsPlace();
    void cardClickOpensTheEventAndChevronCollapses();

private:
    QStringList listedTitles();
    QImage drawnList();
    TimelineCardList* cardList() const {
        return TestSupport::namedChild<TimelineCardList>(m_sidebar, "TimelineCardList");
    }

    std::unique_ptr<PanelsWorld> m_world;
    EventsSidebar* m_sidebar = nullptr;
    QList<EventModel> m_tapped;
    int m_closed = 0;
};

void TestEventsSidebar::init() {
    TestSupport::fixClock(2025, 3, 5, 10, 0);
    m_world = std::make_unique<PanelsWorld>();
    QVERIFY(m_world->ready());
    m_tapped.clear();
    m_closed = 0;
    m_sidebar = m_world->place(new EventsSidebar(
                                   m_world->stores(),
                                   [this](const EventModel& event) { m_tapped.append(event); },
                                   [this] { ++m_closed; }),
                               QRect(700, 0, EventsSidebar::Style::width, 760));
    QVERIFY(QTest::qWaitForWindowExposed(&m_world->root()));
}

void TestEventsSidebar::cleanup() {
    m_world.reset();
    Clock::reset();
}

QStringList TestEventsSidebar::listedTitles() {
    QStringList titles;
    for (const TimelineEntry& entry : cardList()->entries())
        titles.append(entry.event.title);
    return titles;
}

QImage TestEventsSidebar::drawnList() {
    return cardList()->grab().toImage();
}

void TestEventsSidebar::listsTheTwentyEarliestUpcomingEvents() {
    const QString work = m_world->addCalendar("Work", 0, "#6f97b8");
    // Stored latest first: the list must sort before it keeps twenty.
    for (int i = 24; i >= 0; --i)
        m_world->addEvent(QStringLiteral("Day %1").arg(i), work, today.addDays(i),
                          today.addDays(i));
    m_world->addEvent("Running", work, today.addDays(-1), today.addDays(1));
    m_world->addEvent("Past", work, today.addDays(-7), today.addDays(-7));
    m_world->events().setSelectedCalendars({"general", work});

    QStringList expected;
    for (int i = 0; i < TimelineEntries::maxEntries; ++i)
        expected.append(QStringLiteral("Day %1").arg(i));
    // Each write's result comes in turn: twenty cards may show before the last writes arrive.
    QTRY_COMPARE_WITH_TIMEOUT(listedTitles(), expected, 10000);
    // Twenty cards with their spacing need more room than the panel has: the list scrolls.
    const auto* scroll = m_sidebar->findChild<QScrollArea*>();
    QVERIFY(cardList()->height() >= cardList()->contentHeight());
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
}

void TestEventsSidebar::highlightsCardsOfEventsBeginningToday() {
    const QString work = m_world->addCalendar("Work", 0, "#6f97b8");
    m_world->addEvent("Tomorrow", work, today.addDays(1), today.addDays(1));
    m_world->addEvent("Trip", work, today, today.addDays(4));
    m_world->addEvent("Lunch", work, today, today);
    m_world->events().setSelectedCalendars({work});
    QVERIFY(waitUntil([&] { return listedTitles().size() == 3; }));

    const QList<TimelineEntry>& entries = cardList()->entries();
    QCOMPARE(listedTitles().last(), "Tomorrow");
    for (const TimelineEntry& entry : entries) {
        const bool startsToday = entry.event.title != "Tomorrow";
        QCOMPARE(entry.beginsToday, startsToday);
        QCOMPARE(entry.dateLine, entry.event.title == "Trip"    ? QStringLiteral("Mar 5 - Mar 9")
                                 : entry.event.title == "Lunch" ? QStringLiteral("Today")
                                                                : QStringLiteral("Thu, Mar 6"));
    }

    // The border at the middle of each card's left edge: indigo for today's, light grey else.
    const QImage image = drawnList();
    for (int i = 0; i < entries.size(); ++i) {
        const QRect card = cardList()->cardRect(i);
        const QRgb border = image.pixel(card.left(), card.center().y());
        const QRgb expected =
            entries[i].beginsToday ? Theme::palette().accentLight : Theme::palette().divider;
        QVERIFY2(distance(border, expected) < 40, qPrintable(QString::number(border, 16)));
        // The colour bar shows the event's own colour.
        const QRgb bar =
            image.pixel(card.left() + TimelineCardList::Style::padding + 2, card.center().y());
        QVERIFY2(distance(bar, 0xFF90A583) < 12, qPrintable(QString::number(bar, 16)));
    }
}

void TestEventsSidebar::followsTheSelectionAndShowsTheEmptyState() {
    const QString work = m_world->addCalendar("Work", 0);
    const QString home = m_world->addCalendar("Home", 1);
    m_world->addEvent("Standup", work, today.addDays(2), today.addDays(2));
    m_world->addEvent("Dinner", home, today.addDays(1), today.addDays(1));

    // While the selection is unset nothing is listed.
    QVERIFY(waitUntil([&] { return m_world->events().events().size() == 2; }));
    QVERIFY(TestSupport::processPostedEvents()); // the sidebar refreshes one event-loop turn later
    QVERIFY(listedTitles().isEmpty());

    m_world->events().setSelectedCalendars({work, home});
    QVERIFY(waitUntil([&] { return listedTitles() == QStringList({"Dinner", "Standup"}); }));
    m_world->events().toggleCalendarSelection(home);
    QVERIFY(waitUntil([&] { return listedTitles() == QStringList({"Standup"}); }));

    // A new event arriving through the live list appears without any other change.
    m_world->addEvent("Review", work, today, today);
    QVERIFY(waitUntil([&] { return listedTitles() == QStringList({"Review", "Standup"}); }));

    m_world->events().setSelectedCalendars({});
    QVERIFY(waitUntil([&] { return listedTitles().isEmpty(); }));
    // The empty state: the grey calendar icon is drawn in the middle of the list.
    const QImage image = drawnList();
    int grey = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            grey += distance(image.pixel(x, y), Theme::palette().textDisabled) < 30;
    QVERIFY2(grey > 50, qPrintable(QString::number(grey)));
}

void TestEventsSidebar::eventOfRemovedCalendarKeepsItsPlace() {
    const QString work = m_world->addCalendar("Work", 0, "#d4a373");
    m_world->addEvent("First", work, today.addDays(1), today.addDays(1), QString());
    m_world->addEvent("Orphan", "gone", today.addDays(2), today.addDays(2), QString());
    m_world->events().setSelectedCalendars({work, "gone"});
    QVERIFY(waitUntil([&] { return listedTitles().size() == 2; }));
    const QList<TimelineEntry>& entries = cardList()->entries();
    QCOMPARE(entries[0].color, QRgb(0xFFD4A373));
    // The first calendar of the list is the built-in one, which has no colour.
    QCOMPARE(entries[1].event.title, "Orphan");
    QCOMPARE(entries[1].color, QRgb(0xFF2196F3));
}

void TestEventsSidebar::cardClickOpensTheEventAndChevronCollapses() {
    const QString work = m_world->addCalendar("Work", 0);
    m_world->addEvent("First", work, today, today);
    const QString second = m_world->addEvent("Second", work, today.addDays(3), today.addDays(3));
    m_world->events().setSelectedCalendars({work});
    QVERIFY(waitUntil([&] { return listedTitles().size() == 2; }));

    TimelineCardList* list = cardList();
    // Between the cards nothing happens.
    const QRect a = list->cardRect(0), b = list->cardRect(1);
    m_world->clickAt(list, QPoint(a.center().x(), (a.bottom() + b.top()) / 2));
    m_world->clickAt(list, b.topLeft() + QPoint(20, 10));
    QVERIFY(waitUntil([&] { return !m_tapped.isEmpty(); }));
    QVERIFY(TestSupport::processPostedEvents());
    QCOMPARE(m_tapped.size(), 1);
    QCOMPARE(m_tapped.first().id, second);
    QCOMPARE(m_closed, 0);

    m_world->clickCentre(TestSupport::namedChild<IconButton>(m_sidebar, "TimelineClose"));
    QCOMPARE(m_closed, 1);
    QCOMPARE(m_tapped.size(), 1);
}

QTEST_MAIN(TestEventsSidebar)
#include "tst_events_sidebar.moc"
