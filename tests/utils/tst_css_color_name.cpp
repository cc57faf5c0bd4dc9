/*
 * Checks that CssColorName::nearest maps an RGB value to the closest CSS keyword, including exact
 * matches, near misses and values that two keywords share.
 */
#include <app/utils/css_color_name.h>

#include <QColor>
#include <QTest>

class TestCssColorName : public QObject {
    Q_OBJECT

private slots:
    void nearestKeyword_data() {
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("name");
        QTest::newRow("a keyword itself") << "#6495ed"
                                          << "cornflowerblue";
        QTest::newRow("near red") << "#fe0203"
                                  << "red";
        QTest::newRow("between blacks") << "#0a0a0a"
                                        << "black";
        // Both spellings stand for the same value, so distance cannot decide and the expected name
        // settles the tie.
        QTest::newRow("gray or grey: the first") << "#808080"
                                                 << "gray";
        QTest::newRow("aqua or cyan: the first") << "#00ffff"
                                                 << "aqua";
        QTest::newRow("the app's blue") << "#6f97b8"
                                        << "cadetblue";
        // Dodgerblue is #1e90ff, so the channels differ by only 3, 6 and 12.
        QTest::newRow("a calendar's default") << "#2196f3"
                                              << "dodgerblue";
        QTest::newRow("a warm sand") << "#d4a373"
                                     << "darksalmon";
        // The keyword transparent also has zero red, green and blue, so it would tie with black if
        // it were a candidate.
        QTest::newRow("never transparent") << "#000000"
                                           << "black";
    }
    void nearestKeyword() {
        QFETCH(QString, color);
        QFETCH(QString, name);
        QCOMPARE(CssColorName::nearest(QColor::fromString(color).rgb()), name);
    }
};

QTEST_MAIN(TestCssColorName)
#include "tst_css_color_name.moc"
