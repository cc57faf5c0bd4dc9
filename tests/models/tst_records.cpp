/*
 * Checks how calendar and event records are read from document maps and written back. A ValueMap
 * or DocumentSnapshot goes through fromMap or fromDocument into a model, and often out again
 * through toMap, where single keys, their order or the whole record are compared. The _data slots
 * supply rows for the awkward numbers: months counted from 0, days that roll over into another
 * month, years before 1 and times before 1970. Type errors are caught by conversionError and
 * judged by their text. The slots share no state, so none depends on another having run.
 */
#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/services/document_database.h>
#include <app/utils/errors.h>

#include <QTest>

// QTest::addColumn and QFETCH carry their values by metatype, so the types used as table columns
// are declared here, outside the unnamed namespace.
Q_DECLARE_METATYPE(ValueMap)
Q_DECLARE_METATYPE(DateProps)
Q_DECLARE_METATYPE(std::optional<QDate>)

namespace {

// Months count from 0, as in DateProps: day(3, 4, 2025) is 3 May 2025. The numbers go into the map
// as given, with no range check or rolling over.
ValueMap day(int date, int month, int year) {
    return {{"date", date}, {"month", month}, {"year", year}};
}

// A full event document as the app writes it, for rows that spoil one key.
ValueMap eventDocument() {
    // The event runs from 3 to 5 May 2025, which later tests count on. There is no startDay or
    // endDay here, although toMap writes both, so a test that compares a whole written map has to
    // add them first.
    return {{"userId", "u1"},
            {"title", "Trip"},
            {"calendarId", "work"},
            {"emoji", "✈️"},
            {"shared", false},
            {"categoryColor", "#83b7b8"},
            {"sharedWithUserIds", ValueList{}},
            {"sharedWithEmails", ValueList{}},
            {"dateStart", day(3, 4, 2025)},
            {"dateEnd", day(5, 4, 2025)},
            {"todos", ValueList{}}};
}

// Takes the map by value, so the caller's document stays as it was and one base can serve many
// rows. A key that isn't there yet, such as repeatRule, is added.
ValueMap with(ValueMap map, const QString& key, Value value) {
    map.insert(key, std::move(value));
    return map;
}

// An empty result means that no AppError was thrown, and typeErrors then fails on it. An exception
// of another type isn't caught here and passes on to the caller.
QString conversionError(const std::function<void()>& convert) {
    try {
        convert();
    } catch (const AppError& e) {
        return e.text();
    }
    return {};
}

} // namespace

// QTest runs the private slots as tests, apart from those ending in _data, which fill the table
// for the slot of the same name. That slot then runs once per row. Both names of a pair must
// change together, or QFETCH finds no data.
class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void eventDefaults();
    void emptyCategoryColorIsKept();
    void nullValuesGiveDefaults();
    void calendarFromDocument();

    void toDateTimeRollsOver_data();
    void toDateTimeRollsOver();
    void fromDateTime_data();
    void fromDateTime();

    void calendarToMapKeyOrder();
    void calendarWithoutCreatedAtGetsServerTime();
    void pendingServerTimeReadsAsNone();
    void eventToMapKeyOrder();
    void eventRoundTrip();
    void documentWithoutRepeatKeysIsWrittenUnchanged();
    void repeatingEventRoundTrip_data();
    void repeatingEventRoundTrip();
    void overrideIsFoundWhereItsOccurrenceWas();
    void eventDayNumbers_data();
    void eventDayNumbers();
    void timestampsKeepMicroseconds_data();
    void timestampsKeepMicroseconds();
    void orderKeepsSixtyFourBits();

    void typeErrors_data();
    void typeErrors();
};

void TestRecords::eventDefaults() {
    const EventModel event = EventModel::fromMap({}, "e1");
    QCOMPARE(event.id, "e1");
    QCOMPARE(event.userId, "");
    QCOMPARE(event.title, "");
    QCOMPARE(event.calendarId, "general"); // the primary calendar
    QCOMPARE(event.emoji, "📅");
    QCOMPARE(event.shared, false);
    QCOMPARE(event.categoryColor, "#6f97b8");
    QVERIFY(event.extras->sharedWithUserIds.isEmpty());
    QVERIFY(event.extras->sharedWithEmails.isEmpty());
    QVERIFY(!event.updatedAt);
    QVERIFY(event.extras->todos.isEmpty());
    // A missing day reads as day 0 of January of year 0: 31 December of year -1.
    QCOMPARE(event.dateStart, (DateProps{0, 0, 0}));
    // DateProps counts a year 0, so its years before 1 are one off from QDate's: year -1 here is
    // QDate year -2. The way back gives the rolled-over {31, 11, -1}, not the {0, 0, 0} it began
    // with.
    QCOMPARE(event.dateStart.toDateTime(), QDate(-2, 12, 31)); // QDate has no year 0
    QCOMPARE(DateProps::fromDateTime(event.dateStart.toDateTime()), (DateProps{31, 11, -1}));
}

