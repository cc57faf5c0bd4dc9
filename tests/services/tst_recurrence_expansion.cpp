/*
 * Checks how a repeating event unfolds into the occurrences that touch a range of days. Data rows
 * become a series through seriesOf and moved occurrences through overridesOf; expand runs on them,
 * and the start days are compared with those a python3 process prints or with a list worked out by
 * hand. Other tests check the fields of single occurrences, the text given for unreadable rules,
 * the cut on rules with a huge number of occurrences, and the last day a series covers. Only the
 * comparison with dateutil needs /usr/bin/python3 and that module.
 */
#include <app/services/recurrence_expansion.h>
#include <app/services/recurrence_rule.h>
#include <app/utils/errors.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <optional>

// Lets std::optional<QDate> be a test data column, which lastDay_data adds and lastDay fetches.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QDate>)

namespace {

// An expansion that shares no code with libical: python3-dateutil's rrule. It takes the rule,
// the first day, the excluded and added days and a range as JSON on stdin, and prints the first
// days of the occurrences in the range. The series' own first day always counts, as in Lumera.
// dateutil refuses a UTC UNTIL beside a DATE start (RFC 5545 asks for a DATE there, but
// producers write one); it is given the same moment without its zone, which leaves the same
// calendar day.
const char* const dateutilScript = R"py(
import datetime, json, sys
from dateutil.rrule import rrulestr, rruleset
q = json.load(sys.stdin)
day = lambda s: datetime.datetime.strptime(s, "%Y-%m-%d")
rule = ";".join(p[:-1] if p.startswith("UNTIL=") and p.endswith("Z") else p
                for p in q["rule"].split(";"))
start = day(q["start"])
s = rruleset()
s.rrule(rrulestr("RRULE:" + rule, dtstart=start))
s.rdate(start)
for d in q["added"]: s.rdate(day(d))
for d in q["excluded"]: s.exdate(day(d))
print("\n".join(d.strftime("%Y-%m-%d") for d in s.between(day(q["from"]), day(q["last"]), inc=True)))
)py";

// A text that is not an ISO date becomes an invalid QDate and stays in the list.
QList<QDate> parsedDays(const QStringList& texts) {
    QList<QDate> out;
    for (const QString& text : texts)
        out.append(QDate::fromString(text, Qt::ISODate));
    return out;
}

// The first days dateutil gives from `from` to `last`; fails the test when it cannot run.
QStringList dateutilDays(const QString& rule, const QDate& start, const QStringList& excluded,
                         const QStringList& added, const QDate& from, const QDate& last) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(dateutilScript)});
    // The keys must match those the script reads from q.
    const QJsonObject query{{"rule", rule},
                            {"start", start.toString(Qt::ISODate)},
                            {"excluded", QJsonArray::fromStringList(excluded)},
                            {"added", QJsonArray::fromStringList(added)},
                            {"from", from.toString(Qt::ISODate)},
                            {"last", last.toString(Qt::ISODate)}};
    python.write(QJsonDocument(query).toJson());
    // json.load reads to the end of its input, so without this the script would wait until the 60
    // seconds below run out.
    python.closeWriteChannel();
    // waitForFinished also gives false when the process could not be started, so a missing
    // interpreter ends here too.
    if (!python.waitForFinished(60'000) || python.exitCode() != 0) {
        qWarning().noquote() << python.readAllStandardError();
        // No start day equals this text, so the comparison fails even where an empty answer would
        // have matched.
        return {QStringLiteral("dateutil failed")};
    }
    // With no days the script still prints a line break; skipping empty parts turns that into an
    // empty list instead of one empty day.
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// `length` counts the days after the first: 0 gives a one-day event, and 2 from 2026-01-02 gives
// one that ends on 2026-01-04.
EventModel seriesOf(const QString& rule, const QDate& start, int length,
                    const QStringList& excluded = {}, const QStringList& added = {}) {
    EventModel series;
    series.id = QStringLiteral("series");
    series.title = QStringLiteral("Class");
    series.dateStart = DateProps::fromDateTime(start);
    series.dateEnd = DateProps::fromDateTime(start.addDays(length));
    EventModel::Repeat& repeat = series.extras.edit().repeat;
    repeat.rule = rule;
    repeat.excludedDays = parsedDays(excluded);
    repeat.addedDays = parsedDays(added);
    return series;
}

// "from>to": the occurrence of `from` moved to `to`, as an event of its own.
QList<EventModel> overridesOf(const EventModel& series, const QStringList& moves) {
    QList<EventModel> overrides;
    for (const QString& move : moves) {
        const QStringList days = move.split('>');
        const QDate to = QDate::fromString(days.at(1), Qt::ISODate);
        // What is not set below stays as in the series.
        EventModel moved = series;
        moved.id = QStringLiteral("moved ") + move;
        moved.title = QStringLiteral("Moved");
        moved.dateStart = DateProps::fromDateTime(to);
        // The moved event keeps the length of the series, counted from its new first day.
        moved.dateEnd =
            DateProps::fromDateTime(to.addDays(series.startDay().daysTo(series.endDay())));
        // The copy must not carry the rule, or it would be a second series instead of a single
        // event.
        moved.extras.edit().repeat = {};
        moved.extras.edit().seriesId = series.id;
        // The day the occurrence would have had, not the one it moved to; this is how it is
        // matched with the day it takes out of the series.
        moved.extras.edit().replacesDay = QDate::fromString(days.at(0), Qt::ISODate);
        overrides.append(moved);
    }
    return overrides;
}

// Keeps the order of the events, so comparing its result checks the order as well as the days.
QStringList startsOf(const QList<EventModel>& events) {
    QStringList out;
    for (const EventModel& event : events)
        out.append(event.startDay().toString(Qt::ISODate));
    return out;
}

} // namespace

