#include <app/utils/coalesced_refresh.h>

#include <tests/support/test_support.h>

#include <QTest>
#include <memory>

namespace {

// Posted events of one thread run in order: once this runs, every call queued before it has.
void passTurn(QObject* context) {
    bool passed = false;
    QMetaObject::invokeMethod(
        context, [&passed] { passed = true; }, Qt::QueuedConnection);
    QVERIFY(TestSupport::waitUntil([&] { return passed; }));
}

} // namespace

class TestCoalescedRefresh : public QObject {
    Q_OBJECT
private slots:
    void runsOncePerTurn_data();
    void runsOncePerTurn();
    void runsAgainInALaterTurn();
    void neverRunsAfterItsContextIsGone();
};

void TestCoalescedRefresh::runsOncePerTurn_data() {
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("runs");

    QTest::newRow("no request") << 0 << false << 0;
    QTest::newRow("one request") << 1 << false << 1;
    QTest::newRow("many requests in one turn") << 5 << false << 1;
    QTest::newRow("refreshed directly after the requests") << 3 << true << 0;
}

void TestCoalescedRefresh::runsOncePerTurn() {
    QFETCH(int, requests);
    QFETCH(bool, cancelled);
    QFETCH(int, runs);

    QObject context;
    int ran = 0;
    CoalescedRefresh refresh(&context, [&ran] { ++ran; });
    for (int i = 0; i < requests; ++i)
        refresh.request();
    QCOMPARE(ran, 0); // never within the asking turn
    QCOMPARE(refresh.isPending(), requests > 0);
    if (cancelled)
        refresh.cancel();
    passTurn(&context);
    QCOMPARE(ran, runs);
    QVERIFY(!refresh.isPending());
}

void TestCoalescedRefresh::runsAgainInALaterTurn() {
    QObject context;
    int ran = 0;
    CoalescedRefresh* self = nullptr;
    // A request made while the action runs belongs to the next turn.
    CoalescedRefresh refresh(&context, [&] {
        if (++ran == 1)
            self->request();
    });
    self = &refresh;
    refresh.request();
    passTurn(&context);
    QCOMPARE(ran, 1);
    QVERIFY(refresh.isPending());
    passTurn(&context);
    QCOMPARE(ran, 2);
    QVERIFY(!refresh.isPending());
}

void TestCoalescedRefresh::neverRunsAfterItsContextIsGone() {
    QObject barrier;
    int ran = 0;
    auto context = std::make_unique<QObject>();
    auto refresh = std::make_unique<CoalescedRefresh>(context.get(), [&ran] { ++ran; });
    refresh->request();
    // The owner dies in the same turn: its helper first, then the object itself.
    refresh.reset();
    context.reset();
    passTurn(&barrier);
    QCOMPARE(ran, 0);
}

QTEST_GUILESS_MAIN(TestCoalescedRefresh)
#include "tst_coalesced_refresh.moc"
