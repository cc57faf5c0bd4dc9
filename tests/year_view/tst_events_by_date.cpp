// The day-to-events index of the year view.
#include <tests/support/year_view_test_data.h>

#include <app/models/event_colors.h>
#include <app/year_view/events_by_date.h>

#include <QtTest>

using namespace YearViewTestData;

namespace {

// Copies the titles in the order the index gives them, so the result does not depend on the index
// staying alive. A day with no events, or outside the indexed days, gives an empty list.
QStringList titlesOn(const EventsByDate& index, const QDate& day) {
    QStringList titles;
    for (const ShownEvent* shown : index.on(day))
        titles << shown->model->title;
    return titles;
}

// The days most cases index, both ends included: two whole years, of which 2024 is a leap year, so
// 366 + 365 = 731 days.
const QDate rangeFirst(2024, 1, 1);
const QDate rangeLast(2025, 12, 31);

// Every indexed day with its events, each with its own days, in the index's order.
QStringList dump(const EventsByDate& index) {
    QStringList lines;
    // Walks the index's own range, so two dumps are equal when the same days list the same events
    // in the same order. For patchedEvents() with "work" shown, one line is "2025-03-05: A
    // 2025-03-05..2025-03-05, B 2025-03-03..2025-03-08".
    for (QDate day = index.firstDay(); day <= index.lastDay(); day = day.addDays(1)) {
        QStringList events;
        for (const ShownEvent* shown : index.on(day))
            events << QStringLiteral("%1 %2..%3")
                          .arg(shown->model->title, shown->first.toString(Qt::ISODate),
                               shown->last.toString(Qt::ISODate));
        // Days without events leave no line, so a difference in the range alone does not show
        // here; the tests check the range with indexes().
        if (!events.isEmpty())
            lines << day.toString(Qt::ISODate) + ": " + events.join(", ");
    }
    return lines;
}

// The list the patch cases start from: "Hidden" is of a calendar not shown.
QList<EventModel> patchedEvents() {
    // The data rows change this list by position, so the order matters: 0 is A, 3 is D, 5 is F. A
    // and B share 5 March, which makes the order within a day visible; D crosses the end of a
    // month; "Later" lies after the indexed days.
    return {
        makeEvent("A", QDate(2025, 3, 5)),
        makeEvent("B", QDate(2025, 3, 3), QDate(2025, 3, 8)),
        makeEvent("Hidden", QDate(2025, 3, 5), "home"),
        makeEvent("D", QDate(2025, 3, 29), QDate(2025, 4, 2)),
        makeEvent("Later", QDate(2026, 6, 1)),
        makeEvent("F", QDate(2025, 7, 4)),
    };
}

QStringList spans(const QList<EventsByDate::Days>& days) {
    QStringList texts;
    for (const auto& [first, last] : days)
        texts << first.toString(Qt::ISODate) + ".." + last.toString(Qt::ISODate);
    // Sorted so that the tests don't depend on the order in which the index reports spans. ISO
    // dates sort as text in the order of time. Equal spans stay in the list as often as they were
    // reported.
    texts.sort();
    return texts;
}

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
    void aPatchGivesWhatABuildGives_data();
    void aPatchGivesWhatABuildGives();
    void aPatchOfMostEventsIsLeftToABuild();
    void removingAHiddenCalendarsEventsIsAPatch();
    void extendingGivesWhatABuildGives_data();
    void extendingGivesWhatABuildGives();
    void fewerDaysAreLeftToABuild();
    void selectingGivesWhatABuildGives_data();
    void selectingGivesWhatABuildGives();
    void aCalendarThatCameWithAPatchCanBeSelected();
    void eventColourFallsBackToTheCalendar_data();
    void eventColourFallsBackToTheCalendar();
};

void TestEventsByDate::everyDayOfARangeAcrossDaylightSaving() {
    // Clocks go forward in Berlin on 30 March 2025.
    const EventsByDate index({makeEvent("Trip", QDate(2025, 3, 30), QDate(2025, 4, 2))}, {"work"},
                             rangeFirst, rangeLast);
    // Steps by calendar days, not by hours, so the day with 23 hours counts like the others.
    for (QDate day(2025, 3, 30); day <= QDate(2025, 4, 2); day = day.addDays(1))
        QCOMPARE(titlesOn(index, day), QStringList{"Trip"});
    // The days just before and after must be empty: both ends of the event are included and
    // nothing beyond them.
    QVERIFY(titlesOn(index, QDate(2025, 3, 29)).isEmpty());
    QVERIFY(titlesOn(index, QDate(2025, 4, 3)).isEmpty());
    // Asking for a day in the middle gives the entry with the whole event's first and last day,
    // not the day asked for.
    const ShownEvent* shown = index.on(QDate(2025, 4, 1)).front();
    QCOMPARE(shown->first, QDate(2025, 3, 30));
    QCOMPARE(shown->last, QDate(2025, 4, 2));
    QVERIFY(shown->isMultiDay());
}