class TestRecurrenceExpansion : public QObject {
    Q_OBJECT

private slots:
    void matchesAnIndependentExpansion_data();
    void matchesAnIndependentExpansion();
    void occurrencesNameTheirSeries();
    void badRulesGiveAClearProblem_data();
    void badRulesGiveAClearProblem();
    void endlessTinyRulesAreBounded_data();
    void endlessTinyRulesAreBounded();
    void lastDay_data();
    void lastDay();
};

void TestRecurrenceExpansion::matchesAnIndependentExpansion_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("length"); // days after the first
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("moves"); // overrides, "from>to"
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // Empty: ask dateutil. Otherwise computed by hand where dateutil has no answer.
    QTest::addColumn<QStringList>("byHand");

    const QDate from(2020, 1, 1);
    const QDate to(2029, 12, 31);
    const QStringList none;
    // Fills in what most rows share: a one-day event, nothing excluded, added or moved, and the
    // ten years from `from` to `to` when no range is given. An invalid QDate stands for a range
    // end left out.
    auto row = [&](const char* name, const QString& rule, QDate start, int length = 0,
                   QStringList excluded = {}, QStringList added = {}, QStringList moves = {},
                   QDate first = {}, QDate last = {}) {
        QTest::newRow(name) << rule << start << length << excluded << added << moves
                            << (first.isValid() ? first : from) << (last.isValid() ? last : to)
                            << QStringList();
    };
    row("weekly on three days", "FREQ=WEEKLY;BYDAY=MO,WE,FR", QDate(2020, 1, 6));
    row("fortnightly on two days", "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH", QDate(2020, 1, 7));
    // 2020-01-05 is a Sunday. With weeks from Sunday it shares a week with Monday the 6th, and the
    // next pair is the 19th and 20th; with weeks from Monday the next days would be the 13th and
    // 19th.
    row("fortnightly, weeks from Sunday", "FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=MO,SU",
        QDate(2020, 1, 5));
    row("weekly, two days long", "FREQ=WEEKLY;BYDAY=SA", QDate(2020, 1, 4), 1);
    row("third Tuesday", "FREQ=MONTHLY;BYDAY=3TU", QDate(2020, 1, 21));
    row("last Friday", "FREQ=MONTHLY;BYDAY=-1FR", QDate(2020, 1, 31));
    // The rule first collects all weekdays of a month, then keeps the last one: in May 2020, which
    // ends on a Sunday, that is Friday the 29th.
    row("last weekday of the month", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
        QDate(2020, 1, 31));
    row("first weekend day", "FREQ=MONTHLY;BYDAY=SA,SU;BYSETPOS=1", QDate(2020, 1, 4));
    // One set gives two days a month: of the Mondays 6, 13, 20 and 27 January 2020, the 13th and
    // the 27th.
    row("second and last Monday", "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=2,-1", QDate(2020, 1, 13));
    row("the 31st, where there is one", "FREQ=MONTHLY;BYMONTHDAY=31", QDate(2020, 1, 31));
    row("last day of the month", "FREQ=MONTHLY;BYMONTHDAY=-1", QDate(2020, 1, 31));
    row("quarterly on the 15th", "FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=15", QDate(2020, 1, 15));
    // Both parts must hold at once, so after March 2020 the next day is 2020-11-13.
    row("Friday the 13th", "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13", QDate(2020, 3, 13));
    row("yearly on 29 February, leap years only", "FREQ=YEARLY", QDate(2020, 2, 29));
    row("yearly on the last day of February", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1",
        QDate(2020, 2, 29));
    row("fourth Thursday of November", "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", QDate(2020, 11, 26));
    // Exactly one of the seven days from 2 to 8 November is a Tuesday, which gives 2020-11-03,
    // 2024-11-05 and 2028-11-07.
    row("election day every four years",
        "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8", QDate(2020, 11, 3));
    // Day 100 is 9 April in a leap year and 10 April in others; -1 is 31 December.
    row("days of the year", "FREQ=YEARLY;BYYEARDAY=1,100,-1", QDate(2020, 1, 1));
    // Week 1 of 2020 begins in the year before, on the start day itself. That lies ahead of the
    // range, so the first day expected is 2021-01-04.
    row("Monday of week 1", "FREQ=YEARLY;BYWEEKNO=1;BYDAY=MO", QDate(2019, 12, 30));
    // The last week of 2020 is week 53, with its Thursday on the 31st, so the 24th is off the rule
    // and is expected only as the series' own first day.
    row("Thursday and Friday of the last week", "FREQ=YEARLY;BYWEEKNO=-1;BYDAY=TH,FR",
        QDate(2020, 12, 24));
    row("birthday since 1950", "FREQ=YEARLY", QDate(1950, 6, 14));
    row("daily until a date", "FREQ=DAILY;UNTIL=20210315", QDate(2021, 3, 1));
    // 2022-03-01 is a Tuesday, so the end falls on the day of an occurrence, which still counts.
    row("weekly until a UTC time", "FREQ=WEEKLY;UNTIL=20220301T120000Z;BYDAY=TU",
        QDate(2022, 1, 4));
    row("ten days", "FREQ=DAILY;COUNT=10", QDate(2023, 5, 1));
    // COUNT counts occurrences, not weeks: twenty of them fill ten weeks and end on Thursday
    // 2023-03-09.
    row("twenty times twice a week", "FREQ=WEEKLY;COUNT=20;BYDAY=MO,TH", QDate(2023, 1, 2));
    // Three of these days are on the rule, such as 2024-06-28, which is 1640 days after the start.
    // 2021-01-02 is 367 days after it and so off the rule; excluding it must change nothing.
    row("every tenth day with excluded days", "FREQ=DAILY;INTERVAL=10", QDate(2020, 1, 1), 0,
        {"2020-01-11", "2020-02-10", "2024-06-28", "2021-01-02"});
    // Added days need not fit the rule. 2019-12-20 lies before both the series and the range and
    // must not appear.
    row("weekly with added days", "FREQ=WEEKLY;BYDAY=WE", QDate(2020, 1, 1), 0, none,
        {"2020-01-02", "2023-12-25", "2019-12-20"});
    row("third Tuesday, excluded and added", "FREQ=MONTHLY;BYDAY=3TU", QDate(2020, 1, 21), 0,
        {"2020-02-18", "2025-07-15"}, {"2020-02-19"});
    // About 46,000 occurrences lie before the range; they must neither show nor cause a cut.
    row("daily since 1900, three months", "FREQ=DAILY", QDate(1900, 1, 1), 0, none, none, none,
        QDate(2026, 3, 1), QDate(2026, 5, 31));
    // Which weeks of 2027 count depends on the number of weeks since the start, so an expansion
    // that begins near the range must keep the step of three.
    row("weekly since 1990, one year", "FREQ=WEEKLY;INTERVAL=3;BYDAY=MO,FR", QDate(1990, 1, 1), 0,
        none, none, none, QDate(2027, 1, 1), QDate(2027, 12, 31));
    // The occurrence of 2025-02-28 lasts until 5 March, so it belongs to the range although it
    // starts before it.
    row("long series reaching into the days", "FREQ=MONTHLY;BYMONTHDAY=28", QDate(2020, 1, 28), 5,
        none, none, none, QDate(2025, 3, 1), QDate(2025, 5, 31));
    // 12 March must vanish without the moved event showing up, since 1 July is past the range.
    row("override moved out of the days", "FREQ=WEEKLY;BYDAY=TH", QDate(2020, 1, 2), 0, none, none,
        {"2026-03-12>2026-07-01"}, QDate(2026, 3, 1), QDate(2026, 5, 31));
    // The replaced day lies past the range, yet its event must appear on 14 March, between the
    // Thursdays of the rule.
    row("override moved into the days", "FREQ=WEEKLY;BYDAY=TH", QDate(2020, 1, 2), 0, none, none,
        {"2026-07-02>2026-03-14"}, QDate(2026, 3, 1), QDate(2026, 5, 31));
    row("override moved within ten years", "FREQ=YEARLY", QDate(2020, 5, 1), 0, none, none,
        {"2024-05-01>2024-05-03"});

    // dateutil knows no RSCALE (RFC 7529): by hand, 28 February or 1 March in common years.
    QTest::newRow("29 February, the app's own yearly rule")
        << RecurrenceRule::yearly << QDate(2020, 2, 29) << 0 << none << none << none << from << to
        << QStringList{"2020-02-29", "2021-02-28", "2022-02-28", "2023-02-28", "2024-02-29",
                       "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29", "2029-02-28"};
    QTest::newRow("29 February, skipping forward")
        << "FREQ=YEARLY;RSCALE=GREGORIAN;SKIP=FORWARD" << QDate(2020, 2, 29) << 0 << none << none
        << none << QDate(2026, 1, 1) << QDate(2028, 12, 31)
        << QStringList{"2026-03-01", "2027-03-01", "2028-02-29"};
    // A first day off the rule is undefined in RFC 5545 (and left out by dateutil): Lumera
    // always shows the event's own days, then what the rule gives.
    QTest::newRow("first day off the rule")
        << "FREQ=WEEKLY;BYDAY=MO" << QDate(2026, 1, 1) << 0 << none << none << none
        << QDate(2026, 1, 1) << QDate(2026, 1, 20)
        << QStringList{"2026-01-01", "2026-01-05", "2026-01-12", "2026-01-19"};
}

