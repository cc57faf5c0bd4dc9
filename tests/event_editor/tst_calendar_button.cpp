/*
 * Runs Qt Test cases that click a calendar button and its popup menu inside a real window and
 * compare what they report and paint. Most cases go through makeButton, which builds a fresh
 * window with a button in it, and then open, which clicks the button and hands back the menu. Both
 * helpers work on the shared window and button pointers, so makeButton has to come before open.
 * Choices are caught by a signal spy set up before the click, and the window is deleted after each
 * data row.
 */
#include <tests/support/chooser_window.h>

#include <app/event_editor/calendar_button.h>
#include <app/event_editor/calendar_menu.h>

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

using OptionalId = std::optional<QString>;
// Lets an optional id be a column of a data table: addColumn and QFETCH find the type through Qt's
// meta-type system.
Q_DECLARE_METATYPE(OptionalId)

namespace {

CalendarModel calendar(const QString& id, const QString& name, const QString& emoji, qint64 order) {
    CalendarModel c;
    c.id = id;
    c.ownerId = QStringLiteral("u1");
    c.name = name;
    c.emoji = emoji;
    c.order = order;
    return c;
}

// The order values rise with the list position (-1, 0, 1), so "general", "w1" and "t1" are menu
// rows 0, 1 and 2. The data tables below count on these row numbers.
QList<CalendarModel> threeCalendars() {
    return {calendar(QStringLiteral("general"), QStringLiteral("Primary"), QStringLiteral("🏠"), -1),
            calendar(QStringLiteral("w1"), QStringLiteral("Work"), QStringLiteral("💼"), 0),
            calendar(QStringLiteral("t1"), QStringLiteral("Travel"), QStringLiteral("✈️"), 1)};
}

// Pixels of the check mark's indigo in a row of the painted menu.
int checkPixels(CalendarMenu* menu, int row) {
    // The grabbed image is measured in device pixels while rowRect uses widget coordinates, so the
    // row's edges are multiplied by the device pixel ratio.
    const QImage image = menu->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const QRect area = menu->rowRect(row);
    int count = 0;
    for (int y = int(area.top() * scale); y < int((area.bottom() + 1) * scale); ++y)
        for (int x = int(area.left() * scale); x < int((area.right() + 1) * scale); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by up to 23, so pixels slightly blended by smoothing still
            // count.
            if (qAbs(c.red() - 0x39) < 24 && qAbs(c.green() - 0x49) < 24 &&
                qAbs(c.blue() - 0xAB) < 24)
                ++count;
        }
    return count;
}

} // namespace

// The calendar button and its menu, driven by clicks on the real widgets.
class TestCalendarButton : public QObject {
    Q_OBJECT

private:
    ChooserWindow* m_window = nullptr;
    CalendarButton* m_button = nullptr;

    // Can be called again within a test: the old window goes first, and both pointers then refer
    // to the new pair.
    void makeButton(QList<CalendarModel> calendars, OptionalId selected) {
        delete m_window;
        m_window = new ChooserWindow;
        m_button = new CalendarButton;
        m_window->place(m_button, QRect(300, 200, 220, 40));
        // A button without calendars is hidden, so the list has to be set before a test can click
        // it.
        m_button->setCalendars(std::move(calendars));
        m_button->setSelectedCalendarId(std::move(selected));
        QVERIFY(m_window->exposed());
    }
    // Returns null if the click opened no menu, so callers check the result before using it.
    CalendarMenu* open() {
        m_window->clickCentre(m_button);
        return m_button->menu();
    }

private slots:
    void cleanup() {
        delete m_window;
        m_window = nullptr;
    }

    // Each row pairs the id given to the button with the calendar it should show and the menu row
    // that should be checked. The two differ on purpose when the id matches no calendar.
    void shownCalendarAndCheckMark_data() {
        QTest::addColumn<OptionalId>("selected");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("checkedRow"); // -1: no row
        QTest::newRow("selected calendar") << OptionalId(QStringLiteral("w1")) << "w1" << 1;
        QTest::newRow("last calendar") << OptionalId(QStringLiteral("t1")) << "t1" << 2;
        QTest::newRow("primary") << OptionalId(QStringLiteral("general")) << "general" << 0;
        // The button falls back to the first calendar; the menu marks nothing.
        QTest::newRow("none chosen") << OptionalId() << "general" << -1;
        QTest::newRow("calendar gone") << OptionalId(QStringLiteral("deleted")) << "general" << -1;
        // This optional holds a value, a null string, unlike the "none chosen" row, whose optional
        // is empty. Both must end in the same fallback.
        QTest::newRow("empty id") << OptionalId(QString()) << "general" << -1;
    }
    void shownCalendarAndCheckMark() {
        QFETCH(OptionalId, selected);
        QFETCH(QString, shown);
        QFETCH(int, checkedRow);
        makeButton(threeCalendars(), selected);
        QCOMPARE(m_button->selectedCalendar()->id, shown);
        CalendarMenu* menu = open();
        QVERIFY(menu);
        QCOMPARE(menu->calendars().size(), 3);
        for (int row = 0; row < 3; ++row) {
            // The menu's answer and its painted pixels are checked separately, so a mark drawn on
            // the wrong row fails even if isChecked is right. More than ten matching pixels are
            // needed, which leaves room for a few stray ones.
            QCOMPARE(menu->isChecked(row), row == checkedRow);
            // The mark is drawn only on the checked row.
            QCOMPARE(checkPixels(menu, row) > 10, row == checkedRow);
        }
    }

