/*
 * Checks the place of a day in its week and the date that week begins on, for weeks from Sunday
 * and from Monday. The two results belong together: the first day plus the index gives the day
 * again.
 */
#include <app/utils/week_start.h>

#include <QTest>

class TestWeekStart : public QObject {
    Q_OBJECT
private slots:
    void dayIndexAndFirstDay_data();
    void dayIndexAndFirstDay();
};

void TestWeekStart::dayIndexAndFirstDay_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("mondayFirst");
    QTest::addColumn<int>("index");
    QTest::addColumn<QDate>("firstDay");

    // 1 June 2025 is a Sunday.
    QTest::newRow("Sunday, weeks from Sunday")
        << QDate(2025, 6, 1) << false << 0 << QDate(2025, 6, 1);
    // With weeks from Monday, Sunday comes last: index 6, and 1 June minus 6 days is 26 May.
    QTest::newRow("Sunday, weeks from Monday")
        << QDate(2025, 6, 1) << true << 6 << QDate(2025, 5, 26);
    QTest::newRow("Monday, weeks from Sunday")
        << QDate(2025, 6, 2) << false << 1 << QDate(2025, 6, 1);
    QTest::newRow("Monday, weeks from Monday")
        << QDate(2025, 6, 2) << true << 0 << QDate(2025, 6, 2);
    QTest::newRow("Saturday, weeks from Sunday")
        << QDate(2025, 6, 7) << false << 6 << QDate(2025, 6, 1);
    QTest::newRow("Saturday, weeks from Monday")
        << QDate(2025, 6, 7) << true << 5 << QDate(2025, 6, 2);
    // 1 January 2026 is a Thursday, 4 days after Sunday 28 December.
    QTest::newRow("week across a year end")
        << QDate(2026, 1, 1) << false << 4 << QDate(2025, 12, 28);
    // Friday 1 March is 4 days after Monday 26 February because 29 February lies between.
    QTest::newRow("week across a leap day") << QDate(2024, 3, 1) << true << 4 << QDate(2024, 2, 26);
}

void TestWeekStart::dayIndexAndFirstDay() {
    QFETCH(QDate, day);
    QFETCH(bool, mondayFirst);
    QTEST(WeekStart::dayIndex(day, mondayFirst), "index");
    QTEST(WeekStart::firstDay(day, mondayFirst), "firstDay");
}

QTEST_GUILESS_MAIN(TestWeekStart)
#include "tst_week_start.moc"