void TestEventsByDate::daysKeepTheStoreOrder() {
    const QDate day(2025, 3, 5);
    // A began two days before the others, yet it stays second: the place in the list decides, not
    // the start date.
    const EventsByDate index(
        {makeEvent("C", day), makeEvent("A", day.addDays(-2), day.addDays(1)), makeEvent("B", day)},
        {"work"}, rangeFirst, rangeLast);
    QCOMPARE(titlesOn(index, day), (QStringList{"C", "A", "B"}));
    QCOMPARE(titlesOn(index, day.addDays(1)), QStringList{"A"});
}

void TestEventsByDate::onlySelectedCalendarsAreShown_data() {
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("shown");
    // An empty selection means no calendars, not all of them.
    QTest::newRow("empty selection shows nothing") << QStringList{} << QStringList{};
    QTest::newRow("one calendar") << QStringList{"home"} << QStringList{"Home"};
    // The selection names "home" first but the result begins with "Work": the order of the
    // selection has no effect on the order of events.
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
    // Such an event is not counted as shown either, so the count and the day lists agree.
    QCOMPARE(index.shownCount(), 0);
    // The loop covers both given dates and some days on each side, in case the ends were swapped
    // or one of them was used alone.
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
    // Asking for a day outside the indexed range is allowed and gives an empty list.
    QVERIFY(index.on(rangeFirst.addDays(-1)).empty());
    QVERIFY(index.on(rangeLast.addDays(1)).empty());
}

void TestEventsByDate::eventsOutsideTheRangeAreLeftOut() {
    // "Before" ends one day too early and "After" begins one day too late. "Edge" begins outside
    // but reaches the first indexed day, and that one shared day is enough to be counted.
    const EventsByDate index({makeEvent("Before", QDate(2023, 12, 31)),
                              makeEvent("After", QDate(2026, 1, 1)),
                              makeEvent("Edge", QDate(2023, 12, 30), rangeFirst)},
                             {"work"}, rangeFirst, rangeLast);
    QCOMPARE(index.shownCount(), 1);
    QCOMPARE(titlesOn(index, rangeFirst), QStringList{"Edge"});
}

void TestEventsByDate::movingKeepsTheEntries() {
    EventsByDate index({makeEvent("Moved", QDate(2025, 6, 1))}, {"work"}, rangeFirst, rangeLast);
    // The index hands out pointers to its entries, so a move must leave the new object with day
    // lists that still lead to valid entries.
    EventsByDate moved = std::move(index);
    QCOMPARE(titlesOn(moved, QDate(2025, 6, 1)), QStringList{"Moved"});
}

