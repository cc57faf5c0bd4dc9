/*
 * Checks how values, errors and the end of a stream reach a listener: directly, through a map, and
 * through a map on a background thread. The test adds values to the sink of a source it controls,
 * and lambdas collect what arrives in local lists. The source also counts its stops, which shows
 * whether a cancel travelled back through the mapping layers. Background cases hold a conversion
 * with semaphores and run the event loop so that results can come back. What the lambdas refer to
 * is declared before the subscription, so it is destroyed after it.
 */
#include <app/utils/background_map.h>
#include <app/utils/errors.h>
#include <app/utils/stream.h>
#include <tests/support/test_support.h>

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <utility>

class TestStream : public QObject {
    Q_OBJECT
private slots:
    void singleDeliversLaterThenEnds();
    void cancelStopsDeliveries();
    void mapTurnsAThrowIntoAnErrorAndGoesOn();
    void movedSubscriptionCancelsTheOldOne();
    void backgroundMapConvertsOffTheUiThreadInOrder();
    void backgroundMapConvertsEveryWaitingValueInOrder();
    void backgroundMapDeliversNothingOnceCancelled();
};

namespace {

// A stream whose source the test drives by hand.
struct ManualSource {
    // Null until the stream runs the function below, so the tests listen first and add afterwards.
    std::shared_ptr<StreamSink<int>> sink;
    int stops = 0;
    Stream<int> stream() {
        // Both lambdas keep the address of this object, so it must stay in place for as long as
        // the subscription lives.
        return Stream<int>([this](Stream<int>::Sink s) {
            sink = std::move(s);
            return std::function<void()>([this] { ++stops; });
        });
    }
};

} // namespace

void TestStream::singleDeliversLaterThenEnds() {
    QList<int> values;
    bool done = false;
    Subscription sub =
        Stream<int>::single(7).listen([&](int v) { values.append(v); }, {}, [&] { done = true; });
    QVERIFY(values.isEmpty()); // never inside the listen call
    QTRY_VERIFY(done);
    QCOMPARE(values, QList<int>{7});
}

void TestStream::cancelStopsDeliveries() {
    ManualSource source;
    QList<int> values;
    Subscription sub = source.stream().listen([&](int v) { values.append(v); });
    source.sink->add(1);
    sub.cancel();
    // The source still holds its sink after the cancel, so adding is allowed and the value is
    // dropped.
    source.sink->add(2);
    QCOMPARE(values, QList<int>{1});
    QCOMPARE(source.stops, 1);
    QVERIFY(!sub.isActive());
}

void TestStream::mapTurnsAThrowIntoAnErrorAndGoesOn() {
    ManualSource source;
    QList<int> values;
    QStringList errors;
    Subscription sub =
        source.stream()
            .map([](int v) {
                // 1 becomes 10, -1 throws and goes to the error callback, and 2 still becomes 20:
                // a throw costs one value, not the stream.
                if (v < 0)
                    throw AppError(QStringLiteral("negative"));
                return v * 10;
            })
            .listen([&](int v) { values.append(v); },
                    [&](const std::exception_ptr& e) { errors.append(errorText(e)); });
    source.sink->add(1);
    source.sink->add(-1);
    source.sink->add(2);
    QCOMPARE(values, (QList<int>{10, 20}));
    QCOMPARE(errors, QStringList{QStringLiteral("negative")});
    sub.cancel();
    QCOMPARE(source.stops, 1);
}

void TestStream::movedSubscriptionCancelsTheOldOne() {
    ManualSource first;
    ManualSource second;
    Subscription sub = first.stream().listen([](int) {});
    // Assigning over an active subscription cancels it, so the first source is stopped once while
    // the second keeps running.
    sub = second.stream().listen([](int) {});
    QCOMPARE(first.stops, 1);
    QCOMPARE(second.stops, 0);
}

void TestStream::backgroundMapConvertsOffTheUiThreadInOrder() {
    ManualSource source;
    QList<int> values;
    QStringList errors;
    // Atomic because the converter counts on a background thread while the test reads on its own.
    std::atomic<int> onUiThread = 0;
    bool done = false;
    Subscription sub =
        mapInBackground(source.stream(),
                        [&onUiThread](int v) {
                            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                                ++onUiThread;
                            if (v < 0)
                                throw AppError(QStringLiteral("negative"));
                            return v * 10;
                        })
            .listen(
                [&](int v) {
                    QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
                    values.append(v);
                },
                [&](const std::exception_ptr& e) { errors.append(errorText(e)); },
                [&] { done = true; });
    int delivered = 0;
    for (int v : {1, -1, 2}) {
        source.sink->add(v);
        ++delivered;
        // Errors count as deliveries too, so the wait after -1 ends although no value is appended.
        QVERIFY(QTest::qWaitFor([&] { return values.size() + errors.size() == delivered; }));
    }
    source.sink->close();
    QTRY_VERIFY(done);
    QCOMPARE(values, (QList<int>{10, 20}));
    QCOMPARE(errors, QStringList{QStringLiteral("negative")});
    QCOMPARE(onUiThread.load(), 0);
}

void TestStream::backgroundMapConvertsEveryWaitingValueInOrder() {
    ManualSource source;
    // "started" tells the test that a conversion has begun, "release" holds it there until the
    // test allows it to finish.
    QSemaphore started, release;
    QList<int> values;
    Subscription sub = mapInBackground(source.stream(), [&](int v) {
                           started.release();
                           release.acquire();
                           return v;
                       }).listen([&](int v) { values.append(v); });
    source.sink->add(1);
    // The limit of 5000 ms makes a converter that never starts fail the test instead of hanging
    // it.
    QVERIFY(started.tryAcquire(1, 5000)); // 1 is being converted
    source.sink->add(2); // both wait, and are converted in turn: a value may be a step
    source.sink->add(3);
    // One permit for each of the three conversions; with fewer, the last would block for good.
    release.release(3);
    QTRY_COMPARE(values, (QList<int>{1, 2, 3}));
    // The list is compared again afterwards to catch a value delivered twice or late.
    QVERIFY(TestSupport::settleBackground());
    QCOMPARE(values, (QList<int>{1, 2, 3}));
}

void TestStream::backgroundMapDeliversNothingOnceCancelled() {
    ManualSource source;
    QSemaphore release;
    QList<int> values;
    Subscription sub = mapInBackground(source.stream(), [&](int v) {
                           release.acquire();
                           return v;
                       }).listen([&](int v) { values.append(v); });
    source.sink->add(1);
    // The converter cannot return before the release below, so its result is bound to come after
    // the cancel.
    sub.cancel();
    release.release();
    QVERIFY(TestSupport::settleBackground());
    QVERIFY(values.isEmpty());
    QCOMPARE(source.stops, 1);
}

QTEST_GUILESS_MAIN(TestStream)
#include "tst_stream.moc"