// Takes the hand-written days, or builds the expected ones from dateutil and the overrides, then
// compares them with one expansion of the whole range and with many expansions of a month each.
void TestRecurrenceExpansion::matchesAnIndependentExpansion() {
    QFETCH(QString, rule);
    QFETCH(QDate, start);
    QFETCH(int, length);
    QFETCH(QStringList, excluded);
    QFETCH(QStringList, added);
    QFETCH(QStringList, moves);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, byHand);

    const EventModel series = seriesOf(rule, start, length, excluded, added);
    const QList<EventModel> overrides = overridesOf(series, moves);
    QStringList expected = byHand;
    if (expected.isEmpty()) {
        // An occurrence that starts up to `length` days before the range still reaches into it.
        // With length 5 and a range from 2025-03-01, asking from 2025-02-24 finds the one of 28
        // February.
        expected = dateutilDays(rule, start, excluded, added, first.addDays(-length), last);
        // dateutil is not told of overrides. The replaced day goes, wherever the event moved to,
        // and the new day comes in only if the moved event touches the range.
        for (const EventModel& moved : overrides) {
            expected.removeAll(moved.extras->replacesDay->toString(Qt::ISODate));
            if (moved.startDay() <= last && moved.endDay() >= first)
                expected.append(moved.startDay().toString(Qt::ISODate));
        }
        // Moved days were appended at the end. ISO dates sort as text in calendar order, which is
        // the order expand has to give.
        expected.sort();
    }

    const RecurrenceExpansion::Result whole =
        RecurrenceExpansion::expand(series, overrides, first, last);
    QCOMPARE(whole.problem, QString());
    QVERIFY(!whole.cut);
    // libical 3.0 counts negative week numbers wrongly: it leaves out the last week of 2021,
    // 2022 (Friday), 2027 and 2028, which dateutil and RFC 5545 give.
    QEXPECT_FAIL("Thursday and Friday of the last week", "libical 3.0 misses weeks of BYWEEKNO=-1",
                 Abort);
    // For the row named above this must fail: QtTest counts a pass there as a failure. Abort then
    // ends the row, so it never reaches the monthly part.
    QCOMPARE(startsOf(whole.occurrences), expected);

    // Month by month, each expansion starting inside the series, the same occurrences.
    QStringList monthly;
    for (QDate month = first; month <= last; month = month.addMonths(1)) {
        // The last part may be shorter than a month: a range ending on 2026-01-20 is not read past
        // that day.
        const QDate monthLast = std::min(last, month.addMonths(1).addDays(-1));
        // An occurrence that runs over the end of a month is found twice, as the one from
        // 2025-04-28 to 3 May is in April and in May, so it is kept once.
        for (const QString& day :
             startsOf(RecurrenceExpansion::expand(series, overrides, month, monthLast).occurrences))
            if (!monthly.contains(day))
                monthly.append(day);
    }
    QCOMPARE(monthly, expected);
}

