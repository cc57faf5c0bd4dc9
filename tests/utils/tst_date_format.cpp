#include <app/utils/date_format.h>

#include <QTest>

class TestDateFormat : public QObject {
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
};

void TestDateFormat::formats_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short") << QDate(2025, 3, 5) << "MMM d"
                           << "Mar 5";
    QTest::newRow("weekday") << QDate(2025, 3, 15) << "EEE, MMM d"
                             << "Sat, Mar 15";
    QTest::newRow("with year") << QDate(2024, 12, 31) << "MMM d, yyyy"
                               << "Dec 31, 2024";
    QTest::newRow("full weekday") << QDate(2025, 1, 1) << "EEEE"
                                  << "Wednesday";
    // The day after the spring change in Berlin must not slip to the previous day.
    QTest::newRow("dst day") << QDate(2025, 3, 30) << "MMM d"
                             << "Mar 30";
    QTest::newRow("literal") << QDate(2025, 7, 4) << "d 'of' MMMM"
                             << "4 of July";
    // The month grid titles, the label tooltips and the selection hint.
    QTest::newRow("month title") << QDate(2025, 9, 1) << "MMMM"
                                 << "September";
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

QTEST_GUILESS_MAIN(TestDateFormat)
#include "tst_date_format.moc"
