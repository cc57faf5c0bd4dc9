// The event editor's choosers as assistive tools and keyboard users reach them: what each
// says, whether its popup is open, the popup's items, and Tab, Space and the focus ring.
#include <tests/support/chooser_window.h>
#include <tests/support/top_overlay.h>

#include <app/event_editor/calendar_button.h>
#include <app/event_editor/calendar_menu.h>
#include <app/event_editor/chooser_accessible.h>
#include <app/event_editor/color_button.h>
#include <app/event_editor/color_palette_popup.h>
#include <app/ui/focus_ring.h>
#include <app/ui/style/theme.h>

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// Leaves the owner and the order at their defaults, as these tests look at names, roles and
// states.
CalendarModel calendar(const QString& id, const QString& name, const QString& emoji) {
    CalendarModel c;
    c.id = id;
    c.name = name;
    c.emoji = emoji;
    return c;
}

// Qt keeps the returned interface in its cache and owns it, so callers must not delete it. The
// result is null when the object has no interface.
QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Acts as an assistive tool would, through the action interface and without a mouse or key event.
// A null item is recorded as a failure instead of being dereferenced.
void press(QAccessibleInterface* item) {
    QVERIFY(item && item->actionInterface());
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Whether the chooser's left edge, midway down, shows the focus ring's indigo.
bool showsFocusRing(QWidget* chooser) {
    // The image is already in device pixels and so is the sampled point: column 1, at half the
    // image's own height. No scaling is needed.
    const QImage image = chooser->grab().toImage();
    const QColor edge = image.pixelColor(1, image.height() / 2);
    // Taken from the theme instead of a fixed value, so a changed accent does not break the check.
    const QColor ring = QColor::fromRgba(Theme::palette().accent);
    return qAbs(edge.red() - ring.red()) < 24 && qAbs(edge.green() - ring.green()) < 24 &&
           qAbs(edge.blue() - ring.blue()) < 24;
}

} // namespace