// Each occurrence covers three days from a Friday. The range starts on the 3rd, so the one of 2
// January is in by its second day; the 16th is replaced by the 20th, the last day of the range.
void TestRecurrenceExpansion::occurrencesNameTheirSeries() {
    const EventModel series = seriesOf("FREQ=WEEKLY;BYDAY=FR", QDate(2026, 1, 2), 2);
    const QList<EventModel> overrides = overridesOf(series, {"2026-01-16>2026-01-20"});
    const QList<EventModel> occurrences =
        RecurrenceExpansion::expand(series, overrides, QDate(2026, 1, 3), QDate(2026, 1, 20))
            .occurrences;
    QCOMPARE(startsOf(occurrences), QStringList({"2026-01-02", "2026-01-09", "2026-01-20"}));
    const EventModel& second = occurrences.at(1);
    // An occurrence keeps the id of its series, so the id alone does not tell two of them apart;
    // replacesDay, its own first day, does.
    QCOMPARE(second.id, series.id);
    QCOMPARE(second.title, series.title);
    QCOMPARE(second.endDay(), QDate(2026, 1, 11));
    QCOMPARE(second.extras->seriesId, series.id);
    QCOMPARE(second.extras->replacesDay, QDate(2026, 1, 9));
    QCOMPARE(second.extras->repeat.rule, series.extras->repeat.rule);
    // The first occurrence carries its day as well; it is not simply the series handed back.
    QCOMPARE(occurrences.at(0).extras->replacesDay, QDate(2026, 1, 2));
    // An override comes back unchanged, with its own id and title.
    QCOMPARE(occurrences.at(2), overrides.at(0));
}

