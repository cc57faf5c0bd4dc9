#include <app/utils/shared_value.h>

#include <QStringList>
#include <QTest>

class TestSharedValue : public QObject {
    Q_OBJECT
private slots:
    void anEditChangesOnlyItsOwnCopy();
    void aValueSetToItsDefaultHoldsNothing();
};

void TestSharedValue::anEditChangesOnlyItsOwnCopy() {
    SharedValue<QStringList> original;
    original.edit() = {"a"};
    SharedValue<QStringList> copy = original;
    QCOMPARE(&*copy, &*original); // shared until changed

    copy.edit().append("b");
    QCOMPARE(*original, QStringList{"a"});
    QCOMPARE(*copy, (QStringList{"a", "b"}));
    QVERIFY(copy != original);

    // The only holder changes its value in place.
    const QStringList* before = &*copy;
    copy.edit().append("c");
    QCOMPARE(&*copy, before);
}

void TestSharedValue::aValueSetToItsDefaultHoldsNothing() {
    SharedValue<QStringList> unset;
    QVERIFY(unset->isEmpty());

    SharedValue<QStringList> cleared;
    cleared.set({"x"});
    QVERIFY(cleared != unset);
    cleared.set({});
    QCOMPARE(&*cleared, &*unset); // the one default that every unset value shows
    QVERIFY(cleared == unset);

    // Equal by value, however each came by it.
    SharedValue<QStringList> edited;
    edited.edit();
    QVERIFY(edited == unset);
}

QTEST_GUILESS_MAIN(TestSharedValue)
#include "tst_shared_value.moc"