void TestEventsByDate::aPatchGivesWhatABuildGives_data() {
    QTest::addColumn<QList<EventModel>>("after");
    QTest::addColumn<QStringList>("changedDays");
    const QList<EventModel> before = patchedEvents();
    // An unchanged list is a patch that succeeds with no changed days, which is not the same as a
    // refused patch.
    QTest::newRow("nothing") << before << QStringList{};
    auto added = before;
    // Place 1 is between A and B, which are both on 5 March, so the patch has to insert into the
    // middle of that day's list: A, New, B.
    added.insert(1, makeEvent("New", QDate(2025, 3, 5)));
    QTest::newRow("added between two events of its day")
        << added << QStringList{"2025-03-05..2025-03-05"};
    auto appended = before;
    appended.append(makeEvent("New", QDate(2025, 3, 4), QDate(2025, 3, 6)));
    QTest::newRow("added at the end") << appended << QStringList{"2025-03-04..2025-03-06"};
    auto moved = before;
    // A moved event changes the days it leaves as well as those it comes to, so both spans are
    // expected.
    moved[0] = makeEvent("A", QDate(2025, 3, 20));
    QTest::newRow("moved to another day")
        << moved << QStringList{"2025-03-05..2025-03-05", "2025-03-20..2025-03-20"};
    auto reordered = before;
    reordered.removeFirst();
    // With A removed, the list is B, Hidden, D, Later, F, and place 3 puts A right after D. On 30
    // March, which D covers too, the order must therefore be D, A.
    reordered.insert(3, makeEvent("A", QDate(2025, 3, 30)));
    QTest::newRow("moved to a later place in the store's list")
        << reordered << QStringList{"2025-03-05..2025-03-05", "2025-03-30..2025-03-30"};
    auto deleted = before;
    deleted.removeAt(1);
    QTest::newRow("deleted") << deleted << QStringList{"2025-03-03..2025-03-08"};
    auto longer = before;
    // The old and the new span are both reported, even though the longer one contains the other;
    // spans are not merged.
    longer[3] = makeEvent("D", QDate(2025, 3, 29), QDate(2025, 5, 2));
    QTest::newRow("multi-day across months made longer")
        << longer << QStringList{"2025-03-29..2025-04-02", "2025-03-29..2025-05-02"};
    auto renamed = before;
    // The days stay the same, but the old entry goes and a new one comes, so 4 July is reported
    // twice.
    renamed[5].title = "F renamed";
    QTest::newRow("renamed") << renamed
                             << QStringList{"2025-07-04..2025-07-04", "2025-07-04..2025-07-04"};
    auto outside = before;
    // The event is outside the indexed days before and after the change, so no indexed day is
    // affected.
    outside[4] = makeEvent("Later", QDate(2026, 7, 1));
    QTest::newRow("outside the indexed days") << outside << QStringList{};
    auto hidden = before;
    hidden[2] = makeEvent("Hidden", QDate(2025, 3, 9), "home");
    QTest::newRow("of a calendar not shown") << hidden << QStringList{};
    auto century = before;
    // The reported span is clipped to the indexed days, while the entry itself keeps its dates
    // from 1950 to 2150.
    century.insert(2, makeEvent("Century", QDate(1950, 1, 1), QDate(2150, 1, 1)));
    QTest::newRow("longer than the indexed days")
        << century << QStringList{"2024-01-01..2025-12-31"};
    // "Hidden" and "Later" are deleted too but were on no indexed day, so four spans remain for
    // six events.
    QTest::newRow("all deleted") << QList<EventModel>{}
                                 << QStringList{"2025-03-03..2025-03-08", "2025-03-05..2025-03-05",
                                                "2025-03-29..2025-04-02", "2025-07-04..2025-07-04"};
}

void TestEventsByDate::aPatchGivesWhatABuildGives() {
    QFETCH(QList<EventModel>, after);
    QList<EventModel> before = patchedEvents();
    EventsByDate index(before, {"work"}, rangeFirst, rangeLast);
    // Confirms the starting state: indexes() answers whether the index covers exactly this
    // selection and these days.
    QVERIFY(index.indexes({"work"}, rangeFirst, rangeLast));
    before = {}; // the index keeps what it needs of the old list
    const auto changed = index.patch(after);
    // patch() can refuse, and then there is no list to read, so the result is tested before it is
    // dereferenced below.
    QVERIFY(changed);
    QTEST(spans(*changed), "changedDays");
    // A new index over the same list is the measure: a patch must end in the same state, including
    // the order within days.
    const EventsByDate built(after, {"work"}, rangeFirst, rangeLast);
    QCOMPARE(dump(index), dump(built));
    QCOMPARE(index.shownCount(), built.shownCount());
}

// Each of the 200 events moves by one day, so none matches its old entry. The caller is expected
// to handle the refusal by building a new index.
void TestEventsByDate::aPatchOfMostEventsIsLeftToABuild() {
    QList<EventModel> events;
    for (int i = 0; i < 200; ++i)
        events << makeEvent(QString::number(i), QDate(2025, 1, 1).addDays(i));
    EventsByDate index(events, {"work"}, rangeFirst, rangeLast);
    const QStringList before = dump(index);
    QList<EventModel> shifted;
    for (int i = 0; i < 200; ++i)
        shifted << makeEvent(QString::number(i), QDate(2025, 1, 2).addDays(i));
    QVERIFY(!index.patch(shifted));
    QCOMPARE(dump(index), before); // left as it was, to be built anew
}

