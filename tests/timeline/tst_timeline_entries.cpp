/*
 * Checks which events the Timeline picks, in what order, and the date line, colour and highlight
 * its entries get. Small builders make events and calendars from an id, and today is passed in as
 * a fixed date, so the results do not depend on the day of the run. Qt Test runs a slot ending in
 * _data first, then repeats the test of the same name once for each row it added. The colour and
 * highlight tests go through build(), which turns the chosen events into finished entries.
 */
#include <app/timeline/timeline_entries.h>

#include <QTest>

// Test columns travel through QVariant, so the types held in them need a metatype. The macro has
// to stand at global scope.
Q_DECLARE_METATYPE(EventModel)
Q_DECLARE_METATYPE(CalendarModel)

namespace {

// Expected texts such as "Mar 5 - Mar 8" and "Thu, Mar 6" are worked out from this date, so moving
// it means rewriting them.
const QDate today(2025, 3, 5); // a Wednesday

// The last day is included: a one-day event passes the same date twice, and today to today + 3
// reads "Mar 5 - Mar 8".
EventModel makeEvent(const QString& id, QDate first, QDate last,
                     const QString& calendarId = "work") {
    EventModel e;
    e.id = id;
    e.title = id;
    e.calendarId = calendarId;
    e.dateStart = DateProps::fromDateTime(first);
    e.dateEnd = DateProps::fromDateTime(last);
    return e;
}

CalendarModel calendar(const QString& id, std::optional<QString> color) {
    CalendarModel c;
    c.id = id;
    c.name = id;
    c.color = std::move(color);
    return c;
}

// Reduces a result to its ids, so that one comparison covers both the choice of events and their
// order.
QStringList ids(const QList<EventModel>& events) {
    QStringList out;
    for (const EventModel& e : events)
        out.append(e.id);
    return out;
}

} // namespace

// Which events the Timeline lists and how its cards read, without a window.
class TestTimelineEntries : public QObject {
    Q_OBJECT

private slots:
    void upcomingEvents_data();
    void upcomingEvents();
    void keepsTheTwentyEarliest();
    void dateLine_data();
    void dateLine();
    void eventColor_data();
    void eventColor();
    void highlightsEventsBeginningToday();
};

void TestTimelineEntries::upcomingEvents_data() {
    QTest::addColumn<QList<EventModel>>("events");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("expected");

    // Listed out of date order on purpose, so that a result in the delivered order fails.
    // "running" began yesterday and ends tomorrow: the start date decides, not the end.
    const QList<EventModel> mixed = {
        makeEvent("later", today.addDays(9), today.addDays(9)),
        makeEvent("running", today.addDays(-1), today.addDays(1)),
        makeEvent("today", today, today),
        makeEvent("past", today.addDays(-20), today.addDays(-18)),
        makeEvent("tomorrow", today.addDays(1), today.addDays(3)),
        makeEvent("travel", today.addDays(2), today.addDays(2), "travel"),
    };
    QTest::newRow("today or later, earliest first; a running event is left out")
        << mixed << QStringList{"work", "travel"}
        << QStringList{"today", "tomorrow", "travel", "later"};
    QTest::newRow("only the selected calendars")
        << mixed << QStringList{"travel"} << QStringList{"travel"};
    // An empty selection means no calendars, not "no filter".
    QTest::newRow("an empty selection lists nothing") << mixed << QStringList{} << QStringList{};
    // "b" and "a" both start tomorrow and come out as b, a, which a sort by id would turn round.
    // The sort has to be stable and compare the start day alone.
    QTest::newRow("events of one day keep the delivered order")
        << QList<EventModel>{makeEvent("b", today.addDays(1), today.addDays(1)),
                             makeEvent("a", today.addDays(1), today.addDays(4)),
                             makeEvent("c", today, today.addDays(1))}
        << QStringList{"work"} << QStringList{"c", "b", "a"};
}

void TestTimelineEntries::upcomingEvents() {
    QFETCH(QList<EventModel>, events);
    QFETCH(QStringList, selection);
    QFETCH(QStringList, expected);
    QCOMPARE(ids(TimelineEntries::upcomingEvents(events, selection, today)), expected);
}

void TestTimelineEntries::keepsTheTwentyEarliest() {
    QList<EventModel> events;
    // Delivered latest first, so the limit must come after sorting.
    for (int i = 24; i >= 0; --i)
        events.append(makeEvent(QString::number(i), today.addDays(i), today.addDays(i)));
    // Of the 25 events, ids 0 to 24, the twenty earliest are 0 to 19. Cutting before sorting would
    // keep 24 down to 5, and the list would start at "5".
    const QList<EventModel> listed = TimelineEntries::upcomingEvents(events, {"work"}, today);
    QCOMPARE(listed.size(), TimelineEntries::maxEntries);
    QCOMPARE(listed.first().id, "0");
    QCOMPARE(listed.last().id, "19");
}

