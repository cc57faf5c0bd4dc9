/*
 * Drives the emoji picker popup in an exposed window and checks where its box opens, what it
 * reports, what closes it and how its child grows under the mouse. Each test builds its own
 * PopupWindow, so no state passes from one to the next. A pick travels from a click in the grid
 * through the popup's callback into the reports list, while opening and closing show up in
 * isOpen() and in the overlay host's routes. The box may outlive its route for a while, so tests
 * that care about its destruction hold it in a QPointer and wait.
 */
#include <tests/support/named_child.h>
#include <tests/support/test_support.h>
#include <tests/support/top_overlay.h>

#include <app/ui/emoji/emoji_grid_view.h>
#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_picker_dialog.h>
#include <app/ui/overlay_host.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

constexpr int windowWidth = 900;
constexpr int windowHeight = 900;
constexpr int anchorSide = 48;

// A window with its overlay layer and a dialog-like owner holding the popup's anchor: a
// label showing the current emoji.
struct PopupWindow {
    // The callback captures this and appends to reports, so a PopupWindow has to stay where it was
    // built; copying or moving it would leave the callback pointing at the old object.
    explicit PopupWindow(QPoint anchorAt = {40, 40}, const QString& shown = QStringLiteral("😀"),
                         int height = windowHeight) {
        root.resize(windowWidth, height);
        // The owner fills the root from its origin, so positions inside the owner are also
        // positions in the root. anchorCentre() and the grabs of the root rely on this.
        owner = new QWidget(&root);
        owner->setGeometry(root.rect());
        label = new QLabel(shown);
        label->setFixedSize(anchorSide, anchorSide);
        popup = new EmojiPickerPopup(
            label, [this](const QString& text) { reports.append(text); }, nullptr, owner);
        popup->adjustSize();
        popup->move(anchorAt);
        // Created after the owner, the host is the later sibling and is therefore stacked above
        // it. That lets an open picker cover the anchor.
        host = new OverlayHost(&root);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
    }

    // Given in the owner's coordinates, which match the root's, so the result can go straight to
    // root.childAt().
    QPoint anchorCentre() const { return popup->geometry().center(); }
    // The open popup's box, in the overlay layer.
    QWidget* box() const { return TestSupport::namedChild<QWidget>(host, "EmojiPickerPopupBox"); }

    // Clicks the first emoji of the open picker.
    void pickFirst() const {
        // Works only while the picker is open, because the grid is looked up by name inside the
        // top overlay. The click goes to the viewport, since visualRect() is in viewport
        // coordinates and a scroll area takes its mouse input there.
        EmojiGridView* grid = TestSupport::namedChild<EmojiGridView>(
            TestSupport::namedChild<EmojiPicker>(TestSupport::topOverlay<QWidget>(popup),
                                                 "EmojiPicker"),
            "EmojiGrid");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect({0, 0}).center());
    }

    QWidget root;
    QWidget* owner = nullptr;
    QLabel* label = nullptr;
    EmojiPickerPopup* popup = nullptr;
    OverlayHost* host = nullptr;
    QStringList reports;
};

