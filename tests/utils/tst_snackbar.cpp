/*
 * Shows notices in real windows and checks their place, order, lifetime and ownership of the
 * widgets handed to them. showAppSnackBar and showErrorSnackBar put a notice into the NoticeQueue
 * of the window concerned; the tests then read the visible notice and the number waiting from that
 * queue. One notice shows at a time, and the next follows when it is destroyed. Since that happens
 * through timers, the tests wait for the destroyed signal instead of sleeping.
 */
#include <app/ui/snackbar_helper.h>
#include <app/ui/style/theme.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

class TestSnackbar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void placement_data();
    void placement();
    void followsWindowResize();
    void noticesFollowOneAfterTheOther();
    void errorNoticeIsRedAndGoesAfterThreeSeconds();
    void leadingViewSitsBeforeTheMessage();
    void eachWindowHasItsOwnQueue();
    void waitingLeadingViewsGoWithTheWindow();

private:
    std::unique_ptr<QWidget> m_window;
    NoticeQueue* queue() const { return NoticeQueue::of(m_window.get()); }
};

void TestSnackbar::init() {
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Runs after every data row too, so each placement row starts with a new window and no notice left
// from before. After a test that has already destroyed the window, the reset does nothing.
void TestSnackbar::cleanup() {
    m_window.reset();
}

void TestSnackbar::placement_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("expectedLeft");
    QTest::addColumn<int>("expectedWidth");
    // The left edge is half of what the notice leaves free: (1200 - 400) / 2 = 400. At 432 this
    // reaches the 16 px margin, and at 420 the width shrinks instead, to 420 - 2 * 16 = 388.
    QTest::newRow("1200 wide: centred") << 1200 << 400 << 400;
    QTest::newRow("minimum window 900") << 900 << 250 << 400;
    QTest::newRow("432 wide: still 400") << 432 << 16 << 400;
    // Narrower than the notice allows: keep 16 px at each side instead of failing.
    QTest::newRow("narrower than 432") << 420 << 16 << 388;
}

void TestSnackbar::placement() {
    QFETCH(int, windowWidth);
    QFETCH(int, expectedLeft);
    QFETCH(int, expectedWidth);
    m_window->resize(windowWidth, 700);
    showAppSnackBar(m_window.get(), QStringLiteral("Saved"), Qt::darkGray, 2000);
    QWidget* notice = queue()->current();
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->x(), expectedLeft);
    QCOMPARE(notice->width(), expectedWidth);
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the true lower edge,
    // 16 px above the window's.
    QCOMPARE(notice->geometry().bottom() + 1, 700 - 16);
    QCOMPARE(queue()->currentMessage(), QStringLiteral("Saved"));
}

void TestSnackbar::followsWindowResize() {
    showAppSnackBar(m_window.get(), QStringLiteral("Saved"), Qt::darkGray, 2000);
    m_window->resize(1000, 600);
    QWidget* notice = queue()->current();
    // Read without running the event loop, so the notice must already have followed the resize.
    // Its left edge is (1000 - 400) / 2 = 300.
    QCOMPARE(notice->geometry(), QRect(300, 600 - 16 - notice->height(), 400, notice->height()));
}

void TestSnackbar::noticesFollowOneAfterTheOther() {
    showAppSnackBar(m_window.get(), QStringLiteral("First"), Qt::darkGray, 300);
    showAppSnackBar(m_window.get(), QStringLiteral("Second"), Qt::darkGray, 300);
    showAppSnackBar(m_window.get(), QStringLiteral("Third"), Qt::darkGray, 300);
    QCOMPARE(queue()->currentMessage(), QStringLiteral("First"));
    // The visible notice is not counted as pending: three were asked for, one shows, two wait.
    QCOMPARE(queue()->pendingCount(), 2);

    for (const QString& next : {QStringLiteral("Second"), QStringLiteral("Third")}) {
        QSignalSpy gone(queue()->current(), &QObject::destroyed);
        QVERIFY(gone.wait(2000));
        // The next notice must already be current when the wait for the old one returns.
        QCOMPARE(queue()->currentMessage(), next);
        // Never two notices on screen at once.
        QCOMPARE(m_window->findChildren<QWidget*>(QStringLiteral("Notice")).size(), 1);
    }
    QSignalSpy lastGone(queue()->current(), &QObject::destroyed);
    QVERIFY(lastGone.wait(2000));
    QVERIFY(!queue()->current());
    QCOMPARE(queue()->pendingCount(), 0);
}

