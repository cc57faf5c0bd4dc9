#include <app/ui/snackbar_helper.h>
#include <app/ui/style/theme.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// A window as the calendar screen is built: a button first in the Tab order (the user
// header), then the view that holds the keyboard. Notices come last.
struct NoticeWindow {
    QWidget window;
    QPushButton* menu = new QPushButton(QStringLiteral("Menu"), &window);
    QWidget* view = new QWidget(&window);
    int runs = 0;

    NoticeWindow() {
        window.resize(900, 600);
        menu->setGeometry(10, 10, 100, 30);
        view->setGeometry(0, 50, 900, 550);
        view->setFocusPolicy(Qt::StrongFocus);
        window.show();
        QApplication::setActiveWindow(&window);
        view->setFocus();
    }
    NoticeQueue* queue() { return NoticeQueue::of(&window); }
    void show(int durationMs) {
        queue()->enqueue(QStringLiteral("Event deleted"),
                         QColor::fromRgba(Theme::palette().noticeBackground), durationMs, nullptr,
                         {QStringLiteral("Undo"), [this] { ++runs; }, QKeySequence::Undo});
    }
    // The middle of the notice's button, in the window.
    QPoint undoCentre() {
        auto* button = queue()->current()->findChild<QPushButton*>(QStringLiteral("NoticeAction"));
        return button->mapTo(&window, button->rect().center());
    }
    // Whatever lies on top at `point` of the window gets the press or the release.
    QWidget* at(QPoint point) {
        QWidget* target = window.childAt(point);
        return target ? target : &window;
    }
    void press(QPoint point) {
        QTest::mousePress(at(point), Qt::LeftButton, {}, at(point)->mapFrom(&window, point));
    }
    void release(QPoint point) {
        QTest::mouseRelease(at(point), Qt::LeftButton, {}, at(point)->mapFrom(&window, point));
    }
};

// Waits on a timer's signal until `ms` have passed.
bool passes(int ms) {
    QTimer later;
    later.setSingleShot(true);
    QSignalSpy spy(&later, &QTimer::timeout);
    later.start(ms);
    return spy.wait(ms + 5000);
}

} // namespace

// The notices of a window and their action, driven by real clicks and keys.
class TestNoticeQueue : public QObject {
    Q_OBJECT

private slots:
    void clickRunsTheActionOnceAndKeepsTheFocus();
    void aNoticeUnderThePointerOutlivesItsTime_data();
    void aNoticeUnderThePointerOutlivesItsTime();
    void undoKeysRunTheActionWhileTheNoticeShows();
    void focusReachedByTabGoesBack();
};

void TestNoticeQueue::clickRunsTheActionOnceAndKeepsTheFocus() {
    NoticeWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QVERIFY(w.view->hasFocus());
    w.show(NoticeQueue::undoDurationMs);
    const QPoint undo = w.undoCentre();
    w.press(undo);
    w.release(undo);
    QCOMPARE(w.runs, 1);
    QVERIFY(!w.queue()->current());
    // The keyboard stays in the view: Enter must not press the first button of the window.
    QVERIFY2(w.view->hasFocus(),
             qPrintable(QApplication::focusWidget()
                            ? QApplication::focusWidget()->metaObject()->className()
                            : QStringLiteral("nothing")));
    // A second click there lands on the view, not on a notice that is gone.
    w.press(undo);
    w.release(undo);
    QCOMPARE(w.runs, 1);
}

void TestNoticeQueue::aNoticeUnderThePointerOutlivesItsTime_data() {
    QTest::addColumn<bool>("pressedEarly"); // the button went down before the time was up
    QTest::newRow("hovered, clicked late") << false;
    QTest::newRow("pressed, released late") << true;
}

void TestNoticeQueue::aNoticeUnderThePointerOutlivesItsTime() {
    QFETCH(bool, pressedEarly);
    constexpr int duration = 60;
    NoticeWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.show(duration);
    const QPoint undo = w.undoCentre();
    QTest::mouseMove(&w.window, undo);
    if (pressedEarly)
        w.press(undo);
    QVERIFY(passes(4 * duration));
    QVERIFY(w.queue()->current());
    if (!pressedEarly)
        w.press(undo);
    w.release(undo);
    QCOMPARE(w.runs, 1);
    QVERIFY(!w.queue()->current());

    // Once the pointer has left, a notice goes after a short while.
    w.show(duration);
    QTest::mouseMove(&w.window, w.undoCentre());
    QVERIFY(passes(2 * duration));
    QVERIFY(w.queue()->current());
    QTest::mouseMove(&w.window, QPoint(450, 100));
    QTRY_VERIFY_WITH_TIMEOUT(!w.queue()->current(), NoticeQueue::lingerMs + 5000);
    QCOMPARE(w.runs, 1);
}

void TestNoticeQueue::undoKeysRunTheActionWhileTheNoticeShows() {
    NoticeWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.show(NoticeQueue::undoDurationMs);
    QTest::keyClick(w.view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.runs, 1);
    QVERIFY(!w.queue()->current());
    QVERIFY(w.view->hasFocus());
    // Without a notice the keys do nothing.
    QTest::keyClick(w.view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.runs, 1);
}

void TestNoticeQueue::focusReachedByTabGoesBack() {
    NoticeWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.show(NoticeQueue::undoDurationMs);
    auto* button = w.queue()->current()->findChild<QPushButton*>(QStringLiteral("NoticeAction"));
    QTest::keyClick(w.view, Qt::Key_Tab);
    QVERIFY(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(w.runs, 1);
    QVERIFY(w.view->hasFocus());
}

QTEST_MAIN(TestNoticeQueue)
#include "tst_notice_queue.moc"