// The bounding box of the pure red pixels of an image.
QRect redBox(const QImage& image) {
    // A default QRect is null, and uniting a null rectangle with another gives the other, so the
    // first red pixel starts the box. An image without pure red gives a null rectangle. Blended
    // edge pixels are not counted, because the colour must match exactly.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 0, 0))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestEmojiPickerPopup : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the window height, the anchor's top left corner and the expected box. The box
    // is 320 by 380 with a gap of 4 to the anchor, and opens below only when at least 400 pixels
    // are free there.
    void placementRule_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QRect>("expected");
        // Space below the anchor: window height - anchor bottom.
        const int y399 = windowHeight - anchorSide - 399;
        // With these sizes y400 is 452: the anchor ends at 500, 400 pixels remain and the box
        // opens at 504. One pixel lower, y399 is 453, only 399 remain, and the box opens above at
        // 453 - 380 - 4 = 69.
        const int y400 = windowHeight - anchorSide - 400;
        QTest::newRow("399 below opens above")
            << windowHeight << QPoint(40, y399) << QRect(40, y399 - 380 - 4, 320, 380);
        QTest::newRow("400 below opens below")
            << windowHeight << QPoint(40, y400) << QRect(40, y400 + anchorSide + 4, 320, 380);
        // The box runs from 800 to 1120 in a window 900 wide: it keeps the anchor's left edge even
        // where it does not fit.
        QTest::newRow("left edge never shifted")
            << windowHeight << QPoint(800, 100) << QRect(800, 100 + anchorSide + 4, 320, 380);
        // The anchor ends at 148, leaving 352 below, so the box opens above at 100 - 384 = -284.
        // The rule does not fall back to the other side or clamp to the window.
        QTest::newRow("top edge by the rule even past the window")
            << 500 << QPoint(40, 100) << QRect(40, 100 - 384, 320, 380);
    }

    void placementRule() {
        QFETCH(int, height);
        QFETCH(QPoint, anchor);
        QFETCH(QRect, expected);
        // The bare calculation is checked first, then the same expectation is put to a real popup,
        // so a failure tells whether the rule or its use is at fault.
        QCOMPARE(
            EmojiPickerPopup::popupGeometry(QRect(anchor, QSize(anchorSide, anchorSide)), height),
            expected);
        PopupWindow window(anchor, QStringLiteral("😀"), height);
        QTest::mouseClick(window.popup, Qt::LeftButton);
        QVERIFY(window.popup->isOpen());
        QWidget* box = window.box();
        QCOMPARE(QRect(box->mapTo(window.host, QPoint(0, 0)), box->size()), expected);
        // The popup does not move when the window changes size.
        window.root.resize(windowWidth - 100, height + 50);
        // The first row shows why this matters: 50 more pixels of height leave 449 below the
        // anchor, so a rule applied again would now put the box below.
        QCOMPARE(QRect(box->mapTo(window.host, QPoint(0, 0)), box->size()), expected);
    }

    void clickOnChildOpensThePickerOverEverything() {
        PopupWindow window;
        QCOMPARE(window.popup->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!window.popup->isOpen());
        QTest::mouseClick(window.popup, Qt::LeftButton);
        QVERIFY(window.popup->isOpen());
        QCOMPARE(window.host->routes().size(), 1);
        QCOMPARE(window.host->top()->content(), window.box());
        QCOMPARE(window.box()->size(), QSize(320, 380));
        EmojiPicker* picker = TestSupport::namedChild<EmojiPicker>(
            TestSupport::topOverlay<QWidget>(window.popup), "EmojiPicker");
        QVERIFY(picker && picker->isVisible());
        QCOMPARE(picker->config().glyphSize, 24);
        QCOMPARE(picker->config().cellSize, 36);
        QCOMPARE(picker->config().categoryIconSize, 24);
        QCOMPARE(picker->config().searchResultsTitle, QStringLiteral("Search Results"));
        QCOMPARE(picker->config().skinToneTitle, QStringLiteral("Skin Tone"));
        QCOMPARE(picker->searchField()->placeholderText(), QStringLiteral("Search"));
        QCOMPARE(picker->skinTone(), EmojiCatalog::SkinTone::Neutral);
        QVERIFY(picker->searchField()->hasFocus());
    }

    void pickReportsOnceThenCloses() {
        PopupWindow window({40, 40}, QStringLiteral("🚀"));
        window.popup->openPicker();
        // A QPointer turns null when the box is destroyed, which makes the deletion observable
        // without touching a dead widget.
        QPointer<QWidget> box = window.box();
        window.pickFirst();
        QCOMPARE(window.reports, QStringList{QStringLiteral("😀")});
        QVERIFY(!window.popup->isOpen());
        QVERIFY(window.host->routes().isEmpty());
        QVERIFY(TestSupport::waitUntil([&] { return box.isNull(); }));
        // Counted again after the box is gone, so a second report sent during the teardown would
        // be noticed.
        QCOMPARE(window.reports.size(), 1);
    }

    void pickingTheEmojiAlreadyShownStillReportsIt() {
        PopupWindow window({40, 40}, QStringLiteral("😀"));
        window.popup->openPicker();
        window.pickFirst();
        QCOMPARE(window.reports, QStringList{QStringLiteral("😀")});
        // Reopening after a pick also shows that the popup can be used again, and the second
        // report must be added even though the emoji is the same.
        window.popup->openPicker();
        window.pickFirst();
        QCOMPARE(window.reports, (QStringList{QStringLiteral("😀"), QStringLiteral("😀")}));
    }

    void clickOutsideClosesWithoutAReport() {
        PopupWindow window;
        window.popup->openPicker();
        // With the anchor at (40, 40) the box covers x from 40 to 360 and y from 92 to 472, so
        // (700, 800) lies outside both.
        QWidget* barrier = window.root.childAt(QPoint(700, 800));
        QCOMPARE(barrier, window.host->top());
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(700, 800));
        QVERIFY(!window.popup->isOpen());
        QVERIFY(window.reports.isEmpty());
    }

    void clickOnChildWhileOpenCloses() {
        PopupWindow window;
        window.popup->openPicker();
        // The covering layer takes the click, not the child.
        QWidget* hit = window.root.childAt(window.anchorCentre());
        QCOMPARE(hit, window.host->top());
        QTest::mouseClick(hit, Qt::LeftButton, {}, window.anchorCentre());
        QVERIFY(!window.popup->isOpen());
        // Lets queued events run, so a click that closed the picker and then reopened it through a
        // deferred call would be caught.
        QTest::qWait(0);
        QVERIFY(!window.popup->isOpen());
        QVERIFY(window.reports.isEmpty());
    }

    void togglePickerOpensAndCloses() {
        PopupWindow window;
        window.popup->togglePicker();
        QVERIFY(window.popup->isOpen());
        window.popup->togglePicker();
        QVERIFY(!window.popup->isOpen());
        QVERIFY(window.host->routes().isEmpty());
        window.popup->closePicker(); // nothing open: nothing happens
        QVERIFY(window.reports.isEmpty());
    }

    void escapeClosesAfterClearingTheSearch() {
        PopupWindow window;
        window.popup->openPicker();
        QLineEdit* search = TestSupport::namedChild<EmojiPicker>(
                                TestSupport::topOverlay<QWidget>(window.popup), "EmojiPicker")
                                ->searchField();
        // Text has to be in the field first: Escape is used up by clearing it, and only an Escape
        // in an empty field closes the picker.
        QTest::keyClicks(search, QStringLiteral("cat"));
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(window.popup->isOpen());
        QVERIFY(search->text().isEmpty());
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(!window.popup->isOpen());
        QVERIFY(window.reports.isEmpty());
    }

    void popupGoesWithItsOwner() {
        PopupWindow window;
        window.popup->openPicker();
        QPointer<QWidget> box = window.box();
        QVERIFY(box->isVisible());
        // This also deletes the popup and its label, so from here on only root, host, reports and
        // the guarded box may be used. The owner removes itself from the root, which will not
        // delete it again.
        delete window.owner; // the dialog closes
        QVERIFY(window.host->routes().isEmpty());
        // Accepts both a box already destroyed and one merely hidden until its deletion; the wait
        // below settles which.
        QVERIFY(!box || !box->isVisible());
        QVERIFY(TestSupport::waitUntil([&] { return box.isNull(); }));
        QVERIFY(window.host->isHidden());
        QVERIFY(window.reports.isEmpty());
    }

    void hoverGrowsTheChildAndBack() {
        PopupWindow window;
        QVERIFY(!window.popup->isHovered());
        // The events are sent by hand, so the result does not depend on where the real pointer is.
        // Delivery is synchronous: the hovered flag is checked at once, whereas the scale is given
        // time to reach its end value.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), window.popup->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(window.popup, &enter);
        QVERIFY(window.popup->isHovered());
        QVERIFY(TestSupport::waitUntil(
            [&] { return qFuzzyCompare(window.popup->scale(), EmojiPickerPopup::hoverScale); }));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(window.popup, &leave);
        QVERIFY(!window.popup->isHovered());
        QVERIFY(TestSupport::waitUntil([&] { return qFuzzyCompare(window.popup->scale(), 1.0); }));
    }

    void scaleIsDrawnAroundTheCentre() {
        PopupWindow window({200, 200});
        // Without the emoji, the label is a plain red square that redBox() can measure.
        window.label->setText(QString());
        window.label->setStyleSheet(QStringLiteral("background: #FF0000;"));
        // The margin of 20 leaves room for the growth of about 2.4 pixels on each side. Both grabs
        // use the same area, so their centres can be compared directly.
        const QRect area = window.popup->geometry().adjusted(-20, -20, 20, 20);
        const QRect normal = redBox(window.root.grab(area).toImage());
        QCOMPARE(normal.size(), QSize(anchorSide, anchorSide));
        window.popup->setScale(EmojiPickerPopup::hoverScale);
        const QRect grown = redBox(window.root.grab(area).toImage());
        // 48 * 1.1 is 52.8, so widths from 52 to 54 pass; the tolerance absorbs the rounding of
        // edges to whole pixels.
        QVERIFY2(qAbs(grown.width() - anchorSide * 1.1) <= 1.5,
                 qPrintable(QString::number(grown.width())));
        QVERIFY(qAbs(grown.height() - anchorSide * 1.1) <= 1.5);
        QVERIFY((grown.center() - normal.center()).manhattanLength() <= 1);
    }
};

QTEST_MAIN(TestEmojiPickerPopup)
#include "tst_emoji_picker_popup.moc"
