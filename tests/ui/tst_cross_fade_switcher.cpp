/*
 * Switches a CrossFadeSwitcher from one child widget to another and checks visibility, geometry
 * and opacity during the fade, after it, and with the animation turned off. The two sizing modes
 * share one test and differ only in the expected numbers of their data rows. The old child is held
 * in a QPointer, because the switcher deletes it and the tests wait for exactly that. The last
 * test opens no window and compares size hints only.
 */
#include <app/ui/cross_fade_switcher.h>
#include <tests/support/test_support.h>

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using Sizing = CrossFadeSwitcher::Sizing;
using TestSupport::waitUntil;

// Lets the enum be stored in a QVariant, which the test table needs for its column. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(CrossFadeSwitcher::Sizing)

namespace {

// The widget has no parent, so each caller must hand it to a switcher. Its width matters only for
// Sizing::ToChild; the height of 10 gives way to the switcher's 300 in both modes.
QWidget* child(int width) {
    auto* widget = new QWidget;
    widget->resize(width, 10);
    return widget;
}

} // namespace

// A switcher in a shown window, switching between real children with its real animation.
class TestCrossFadeSwitcher : public QObject {
    Q_OBJECT

private slots:
    void fadeKeepsBothThenOnlyTheNewOne_data();
    void fadeKeepsBothThenOnlyTheNewOne();
    void switchWithoutAnimationIsImmediate();
    void filledSwitcherAsksForWhatItsChildAsksFor();
};

void TestCrossFadeSwitcher::fadeKeepsBothThenOnlyTheNewOne_data() {
    QTest::addColumn<Sizing>("sizing");
    QTest::addColumn<QRect>("oldDuringFade");
    // With ToChild the narrower new child is centred in the wider area: (240 - 36) / 2 = 102.
    QTest::addColumn<QRect>("newDuringFade");
    QTest::addColumn<int>("widthDuringFade");
    QTest::addColumn<QRect>("newAfterFade");
    QTest::addColumn<int>("widthAfterFade");
    // Sized to the children: as wide as the wider while fading, then as the new one.
    QTest::newRow("to child") << Sizing::ToChild << QRect(0, 0, 240, 300) << QRect(102, 0, 36, 300)
                              << 240 << QRect(0, 0, 36, 300) << 36;
    // Filled by the children: every child takes the whole area, which stays as it is.
    QTest::newRow("fill") << Sizing::FillChildren << QRect(0, 0, 400, 300) << QRect(0, 0, 400, 300)
                          << 400 << QRect(0, 0, 400, 300) << 400;
}

void TestCrossFadeSwitcher::fadeKeepsBothThenOnlyTheNewOne() {
    QFETCH(Sizing, sizing);
    QFETCH(QRect, oldDuringFade);
    QFETCH(QRect, newDuringFade);
    QFETCH(int, widthDuringFade);
    QFETCH(QRect, newAfterFade);
    QFETCH(int, widthAfterFade);

    QWidget window;
    auto* switcher = new CrossFadeSwitcher(200, sizing, &window);
    switcher->resize(400, 300);
    QPointer<QWidget> before = child(240);
    // Set without animation before the window shows, so the fade under test starts from a settled
    // child.
    switcher->setCurrent(before, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!switcher->isFading());

    QPointer<QWidget> after = child(36);
    switcher->setCurrent(after);
    // From here to the opacity check no event loop runs, so the animation cannot advance and the
    // exact starting values can be compared.
    QVERIFY(switcher->isFading());
    QCOMPARE(switcher->current(), after.data());
    // The pointer is tested first, since a QPointer to a deleted widget is null and must not be
    // followed.
    QVERIFY(before && before->isVisible() && after->isVisible());
    QCOMPARE(switcher->width(), widthDuringFade);
    QCOMPARE(before->geometry(), oldDuringFade);
    QCOMPARE(after->geometry(), newDuringFade);
    // The new child starts invisible and comes up while the old one goes.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(after->graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->opacity(), 0.0);

    QVERIFY(waitUntil([&] { return !switcher->isFading(); }));
    // Waited for separately, because the old child may be deleted in a later turn of the event
    // loop than the one that ends the fade.
    QVERIFY(waitUntil([&] { return before.isNull(); }));
    // A graphics effect left in place would keep sending every repaint of the child through an
    // offscreen picture.
    QVERIFY(!after->graphicsEffect());
    QCOMPARE(switcher->width(), widthAfterFade);
    QCOMPARE(after->geometry(), newAfterFade);
}

void TestCrossFadeSwitcher::switchWithoutAnimationIsImmediate() {
    QWidget window;
    auto* switcher = new CrossFadeSwitcher(200, Sizing::FillChildren, &window);
    switcher->resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPointer<QWidget> before = child(240);
    switcher->setCurrent(before);
    // Nothing to fade from: the first child is simply shown.
    QVERIFY(!switcher->isFading());
    QCOMPARE(before->geometry(), QRect(0, 0, 400, 300));

    QPointer<QWidget> after = child(36);
    switcher->setCurrent(after, false);
    QVERIFY(!switcher->isFading());
    // Directly after the switch the old child must be hidden but still exist; its deletion comes
    // only once the event loop runs.
    QVERIFY(before && before->isHidden());
    QVERIFY(!after->graphicsEffect());
    QVERIFY(waitUntil([&] { return before.isNull(); }));
}

void TestCrossFadeSwitcher::filledSwitcherAsksForWhatItsChildAsksFor() {
    CrossFadeSwitcher switcher(200, Sizing::FillChildren);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Without margins the layout's minimum is exactly that of its single part, 120 by 80, and the
    // hint can be compared with plain numbers.
    column->setContentsMargins(0, 0, 0, 0);
    auto* part = new QWidget;
    part->setMinimumSize(120, 80);
    column->addWidget(part);
    switcher.setCurrent(content, false);
    QCOMPARE(switcher.minimumSizeHint(), QSize(120, 80));
    QCOMPARE(switcher.sizeHint(), content->sizeHint());
}

QTEST_MAIN(TestCrossFadeSwitcher)
#include "tst_cross_fade_switcher.moc"