void TestEventsByDate::extendingGivesWhatABuildGives_data() {
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("addedDays");
    // The old range ends on 31 December 2025, so the added days begin on 1 January 2026; days
    // already indexed are not reported.
    QTest::newRow("three months later")
        << rangeFirst << QDate(2026, 3, 31) << QStringList{"2026-01-01..2026-03-31"};
    QTest::newRow("three months earlier")
        << QDate(2023, 10, 1) << rangeLast << QStringList{"2023-10-01..2023-12-31"};
    QTest::newRow("both ways") << QDate(2023, 10, 1) << QDate(2026, 3, 31)
                               << QStringList{"2023-10-01..2023-12-31", "2026-01-01..2026-03-31"};
    // Extending to the same range succeeds with an empty list, unlike the refusal for fewer days.
    QTest::newRow("the same days") << rangeFirst << rangeLast << QStringList{};
}

void TestEventsByDate::extendingGivesWhatABuildGives() {
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    // Each side of the old days, across their edges, over all of them, and not shown.
    const QList<EventModel> events = {
        makeEvent("Before", QDate(2023, 11, 5)),
        makeEvent("Into", QDate(2023, 12, 30), QDate(2024, 1, 2)),
        makeEvent("Century", QDate(1950, 1, 1), QDate(2150, 1, 1)),
        makeEvent("Inside", QDate(2025, 3, 5)),
        makeEvent("Hidden", QDate(2026, 2, 5), "home"),
        makeEvent("Out of", QDate(2025, 12, 30), QDate(2026, 1, 3)),
        makeEvent("After", QDate(2026, 2, 5)),
        makeEvent("Far after", QDate(2027, 2, 5)),
    };
    EventsByDate index(events, {"work"}, rangeFirst, rangeLast);
    // "Into" runs from 30 December 2023 to 2 January 2024 and is already listed for its days in
    // January. Extending back to October must add its two December days without making a second
    // entry, which the count at the end would reveal.
    const auto added = index.extend(first, last);
    QVERIFY(added);
    QTEST(spans(*added), "addedDays");
    // The selection stays as it was; the range is what has grown.
    QVERIFY(index.indexes({"work"}, first, last));
    const EventsByDate built(events, {"work"}, first, last);
    QCOMPARE(dump(index), dump(built));
    QCOMPARE(index.shownCount(), built.shownCount());
}

void TestEventsByDate::fewerDaysAreLeftToABuild() {
    EventsByDate index(patchedEvents(), {"work"}, rangeFirst, rangeLast);
    const QStringList before = dump(index);
    // Beginning on 1 April 2024 would drop the first three indexed months, and extend() does not
    // remove days.
    QVERIFY(!index.extend(QDate(2024, 4, 1), rangeLast));
    // An index made without events or days has no range to grow from, so it refuses as well.
    QVERIFY(!EventsByDate().extend(rangeFirst, rangeLast));
    QCOMPARE(dump(index), before);
}

void TestEventsByDate::selectingGivesWhatABuildGives_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("changedDays");
    // "Hidden" is on 5 March and "Home trip" on 7 to 9 March. The result is one span from the
    // first to the last of them, which takes in 6 March although nothing changes there.
    QTest::newRow("a calendar shown") << QStringList{"work"} << QStringList{"work", "home"}
                                      << QStringList{"2025-03-05..2025-03-09"};
    // "Century" belongs to "work" and covers the whole range, so hiding that calendar changes
    // every indexed day.
    QTest::newRow("a calendar hidden") << QStringList{"work", "home"} << QStringList{"home"}
                                       << QStringList{"2024-01-01..2025-12-31"};
    QTest::newRow("one for the other")
        << QStringList{"work"} << QStringList{"home"} << QStringList{"2024-01-01..2025-12-31"};
    // Selections are compared by what they contain, so a different order changes nothing.
    QTest::newRow("the same, in another order")
        << QStringList{"work", "home"} << QStringList{"home", "work"} << QStringList{};
    QTest::newRow("a calendar without events")
        << QStringList{"work"} << QStringList{"work", "gone"} << QStringList{};
}

void TestEventsByDate::selectingGivesWhatABuildGives() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QList<EventModel> events = patchedEvents();
    // Placed near the front of the list, so that showing "home" later has to insert into days that
    // already have entries instead of appending.
    events.insert(1, makeEvent("Home trip", QDate(2025, 3, 7), QDate(2025, 3, 9), "home"));
    events.append(makeEvent("Century", QDate(1950, 1, 1), QDate(2150, 1, 1)));
    EventsByDate index(events, before, rangeFirst, rangeLast);
    // select() gives its list of spans directly and has no refusal to check, unlike patch() and
    // extend().
    QTEST(spans(index.select(after)), "changedDays");
    QVERIFY(index.indexes(after, rangeFirst, rangeLast));
    const EventsByDate built(events, after, rangeFirst, rangeLast);
    QCOMPARE(dump(index), dump(built));
    QCOMPARE(index.shownCount(), built.shownCount());
}