void TestRecurrenceExpansion::badRulesGiveAClearProblem_data() {
    QTest::addColumn<QString>("rule");
    QTest::newRow("not a rule") << "every tuesday";
    QTest::newRow("unknown frequency") << "FREQ=FORTNIGHTLY";
    QTest::newRow("set position out of range") << "FREQ=DAILY;BYSETPOS=400";
    QTest::newRow("no frequency") << "BYDAY=MO";
}

// The text must quote the rule, and expand must report the very same text as
// RecurrenceRule::problem.
void TestRecurrenceExpansion::badRulesGiveAClearProblem() {
    QFETCH(QString, rule);
    const QString problem = RecurrenceRule::problem(rule);
    QVERIFY2(problem.contains(rule) && problem.contains("cannot be read"), qPrintable(problem));
    // The event itself and its added days still show.
    const EventModel series = seriesOf(rule, QDate(2026, 3, 3), 0, {}, {"2026-03-20"});
    const RecurrenceExpansion::Result result =
        RecurrenceExpansion::expand(series, {}, QDate(2026, 3, 1), QDate(2026, 3, 31));
    QCOMPARE(result.problem, problem);
    QCOMPARE(startsOf(result.occurrences), QStringList({"2026-03-03", "2026-03-20"}));
    // The unreadable rule adds nothing to the end either, so the added day is the last one.
    QCOMPARE(RecurrenceExpansion::lastDay(series), QDate(2026, 3, 20));
}