// Missing and empty differ: a missing categoryColor reads as "#6f97b8", but an empty one stays
// empty when read and when written. Falling back to the default on any empty string would break
// this.
void TestRecords::emptyCategoryColorIsKept() {
    const EventModel event = EventModel::fromMap(with(eventDocument(), "categoryColor", ""), "e");
    QCOMPARE(event.categoryColor, ""); // drawn in its calendar's colour
    QCOMPARE(event.toMap().value("categoryColor"), Value(""));
}

void TestRecords::nullValuesGiveDefaults() {
    ValueMap document = eventDocument();
    // keys() returns a list of its own, so the map can be changed while the loop runs over it.
    for (const QString& key : document.keys())
        document.insert(key, nullptr);
    // Both sides get the same id, so that nothing but the nulls could make them differ.
    QCOMPARE(EventModel::fromMap(document, "e"), EventModel::fromMap({}, "e"));

    const CalendarModel calendar = CalendarModel::fromMap(
        {{"ownerId", nullptr}, {"emoji", nullptr}, {"color", nullptr}, {"order", nullptr}}, "c");
    QCOMPARE(calendar.emoji, "📅");
    QVERIFY(!calendar.color);
    QVERIFY(!calendar.createdAt);
    QCOMPARE(calendar.order, 0);
}

void TestRecords::calendarFromDocument() {
    const DocumentSnapshot document{"cal-7",
                                    {{"ownerId", "u1"}, {"name", "Work"}, {"color", "blue"}}};
    // The id comes from the snapshot's first member, not from its data, and toMap leaves it out.
    // Code that saves a calendar therefore has to carry the id alongside the map.
    const CalendarModel calendar = CalendarModel::fromDocument(document);
    QCOMPARE(calendar.id, "cal-7");
    QCOMPARE(calendar.ownerId, "u1");
    QCOMPARE(calendar.name, "Work");
    QCOMPARE(calendar.color, QString("blue"));
    QVERIFY(!calendar.toMap().contains("id"));
}

// A day or month outside its range carries over into its neighbours. {0, 2, 2024} is day 0 of
// March, one day before 1 March, and so 29 February in a leap year.
void TestRecords::toDateTimeRollsOver_data() {
    QTest::addColumn<DateProps>("day");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("last day of the year") << DateProps{31, 11, 2025} << QDate(2025, 12, 31);
    QTest::newRow("day 0 is the previous month's last")
        << DateProps{0, 2, 2024} << QDate(2024, 2, 29);
    QTest::newRow("day 0 of January") << DateProps{0, 0, 2026} << QDate(2025, 12, 31);
    QTest::newRow("month 12 is next January") << DateProps{1, 12, 2025} << QDate(2026, 1, 1);
    QTest::newRow("month -1 is last December") << DateProps{1, -1, 2025} << QDate(2024, 12, 1);
    QTest::newRow("day 32 of January") << DateProps{32, 0, 2025} << QDate(2025, 2, 1);
    // February 2025 has 28 days, so day 29 is one too many and becomes 1 March.
    QTest::newRow("29 February, not a leap year") << DateProps{29, 1, 2025} << QDate(2025, 3, 1);
    QTest::newRow("year 0 is 1 BC") << DateProps{31, 11, 0} << QDate(-1, 12, 31);
}

void TestRecords::toDateTimeRollsOver() {
    QFETCH(DateProps, day);
    QFETCH(QDate, expected);
    QCOMPARE(day.toDateTime(), expected);
}

void TestRecords::fromDateTime_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<DateProps>("expected");
    QTest::newRow("new year") << QDate(2026, 1, 1) << DateProps{1, 0, 2026};
    QTest::newRow("new year's eve") << QDate(2025, 12, 31) << DateProps{31, 11, 2025};
    QTest::newRow("leap day") << QDate(2024, 2, 29) << DateProps{29, 1, 2024};
}

