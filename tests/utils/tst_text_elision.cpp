/*
 * Checks the two ways of shortening a title: by a number of code units and by a width in pixels.
 * The first must not cut through a character the user sees, and the second must give for a huge
 * text what Qt's own elision gives for its beginning.
 */
#include <app/ui/style/theme.h>
#include <app/utils/text_elision.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

namespace {

// Four surrogate pairs held together by three zero-width joiners: 4 × 2 + 3 = 11.
const QString family =
    QStringLiteral("👨‍👩‍👧‍👦"); // one character the user sees, 11 code units

} // namespace

class TestTextElision : public QObject {
    Q_OBJECT

private slots:
    void shownPartCutsBetweenCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short text stays")
            << QStringLiteral("Dentist") << 16 << QStringLiteral("Dentist");
        QTest::newRow("exact length stays")
            << QStringLiteral("abcd") << 4 << QStringLiteral("abcd");
        // The ellipsis comes on top of the limit: four units are kept and the result has five.
        QTest::newRow("long text is cut")
            << QStringLiteral("abcdefgh") << 4 << QStringLiteral("abcd…");
        // The limit of 3 falls inside the pair at units 2 and 3, so the cut moves back to 2.
        QTest::newRow("surrogate pair kept whole")
            << QStringLiteral("ab😀cd") << 3 << QStringLiteral("ab…");
        // Unit 6 lies within the first family, which starts at 1, so nothing but the "a" is left.
        QTest::newRow("emoji sequence kept whole")
            << (QStringLiteral("a") + family + family) << 6 << QStringLiteral("a…");
        QTest::newRow("accent kept with its letter")
            << QStringLiteral("abe\u0301cd") << 3 << QStringLiteral("ab…");
    }
    void shownPartCutsBetweenCharacters() {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(QString, shown);
        QCOMPARE(TextElision::shownPart(text, maxLength), shown);
    }

    // A title of megabytes reads exactly as its start would: the rest is never looked at.
    void longTitleElidesLikeItsStart_data() {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("width");
        QTest::newRow("text, narrow") << QStringLiteral("Trip to the coast ") << 40;
        QTest::newRow("text, wide") << QStringLiteral("Trip to the coast ") << 600;
        QTest::newRow("emoji sequences") << family << 200;
        QTest::newRow("narrow letters") << QStringLiteral("il.") << 300;
    }
    void longTitleElidesLikeItsStart() {
        QFETCH(QString, piece);
        QFETCH(int, width);
        const QFontMetrics metrics(Theme::font(14, QFont::DemiBold));
        // About four million code units: the 18 of "Trip to the coast " are repeated 4194304 / 18
        // = 233016 times.
        const QString huge = piece.repeated((4 << 20) / piece.size());
        // Far more than fits in 600 pixels, so it does not matter that this may split an emoji
        // sequence at its end.
        const QString start = huge.left(20000);
        const QString elided = TextElision::elideRight(metrics, huge, width);
        QCOMPARE(elided, metrics.elidedText(start, Qt::ElideRight, width));
        QVERIFY(elided.endsWith(QChar(0x2026)));
        QVERIFY(metrics.horizontalAdvance(elided) <= width);
    }

    void shortTitleIsNotElided() {
        const QFontMetrics metrics(Theme::font(14));
        QCOMPARE(TextElision::elideRight(metrics, QStringLiteral("Dentist"), 300),
                 QStringLiteral("Dentist"));
    }
};

// Font metrics need a GUI application object, so it is created before the tests run.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestTextElision test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_text_elision.moc"
