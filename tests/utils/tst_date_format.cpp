/*
 * Fixes the English wording of dates, lengths of day ranges, distances from today and range
 * labels. Each pair of methods feeds rows of dates into one free function and compares the whole
 * text. Ranges include both their first and last day throughout. The clock is fixed before each
 * row, so the texts relative to today do not depend on when the tests run.
 */
#include <app/utils/date_format.h>
#include <tests/support/test_support.h>

#include <QTest>

class TestDateFormat : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every data row. daysUntilText gets no date for today as an
    // argument, so its rows hold only with this fixed day.
    void init() { TestSupport::fixClock(2025, 3, 15); }

    void formats_data();
    void formats();
    // The wording of a range of days, as the event editor's header and date button show it.
    void duration_data();
    void duration();
    void daysUntil_data();
    void daysUntil();
    void dateRange_data();
    void dateRange();
};

void TestDateFormat::formats_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short") << QDate(2025, 3, 5) << "MMM d"
                           << "Mar 5";
    // Weekdays are written EEE and EEEE in these patterns, where QDate::toString would expect ddd
    // and dddd.
    QTest::newRow("weekday") << QDate(2025, 3, 15) << "EEE, MMM d"
                             << "Sat, Mar 15";
    QTest::newRow("with year") << QDate(2024, 12, 31) << "MMM d, yyyy"
                               << "Dec 31, 2024";
    QTest::newRow("full weekday") << QDate(2025, 1, 1) << "EEEE"
                                  << "Wednesday";
    // The day after the spring change in Berlin must not slip to the previous day.
    QTest::newRow("dst day") << QDate(2025, 3, 30) << "MMM d"
                             << "Mar 30";
    // Text in single quotes is copied as it stands and the quotes themselves vanish.
    QTest::newRow("literal") << QDate(2025, 7, 4) << "d 'of' MMMM"
                             << "4 of July";
    // The month grid titles, the label tooltips and the selection hint.
    QTest::newRow("month title") << QDate(2025, 9, 1) << "MMMM"
                                 << "September";
    // Some English locale data shortens this month to "Sept"; the expected text has three letters
    // like the other months.
    QTest::newRow("three-letter September") << QDate(2025, 9, 14) << "MMM d"
                                            << "Sep 14";
    QTest::newRow("day first") << QDate(2026, 5, 9) << "d MMM"
                               << "9 May";
    QTest::newRow("day first with year") << QDate(2026, 6, 30) << "d MMM yyyy"
                                         << "30 Jun 2026";
}

void TestDateFormat::formats() {
    QFETCH(QDate, day);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(formatDate(day, pattern), expected);
}

void TestDateFormat::duration_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("text");
    const QDate d(2025, 1, 10);
    // Both ends count, so the length is the difference plus one and equal dates give 1 day.
    QTest::newRow("one day") << d << d << "1 day";
    QTest::newRow("two days") << d << d.addDays(1) << "2 days";
    QTest::newRow("six days") << d << d.addDays(5) << "6 days";
    // Four days in January and three in February make 7, the first length worded in weeks.
    QTest::newRow("Jan 28 to Feb 3") << QDate(2025, 1, 28) << QDate(2025, 2, 3) << "1 week";
    QTest::newRow("eight days") << d << d.addDays(7) << "1w 1d";
    QTest::newRow("ten days") << d << d.addDays(9) << "1w 3d";
    QTest::newRow("14 days") << d << d.addDays(13) << "2 weeks";
    // Below 30 days the text uses weeks and a remainder: 29 is 4 * 7 + 1.
    QTest::newRow("29 days") << d << d.addDays(28) << "4w 1d";
    QTest::newRow("30 days") << d << d.addDays(29) << "1 month";
    QTest::newRow("31 days") << d << d.addDays(30) << "1mo 1d";
    // From 30 days on, a month is a flat 30 days and the rest stays in days, never weeks: 45 is 30
    // + 15.
    QTest::newRow("45 days") << d << d.addDays(44) << "1mo 15d";
    QTest::newRow("60 days") << d << d.addDays(59) << "2 months";
    // 365 days are 12 * 30 + 5, so a full calendar year is not worded as a year.
    QTest::newRow("a year") << QDate(2025, 1, 1) << QDate(2025, 12, 31) << "12mo 5d";
    // Calendar days, not 24-hour spans: the night the clocks go forward counts as a day.
    QTest::newRow("over daylight saving") << QDate(2025, 3, 29) << QDate(2025, 4, 4) << "1 week";
    QTest::newRow("over New Year") << QDate(2025, 12, 28) << QDate(2026, 1, 3) << "1 week";
}

void TestDateFormat::duration() {
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, text);
    QCOMPARE(durationText(start, end), text);
}