    void menuOpensUnderTheButton() {
        makeButton(threeCalendars(), QStringLiteral("w1"));
        CalendarMenu* menu = open();
        QVERIFY(menu);
        const QRect button = m_window->inHost(m_button);
        const QRect card = m_window->inHost(menu);
        // bottomLeft() is still inside the button, so 1 steps past its edge and 4 is the gap. A
        // button covering y 200 to 239 puts the menu's top at 244.
        QCOMPARE(card.topLeft(), button.bottomLeft() + QPoint(0, 1 + 4));
        QVERIFY(card.width() >= button.width());
        QCOMPARE(menu->rowRect(1).height(), 36);
        // The distance between two row tops equals the row height, so the rows touch and leave no
        // dead strip between them.
        QCOMPARE(menu->rowRect(2).top() - menu->rowRect(1).top(), 36);
        QVERIFY(menu->hasFocus());
    }

    void choosingReports_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("reported");
        QTest::newRow("another calendar") << 2 << "t1";
        // Picking the row that is already checked must report too, not just close the menu.
        QTest::newRow("the calendar already shown") << 1 << "w1";
        QTest::newRow("primary") << 0 << "general";
    }
    void choosingReports() {
        QFETCH(int, row);
        QFETCH(QString, reported);
        makeButton(threeCalendars(), QStringLiteral("w1"));
        // wait() succeeds for a signal that arrives while it is waiting. The check below therefore
        // also requires that the report is not sent from inside the click itself.
        QSignalSpy changed(m_button, &CalendarButton::changed);
        CalendarMenu* menu = open();
        QVERIFY(menu);
        m_window->clickAt(menu, menu->rowRect(row).center());
        // The choice arrives once the menu's route has closed.
        QVERIFY(changed.wait());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toString(), reported);
        QVERIFY(!m_button->menu());
        QVERIFY(m_window->host().routes().isEmpty());
        // The button shows its input, not the choice, until the host passes it back.
        QCOMPARE(m_button->selectedCalendar()->id, QStringLiteral("w1"));
    }

    void dismissingReportsNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click outside") << "outside";
        QTest::newRow("click on the covered button") << "button";
        QTest::newRow("Escape") << "escape";
    }
    void dismissingReportsNothing() {
        QFETCH(QString, how);
        makeButton(threeCalendars(), QStringLiteral("w1"));
        QSignalSpy changed(m_button, &CalendarButton::changed);
        CalendarMenu* menu = open();
        QVERIFY(menu);
        // The outside point is well left of the button, which starts at x 300. Escape is sent to
        // the menu because that is where the keyboard focus is while it is open.
        if (how == QLatin1String("outside"))
            m_window->clickAt(&m_window->root(), QPoint(40, 560));
        else if (how == QLatin1String("button"))
            m_window->clickCentre(m_button);
        else
            QTest::keyClick(menu, Qt::Key_Escape);
        QVERIFY(!m_button->menu());
        QVERIFY(m_window->host().routes().isEmpty());
        // Let the waiting menu call finish before looking for a report.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
    }

    void keyboardChoosesARow() {
        makeButton(threeCalendars(), QStringLiteral("general"));
        QSignalSpy changed(m_button, &CalendarButton::changed);
        CalendarMenu* menu = open();
        QVERIFY(menu);
        // The first Down lands on row 0, even though that row is already the checked one, and the
        // second on row 1, which is "w1".
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(changed.wait());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toString(), QStringLiteral("w1"));
    }

    // Builds its own window because makeButton gives the button a fixed rectangle. Here a layout
    // has to decide how much room the button gets.
    void noCalendarsTakesNoSpace() {
        delete m_window;
        m_window = new ChooserWindow;
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        m_button = new CalendarButton;
        auto* other = new QWidget;
        layout->addWidget(m_button, 1);
        layout->addWidget(other, 1);
        m_window->place(row, QRect(100, 100, 300, 40));
        QVERIFY(m_window->exposed());
        QVERIFY(!m_button->selectedCalendar());
        QVERIFY(!m_button->isVisible());
        // Both widgets have stretch 1, so the neighbour can reach the full 300 only if the layout
        // leaves the button out. The check retries because layouts are applied from the event
        // loop.
        QTRY_COMPARE(other->width(), 300);
        QSignalSpy changed(m_button, &CalendarButton::changed);
        // This point is in the left part of the row, where the button would be if it had been
        // given space.
        m_window->clickAt(row, QPoint(20, 20));
        QVERIFY(!m_button->menu());
        QVERIFY(m_window->host().routes().isEmpty());

        // The store's first delivery brings it back.
        m_button->setCalendars(threeCalendars());
        QVERIFY(m_button->isVisible());
        QTRY_VERIFY(m_button->width() > 0);
        m_window->clickCentre(m_button);
        QVERIFY(m_button->menu());
    }

    void menuGoesWithTheButton() {
        makeButton(threeCalendars(), QStringLiteral("w1"));
        QVERIFY(open());
        // Deletes the button while its menu is open, and the menu's route must go at once. The
        // pointer is left dangling, which is fine as long as nothing after this reads it: cleanup
        // touches the window alone.
        delete m_button;
        QVERIFY(m_window->host().routes().isEmpty());
    }
};

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestCalendarButton)
#include "tst_calendar_button.moc"