void TestSnackbar::errorNoticeIsRedAndGoesAfterThreeSeconds() {
    // Started before the notice is requested, so the measured time cannot come out shorter than
    // the notice's life.
    QElapsedTimer shown;
    shown.start();
    showErrorSnackBar(m_window.get(), QStringLiteral("Error saving event: disk full"));
    // The notice is destroyed during this test; a QPointer turns null then instead of dangling.
    QPointer<QWidget> notice = queue()->current();
    QVERIFY(notice);
    const QImage picture = notice->grab().toImage();
    // The same red as the "error notice red" row of the colour mapper test, which expects white
    // text on it.
    QCOMPARE(picture.pixelColor(picture.width() / 2, 2), QColor(0xE5, 0x39, 0x35));

    QSignalSpy gone(notice.data(), &QObject::destroyed);
    QVERIFY(gone.wait(6000));
    // Coarse timers may fire up to 5% early.
    QVERIFY2(shown.elapsed() >= 2850, qPrintable(QString::number(shown.elapsed())));
    QVERIFY(!queue()->current());
}

void TestSnackbar::leadingViewSitsBeforeTheMessage() {
    auto* leading = new QLabel(QStringLiteral("✓"));
    leading->setFixedSize(20, 20);
    // The test never deletes the label itself, so this guard shows whether the notice did.
    QPointer<QLabel> guard(leading);
    showAppSnackBar(m_window.get(), QStringLiteral("Calendar created"), Qt::darkGray, 500, leading);
    QWidget* notice = queue()->current();
    QVERIFY(leading->isVisible());
    QCOMPARE(leading->parentWidget(), notice);
    QLabel* text = nullptr;
    // The search also finds the leading label, since it is now a child of the notice; what remains
    // is the message.
    for (auto* l : notice->findChildren<QLabel*>())
        if (l != leading)
            text = l;
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("Calendar created"));
    // right() is x + width - 1, hence the extra 1. With a 20 px label at x = 16, right() is 35,
    // and text at 48 gives 48 - 35 - 1 = 12.
    QCOMPARE(text->x() - leading->geometry().right() - 1, 12);

    // The leading view goes with its notice.
    QSignalSpy gone(notice, &QObject::destroyed);
    QVERIFY(gone.wait(3000));
    QVERIFY(!guard);
}

void TestSnackbar::eachWindowHasItsOwnQueue() {
    QWidget other;
    other.resize(900, 600);
    other.show();
    auto* child = new QWidget(m_window.get());
    showAppSnackBar(child, QStringLiteral("Here"), Qt::darkGray, 1000);
    showAppSnackBar(&other, QStringLiteral("There"), Qt::darkGray, 1000);
    // Any widget inside a window leads to that window's queue, so callers need not pass the window
    // itself.
    QCOMPARE(NoticeQueue::of(child), queue());
    QCOMPARE(queue()->currentMessage(), QStringLiteral("Here"));
    QCOMPARE(NoticeQueue::of(&other)->currentMessage(), QStringLiteral("There"));
    QCOMPARE(queue()->pendingCount(), 0);
}

void TestSnackbar::waitingLeadingViewsGoWithTheWindow() {
    auto* first = new QLabel(QStringLiteral("1"));
    auto* second = new QLabel(QStringLiteral("2"));
    QPointer<QLabel> firstGuard(first), secondGuard(second);
    showAppSnackBar(m_window.get(), QStringLiteral("One"), Qt::darkGray, 1000, first);
    showAppSnackBar(m_window.get(), QStringLiteral("Two"), Qt::darkGray, 1000, second);
    QVERIFY(!second->isVisible());
    // The checks follow without an event loop turn, so both labels must be deleted along with the
    // window, not by a deferred delete.
    m_window.reset();
    QVERIFY(!firstGuard);
    QVERIFY(!secondGuard); // never shown, yet not left behind
}

QTEST_MAIN(TestSnackbar)
#include "tst_snackbar.moc"