void TestDateFormat::daysUntil_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("text");
    // Today is Saturday 15 March 2025.
    const auto day = [](int offset) { return QDate(2025, 3, 15).addDays(offset); };
    QTest::newRow("tomorrow") << day(1) << day(1) << "Tomorrow";
    // A future range is measured to its start; the end, 5 days away, plays no part.
    QTest::newRow("in 2 days") << day(2) << day(5) << "In 2 days";
    QTest::newRow("in 6 days") << day(6) << day(6) << "In 6 days";
    QTest::newRow("in 7 days") << day(7) << day(7) << "In 1 week";
    // Weeks are rounded down: 13 / 7 gives 1, and 14 is the first distance to read as 2 weeks.
    QTest::newRow("in 13 days") << day(13) << day(13) << "In 1 week";
    QTest::newRow("in 14 days") << day(14) << day(20) << "In 2 weeks";
    QTest::newRow("in 29 days") << day(29) << day(29) << "In 4 weeks";
    // Months take over at 30 days, again rounded down; 29 days are still 29 / 7 = 4 weeks.
    QTest::newRow("in 30 days") << day(30) << day(30) << "In 1 month";
    QTest::newRow("in 90 days") << day(90) << day(90) << "In 3 months";
    // A start today wins over "Ongoing", even though the range runs on for days.
    QTest::newRow("starts today, lasts a week") << day(0) << day(6) << "Today";
    QTest::newRow("from yesterday to tomorrow") << day(-1) << day(1) << "Ongoing";
    // The last day still belongs to the range, so a range that ends today is not over yet.
    QTest::newRow("began long ago, ends today") << day(-40) << day(0) << "Ongoing";
    // A past range is measured from its end: one day ago here, although it began three days ago.
    QTest::newRow("ended yesterday") << day(-3) << day(-1) << "Yesterday";
    QTest::newRow("ended 2 days ago") << day(-2) << day(-2) << "2 days ago";
    QTest::newRow("ended 6 days ago") << day(-6) << day(-6) << "6 days ago";
    QTest::newRow("ended 7 days ago") << day(-7) << day(-7) << "1 week ago";
    QTest::newRow("ended 10 days ago") << day(-12) << day(-10) << "1 week ago";
    QTest::newRow("ended 29 days ago") << day(-29) << day(-29) << "4 weeks ago";
    QTest::newRow("ended 30 days ago") << day(-30) << day(-30) << "1 month ago";
    // Counted from the end, 75 / 30 rounds down to 2 months.
    QTest::newRow("ended 75 days ago") << day(-80) << day(-75) << "2 months ago";
    // Counted in calendar days across the change to summer time.
    QTest::newRow("after daylight saving")
        << QDate(2025, 4, 14) << QDate(2025, 4, 14) << "In 1 month";
}

void TestDateFormat::daysUntil() {
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, text);
    QCOMPARE(daysUntilText(start, end), text);
}

void TestDateFormat::dateRange_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("label");
    QTest::newRow("one day") << QDate(2025, 3, 5) << QDate(2025, 3, 5) << "Mar 5, 2025";
    // Within one month the label puts the day first and names month and year once; a single day
    // keeps the month first.
    QTest::newRow("same month") << QDate(2025, 3, 5) << QDate(2025, 3, 12) << "5 - 12 Mar 2025";
    // Two months of the same year show no year at all.
    QTest::newRow("same year") << QDate(2025, 3, 28) << QDate(2025, 4, 3) << "Mar 28 - Apr 3";
    QTest::newRow("Jan 28 to Feb 3") << QDate(2025, 1, 28) << QDate(2025, 2, 3) << "Jan 28 - Feb 3";
    QTest::newRow("over New Year")
        << QDate(2025, 12, 28) << QDate(2026, 1, 3) << "Dec 28, 25 - Jan 3, 26";
    // The year 2009 leaves 9 after dropping the century, which must be padded to 09.
    QTest::newRow("two-digit years keep their zero")
        << QDate(2009, 12, 31) << QDate(2010, 1, 1) << "Dec 31, 09 - Jan 1, 10";
    QTest::newRow("September") << QDate(2025, 9, 1) << QDate(2025, 9, 9) << "1 - 9 Sep 2025";
    // Equal month numbers are not enough for the short form: the years must match too, or this
    // would read as two days in June 2025.
    QTest::newRow("same month, other year")
        << QDate(2025, 6, 1) << QDate(2026, 6, 2) << "Jun 1, 25 - Jun 2, 26";
}

void TestDateFormat::dateRange() {
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, label);
    QCOMPARE(formatDateRange(start, end), label);
}

QTEST_GUILESS_MAIN(TestDateFormat)
#include "tst_date_format.moc"
