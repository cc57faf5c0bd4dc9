/*
 * Enters text into the name field of an EmojiNameRow limited to ten and checks both the text that
 * stays and the hint beside it. The hint shows once the limit is reached or input has been cut,
 * starts with a count such as 10/10, and says "left out" only after a cut. Lengths are QString
 * sizes, that is UTF-16 units, so one emoji can count as two.
 */
#include <app/ui/emoji/emoji_name_row.h>
#include <app/ui/length_limit_hint.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

// The name row of the editors with its length limit, typed and pasted into as a user does.
class TestLengthLimitHint : public QObject {
    Q_OBJECT

private slots:
    void inputPastTheLimitIsCutAndSaysSo_data();
    void inputPastTheLimitIsCutAndSaysSo();
    void aLongerStoredTextIsKeptWhole();
};

void TestLengthLimitHint::inputPastTheLimitIsCutAndSaysSo_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("paste"); // empty: "x" is typed
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("cut");
    const QString nine(9, u'a');
    QTest::newRow("typed up to the limit") << nine << QString() << nine + "x" << false;
    QTest::newRow("pasted up to the limit")
        << QString() << QString(10, u'p') << QString(10, u'p') << false;
    QTest::newRow("typed past the limit") << nine + "b" << QString() << nine + "b" << true;
    // Three characters leave room for seven, so the paste is cut after its "6".
    QTest::newRow("pasted past the limit")
        << QString("abc") << QString("0123456789") << QString("abc0123456") << true;
    // The emoji needs two units and only one is free, so it is dropped whole. The "z" behind it
    // does not move up into the gap, and the hint reads 9/10.
    QTest::newRow("an emoji is never split") << QString(9, u'a') << QString("🎉z") << nine << true;
}

void TestLengthLimitHint::inputPastTheLimitIsCutAndSaysSo() {
    QFETCH(QString, before);
    QFETCH(QString, paste);
    QFETCH(QString, after);
    QFETCH(bool, cut);
    QWidget window;
    auto* row = new EmojiNameRow({48, 24, 12, 0}, 4, QStringLiteral("Please enter a name"), nullptr,
                                 &window);
    row->limitLength(10);
    row->resize(300, 100);
    window.show();
    // Key events and focus need an active window.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLineEdit* field = row->field();
    auto* hint = row->findChild<LengthLimitHint*>();
    QVERIFY(hint);
    field->setFocus();
    QTest::keyClicks(field, before);
    // With fewer than ten characters typed the hint must still be hidden; with ten it may already
    // show.
    QVERIFY(!hint->isVisible() || before.size() >= 10);
    if (paste.isEmpty()) {
        QTest::keyClick(field, Qt::Key_X);
    } else {
        QApplication::clipboard()->setText(paste);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(field->text(), after);
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text().startsWith(QStringLiteral("%1/10").arg(after.size())), true);
    QCOMPARE(hint->text().contains(QStringLiteral("left out")), cut);
    // Taking a character away ends both.
    QTest::keyClick(field, Qt::Key_Backspace);
    QVERIFY(!hint->isVisible());
}

void TestLengthLimitHint::aLongerStoredTextIsKeptWhole() {
    EmojiNameRow row({48, 24, 12, 0}, 4, QString(), nullptr);
    row.limitLength(5);
    // The later limit replaces the earlier one. Had 5 stayed in force, the 12 characters set below
    // would be cut.
    row.limitLength(12);
    row.field()->setText(QStringLiteral("twelve chars"));
    QCOMPARE(row.field()->text(), QStringLiteral("twelve chars"));
    // The whole text is compared, so this also proves that no "left out" note follows the count.
    QCOMPARE(row.findChild<LengthLimitHint*>()->text(), QStringLiteral("12/12"));
}

QTEST_MAIN(TestLengthLimitHint)
#include "tst_length_limit_hint.moc"
