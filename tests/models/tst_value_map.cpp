/*
 * Checks the value types that documents are made of: ValueMap, Value and the packed form of a map.
 * One test changes a copy and looks at the maps that shared its entries; others compare values and
 * maps for equality, or build a map from entries with repeated keys. The last packs a map, unpacks
 * it and compares the two, and so relies on equality being strict about type and key order.
 */
#include <app/models/packed_value_map.h>
#include <app/models/value.h>

#include <QTest>
#include <limits>

// Lets Value be a column type in the test tables.
Q_DECLARE_METATYPE(Value)

// Copies of a map share their entries until one changes: a change must never show in the
// other copies. Equality of values is typed and looks inside arrays and maps.
class TestValueMap : public QObject {
    Q_OBJECT
private slots:
    void aChangedCopyLeavesTheOthersAlone_data();
    void aChangedCopyLeavesTheOthersAlone();
    void equalityComparesEntries();
    void valueEqualityIsTyped_data();
    void valueEqualityIsTyped();
    void readEntriesKeepTheFirstPlaceAndTheLastValue();
    void aPackedMapUnpacksAsItWas_data();
    void aPackedMapUnpacksAsItWas();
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
    // Taken before the change, so all three maps hold the same entries when copy is altered, and
    // both the source of the copy and a copy made from it are watched.
    const ValueMap third = copy;
    if (change == QLatin1String("replace"))
        copy.insert(QStringLiteral("title"), "Holiday");
    else if (change == QLatin1String("append"))
        copy.insert(QStringLiteral("emoji"), "🏖️");
    else if (change == QLatin1String("remove"))
        copy.remove(QStringLiteral("days"));
    else {
        // Reserving room is itself a change to the storage, so it gets a row of its own: the
        // append that follows must still not reach the others.
        copy.reserve(10);
        copy.insert(QStringLiteral("emoji"), "🏖️");
    }
    // Shows that the change took effect. Without it, a change that did nothing would pass the
    // checks below.
    QVERIFY(!(copy == original));
    // Pointers are used so that the loop looks at the two maps themselves and makes no further
    // copies.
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
    empty.remove(QStringLiteral("missing")); // no entries to copy or drop
    QVERIFY(empty.isEmpty());
    const ValueMap built{{"a", 1}};
    ValueMap same;
    same.insert(QStringLiteral("a"), 1);
    QVERIFY(built == same); // separate storage, equal entries
    same.insert(QStringLiteral("a"), true);
    QVERIFY(!(built == same)); // typed: true is not 1
}

void TestValueMap::valueEqualityIsTyped_data() {
    QTest::addColumn<Value>("a");
    QTest::addColumn<Value>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("true is not 1") << Value(true) << Value(1) << false;
    QTest::newRow("0 is not null") << Value(0) << Value() << false;
    QTest::newRow("\"1\" is not 1") << Value("1") << Value(1) << false;
    QTest::newRow("timestamp is not its seconds") << Value(Timestamp{1, 0}) << Value(1) << false;
    QTest::newRow("marker is not null") << Value::serverTimestamp() << Value() << false;
    QTest::newRow("markers") << Value::serverTimestamp() << Value::serverTimestamp() << true;
    QTest::newRow("empty array is not null") << Value(ValueList{}) << Value() << false;
    QTest::newRow("empty array is not empty map")
        << Value(ValueList{}) << Value(ValueMap{}) << false;
    // The two sides are built separately, so they can't be equal just by sharing storage; the
    // comparison has to go into the inner array.
    QTest::newRow("arrays built apart") << Value(ValueList{1, "a", ValueList{true}})
                                        << Value(ValueList{1, "a", ValueList{true}}) << true;
    QTest::newRow("arrays differ inside")
        << Value(ValueList{1, ValueList{true}}) << Value(ValueList{1, ValueList{1}}) << false;
    QTest::newRow("maps built apart")
        << Value(ValueMap{{"a", ValueList{2}}}) << Value(ValueMap{{"a", ValueList{2}}}) << true;
    QTest::newRow("map key order matters")
        << Value(ValueMap{{"a", 1}, {"b", 2}}) << Value(ValueMap{{"b", 2}, {"a", 1}}) << false;
}

void TestValueMap::valueEqualityIsTyped() {
    QFETCH(Value, a);
    QFETCH(Value, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    // Equality has to hold both ways round, whichever type is on the left.
    QCOMPARE(b == a, equal);
    // A copy equals its source, for every kind of value in the rows.
    QVERIFY(a == Value(a));
}

// Entries handed over as a list may repeat a key. "a" comes with 1, 3 and 6: it keeps its place at
// the front and ends up as 6. "bb" stays second with 5.
void TestValueMap::readEntriesKeepTheFirstPlaceAndTheLastValue() {
    const ValueMap read(ValueMap::Entries{
        {"a", 1}, {"bb", 2}, {"a", 3}, {"cc", 4}, {"bb", 5}, {"a", 6}, {"dd", 7}});
    QCOMPARE(read.keys(), (QStringList{"a", "bb", "cc", "dd"}));
    // Equality includes key order, so this checks places and values together.
    QVERIFY(read == (ValueMap{{"a", 6}, {"bb", 5}, {"cc", 4}, {"dd", 7}}));
}

// The rows include values that are easily confused once packed, such as null, false, 0 and empty
// text, along with both ends of the 64-bit range and times before 1970.
void TestValueMap::aPackedMapUnpacksAsItWas_data() {
    QTest::addColumn<Value>("value");
    QTest::newRow("null") << Value();
    QTest::newRow("false") << Value(false);
    QTest::newRow("0") << Value(0);
    QTest::newRow("largest integer") << Value(std::numeric_limits<qint64>::max());
    QTest::newRow("smallest integer") << Value(std::numeric_limits<qint64>::min());
    QTest::newRow("empty text") << Value(QString());
    QTest::newRow("text beyond ASCII") << Value("Zoë 🏖️ 東京");
    QTest::newRow("text that looks like a number") << Value("1");
    QTest::newRow("timestamp") << Value(Timestamp{1765800000, 123456789});
    QTest::newRow("timestamp before 1970") << Value(Timestamp{-86400, 5});
    QTest::newRow("server-time marker") << Value::serverTimestamp();
    QTest::newRow("empty array") << Value(ValueList{});
    QTest::newRow("empty map") << Value(ValueMap{});
    // The inner map has "z" before "a", so sorting keys at a deeper level would show as well.
    QTest::newRow("nested") << Value(ValueList{1, "a", ValueMap{{"z", true}, {"a", ValueList{}}}});
}

// What an "Undo" keeps packed is put back exactly: every type, and the keys in their order.
void TestValueMap::aPackedMapUnpacksAsItWas() {
    QFETCH(Value, value);
    // The value sits between two other entries, so reading too much or too little of it would also
    // upset the one after it. The keys are not in alphabetical order, which would reveal any
    // sorting.
    const ValueMap map{{"z", 1}, {"value", value}, {"a", Value::serverTimestamp()}};
    const PackedValueMap packed(map);
    const ValueMap back = packed.unpacked();
    QVERIFY(back == map);
    QCOMPARE(back.keys(), (QStringList{"z", "value", "a"}));
    // A packed map that was never given anything unpacks to an empty map.
    QVERIFY(PackedValueMap().unpacked().isEmpty());
}

// No application object is created; these tests work on plain values and need no event loop.
QTEST_APPLESS_MAIN(TestValueMap)
#include "tst_value_map.moc"