// Each test keeps its window on the stack, so the window and what it holds are gone when the test
// returns and no cleanup slot is needed.
class TestChooserAccessible : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test function. Qt caches an interface once it has been made for
    // an object, so the installation has to come before any query.
    void initTestCase() { EventEditorAccessibility::install(); }

    void calendarChooserSaysItsCalendarAndOpensByKeyboard() {
        ChooserWindow window;
        auto* button = window.place(new CalendarButton, QRect(20, 20, 240, 40));
        button->setCalendars({calendar("general", "Primary", "🏠"), calendar("w1", "Work", "💼")});
        button->setSelectedCalendarId(QStringLiteral("w1"));
        QVERIFY(window.exposed());
        // A widget reports keyboard focus only while its window is active, so the focus checks
        // below have to wait for activation.
        QApplication::setActiveWindow(&window.root());
        QVERIFY(QTest::qWaitForWindowActive(&window.root()));

        QAccessibleInterface* chooser = accessible(button);
        QCOMPARE(chooser->role(), QAccessible::Button);
        QCOMPARE(chooser->text(QAccessible::Name), QStringLiteral("Calendar: 💼 Work"));
        QVERIFY(chooser->state().expandable && !chooser->state().expanded);

        // A click leaves the focus where it was; Tab reaches the chooser and rings it.
        QCOMPARE(button->focusPolicy(), Qt::TabFocus);
        // Activating the window may already have given the button the focus. Clearing it makes the
        // check without a ring start from a known state.
        button->clearFocus();
        QVERIFY(!showsFocusRing(button));
        // Passes the reason a real Tab press would give, since the ring is expected for focus that
        // arrives by keyboard.
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        QVERIFY(showsFocusRing(button));

        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(button->menu());
        // The interface fetched before the menu opened is asked again, so its state has to be
        // worked out at each query and not stored at creation.
        QVERIFY(chooser->state().expanded);
        QAccessibleInterface* menu = accessible(button->menu());
        QCOMPARE(menu->role(), QAccessible::PopupMenu);
        QCOMPARE(menu->childCount(), 2);
        // Children are numbered like the menu rows, and a child's name is the emoji, a space and
        // the calendar's name.
        QCOMPARE(menu->child(1)->text(QAccessible::Name), QStringLiteral("💼 Work"));
        QCOMPARE(menu->child(1)->role(), QAccessible::MenuItem);
        QVERIFY(menu->child(1)->state().checked);
        QVERIFY(!menu->child(0)->state().checked);

        // The arrow keys move the menu's focused row, which its interface reports.
        QTest::keyClick(button->menu(), Qt::Key_Down);
        // One Down lands on row 0 although row 1 is the checked one. The comparison is between
        // pointers, so asking for the same row twice must give the same interface object.
        QCOMPARE(menu->focusChild(), menu->child(0));

        QSignalSpy changed(button, &CalendarButton::changed);
        press(menu->child(0));
        // The report may come after the press has returned, so the check retries until it arrives.
        // The menu's closing is awaited in the same way below.
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("general"));
        QTRY_VERIFY(!button->menu());
        QVERIFY(!chooser->state().expanded);
    }

    void colorChooserListsSwatchesWithTheChosenOneChecked() {
        ChooserWindow window;
        auto* button = window.place(new ColorButton, QRect(20, 20, 80, 40));
        // The colours are given as hex text, but the names read out below are words such as
        // "grape". The signal at the end must still carry the hex text.
        button->setColors({QStringLiteral("#6f97b8"), QStringLiteral("#806d8c")});
        button->setSelectedColor(QStringLiteral("#806d8c"));
        QVERIFY(window.exposed());

        QAccessibleInterface* chooser = accessible(button);
        QCOMPARE(chooser->text(QAccessible::Name), QStringLiteral("Color: grape"));
        // Opens the palette through the accessible action, where the calendar test used the Space
        // key.
        press(chooser);
        QVERIFY(button->isPickerOpen());
        QVERIFY(chooser->state().expanded);

        QAccessibleInterface* palette =
            accessible(TestSupport::topOverlay<ColorPalettePopup>(button));
        QCOMPARE(palette->role(), QAccessible::List);
        QCOMPARE(palette->childCount(), 2);
        QCOMPARE(palette->child(0)->text(QAccessible::Name), QStringLiteral("cerulean"));
        // Swatches are radio buttons in a list because one of them at most is the chosen colour,
        // and the checked state tells which.
        QCOMPARE(palette->child(0)->role(), QAccessible::RadioButton);
        QVERIFY(!palette->child(0)->state().checked);
        QVERIFY(palette->child(1)->state().checked);
        // Each swatch sits where it is painted, so a pointer query finds it.
        const QPoint centre = palette->child(0)->rect().center();
        // rect() and childAt() both use screen coordinates, so the centre can be passed on without
        // mapping.
        QCOMPARE(palette->childAt(centre.x(), centre.y()), palette->child(0));

        QSignalSpy changed(button, &ColorButton::changed);
        press(palette->child(0));
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("#6f97b8"));
    }

    // Each row gives the starting colour, the keys sent to the open palette and the text it should
    // report. The palette is five swatches wide, so Down from index 0 lands on index 5, "#c5".
    void paletteIsWorkedByKeyboard_data() {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("chosen"); // empty: closed without a choice
        QTest::newRow("right from the chosen swatch")
            << "#c2" << QList<int>{Qt::Key_Right, Qt::Key_Return} << "#c3";
        QTest::newRow("down a row") << "#c0" << QList<int>{Qt::Key_Down, Qt::Key_Space} << "#c5";
        QTest::newRow("left stops at the first")
            << "#c0" << QList<int>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Return} << "#c0";
        // Right moves the focus to another swatch first, so this also shows that moving alone
        // chooses nothing.
        QTest::newRow("escape closes") << "#c1" << QList<int>{Qt::Key_Right, Qt::Key_Escape} << "";
    }
    void paletteIsWorkedByKeyboard() {
        QFETCH(QString, selected);
        QFETCH(QList<int>, keys);
        QFETCH(QString, chosen);
        ChooserWindow window;
        auto* button = window.place(new ColorButton, QRect(200, 20, 80, 40));
        // Six colours are the fewest that give a second row, with "#c5" alone in it. The short
        // texts serve as labels, since the test compares text and not painted colour.
        button->setColors({"#c0", "#c1", "#c2", "#c3", "#c4", "#c5"});
        button->setSelectedColor(selected);
        QVERIFY(window.exposed());
        QApplication::setActiveWindow(&window.root());
        QVERIFY(QTest::qWaitForWindowActive(&window.root()));
        button->setFocus(Qt::TabFocusReason);
        // The Down key opens the palette from the button, besides Space and a press. The palette
        // must take the focus right away, because the keys below go to whichever widget has it.
        QTest::keyClick(button, Qt::Key_Down);
        QVERIFY(button->isPickerOpen());
        QVERIFY(TestSupport::topOverlay<ColorPalettePopup>(button)->hasFocus());

        QSignalSpy changed(button, &ColorButton::changed);
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // Checked without retrying: the last key must close the palette before keyClick returns.
        QVERIFY(!button->isPickerOpen());
        QCOMPARE(changed.size(), chosen.isEmpty() ? 0 : 1);
        if (!chosen.isEmpty())
            QCOMPARE(changed.at(0).at(0).toString(), chosen);
        // The focus goes back to the chooser it came from.
        QTRY_VERIFY(button->hasFocus());
    }
};

QTEST_MAIN(TestChooserAccessible)
#include "tst_chooser_accessible.moc"
