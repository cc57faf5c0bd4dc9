/*
 * Opens modal and popup routes on an OverlayHost and checks how they stack, close, follow the
 * window and hand back results. Showing a card returns an OverlayRoute, whose result() is awaited
 * as a coroutine and yields the value passed to close(), or an invalid QVariant if there was none.
 * The teardown tests delete the window, the host or the route while a caller still waits, and
 * require that caller to have resumed before the delete returns. Each test gets its own window and
 * host from init(), and cleanup() deletes what the test has left.
 */
#include <app/ui/overlay_host.h>
#include <tests/support/test_support.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestOverlayHost : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hiddenWhileEmpty();
    void barrierClickClosesOnlyWhenDismissible_data();
    void barrierClickClosesOnlyWhenDismissible();
    void clickOnTheCardDoesNotClose();
    void resultCompletesWithTheClosingValue();
    void everyCallerGetsTheResult_data();
    void everyCallerGetsTheResult();
    void callersResumeWhenTheRouteGoesWithoutAClose_data();
    void callersResumeWhenTheRouteGoesWithoutAClose();
    void hostTeardownEndsTheTopmostRouteFirst();
    void popupsStackAboveModals();
    void followsTheWindowSize();

private:
    // Owns the host as its Qt parent. A test that deletes the window itself must set this to null,
    // because cleanup() deletes it again.
    QWidget* m_root = nullptr;
    // Goes with m_root. When a test deletes the host first, Qt takes it off the window's list of
    // children, so cleanup() does not free it twice; init() replaces the stale pointer.
    OverlayHost* m_host = nullptr;
};

namespace {
// The fixed size keeps the host from stretching the card, so positions can be checked by number.
// The card has no parent until it is given to a route.
QWidget* card(QSize size = {200, 100}) {
    auto* w = new QLabel(QStringLiteral("card"));
    w->setFixedSize(size);
    return w;
}

// Awaits the route's result as a dialog's caller does; `answer` is set once it goes on.
QCoro::Task<> awaitResult(OverlayRoute* route, std::optional<QVariant>* answer) {
    // A QCoro task starts running when it is called, so the caller is already waiting here when
    // awaitResult() returns. `answer` is written later and must outlive the coroutine.
    const QVariant result = co_await route->result();
    *answer = result;
}

// Adds `name` to `ended` once the route's result has come.
QCoro::Task<> recordEnd(OverlayRoute* route, QString name, QStringList* ended) {
    // `name` is taken by value so that the suspended coroutine keeps its own copy; `ended` stays
    // the test's list and must live until then.
    co_await route->result();
    ended->append(name);
}

enum class Teardown { WindowDestroyed, HostDestroyed, RouteDestroyed, ClosedThenWindowDestroyed };
} // namespace

void TestOverlayHost::init() {
    m_root = new QWidget;
    m_root->resize(800, 600);
    m_host = new OverlayHost(m_root);
    m_root->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_root));
}

void TestOverlayHost::cleanup() {
    delete m_root;
}

void TestOverlayHost::hiddenWhileEmpty() {
    // The host covers the whole window, so one that stayed visible while empty would lie over the
    // widgets below.
    QVERIFY(!m_host->isVisible());
    OverlayRoute* route = m_host->showModal(card());
    QVERIFY(m_host->isVisible());
    QCOMPARE(OverlayHost::of(route->content()), m_host);
    route->close();
    // Checked with no event loop turn in between, so close() itself has to hide the host.
    QVERIFY(!m_host->isVisible());
}

void TestOverlayHost::barrierClickClosesOnlyWhenDismissible_data() {
    QTest::addColumn<bool>("dismissible");
    QTest::newRow("dismissible") << true;
    QTest::newRow("not dismissible") << false;
}

void TestOverlayHost::barrierClickClosesOnlyWhenDismissible() {
    QFETCH(bool, dismissible);
    OverlayRoute* route = m_host->showModal(card(), dismissible);
    QSignalSpy closed(route, &OverlayRoute::closed);
    // The card covers x 300 to 499 and y 250 to 349 of the 800 by 600 window, so (5, 5) hits the
    // barrier around it.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(closed.count(), dismissible ? 1 : 0);
    if (dismissible)
        QVERIFY(!closed.first().first().isValid()); // closed without a result
}