void TestRecurrenceExpansion::endlessTinyRulesAreBounded_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDate>("start");
    QTest::newRow("every second") << "FREQ=SECONDLY" << QDate(2026, 1, 1);
    QTest::newRow("every minute since 1900") << "FREQ=MINUTELY" << QDate(1900, 1, 1);
    QTest::newRow("a billion days since 1900")
        << "FREQ=DAILY;COUNT=1000000000" << QDate(1900, 1, 1);
}

// The bound shows as `cut`, not as a problem: these rules can be read, they only have too many
// occurrences.
void TestRecurrenceExpansion::endlessTinyRulesAreBounded() {
    QFETCH(QString, rule);
    QFETCH(QDate, start);
    const EventModel series = seriesOf(rule, start, 0);
    const RecurrenceExpansion::Result result =
        RecurrenceExpansion::expand(series, {}, QDate(2026, 1, 1), QDate(2026, 12, 31));
    QCOMPARE(result.problem, QString());
    QVERIFY(result.cut);
    // A rule by the second would give 86,400 starts a day; the year asked for has 365 days.
    QVERIFY(result.occurrences.size() <= 366);
    // The row with a COUNT does end, but some 2.7 million years on, and it too gets no last day.
    QCOMPARE(RecurrenceExpansion::lastDay(series), std::nullopt);
}

void TestRecurrenceExpansion::lastDay_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("added");
    // The last day of the last occurrence, not its start; empty when there is no end.
    QTest::addColumn<std::optional<QDate>>("last");
    QTest::newRow("endless") << "FREQ=YEARLY" << QDate(1990, 5, 1) << 0 << QStringList()
                             << std::optional<QDate>();
    // 2026-03-31 is a Tuesday like the start, so it is the last start, and the second day makes it
    // 1 April.
    QTest::newRow("until a date, two days long")
        << "FREQ=WEEKLY;UNTIL=20260331" << QDate(2026, 1, 6) << 1 << QStringList()
        << std::optional<QDate>(QDate(2026, 4, 1));
    // East of UTC this moment is already the 11th; the expected day is the one written in the
    // rule, whatever the local zone.
    QTest::newRow("until a UTC time")
        << "FREQ=DAILY;UNTIL=20260310T230000Z" << QDate(2026, 3, 1) << 0 << QStringList()
        << std::optional<QDate>(QDate(2026, 3, 10));
    // The third Tuesdays are 20 January, 17 February, 17 March, 21 April and 19 May.
    QTest::newRow("count") << "FREQ=MONTHLY;BYDAY=3TU;COUNT=5" << QDate(2026, 1, 20) << 0
                           << QStringList() << std::optional<QDate>(QDate(2026, 5, 19));
    // The count alone would end on 2026-01-05. The added day wins, and it has the length of the
    // series too: 1 January and two more days.
    QTest::newRow("added day after the count")
        << "FREQ=DAILY;COUNT=3" << QDate(2026, 1, 1) << 2 << QStringList{"2027-01-01"}
        << std::optional<QDate>(QDate(2027, 1, 3));
    // The days are out of order on purpose: the latest one counts, not the last in the list.
    QTest::newRow("added days only")
        << "" << QDate(2026, 1, 1) << 0 << QStringList{"2026-08-01", "2026-02-01"}
        << std::optional<QDate>(QDate(2026, 8, 1));
}

void TestRecurrenceExpansion::lastDay() {
    QFETCH(QString, rule);
    QFETCH(QDate, start);
    QFETCH(int, length);
    QFETCH(QStringList, added);
    QFETCH(std::optional<QDate>, last);
    QCOMPARE(RecurrenceExpansion::lastDay(seriesOf(rule, start, length, {}, added)), last);
}

QTEST_GUILESS_MAIN(TestRecurrenceExpansion)
#include "tst_recurrence_expansion.moc"