void TestTimelineEntries::dateLine_data() {
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one day today") << today << today << "Today";
    QTest::newRow("one day later") << QDate(2025, 3, 12) << QDate(2025, 3, 12) << "Wed, Mar 12";
    // A range that starts today still shows both dates; "Today" is kept for an event that also
    // ends today.
    QTest::newRow("several days from today") << today << QDate(2025, 3, 9) << "Mar 5 - Mar 9";
    // The year is not shown, even where the range crosses into the next one.
    QTest::newRow("across a year") << QDate(2025, 12, 30) << QDate(2026, 1, 2) << "Dec 30 - Jan 2";
}

void TestTimelineEntries::dateLine() {
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, expected);
    QCOMPARE(TimelineEntries::dateLine(makeEvent("e", first, last), today), expected);
}

void TestTimelineEntries::eventColor_data() {
    QTest::addColumn<QString>("categoryColor");
    QTest::addColumn<QString>("calendarId");
    QTest::addColumn<QList<CalendarModel>>("calendars");
    QTest::addColumn<QRgb>("expected");

    // The first calendar has no colour here but has one in colouredFirst, so the two lists tell
    // the fallback to the first calendar apart from the fixed default 0xFF2196F3.
    const QList<CalendarModel> calendars = {calendar("general", std::nullopt),
                                            calendar("work", "#90a583"), calendar("fun", "grape")};
    const QList<CalendarModel> colouredFirst = {calendar("trips", "#d4a373"),
                                                calendar("work", "#90a583")};
    // The event's own colour wins over its calendar's #90a583. The expected value carries a full
    // alpha byte in front: #c8a5b3 becomes 0xFFC8A5B3.
    QTest::newRow("own hex colour") << "#c8a5b3"
                                    << "work" << calendars << QRgb(0xFFC8A5B3);
    QTest::newRow("own palette name") << "Rose"
                                      << "work" << calendars << QRgb(0xFFC8A5B3);
    QTest::newRow("calendar's colour") << ""
                                       << "work" << calendars << QRgb(0xFF90A583);
    // A calendar's colour may be a palette name as well, and is resolved the same way as an
    // event's.
    QTest::newRow("calendar's palette name") << ""
                                             << "fun" << calendars << QRgb(0xFF806D8C);
    QTest::newRow("calendar without colour") << ""
                                             << "general" << calendars << QRgb(0xFF2196F3);
    QTest::newRow("removed calendar: the first calendar's colour")
        << ""
        << "gone" << colouredFirst << QRgb(0xFFD4A373);
    QTest::newRow("removed calendar, first without colour")
        << ""
        << "gone" << calendars << QRgb(0xFF2196F3);
    QTest::newRow("no calendars at all") << ""
                                         << "work" << QList<CalendarModel>{} << QRgb(0xFF2196F3);
}

void TestTimelineEntries::eventColor() {
    QFETCH(QString, categoryColor);
    QFETCH(QString, calendarId);
    QFETCH(QList<CalendarModel>, calendars);
    QFETCH(QRgb, expected);
    EventModel e = makeEvent("e", today, today, calendarId);
    e.categoryColor = categoryColor;
    // The selection names the event's calendar even when that calendar is not in the list, as with
    // "gone". The event is therefore still listed and only its colour has to fall back.
    const QList<TimelineEntry> entries =
        TimelineEntries::build({e}, {calendarId}, calendars, today);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().color, expected);
}

void TestTimelineEntries::highlightsEventsBeginningToday() {
    // "range" and "one" both start today, so they keep this order and can be checked by position.
    const QList<TimelineEntry> entries = TimelineEntries::build(
        {makeEvent("range", today, today.addDays(3)), makeEvent("one", today, today),
         makeEvent("next", today.addDays(1), today.addDays(1))},
        {"work"}, {}, today);
    QCOMPARE(entries.size(), 3);
    QVERIFY(entries[0].beginsToday);
    QCOMPARE(entries[0].dateLine, "Mar 5 - Mar 8");
    QVERIFY(entries[1].beginsToday);
    QCOMPARE(entries[1].dateLine, "Today");
    QVERIFY(!entries[2].beginsToday);
    QCOMPARE(entries[2].dateLine, "Thu, Mar 6");
}

// Starts only a QCoreApplication, so the tests run without a display and cannot create widgets.
QTEST_GUILESS_MAIN(TestTimelineEntries)
#include "tst_timeline_entries.moc"