void TestOverlayHost::clickOnTheCardDoesNotClose() {
    OverlayRoute* route = m_host->showModal(card());
    QCOMPARE(route->content()->geometry().center(), m_host->rect().center());
    QSignalSpy closed(route, &OverlayRoute::closed);
    // A plain QLabel does not accept the press, so it travels on to the parent widgets, which must
    // tell it from a click beside the card.
    QTest::mouseClick(route->content(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(closed.count(), 0);
}

void TestOverlayHost::resultCompletesWithTheClosingValue() {
    OverlayRoute* route = m_host->showModal(card());
    // The close runs in a later turn of the event loop, when the test is already waiting for the
    // result. With the route as context, the call is dropped if the route is gone by then.
    QTimer::singleShot(0, route, [route] { route->close(QStringLiteral("saved")); });
    QCOMPARE(TestSupport::await(route->result()).toString(), QStringLiteral("saved"));
}

void TestOverlayHost::everyCallerGetsTheResult_data() {
    QTest::addColumn<bool>("askBeforeClosing");
    QTest::newRow("asked while open") << true;
    QTest::newRow("asked after closing") << false;
}

void TestOverlayHost::everyCallerGetsTheResult() {
    QFETCH(bool, askBeforeClosing);
    OverlayRoute* route = m_host->showModal(card());
    // Optional because only one of the two branches below fills them, depending on the row.
    std::optional<QCoro::Task<QVariant>> first, second;
    if (askBeforeClosing) {
        first = route->result();
        second = route->result();
    }
    route->close(QStringLiteral("saved"));
    if (!askBeforeClosing) {
        // The route must still be usable right after close() and keep its value for callers who
        // ask late.
        first = route->result();
        second = route->result();
    }
    // QCoro tasks can be moved but not copied, so each is handed over to the wait.
    QCOMPARE(TestSupport::await(std::move(*first)).toString(), QStringLiteral("saved"));
    QCOMPARE(TestSupport::await(std::move(*second)).toString(), QStringLiteral("saved"));
}

void TestOverlayHost::callersResumeWhenTheRouteGoesWithoutAClose_data() {
    QTest::addColumn<Teardown>("teardown");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("window destroyed") << Teardown::WindowDestroyed << QVariant();
    QTest::newRow("host destroyed") << Teardown::HostDestroyed << QVariant();
    QTest::newRow("route destroyed") << Teardown::RouteDestroyed << QVariant();
    // The callers of a closed route go on in a later turn, which never comes here.
    QTest::newRow("closed, then the window destroyed at once")
        << Teardown::ClosedThenWindowDestroyed << QVariant(QStringLiteral("saved"));
}

void TestOverlayHost::callersResumeWhenTheRouteGoesWithoutAClose() {
    QFETCH(Teardown, teardown);
    QFETCH(QVariant, expected);
    OverlayRoute* route = m_host->showModal(card());
    // An empty optional means the caller never resumed; a filled one with an invalid QVariant
    // means it resumed without a result.
    std::optional<QVariant> answer;
    QCoro::Task<> caller = awaitResult(route, &answer);
    switch (teardown) {
    case Teardown::ClosedThenWindowDestroyed:
        // The value has to survive the deletion that follows at once, before the event loop can
        // deliver it.
        route->close(QStringLiteral("saved"));
        [[fallthrough]];
    case Teardown::WindowDestroyed:
        // The member becomes null before the window is deleted, which leaves cleanup() with a
        // harmless delete of null.
        delete std::exchange(m_root, nullptr);
        break;
    case Teardown::HostDestroyed:
        delete m_host;
        break;
    case Teardown::RouteDestroyed:
        delete route;
        break;
    }
    // No event loop has run since the delete, so the caller can only have been resumed from within
    // the destruction.
    QVERIFY(caller.isReady());
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, expected);
}

// The modal opens before the popup, so ending the topmost first reverses the order of opening.
// Both coroutines append their names while the host is being deleted, and the list shows that
// order.
void TestOverlayHost::hostTeardownEndsTheTopmostRouteFirst() {
    OverlayRoute* modal = m_host->showModal(card(), false);
    OverlayRoute* popup = m_host->showPopup(card({100, 50}), QPoint(40, 30));
    QStringList ended;
    QCoro::Task<> first = recordEnd(modal, QStringLiteral("modal"), &ended);
    QCoro::Task<> second = recordEnd(popup, QStringLiteral("popup"), &ended);
    delete m_host;
    QCOMPARE(ended, QStringList({QStringLiteral("popup"), QStringLiteral("modal")}));
}

void TestOverlayHost::popupsStackAboveModals() {
    OverlayRoute* modal = m_host->showModal(card(), false);
    OverlayRoute* popup = m_host->showPopup(card({100, 50}), QPoint(40, 30));
    // The popup's point is the card's top left corner, while a modal's card is centred.
    QCOMPARE(popup->content()->geometry(), QRect(40, 30, 100, 50));
    QCOMPARE(m_host->top(), popup);
    // An outside click lands on the popup's clear barrier and closes only the popup.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(700, 500));
    QTRY_COMPARE(m_host->top(), modal);
    QVERIFY(modal->isOpen());
}

void TestOverlayHost::followsTheWindowSize() {
    OverlayRoute* route = m_host->showModal(card());
    m_root->resize(1000, 700);
    QCOMPARE(m_host->geometry(), QRect(0, 0, 1000, 700));
    // The card now spans x 400 to 599 and y 300 to 399. QRect::center() works on these inclusive
    // edges and rounds down, which gives 499 and 349 rather than 500 and 350.
    QCOMPARE(route->content()->geometry().center(), QPoint(499, 349));
}

QTEST_MAIN(TestOverlayHost)
#include "tst_overlay_host.moc"
