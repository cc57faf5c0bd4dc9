#include <app/utils/errors.h>
#include <app/utils/stream.h>

#include <QSignalSpy>
#include <QTest>

class TestStream : public QObject {
    Q_OBJECT
private slots:
    void singleDeliversLaterThenEnds();
    void cancelStopsDeliveries();
    void mapTurnsAThrowIntoAnErrorAndGoesOn();
    void movedSubscriptionCancelsTheOldOne();
};

namespace {

// A stream whose source the test drives by hand.
struct ManualSource {
    std::shared_ptr<StreamSink<int>> sink;
    int stops = 0;
    Stream<int> stream() {
        return Stream<int>([this](Stream<int>::Sink s) {
            sink = s;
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
    sub = second.stream().listen([](int) {});
    QCOMPARE(first.stops, 1);
    QCOMPARE(second.stops, 0);
}

QTEST_GUILESS_MAIN(TestStream)
#include "tst_stream.moc"