void TestEventsByDate::removingAHiddenCalendarsEventsIsAPatch() {
    // A deleted calendar, deselected first: its events leave the list all at once.
    QList<EventModel> events, kept;
    // Even numbers are "home" and odd ones "work", 200 of each. The remainder by 300 keeps all
    // days within 2025, and events from number 300 on share days with earlier ones.
    for (int i = 0; i < 400; ++i) {
        const bool home = i % 2 == 0;
        events << makeEvent(QString::number(i), QDate(2025, 1, 1).addDays(i % 300),
                            home ? "home" : "work");
        if (!home)
            kept << events.last();
    }
    EventsByDate index(events, {"work", "home"}, rangeFirst, rangeLast);
    // While both calendars are shown, hiding "home" does change days, so this list must not be
    // empty.
    QVERIFY(!index.select({"work"}).isEmpty());
    // Half of the list disappears, but none of those events is shown any more. They must not count
    // as the kind of large change that makes patch() refuse.
    const auto changed = index.patch(kept);
    QVERIFY(changed);
    // A patch was made, and it touched no visible day.
    QVERIFY(changed->isEmpty());
    const EventsByDate built(kept, {"work"}, rangeFirst, rangeLast);
    QCOMPARE(dump(index), dump(built));
}

void TestEventsByDate::aCalendarThatCameWithAPatchCanBeSelected() {
    EventsByDate index(patchedEvents(), {"work"}, rangeFirst, rangeLast);
    // One event of a calendar the index has not seen, and one moved to another calendar.
    QList<EventModel> events = patchedEvents();
    events.append(makeEvent("Trip", QDate(2025, 8, 1), "trip"));
    // A was shown under "work" and is now hidden, so the patch has to take it off its day and
    // still remember it for a later selection.
    events[0].calendarId = QStringLiteral("home");
    QVERIFY(index.patch(events));
    const QStringList all{"work", "home", "trip"};
    // Selecting takes no event list, so the events can come from nowhere but what the index kept
    // from the patch.
    index.select(all);
    const EventsByDate built(events, all, rangeFirst, rangeLast);
    QCOMPARE(dump(index), dump(built));
    // Going down to the new calendar alone checks that the other events, now including A, are
    // hidden again.
    index.select({"trip"});
    QCOMPARE(dump(index), dump(EventsByDate(events, {"trip"}, rangeFirst, rangeLast)));
}

void TestEventsByDate::eventColourFallsBackToTheCalendar_data() {
    QTest::addColumn<QString>("categoryColor");
    QTest::addColumn<QString>("calendarId");
    QTest::addColumn<QList<CalendarModel>>("calendars");
    QTest::addColumn<QRgb>("expected");
    const QList<CalendarModel> calendars = {makeCalendar("general", std::nullopt),
                                            makeCalendar("work", "grape"),
                                            makeCalendar("home", "#4CAF50")};
    // The event's own colour wins over that of its calendar, "grape" here.
    QTest::newRow("own colour") << "#d4a373"
                                << "work" << calendars << QRgb(0xFFD4A373);
    QTest::newRow("own palette name") << "Coral"
                                      << "work" << calendars << QRgb(0xFFBC8A8D);
    // An empty string means that the event has no colour of its own, so the calendar is asked
    // next.
    QTest::newRow("calendar's colour") << ""
                                       << "home" << calendars << QRgb(0xFF4CAF50);
    // The calendar exists but has no colour, so the default is used; the search does not go on to
    // other calendars.
    QTest::newRow("calendar without colour") << ""
                                             << "general" << calendars << QRgb(0xFF2196F3);
    // The first calendar in this list is "work", so its "grape" is expected. "general" is left out
    // because it has no colour that could show which calendar was chosen.
    QTest::newRow("missing calendar: the first one's")
        << ""
        << "gone" << QList<CalendarModel>{calendars[1], calendars[2]} << QRgb(0xFF806D8C);
    // With nothing to fall back to, the result is the same default as for a calendar without
    // colour.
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

// No widgets or fonts are used, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestEventsByDate)
#include "tst_events_by_date.moc"
