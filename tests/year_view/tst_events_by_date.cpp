// The day-to-events index of the year view.
#include <tests/support/year_view_test_data.h>

#include <app/year_view/event_colors.h>
#include <app/year_view/events_by_date.h>

#include <QtTest>

using namespace YearViewTestData;

namespace {

QStringList titlesOn(const EventsByDate& index, const QDate& day) {
    QStringList titles;
    for (const ShownEvent* shown : index.on(day))
        titles << shown->model->title;
    return titles;
}

const QDate rangeFirst(2024, 1, 1);
const QDate rangeLast(2025, 12, 31);

} // namespace

class TestEventsByDate : public QObject {
    Q_OBJECT
private slots:
    void everyDayOfARangeAcrossDaylightSaving();
    void daysKeepTheStoreOrder();
    void onlySelectedCalendarsAreShown_data();
    void onlySelectedCalendarsAreShown();
    void aRangeEndingBeforeItBeginsIsListedNowhere();
    void longEventsAreClippedToTheIndexedDays();
    void eventsOutsideTheRangeAreLeftOut();
    void movingKeepsTheEntries();
    void eventColourFallsBackToTheCalendar_data();
    void eventColourFallsBackToTheCalendar();
};

void TestEventsByDate::everyDayOfARangeAcrossDaylightSaving() {
    // Clocks go forward in Berlin on 30 March 2025.
    const EventsByDate index({makeEvent("Trip", QDate(2025, 3, 30), QDate(2025, 4, 2))}, {"work"},
                             rangeFirst, rangeLast);
    for (QDate day(2025, 3, 30); day <= QDate(2025, 4, 2); day = day.addDays(1))
        QCOMPARE(titlesOn(index, day), QStringList{"Trip"});
    QVERIFY(titlesOn(index, QDate(2025, 3, 29)).isEmpty());
    QVERIFY(titlesOn(index, QDate(2025, 4, 3)).isEmpty());
    const ShownEvent* shown = index.on(QDate(2025, 4, 1)).front();
    QCOMPARE(shown->first, QDate(2025, 3, 30));
    QCOMPARE(shown->last, QDate(2025, 4, 2));
    QVERIFY(shown->isMultiDay());
}

void TestEventsByDate::daysKeepTheStoreOrder() {
    const QDate day(2025, 3, 5);
    const EventsByDate index(
        {makeEvent("C", day), makeEvent("A", day.addDays(-2), day.addDays(1)), makeEvent("B", day)},
        {"work"}, rangeFirst, rangeLast);
    QCOMPARE(titlesOn(index, day), (QStringList{"C", "A", "B"}));
    QCOMPARE(titlesOn(index, day.addDays(1)), QStringList{"A"});
}

void TestEventsByDate::onlySelectedCalendarsAreShown_data() {
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty selection shows nothing") << QStringList{} << QStringList{};
    QTest::newRow("one calendar") << QStringList{"home"} << QStringList{"Home"};
    QTest::newRow("both, in store order")
        << QStringList{"home", "work"} << QStringList{"Work", "Home"};
    QTest::newRow("a calendar that does not exist") << QStringList{"gone"} << QStringList{};
}

void TestEventsByDate::onlySelectedCalendarsAreShown() {
    QFETCH(QStringList, selection);
    const QDate day(2025, 3, 5);
    const EventsByDate index({makeEvent("Work", day, "work"), makeEvent("Home", day, "home")},
                             selection, rangeFirst, rangeLast);
    QTEST(titlesOn(index, day), "shown");
}

void TestEventsByDate::aRangeEndingBeforeItBeginsIsListedNowhere() {
    const EventsByDate index({makeEvent("Backwards", QDate(2025, 3, 10), QDate(2025, 3, 5))},
                             {"work"}, rangeFirst, rangeLast);
    QCOMPARE(index.shownCount(), 0);
    for (QDate day(2025, 3, 1); day <= QDate(2025, 3, 15); day = day.addDays(1))
        QVERIFY(index.on(day).empty());
}

void TestEventsByDate::longEventsAreClippedToTheIndexedDays() {
    const EventsByDate index({makeEvent("Century", QDate(1950, 1, 1), QDate(2150, 1, 1))}, {"work"},
                             rangeFirst, rangeLast);
    QCOMPARE(titlesOn(index, rangeFirst), QStringList{"Century"});
    QCOMPARE(titlesOn(index, rangeLast), QStringList{"Century"});
    // The event keeps its own days: the band's edges are not drawn at the clip.
    QCOMPARE(index.on(rangeFirst).front()->first, QDate(1950, 1, 1));
    QVERIFY(index.on(rangeFirst.addDays(-1)).empty());
    QVERIFY(index.on(rangeLast.addDays(1)).empty());
}

void TestEventsByDate::eventsOutsideTheRangeAreLeftOut() {
    const EventsByDate index({makeEvent("Before", QDate(2023, 12, 31)),
                              makeEvent("After", QDate(2026, 1, 1)),
                              makeEvent("Edge", QDate(2023, 12, 30), rangeFirst)},
                             {"work"}, rangeFirst, rangeLast);
    QCOMPARE(index.shownCount(), 1);
    QCOMPARE(titlesOn(index, rangeFirst), QStringList{"Edge"});
}

void TestEventsByDate::movingKeepsTheEntries() {
    EventsByDate index({makeEvent("Moved", QDate(2025, 6, 1))}, {"work"}, rangeFirst, rangeLast);
    EventsByDate moved = std::move(index);
    QCOMPARE(titlesOn(moved, QDate(2025, 6, 1)), QStringList{"Moved"});
}

void TestEventsByDate::eventColourFallsBackToTheCalendar_data() {
    QTest::addColumn<QString>("categoryColor");
    QTest::addColumn<QString>("calendarId");
    QTest::addColumn<QList<CalendarModel>>("calendars");
    QTest::addColumn<QRgb>("expected");
    const QList<CalendarModel> calendars = {makeCalendar("general", std::nullopt),
                                            makeCalendar("work", "grape"),
                                            makeCalendar("home", "#4CAF50")};
    QTest::newRow("own colour") << "#d4a373"
                                << "work" << calendars << QRgb(0xFFD4A373);
    QTest::newRow("own palette name") << "Coral"
                                      << "work" << calendars << QRgb(0xFFBC8A8D);
    QTest::newRow("calendar's colour") << ""
                                       << "home" << calendars << QRgb(0xFF4CAF50);
    QTest::newRow("calendar without colour") << ""
                                             << "general" << calendars << QRgb(0xFF2196F3);
    QTest::newRow("missing calendar: the first one's")
        << ""
        << "gone" << QList<CalendarModel>{calendars[1], calendars[2]} << QRgb(0xFF806D8C);
    QTest::newRow("no calendars at all") << ""
                                         << "work" << QList<CalendarModel>{} << QRgb(0xFF2196F3);
}

void TestEventsByDate::eventColourFallsBackToTheCalendar() {
    QFETCH(QString, categoryColor);
    QFETCH(QString, calendarId);
    QFETCH(QList<CalendarModel>, calendars);
    const EventColors colors(calendars);
    const EventModel model = makeEvent("E", QDate(2025, 3, 1), calendarId, categoryColor);
    QTEST(colors.eventColor(model), "expected");
}

QTEST_GUILESS_MAIN(TestEventsByDate)
#include "tst_events_by_date.moc"