// Both directions are compared, which works because the rows hold real calendar dates. A
// rolled-over value would not come back as it was: {32, 0, 2025} becomes 1 February and returns as
// {1, 1, 2025}.
void TestRecords::fromDateTime() {
    QFETCH(QDate, date);
    QFETCH(DateProps, expected);
    QCOMPARE(DateProps::fromDateTime(date), expected);
    QCOMPARE(expected.toDateTime(), date);
}

void TestRecords::calendarToMapKeyOrder() {
    CalendarModel calendar;
    calendar.id = "ignored";
    calendar.ownerId = "u1";
    calendar.name = "Work";
    calendar.emoji = "💼";
    calendar.color = "#806d8c";
    calendar.createdAt = MicroTime{1'700'000'000'123'456};
    calendar.order = 3;
    // The order of keys is part of what is written, and maps with the same entries in another
    // order are not equal.
    QCOMPARE(calendar.toMap().keys(),
             QStringList({"ownerId", "name", "emoji", "color", "createdAt", "order"}));
    QCOMPARE(CalendarModel::fromMap(calendar.toMap(), "ignored"), calendar);

    // An unset colour drops its key instead of writing null; the other five keep their order.
    calendar.color.reset();
    QCOMPARE(calendar.toMap().keys(),
             QStringList({"ownerId", "name", "emoji", "createdAt", "order"}));
}

// With no createdAt set, toMap writes the server-time marker, not a null and not the local time.
void TestRecords::calendarWithoutCreatedAtGetsServerTime() {
    CalendarModel calendar;
    calendar.name = "New";
    QCOMPARE(calendar.toMap().value("createdAt"), Value::serverTimestamp());
}

// The marker written by toMap may be read back before a real time has replaced it. It must then
// give no createdAt, neither a type error nor a made-up time.
void TestRecords::pendingServerTimeReadsAsNone() {
    CalendarModel calendar;
    calendar.name = "New";
    QVERIFY(!CalendarModel::fromMap(calendar.toMap(), "c").createdAt);
}

void TestRecords::eventToMapKeyOrder() {
    EventModel event = EventModel::fromMap(eventDocument(), "e");
    // startDay and endDay come last although the source document has neither: toMap works them out
    // from the dates.
    QCOMPARE(event.toMap().keys(),
             QStringList({"userId", "title", "calendarId", "emoji", "shared", "categoryColor",
                          "sharedWithUserIds", "sharedWithEmails", "dateStart", "dateEnd", "todos",
                          "startDay", "endDay"}));
    QCOMPARE(event.toMap().value("dateStart").toMap().keys(),
             QStringList({"date", "month", "year"}));

    event.updatedAt = "2025-05-01";
    // The first item has no assignee and no due date, the second has both. Unset optional keys are
    // left out, while completed is written even when false.
    event.extras.edit().todos = {TodoItem{"Pack", false, {}, {}},
                                 TodoItem{"Book", true, "u2", MicroTime{5}}};
    const ValueMap map = event.toMap();
    QCOMPARE(map.keys().indexOf("updatedAt"), map.keys().indexOf("dateEnd") + 1);
    const ValueList todos = map.value("todos").toList();
    QCOMPARE(todos.at(0).toMap().keys(), QStringList({"text", "completed"}));
    QCOMPARE(todos.at(1).toMap().keys(),
             QStringList({"text", "completed", "assigneeId", "dueDate"}));
}

// The fields set here differ from what a missing key would give, so one that is lost on the way
// out or in shows up as a difference. The due date lies 1.5 ms before 1970 to cover negative
// times.
void TestRecords::eventRoundTrip() {
    EventModel event;
    event.userId = "u1";
    event.title = "Conference";
    event.calendarId = "work";
    event.emoji = "🎤";
    event.shared = true;
    event.categoryColor = "";
    event.extras.edit().sharedWithUserIds = {"u2", "u3"};
    event.extras.edit().sharedWithEmails = {"b@example.com"};
    event.dateStart = {30, 11, 2025};
    event.dateEnd = {2, 0, 2026};
    event.updatedAt = "yesterday";
    event.extras.edit().todos = {TodoItem{"Slides", true, "u2", MicroTime{-1'500}}};
    const EventModel back = EventModel::fromDocument(DocumentSnapshot{"e9", event.toMap()});
    // The id is not in the map; back got "e9" from the snapshot, so the original needs it too
    // before the two can be equal.
    event.id = "e9";
    QCOMPARE(back, event);
}

void TestRecords::documentWithoutRepeatKeysIsWrittenUnchanged() {
    ValueMap stored = eventDocument();
    stored.insert("startDay", QDate(2025, 5, 3).toJulianDay());
    stored.insert("endDay", QDate(2025, 5, 5).toJulianDay());
    // This key has to survive reading and writing too. Since map equality includes key order, the
    // three inserts follow the order in which toMap writes them: startDay, endDay, icalUid.
    stored.insert("icalUid", "abc@example.com");
    const EventModel event = EventModel::fromMap(stored, "e");
    QVERIFY(!event.repeats());
    QCOMPARE(event.extras->repeat, EventModel::Repeat());
    QCOMPARE(event.extras->seriesId, std::nullopt);
    QCOMPARE(event.toMap(), stored);
}

// storedFirst is the earliest of the start and the added days. storedLast is lastDay, or
// endlessLastDay when there is none. The tests supply lastDay themselves.
void TestRecords::repeatingEventRoundTrip_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QList<QDate>>("added");
    QTest::addColumn<std::optional<QDate>>("lastDay");
    QTest::addColumn<QDate>("storedFirst");
    QTest::addColumn<QDate>("storedLast");
    const QDate start(2025, 5, 3); // to 5 May
    QTest::newRow("endless") << "FREQ=YEARLY" << QList<QDate>() << std::optional<QDate>() << start
                             << EventModel::endlessLastDay;
    // Three weekly occurrences start on 3, 10 and 17 May. Each lasts three days, so the last one
    // ends on 19 May: lastDay is the end of the last occurrence, not its start.
    QTest::newRow("with a last day")
        << "FREQ=WEEKLY;COUNT=3" << QList<QDate>() << std::optional<QDate>(QDate(2025, 5, 19))
        << start << QDate(2025, 5, 19);
    // The day added on 1 April comes before the start of 3 May and so becomes the first stored
    // day. The one on 1 June runs for three days, to 3 June.
    QTest::newRow("added days before and after")
        << "FREQ=DAILY;UNTIL=20250510" << QList<QDate>{QDate(2025, 4, 1), QDate(2025, 6, 1)}
        << std::optional<QDate>(QDate(2025, 6, 3)) << QDate(2025, 4, 1) << QDate(2025, 6, 3);
    QTest::newRow("added days only")
        << "" << QList<QDate>{QDate(2025, 9, 9)} << std::optional<QDate>(QDate(2025, 9, 11))
        << start << QDate(2025, 9, 11);
}

void TestRecords::repeatingEventRoundTrip() {
    QFETCH(QString, rule);
    QFETCH(QList<QDate>, added);
    QFETCH(std::optional<QDate>, lastDay);
    QFETCH(QDate, storedFirst);
    QFETCH(QDate, storedLast);
    EventModel event = EventModel::fromMap(eventDocument(), "e");
    EventModel::Repeat& repeat = event.extras.edit().repeat;
    repeat.rule = rule;
    // Excluded days leave the stored range alone. 3 May 2026 lies past lastDay in the rows that
    // have one and is still kept.
    repeat.excludedDays = {QDate(2025, 5, 10), QDate(2026, 5, 3)};
    repeat.addedDays = added;
    repeat.lastDay = lastDay;
    QVERIFY(event.repeats());

    const ValueMap map = event.toMap();
    QCOMPARE(map.value("startDay"), Value(storedFirst.toJulianDay()));
    QCOMPARE(map.value("endDay"), Value(storedLast.toJulianDay()));
    // Lists of days are written as ISO text, unlike startDay and endDay, which are Julian day
    // numbers.
    QCOMPARE(map.value("repeatExcludedDays"), Value(ValueList{"2025-05-10", "2026-05-03"}));
    QCOMPARE(map.contains("repeatRule"), !rule.isEmpty());
    QCOMPARE(map.contains("repeatAddedDays"), !added.isEmpty());
    QCOMPARE(EventModel::fromMap(map, "e"), event);
}

// An event that replaces one occurrence of a series is stored with a range that also takes in the
// day it replaces. Moved from 1 March to 3 to 5 May, it gets startDay 1 March and endDay 5 May, so
// a search by day finds it at the old place as well as the new.
void TestRecords::overrideIsFoundWhereItsOccurrenceWas() {
    EventModel moved = EventModel::fromMap(eventDocument(), "o"); // 3 to 5 May 2025
    moved.extras.edit().seriesId = "series";
    moved.extras.edit().replacesDay = QDate(2025, 3, 1);
    const ValueMap map = moved.toMap();
    QCOMPARE(map.value("seriesId"), Value("series"));
    QCOMPARE(map.value("replacesDay"), Value("2025-03-01"));
    QCOMPARE(map.value("startDay"), Value(QDate(2025, 3, 1).toJulianDay()));
    QCOMPARE(map.value("endDay"), Value(QDate(2025, 5, 5).toJulianDay()));
    QCOMPARE(EventModel::fromMap(map, "o"), moved);
}

void TestRecords::eventDayNumbers_data() {
    QTest::addColumn<DateProps>("start");
    QTest::addColumn<DateProps>("end");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("one day") << DateProps{5, 2, 2025} << DateProps{5, 2, 2025} << QDate(2025, 3, 5)
                             << QDate(2025, 3, 5);
    QTest::newRow("over new year") << DateProps{30, 11, 2025} << DateProps{2, 0, 2026}
                                   << QDate(2025, 12, 30) << QDate(2026, 1, 2);
    // Month 12 of 2025 is January 2026, and its day 0 is 31 December 2025. Day 32 of January 2026
    // is 1 February. The numbers are taken after rolling over.
    QTest::newRow("rolled over") << DateProps{0, 12, 2025} << DateProps{32, 0, 2026}
                                 << QDate(2025, 12, 31) << QDate(2026, 2, 1);
    QTest::newRow("year 0") << DateProps{1, 0, 0} << DateProps{1, 0, 1} << QDate(-1, 1, 1)
                            << QDate(1, 1, 1);
}

void TestRecords::eventDayNumbers() {
    QFETCH(DateProps, start);
    QFETCH(DateProps, end);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    EventModel event;
    event.dateStart = start;
    event.dateEnd = end;
    ValueMap map = event.toMap();
    QCOMPARE(map.value("startDay"), Value(first.toJulianDay()));
    QCOMPARE(map.value("endDay"), Value(last.toJulianDay()));
    // Reading keeps to the dates, whatever the numbers say.
    map.insert("startDay", 0);
    // Text in endDay raises no type error, unlike the keys in typeErrors, because startDay() and
    // endDay() follow dateStart and dateEnd.
    map.insert("endDay", "not a number");
    const EventModel back = EventModel::fromMap(map, "e");
    QCOMPARE(back.startDay(), first);
    QCOMPARE(back.endDay(), last);
}

void TestRecords::timestampsKeepMicroseconds_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("nanoseconds");
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<qint64>("msecs"); // of the local date-time
    QTest::newRow("sub-microsecond part dropped")
        << qint64(1'700'000'000) << 123'456'789 << qint64(1'700'000'000'123'456)
        << qint64(1'700'000'000'123);
    // -1 s plus 999,998,500 ns is -1.5 µs, which rounds down to -2 µs, and then down again to -1
    // ms. Plain integer division would round towards zero and give -1 and 0.
    QTest::newRow("before 1970 rounds down")
        << qint64(-1) << 999'998'500 << qint64(-2) << qint64(-1);
    QTest::newRow("epoch") << qint64(0) << 0 << qint64(0) << qint64(0);
}

void TestRecords::timestampsKeepMicroseconds() {
    QFETCH(qint64, seconds);
    QFETCH(int, nanoseconds);
    QFETCH(qint64, micros);
    QFETCH(qint64, msecs);
    const CalendarModel calendar =
        CalendarModel::fromMap({{"createdAt", Timestamp{seconds, nanoseconds}}}, "c");
    QCOMPARE(calendar.createdAt->micros, micros);
    // Milliseconds since the epoch don't depend on the time zone, so the expected numbers hold
    // wherever the test runs.
    QCOMPARE(calendar.createdAt->toLocal().toMSecsSinceEpoch(), msecs);
    QCOMPARE(calendar.createdAt->toLocal().timeSpec(), Qt::LocalTime);
    const Timestamp written = calendar.toMap().value("createdAt").toTimestamp();
    QCOMPARE(written.toMicros(), micros);
    QCOMPARE(written.nanoseconds % 1000, 0);
}

void TestRecords::orderKeepsSixtyFourBits() {
    // The cast has to come before the shift, as 1 << 40 doesn't fit an int. The low 32 bits of
    // this number are 7, so a cut to 32 bits anywhere on the way would show.
    const qint64 big = (qint64(1) << 40) + 7;
    const CalendarModel calendar = CalendarModel::fromMap({{"order", big}}, "c");
    QCOMPARE(calendar.order, big);
    QCOMPARE(calendar.toMap().value("order"), Value(big));
    QCOMPARE(CalendarModel::fromMap({{"order", -5}}, "c").order, -5);
}

void TestRecords::typeErrors_data() {
    QTest::addColumn<bool>("isCalendar");
    QTest::addColumn<ValueMap>("document");
    QTest::addColumn<QString>("key");

    QTest::newRow("calendar name") << true << ValueMap{{"name", 5}} << "name";
    QTest::newRow("calendar color") << true << ValueMap{{"color", true}} << "color";
    QTest::newRow("calendar createdAt")
        << true << ValueMap{{"createdAt", "2025-01-01"}} << "createdAt";
    QTest::newRow("calendar order as text") << true << ValueMap{{"order", "1"}} << "order";
    QTest::newRow("calendar order as boolean") << true << ValueMap{{"order", true}} << "order";

    // Starting from a complete document leaves the spoiled key as the one thing that can fail.
    const ValueMap event = eventDocument();
    QTest::newRow("event shared") << false << with(event, "shared", "yes") << "shared";
    QTest::newRow("event calendarId") << false << with(event, "calendarId", 1) << "calendarId";
    QTest::newRow("event updatedAt") << false << with(event, "updatedAt", 3) << "updatedAt";
    QTest::newRow("shared ids not an array")
        << false << with(event, "sharedWithUserIds", "u2") << "sharedWithUserIds";
    QTest::newRow("shared e-mail not a string")
        << false << with(event, "sharedWithEmails", ValueList{"a@example.com", 4})
        << "sharedWithEmails";
    QTest::newRow("dateStart not a map")
        << false << with(event, "dateStart", 20250101) << "dateStart";
    QTest::newRow("day month as text")
        << false << with(event, "dateEnd", ValueMap{{"date", 1}, {"month", "May"}}) << "month";
    // 2^40 is a valid integer but too large for a year held as int; it must be refused, not cut
    // down to 0.
    QTest::newRow("day year beyond int")
        << false << with(event, "dateEnd", ValueMap{{"year", qint64(1) << 40}}) << "year";
    QTest::newRow("todos not an array") << false << with(event, "todos", ValueMap{}) << "todos";
    // The first element is good, so the check has to go on past it.
    QTest::newRow("todos element not a map")
        << false << with(event, "todos", ValueList{ValueMap{{"text", "ok"}}, "Pack"}) << "todos";
    QTest::newRow("todo text") << false << with(event, "todos", ValueList{ValueMap{{"text", 1}}})
                               << "text";
    QTest::newRow("repeat rule not a string")
        << false << with(event, "repeatRule", ValueMap{}) << "repeatRule";
    // The text has the right form but names no real day, and days in these lists do not roll over
    // as DateProps does.
    QTest::newRow("excluded day not a date")
        << false << with(event, "repeatExcludedDays", ValueList{"2026-02-30"})
        << "repeatExcludedDays";
    QTest::newRow("added day as a number")
        << false << with(event, "repeatAddedDays", ValueList{20260101}) << "repeatAddedDays";
    QTest::newRow("replaced day with a time")
        << false << with(event, "replacesDay", "2026-01-01T10:00") << "replacesDay";
    QTest::newRow("todo dueDate") << false
                                  << with(event, "todos", ValueList{ValueMap{{"dueDate", "soon"}}})
                                  << "dueDate";
}

void TestRecords::typeErrors() {
    QFETCH(bool, isCalendar);
    QFETCH(ValueMap, document);
    QFETCH(QString, key);
    // The models returned are dropped; what counts is whether reading throws.
    const QString error = conversionError([&] {
        if (isCalendar)
            CalendarModel::fromMap(document, "c");
        else
            EventModel::fromMap(document, "e");
    });
    QVERIFY2(error.startsWith("Type error"), qPrintable(error));
    // The quotes make the whole key match, so a longer name that contains it doesn't count.
    QVERIFY2(error.contains("'" + key + "'"), qPrintable(error));
}

// Runs the tests with a QCoreApplication and no GUI. The moc file is included below because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
