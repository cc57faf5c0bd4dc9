/*
 * Tests the sharing and the comparison of ValueMap. One map is copied twice, the middle copy is
 * changed in each way the rows name, and the other two must still hold the old entries. Equality
 * is checked between maps built in different ways.
 */
#include <app/services/value.h>

#include <QTest>

// Copies of a map share their entries until one changes: a change must never show in the
// other copies.
class TestValueMap : public QObject {
    Q_OBJECT
private slots:
    void aChangedCopyLeavesTheOthersAlone_data();
    void aChangedCopyLeavesTheOthersAlone();
    void equalityComparesEntries();
};

void TestValueMap::aChangedCopyLeavesTheOthersAlone_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("replace") << QStringLiteral("replace");
    QTest::newRow("append") << QStringLiteral("append");
    QTest::newRow("remove") << QStringLiteral("remove");
    QTest::newRow("reserve then append") << QStringLiteral("reserve");
}

void TestValueMap::aChangedCopyLeavesTheOthersAlone() {
    QFETCH(QString, change);
    const ValueMap original{{"title", "Trip"}, {"days", 3}};
    ValueMap copy = original;
    // Taken from the copy, not the original, so the changed map has a sharer on either side.
    const ValueMap third = copy;
    if (change == QLatin1String("replace"))
        copy.insert(QStringLiteral("title"), "Holiday");
    else if (change == QLatin1String("append"))
        copy.insert(QStringLiteral("emoji"), "🏖️");
    else if (change == QLatin1String("remove"))
        copy.remove(QStringLiteral("days"));
    else {
        // Reserving may already touch the storage while it is shared, so the append after it takes
        // a path of its own.
        copy.reserve(10);
        copy.insert(QStringLiteral("emoji"), "🏖️");
    }
    QVERIFY(!(copy == original));
    for (const ValueMap* unchanged : {&original, &third}) {
        QCOMPARE(unchanged->size(), 2);
        QCOMPARE(unchanged->value(QStringLiteral("title")).toString(), QStringLiteral("Trip"));
        QCOMPARE(unchanged->value(QStringLiteral("days")).toInteger(), 3);
    }
}

void TestValueMap::equalityComparesEntries() {
    ValueMap empty;
    QVERIFY(empty == ValueMap());
    QVERIFY(empty.isEmpty() && empty.entries().empty());
    // Removing a missing key from an empty map must leave it empty.
    empty.remove(QStringLiteral("missing")); // no entries to copy or drop
    QVERIFY(empty.isEmpty());
    const ValueMap built{{"a", 1}};
    ValueMap same;
    same.insert(QStringLiteral("a"), 1);
    QVERIFY(built == same); // separate storage, equal entries
    same.insert(QStringLiteral("a"), true);
    QVERIFY(!(built == same)); // typed: true is not 1
}

// These tests need no application object.
QTEST_APPLESS_MAIN(TestValueMap)
#include "tst_value_map.moc"
