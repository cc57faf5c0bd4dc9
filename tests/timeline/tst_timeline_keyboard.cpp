// The Timeline's cards by keyboard and as assistive tools read them.
#include <app/timeline/timeline_accessible.h>
#include <app/timeline/timeline_card_list.h>

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// The title doubles as the id, so titles within one list should differ for a test to tell which
// card was opened.
TimelineEntry entry(const QString& title, const QString& dateLine) {
    TimelineEntry e;
    e.event.id = title;
    e.event.title = title;
    e.event.emoji = QStringLiteral("🎤");
    e.color = 0xFF2196F3;
    e.dateLine = dateLine;
    return e;
}

} // namespace

class TestTimelineKeyboard : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase() once before the other tests, so the Timeline's accessibility is
    // installed before any interface is asked for.
    void initTestCase() { TimelineAccessibility::install(); }

    void arrowsMoveTheRingAndEnterOpensTheCard_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("focused");
        QTest::newRow("focus lands on the first card") << QList<int>{} << 0;
        QTest::newRow("down moves to the next") << QList<int>{Qt::Key_Down} << 1;
        // Three cards have the indexes 0 to 2, so three presses go 0, 1, 2, 2: the ring stops at
        // the end and does not wrap.
        QTest::newRow("down stops at the last")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 2;
        QTest::newRow("up stops at the first")
            << QList<int>{Qt::Key_Down, Qt::Key_Up, Qt::Key_Up} << 0;
    }
    void arrowsMoveTheRingAndEnterOpensTheCard() {
        QFETCH(QList<int>, keys);
        QFETCH(int, focused);
        QWidget window;
        auto* list = new TimelineCardList(&window);
        list->setEntries({entry("Concert", "Today"), entry("Conference", "Wed, Mar 5"),
                          entry("Team offsite", "Mar 5 - Mar 9")});
        // No layout manages the list, so it is sized by hand, after setEntries() has given it
        // cards to measure.
        list->setGeometry(0, 0, 240, list->contentHeight());
        window.resize(240, list->contentHeight());
        window.show();
        // A widget gets keyboard focus only in the active window, so the test waits for activation
        // before it sets the focus.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Arrives as Tab would. With no further key, the first card has to be the focused one.
        list->setFocus(Qt::TabFocusReason);
        for (int key : keys)
            QTest::keyClick(list, Qt::Key(key));
        QCOMPARE(list->focusedCard(), focused);

        // Qt's accessibility cache owns the interface, so it is not deleted here.
        QAccessibleInterface* cards = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(cards->role(), QAccessible::List);
        QCOMPARE(cards->text(QAccessible::Name), QStringLiteral("Timeline"));
        QCOMPARE(cards->childCount(), 3);
        // Compares pointers, so child() must return the same object each time it is asked for the
        // same card.
        QCOMPARE(cards->focusChild(), cards->child(focused));
        QVERIFY(cards->child(focused)->state().focused);
        QCOMPARE(cards->child(2)->text(QAccessible::Name),
                 QStringLiteral("🎤 Team offsite, Mar 5 - Mar 9"));

        // Set up after the arrow keys, so it counts only what Return causes.
        QSignalSpy opened(list, &TimelineCardList::cardClicked);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).value<EventModel>().title,
                 list->entries().at(focused).event.title);
    }

    // The empty list still has one child, carrying the empty text, so that a screen reader finds
    // something to read where there are no cards.
    void withoutCardsTheListSaysSoAndTakesNoFocus() {
        TimelineCardList list;
        list.setEntries({});
        QCOMPARE(list.focusPolicy(), Qt::NoFocus);
        QAccessibleInterface* cards = QAccessible::queryAccessibleInterface(&list);
        QCOMPARE(cards->childCount(), 1);
        QCOMPARE(cards->child(0)->text(QAccessible::Name), TimelineCardList::emptyText);
    }
};

QTEST_MAIN(TestTimelineKeyboard)
#include "tst_timeline_keyboard.moc"
