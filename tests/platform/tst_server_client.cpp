// The program's side of server mode against a real throwaway PostgreSQL server: documents,
// queries, live updates between two machines, accounts, and recovery after the server ends
// the connection.
#include "../support/blocking_pg.h"
#include "../support/server_machine.h"
#include "../support/throwaway_server.h"

#include <app/utils/errors.h>
#include <platform/postgres/pg_auth_service.h>
#include <platform/postgres/pg_connection.h>
#include <platform/postgres/pg_document_database.h>
#include <platform/postgres/server_session_file.h>
#include <platform/sqlite/sqlite_document_database.h>
#include <tests/support/test_support.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <limits>
#include <memory>
#include <sodium.h>

// Runs the client classes, connection, sign-in and document database together, against one server
// that initTestCase starts and the later tests share. The first machine stays signed in as the
// first user, and get() and add() work through it, so a test that ends that session has to sign it
// in again. Documents are cleared before each test, while accounts, sessions and connections carry
// over. Calls block in await(), which throws their failures for errorCode() to turn into codes.
// Live results gather in a Recorder, whose waits poll until the newest result fits. The metatypes
// let values and queries travel through Qt Test's data columns.
Q_DECLARE_METATYPE(Value)
Q_DECLARE_METATYPE(Query)

namespace {

using Documents = QList<DocumentSnapshot>;
using TestSupport::await;

using Machine = ServerMachine;

// Gathers what one listen delivers, so that a test can wait for a state instead of counting
// deliveries.
struct Recorder {
    // Results stay in order of arrival: the last is the current state, and the earlier ones let a
    // test check what was shown on the way.
    QList<Documents> results;
    QStringList errors;
    // Declared last, so it is destroyed before the lists that the callbacks append to.
    Subscription subscription;

    // Both callbacks hold this, so a Recorder has to stay where it is in memory while its
    // subscription lives.
    void listen(DocumentDatabase& db, Query query) {
        subscription =
            db.listen(std::move(query))
                .listen([this](const Documents& documents) { results.append(documents); },
                        [this](const std::exception_ptr& e) { errors.append(errorText(e)); });
    }
    // Before the first result the index is -1, for which value() gives an empty list, so the
    // answer is empty as well. The ids are sorted because most queries here ask for no order.
    QStringList lastIds() const {
        QStringList ids;
        for (const DocumentSnapshot& document : results.value(results.size() - 1))
            ids.append(document.id);
        ids.sort();
        return ids;
    }
    // The caller passes sorted ids. The check for a first result matters when waiting for nothing:
    // without it waitForIds({}) would pass before the database had answered. Results that come in
    // between and do not fit are passed over until the time is up.
    bool waitForIds(const QStringList& ids) {
        return TestSupport::waitUntil([&] { return !results.isEmpty() && lastIds() == ids; },
                                      10000);
    }
};

// Works on its own copy, so the caller's list keeps its order.
QStringList sorted(QStringList ids) {
    ids.sort();
    return ids;
}

// JSONB keeps no key order: equal values with their keys in any order.
bool sameValue(const Value& a, const Value& b);

// Looking up a's keys in b is enough once the sizes agree, as a key stands once in a map. {a: 1}
// against {a: 1, b: 2} would pass the loop and is stopped by the size.
bool sameMap(const ValueMap& a, const ValueMap& b) {
    if (a.size() != b.size())
        return false;
    for (const auto& [key, value] : a.entries()) {
        const Value* other = b.find(key);
        if (!other || !sameValue(value, *other))
            return false;
    }
    return true;
}

// Types are compared before contents, so true never equals 1 and a map never equals a timestamp.
// Maps and lists come back here for their members, which lets a map deep in a list have its keys
// in any order too.
bool sameValue(const Value& a, const Value& b) {
    if (a.type() != b.type())
        return false;
    if (a.type() == Value::Type::Map)
        return sameMap(a.toMap(), b.toMap());
    if (a.type() != Value::Type::Array)
        return a == b;
    const ValueList &x = a.toList(), &y = b.toList();
    // Lists keep their order. With both ends given, std::equal also answers false for lists of
    // different lengths.
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), sameValue);
}

// Gives the code of a database or sign-in error as text to compare. An exception of another type
// passes through, so an unexpected failure is not mistaken for a code.
QString errorCode(const std::function<void()>& run) {
    try {
        run();
    } catch (const DatabaseError& e) {
        return e.code();
    } catch (const AuthError& e) {
        return e.code();
    }
    return QStringLiteral("no error");
}

// Ranges, order and limit stay at their defaults, for the tests to fill in where they need them.
Query equal(const QString& collection, const QString& field, Value value) {
    Query query;
    query.collection = collection;
    query.field = field;
    query.value = std::move(value);
    return query;
}

// Documents named after the value of their field "v", of every type a query meets.
WriteBatch typedValues() {
    // The names become document ids, so a row of expected results can list them directly. The
    // values sit close to each other on purpose: the number 1, the text "1" and true; timestamps
    // one nanosecond apart; "B", "a" and "é", whose order depends on how text is compared.
    const std::pair<const char*, Value> values[] = {
        {"null", Value()},
        {"false", false},
        {"true", true},
        {"minus five", -5},
        {"zero", 0},
        {"one", 1},
        {"two", 2},
        {"max", std::numeric_limits<qint64>::max()},
        {"text one", "1"},
        {"empty", ""},
        {"upper b", "B"},
        {"a", "a"},
        {"b", "b"},
        {"e acute", QStringLiteral("\u00e9")},
        {"early", Timestamp{5, 0}},
        {"late", Timestamp{5, 1}},
        {"list", ValueList{1}},
        {"map", ValueMap{{"a", 1}}},
    };
    WriteBatch batch;
    for (const auto& [name, value] : values)
        batch.setDocument("typed", name, ValueMap{{"kind", "t"}, {"v", value}});
    // Has no field "v" at all, which a search for null must tell apart from the document that
    // stores null.
    batch.setDocument("typed", "missing", ValueMap{{"kind", "t"}});
    // Equal in content to "one" but in another collection, so a search that forgot the collection
    // would find one document too many.
    batch.setDocument("elsewhere", "one elsewhere", ValueMap{{"kind", "t"}, {"v", 1}});
    return batch;
}

// The equality on "kind" holds for all documents of "typed", so the ranges, order and limit alone
// decide the result. A limit of 0 cuts nothing.
Query ranged(QList<Query::Range> ranges, QString orderBy = {}, int limit = 0) {
    Query query = equal("typed", "kind", "t");
    query.ranges = std::move(ranges);
    query.orderBy = std::move(orderBy);
    query.limit = limit;
    return query;
}

} // namespace

// Qt Test runs the private slots in the order they stand here. A slot ending in _data fills the
// rows for the test of the same name, which then runs once a row, with init() before each.
class TestServerClient : public QObject {
    Q_OBJECT

private:
    // Ends the whole run when no connection comes within 20 seconds. QVERIFY cannot be used here:
    // on failure it returns without a value, and this method has to return a machine.
    std::unique_ptr<Machine> machine() {
        auto made = std::make_unique<Machine>(m_server->clientConnection());
        if (!TestSupport::waitUntil([&] { return made->server.isConnected(); }, 20000))
            qFatal("the client did not connect");
        return made;
    }
    // The account must exist already with this password, as the two from initTestCase do. Each
    // call makes a connection and a session of its own, so it acts as another computer.
    std::unique_ptr<Machine> signedIn(const QString& email) {
        auto made = machine();
        await(made->auth.signInWithEmailAndPassword(email, QStringLiteral("password-1")));
        return made;
    }
    // Reads as the user signed in on m_first at that moment, so documents of other users do not
    // appear.
    Documents get(Query query) { return await(m_first->database.get(std::move(query))); }
    // Waits for the server's answer and gives the id of the new document; a refused write throws
    // out of here.
    QString add(const QString& collection, const ValueMap& data) {
        return await(m_first->database.add(collection, data));
    }

    // The order of these members matters: they are destroyed from the last to the first, so both
    // clients are gone before the server they are connected to.
    std::unique_ptr<ThrowawayServer> m_server;
    std::unique_ptr<BlockingPg> m_admin;
    std::unique_ptr<Machine> m_first;

private slots:
    void initTestCase() {
        // sodium_init() gives 0 the first time, 1 when the library is already set up and -1 on
        // failure, hence the comparison with 0.
        QVERIFY(sodium_init() >= 0);
        m_server = std::make_unique<ThrowawayServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->failure()));
        m_admin = std::make_unique<BlockingPg>(m_server->adminConnection());
        m_first = machine();
        await(m_first->auth.createUserWithEmailAndPassword(QStringLiteral("one@example.org"),
                                                           QStringLiteral("password-1")));
        QVERIFY(m_first->auth.currentUser().has_value());
        // Creating an account also signs in to it, so m_first is now the second user.
        await(m_first->auth.createUserWithEmailAndPassword(QStringLiteral("two@example.org"),
                                                           QStringLiteral("password-1")));
        QCOMPARE(m_first->auth.currentUser()->email, QStringLiteral("two@example.org"));
        // Back to the first user, whom the later tests expect on m_first.
        await(m_first->auth.signInWithEmailAndPassword(QStringLiteral("one@example.org"),
                                                       QStringLiteral("password-1")));
    }

    // Goes through the administrator's connection, so documents of all users are removed and not
    // just those m_first can see. Tests can then count results without regard to what ran before.
    void init() { QVERIFY(m_admin->exec(QStringLiteral("DELETE FROM lumera.documents")).ok()); }

    // Every value comes back as it was stored (keys in any order), and is found by typed
    // equality on itself.
    void valuesRoundTrip_data() {
        QTest::addColumn<Value>("value");
        // 9007199254740993 is the first whole number a double cannot hold: a value that passed
        // through one would come back as 9007199254740992.
        const qint64 twoTo53 = qint64(1) << 53;
        QTest::newRow("null") << Value();
        QTest::newRow("false") << Value(false);
        QTest::newRow("int64 max") << Value(std::numeric_limits<qint64>::max());
        QTest::newRow("int64 min") << Value(std::numeric_limits<qint64>::min());
        QTest::newRow("2^53+1") << Value(twoTo53 + 1);
        QTest::newRow("unicode") << Value(QStringLiteral("Ünïcødé ✓ 日本語 😀👍🏽"));
        // Quotes, backslashes and control characters have to be escaped in JSON, the last two here
        // with a numeric escape.
        QTest::newRow("escapes") << Value(QStringLiteral("\"q\" \\ / \n\r\t \x01 \x1f end"));
        // The nanoseconds are not a multiple of 1000, so storage in microseconds would lose the
        // final 789.
        QTest::newRow("nanoseconds") << Value(Timestamp{1767225600, 123456789});
        QTest::newRow("before epoch") << Value(Timestamp{-1, 999999999});
        QTest::newRow("nested") << Value(
            ValueMap{{"zeta", 1}, {"alpha", ValueList{1, "x", Value(), ValueMap{{"$tag", true}}}}});
        // An ordinary map may use the key that looks reserved. It has to come back as a map, which
        // sameValue() checks by comparing types first.
        QTest::newRow("map that looks like a timestamp")
            << Value(ValueMap{{"$timestamp", ValueList{1, 2}}});
    }

    void valuesRoundTrip() {
        QFETCH(Value, value);
        // The fixed "kind" finds the document without a search on the value under test, so a fault
        // in storing shows apart from a fault in matching.
        const QString id = add(QStringLiteral("things"), {{"kind", "probe"}, {"value", value}});
        const Documents byKind = get(equal("things", "kind", "probe"));
        QCOMPARE(byKind.size(), 1);
        QCOMPARE(byKind[0].id, id);
        QVERIFY(sameValue(byKind[0].data.value(QStringLiteral("value")), value));
        // Maps are left out because equality with a map is refused, as bothBackendsMatchAlike
        // shows. For the other rows, null included, the search must find the one document.
        if (value.type() != Value::Type::Map)
            QCOMPARE(get(equal("things", "value", value)).size(), 1);
    }

    // Text that JSONB cannot hold is refused with a clear error, and nothing is stored.
    void unstorableTextIsRefused_data() {
        // PostgreSQL's jsonb holds neither the character zero nor half of a surrogate pair. The
        // rows place them in a value, in a key and inside a map within a list, so a check of the
        // top level alone is not enough.
        QTest::addColumn<ValueMap>("data");
        QTest::newRow("nul in a value")
            << ValueMap{{"title", QStringLiteral("a%1b").arg(QChar(0))}};
        // U+D83D is the first half of a pair and is followed by a plain x instead of its second
        // half.
        QTest::newRow("lone surrogate") << ValueMap{{"title", QString(QChar(0xD83D)) + "x"}};
        QTest::newRow("nul in a key") << ValueMap{{QStringLiteral("a%1").arg(QChar(0)), 1}};
        QTest::newRow("deep in a list")
            << ValueMap{{"list", ValueList{ValueMap{{"x", QString(QChar(0xDC00))}}}}};
    }

    void unstorableTextIsRefused() {
        QFETCH(ValueMap, data);
        // Stays empty when the write goes through, so the check after the catch fails in that case
        // as well.
        QString message;
        try {
            await(m_first->database.add(QStringLiteral("things"), data));
        } catch (const DatabaseError& e) {
            QCOMPARE(e.code(), QStringLiteral("invalid-argument"));
            message = e.message();
        }
        QVERIFY2(message.contains(QLatin1String("cannot store")), qPrintable(message));
        // Counted as the administrator, so a document stored for any owner would show. The
        // connection gives its values as text, hence "0".
        QCOMPARE(m_admin->exec(QStringLiteral("SELECT count(*) FROM lumera.documents")).rows[0][0],
                 QStringLiteral("0"));
    }

    void equalityIsTyped_data() {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<Value>("asked");
        QTest::addColumn<bool>("matches");
        // A comparison that turned both sides into numbers or into text would let some of these
        // pairs match.
        QTest::newRow("true is not 1") << Value(true) << Value(1) << false;
        QTest::newRow("\"1\" is not 1") << Value("1") << Value(1) << false;
        QTest::newRow("null is not 0") << Value() << Value(0) << false;
        QTest::newRow("case matters") << Value("Work") << Value("work") << false;
        QTest::newRow("timestamp is not its seconds")
            << Value(Timestamp{5, 0}) << Value(5) << false;
        QTest::newRow("timestamp nanoseconds")
            << Value(Timestamp{5, 1}) << Value(Timestamp{5, 2}) << false;
        // The map is spelled with the timestamp's own numbers, so the two must differ in how they
        // are stored or searched for.
        QTest::newRow("string map is not timestamp")
            << Value(ValueMap{{"$timestamp", ValueList{5, 0}}}) << Value(Timestamp{5, 0}) << false;
        // The one row that has to match: without it, an equality that never finds anything would
        // pass the whole table.
        QTest::newRow("same timestamp") << Value(Timestamp{5, 1}) << Value(Timestamp{5, 1}) << true;
    }

    void equalityIsTyped() {
        QFETCH(Value, stored);
        QFETCH(Value, asked);
        QFETCH(bool, matches);
        // The table was just emptied, so this is the one document the search can find, and the
        // size says whether it matched.
        add(QStringLiteral("things"), {{"field", stored}});
        QCOMPARE(get(equal("things", "field", asked)).size(), matches ? 1 : 0);
    }

    // Ranges on the day columns and on other fields, with order and limit.
    void rangesOrderAndLimit() {
        // Day d ends on d + 1, has the title 'a' + d and the rank 10 - d. Days 1 to 6 thus have
        // the titles b to g and the ranks 9 down to 4, so a range on the rank runs against one on
        // the day.
        for (int day = 1; day <= 6; ++day)
            add(QStringLiteral("events"), {{"calendarId", "c"},
                                           {"startDay", day},
                                           {"endDay", day + 1},
                                           {"title", QString(QChar(u'a' + day))},
                                           {"rank", 10 - day}});
        // A day stored as text, without end, title or rank: the number ranges below must pass over
        // it.
        add(QStringLiteral("events"), {{"calendarId", "c"}, {"startDay", "3"}});
        Query query = equal("events", "calendarId", "c");
        query.ranges = {{"startDay", Query::Comparison::LessOrEqual, 4},
                        {"endDay", Query::Comparison::Greater, 3}};
        query.orderBy = QStringLiteral("startDay");
        query.descending = true;
        // Keeps the order of the result, so the comparisons below check sorting as well as
        // matching.
        const auto days = [](const Documents& documents) {
            QList<qint64> out;
            for (const DocumentSnapshot& d : documents)
                out.append(d.data.value(QStringLiteral("startDay")).toInteger());
            return out;
        };
        // A start of at most 4 leaves days 1 to 4, and an end above 3 leaves days 3 and later.
        // Days 3 and 4 meet both and come out descending.
        QCOMPARE(days(get(query)), (QList<qint64>{4, 3}));
        query.ranges = {{"rank", Query::Comparison::Less, 7},
                        {"title", Query::Comparison::GreaterOrEqual, "e"}};
        query.orderBy = QStringLiteral("title");
        query.descending = false;
        query.limit = 2;
        // A rank below 7 means days 4, 5 and 6, and titles from "e" on mean the same days. Sorted
        // by title they are e, f, g, and the limit keeps the first two.
        QCOMPARE(days(get(query)), (QList<qint64>{4, 5}));
        query.ranges = {{"title", Query::Comparison::Equal, "c"}};
        QCOMPARE(days(get(query)), (QList<qint64>{2}));
        // Order and limit are still those set above. The document has no title to sort by and is
        // found all the same.
        query.ranges = {{"startDay", Query::Comparison::Equal, "3"}};
        QCOMPARE(get(query).size(), 1); // typed: the text "3", not the number
    }

    // A listen of a moving query follows its moves: each result is the moved query's.
    void aMovingQueryIsFollowed() {
        // ids[0] belongs to day 1 and ids[5] to day 6.
        QStringList ids;
        for (int day = 1; day <= 6; ++day)
            ids.append(add(QStringLiteral("events"), {{"calendarId", "c"}, {"startDay", day}}));
        Query query = equal("events", "calendarId", "c");
        query.ranges = {{"startDay", Query::Comparison::LessOrEqual, 2}};
        // Shared with the listen, so moving the ranges through this pointer reaches the listen
        // that is already running.
        auto moving = std::make_shared<MovingQuery>(query);
        Recorder recorder;
        // Recorder::listen() takes a fixed query, so the subscription is set by hand here.
        // wholeResults() makes each delivery the full list of documents, which waitForIds()
        // compares.
        recorder.subscription =
            wholeResults(m_first->database.listenMoving(moving))
                .listen([&](const Documents& documents) { recorder.results.append(documents); });
        // The first result is awaited before the move, to show that the same listen gives both
        // answers.
        QVERIFY(recorder.waitForIds(sorted({ids[0], ids[1]})));
        moving->moveRanges({{"startDay", Query::Comparison::GreaterOrEqual, 5}});
        QVERIFY(recorder.waitForIds(sorted({ids[4], ids[5]})));
        // Day 1 fits the range the query had at first but not the moved one. A listen still on the
        // old range would deliver this id, and the wait below would not be met.
        add(QStringLiteral("events"), {{"calendarId", "c"}, {"startDay", 1}});
        const QString later = add(QStringLiteral("events"), {{"calendarId", "c"}, {"startDay", 9}});
        QVERIFY(recorder.waitForIds(sorted({ids[4], ids[5], later})));
    }

    // The server's clock, in the stored form of timestamps, wherever the marker stands.
    void serverTimestampIsTheWriteTime() {
        // The slack of a second allows for times cut to whole seconds. Begun at 100.9 and finished
        // at 101.2, the write may carry the seconds 99 to 101: before is 99, and after is 102 and
        // itself excluded.
        const qint64 before = QDateTime::currentSecsSinceEpoch() - 1;
        const QString id =
            add(QStringLiteral("calendars"), {{"kind", "stamped"},
                                              {"createdAt", Value::serverTimestamp()},
                                              {"nested", ValueList{Value::serverTimestamp()}}});
        const qint64 after = QDateTime::currentSecsSinceEpoch() + 1;
        const Documents found = get(equal("calendars", "kind", "stamped"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].id, id);
        const Value createdAt = found[0].data.value(QStringLiteral("createdAt"));
        QCOMPARE(createdAt.type(), Value::Type::Timestamp);
        QVERIFY(createdAt.toTimestamp().seconds >= before);
        QVERIFY(createdAt.toTimestamp().seconds < after);
        // Both markers of one write get the same instant, also the one inside a list.
        QVERIFY(found[0].data.value(QStringLiteral("nested")).toList().at(0) == createdAt);
        // An update of a document that is not there is refused and does not create it.
        QCOMPARE(errorCode([&] {
                     await(m_first->database.update(QStringLiteral("calendars"),
                                                    QStringLiteral("missing"), {{"a", 1}}));
                 }),
                 QStringLiteral("not-found"));
        // An update changes the fields it names and leaves the others. The creation time stays the
        // stored value and is not stamped again.
        await(m_first->database.update(QStringLiteral("calendars"), id, {{"title", "kept"}}));
        const Documents updated = get(equal("calendars", "kind", "stamped"));
        QCOMPARE(updated[0].data.value(QStringLiteral("title")), Value("kept"));
        QVERIFY(updated[0].data.value(QStringLiteral("createdAt")) == createdAt);
    }

    // The embedded database and the server match the same documents for a query: one rule of
    // typed equality and ranges, served by two kinds of search.
    void bothBackendsMatchAlike_data() {
        using C = Query::Comparison;
        // Each row gives the ids that both databases must find or the code with which both must
        // refuse. The ids are listed sorted because the found ones are sorted before comparing.
        QTest::addColumn<Query>("query");
        QTest::addColumn<QStringList>("ids"); // sorted
        QTest::addColumn<QString>("error");   // empty: none
        const auto is = [](Value value) { return equal("typed", "v", std::move(value)); };
        const QString none;
        const QString refused = QStringLiteral("invalid-argument");
        QTest::newRow("null, not missing") << is(Value()) << QStringList{"null"} << none;
        QTest::newRow("integer, not true or text") << is(1) << QStringList{"one"} << none;
        QTest::newRow("true, not 1") << is(true) << QStringList{"true"} << none;
        QTest::newRow("text, not integer") << is("1") << QStringList{"text one"} << none;
        QTest::newRow("empty text") << is("") << QStringList{"empty"} << none;
        QTest::newRow("timestamp to the nanosecond")
            << is(Timestamp{5, 1}) << QStringList{"late"} << none;
        // A range meets values of its own type: true and the text "1" stay out, although either
        // could be read as a number above 0.
        QTest::newRow("integers above")
            << ranged({{"v", C::Greater, 0}}) << QStringList{"max", "one", "two"} << none;
        QTest::newRow("integers at most")
            << ranged({{"v", C::LessOrEqual, 0}}) << QStringList{"minus five", "zero"} << none;
        QTest::newRow("integers between") << ranged({{"v", C::Greater, -5}, {"v", C::Less, 2}})
                                          << QStringList{"one", "zero"} << none;
        QTest::newRow("equal as a range")
            << ranged({{"v", C::Equal, 2}}) << QStringList{"two"} << none;
        // In UTF-8 "é" begins with the byte C3 and so comes after "b", which is 62. "B" is 42 and
        // "1" is 31, both before "a" at 61. A sort by the rules of a language would place them
        // differently.
        QTest::newRow("text from, by UTF-8 bytes")
            << ranged({{"v", C::GreaterOrEqual, "a"}}) << QStringList{"a", "b", "e acute"} << none;
        QTest::newRow("text before, by UTF-8 bytes")
            << ranged({{"v", C::Less, "b"}}) << QStringList{"a", "empty", "text one", "upper b"}
            << none;
        // Of -5, 0, 1, 2 and the maximum the two smallest remain. A limit applied before the
        // sorting could keep other documents.
        QTest::newRow("ordered and cut") << ranged({{"v", C::GreaterOrEqual, -5}}, "v", 2)
                                         << QStringList{"minus five", "zero"} << none;
        // Ranges exist for integers and text. Timestamps, booleans, lists and maps in these rows
        // are refused instead of giving an empty result that would look like no match.
        QTest::newRow("timestamp range")
            << ranged({{"v", C::Less, Timestamp{5, 1}}}) << QStringList{} << refused;
        QTest::newRow("boolean range")
            << ranged({{"v", C::Less, true}}) << QStringList{} << refused;
        QTest::newRow("equal to a list") << is(ValueList{1}) << QStringList{} << refused;
        QTest::newRow("equal to a map") << is(ValueMap{{"a", 1}}) << QStringList{} << refused;
        QTest::newRow("unnamed range field")
            << ranged({{"", C::Less, 1}}) << QStringList{} << refused;
        QTest::newRow("negative limit") << ranged({}, {}, -1) << QStringList{} << refused;
    }
    void bothBackendsMatchAlike() {
        QFETCH(Query, query);
        QFETCH(QStringList, ids);
        QFETCH(QString, error);
        QTemporaryDir folder;
        // A new file for each row. It is declared after the folder, so the database closes before
        // the folder is removed.
        SqliteDocumentDatabase embedded(QDir(folder.path()).filePath(QStringLiteral("lumera.db")));
        for (DocumentDatabase* database :
             std::initializer_list<DocumentDatabase*>{&embedded, &m_first->database}) {
            const char* backend = database == &embedded ? "embedded" : "server";
            // Outside errorCode(), so a failure to store the documents fails the test and cannot
            // pass for the refusal a row expects.
            await(database->commit(typedValues()));
            QStringList found;
            // When the query is refused, nothing reaches the list, which agrees with the empty ids
            // of the refused rows.
            const QString code = errorCode([&] {
                for (const DocumentSnapshot& document : await(database->get(query)))
                    found.append(document.id);
            });
            QVERIFY2(code == (error.isEmpty() ? QStringLiteral("no error") : error),
                     qPrintable(QStringLiteral("%1: %2").arg(backend, code)));
            QVERIFY2(sorted(found) == ids,
                     qPrintable(QStringLiteral("%1: %2").arg(backend, found.join(", "))));
        }
    }

    // A batch deletes all of its documents, across collections, in one transaction.
    void batchDeletesTogether() {
        QStringList ids;
        // Each add waits for its answer, so all the documents are on the server before the batch
        // that deletes them is built.
        for (int i = 0; i < 600; ++i)
            ids.append(add(QStringLiteral("events"), {{"calendarId", "big"}}));
        const QString calendar = add(QStringLiteral("calendars"), {{"kind", "big"}});
        WriteBatch batch;
        for (const QString& id : ids)
            batch.deleteDocument(QStringLiteral("events"), id);
        batch.deleteDocument(QStringLiteral("calendars"), calendar);
        await(m_first->database.commit(batch));
        QVERIFY(get(equal("events", "calendarId", "big")).isEmpty());
        QVERIFY(get(equal("calendars", "kind", "big")).isEmpty());
    }

    // A set puts a document back under its own id with its stored timestamps (undo), and
    // replaces all of one that is there, in the same transaction as the deletes.
    void batchSetsUnderTheirIds() {
        const QString id = add(QStringLiteral("events"), {{"kind", "undo"}, {"title", "old"}});
        // In seconds this is 1700000000 and 123456 microseconds, so the part below a second has to
        // survive too.
        const Timestamp stored = Timestamp::fromMicros(1'700'000'000'123'456);
        WriteBatch batch;
        batch.deleteDocument(QStringLiteral("events"), id);
        batch.setDocument(QStringLiteral("events"), QStringLiteral("kept-id"),
                          {{"kind", "undo"}, {"title", "back"}, {"at", Value(stored)}});
        // The same batch deleted this id above. Its steps take effect in their order, so the
        // document exists again with the new title; with the delete last, one document would be
        // found and not two.
        batch.setDocument(QStringLiteral("events"), id, {{"kind", "undo"}, {"title", "new"}});
        await(m_first->database.commit(batch));
        const Documents found = get(equal("events", "kind", "undo"));
        QCOMPARE(found.size(), 2);
        // An id that was not found gives an empty map, so the comparisons below fail instead of
        // reading something that is not there.
        const auto byId = [&](const QString& wanted) {
            for (const DocumentSnapshot& document : found)
                if (document.id == wanted)
                    return document.data;
            return ValueMap();
        };
        QCOMPARE(byId(id).value(QStringLiteral("title")), Value("new"));
        QCOMPARE(byId(QStringLiteral("kept-id")).value(QStringLiteral("at")), Value(stored));
        // Read by its id alone, as stored; an id that is not there gives nothing.
        const std::optional<DocumentSnapshot> kept = await(
            m_first->database.getDocument(QStringLiteral("events"), QStringLiteral("kept-id")));
        QVERIFY(kept);
        QCOMPARE(kept->data.value(QStringLiteral("at")), Value(stored));
        QVERIFY(!await(
            m_first->database.getDocument(QStringLiteral("events"), QStringLiteral("none"))));
    }

    // Two machines of one user: a write on either reaches the other's listen; another
    // user's machine sees none of it.
    void liveBetweenMachines() {
        auto second = signedIn(QStringLiteral("one@example.org"));
        auto stranger = signedIn(QStringLiteral("two@example.org"));
        // Declared after the machines, so the subscriptions end before the databases they listen
        // to.
        Recorder onFirst, onSecond, onStranger;
        onFirst.listen(m_first->database, equal("events", "calendarId", "shared"));
        onSecond.listen(second->database, equal("events", "calendarId", "shared"));
        onStranger.listen(stranger->database, equal("events", "calendarId", "shared"));
        // All three have their empty first result before anything is written. What arrives later
        // is therefore a live change and not part of the first read.
        QVERIFY(onFirst.waitForIds({}) && onSecond.waitForIds({}) && onStranger.waitForIds({}));

        const QString id = add(QStringLiteral("events"), {{"calendarId", "shared"}});
        QVERIFY(onSecond.waitForIds({id}));
        // A change that takes a document out of the query takes it out of the result.
        const QString moved = add(QStringLiteral("events"), {{"calendarId", "shared"}});
        QStringList both{id, moved};
        both.sort();
        QVERIFY(onSecond.waitForIds(both));
        // The document still exists but no longer fits the query, so the listen has to notice a
        // change of the field it searches by.
        await(m_first->database.update(QStringLiteral("events"), moved, {{"calendarId", "other"}}));
        QVERIFY(onSecond.waitForIds({id}));
        await(second->database.remove(QStringLiteral("events"), id));
        QVERIFY(onFirst.waitForIds({}));
        // The empty first result alone would also satisfy the wait above. A second result shows
        // that the first machine heard of changes.
        QVERIFY(onFirst.results.size() >= 2);
        // The stranger's own write is a barrier: it comes after the others' in its stream.
        const QString own =
            await(stranger->database.add(QStringLiteral("events"), {{"calendarId", "shared"}}));
        QVERIFY(onStranger.waitForIds({own}));
        // Looks at all results and not just the last, as a document shown briefly and taken back
        // would be a leak as well.
        for (const Documents& result : onStranger.results)
            QVERIFY(std::none_of(result.begin(), result.end(),
                                 [&](const DocumentSnapshot& d) { return d.id == id; }));
    }

    // The server ends the connection; the program connects again by itself, listens again
    // and re-reads, so that a write made meanwhile on another machine shows.
    void reconnectsAndRereadsAfterTheServerEndsTheConnection() {
        auto second = signedIn(QStringLiteral("one@example.org"));
        Recorder onSecond;
        onSecond.listen(second->database, equal("events", "calendarId", "again"));
        QVERIFY(onSecond.waitForIds({}));
        // The spies stand before the connections are ended, so that no signal is missed.
        QSignalSpy lost(&second->server, &PgConnection::disconnected);
        QSignalSpy firstLost(&m_first->server, &PgConnection::disconnected);
        QSignalSpy back(&second->server, &PgConnection::connected);
        // The conditions pick the program's own connections by name and user. At least two must be
        // ended: those of m_first and of the second machine.
        const auto ended = m_admin->exec(
            QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                           "application_name = 'lumera' AND usename = 'lumera_client'"));
        QVERIFY2(ended.ok() && ended.rows[0][0].toInt() >= 2, qPrintable(ended.error));
        // Both losses are awaited first. Asked too early, isConnected() could still answer for the
        // old connection.
        QVERIFY(
            TestSupport::waitUntil([&] { return !lost.isEmpty() && !firstLost.isEmpty(); }, 10000));
        QVERIFY(TestSupport::waitUntil([&] { return m_first->server.isConnected(); }, 10000));
        // The second machine may be away at this moment. The document then reaches its listen by
        // the fresh read after connecting, not by a live notice.
        const QString id = add(QStringLiteral("events"), {{"calendarId", "again"}});
        QVERIFY(onSecond.waitForIds({id}));
        QVERIFY(back.size() >= 1);
        // And live again afterwards.
        const QString next = add(QStringLiteral("events"), {{"calendarId", "again"}});
        QStringList both{id, next};
        both.sort();
        QVERIFY(onSecond.waitForIds(both));
    }

    // Sign-in failures keep their codes; signing out revokes the token on the server; deleting
    // the account removes its documents and signs out its other machines.
    void accounts() {
        auto other = machine();
        // An unknown address and a wrong password give the same code, so the answer does not tell
        // whether an account exists.
        QCOMPARE(errorCode([&] {
                     await(other->auth.signInWithEmailAndPassword(
                         QStringLiteral("nobody@example.org"), QStringLiteral("whatever")));
                 }),
                 QStringLiteral("invalid-credential"));
        QCOMPARE(errorCode([&] {
                     await(other->auth.signInWithEmailAndPassword(QStringLiteral("one@example.org"),
                                                                  QStringLiteral("wrong-one")));
                 }),
                 QStringLiteral("invalid-credential"));
        // The address has a valid form but more than 3000 characters, and signing in refuses it
        // under the code for a bad address.
        QCOMPARE(errorCode([&] {
                     await(other->auth.signInWithEmailAndPassword(
                         QStringLiteral("a%1@example.org").arg(QString(3000, u'x')),
                         QStringLiteral("password-3")));
                 }),
                 QStringLiteral("invalid-email"));
        QCOMPARE(errorCode([&] {
                     await(other->auth.createUserWithEmailAndPassword(
                         QStringLiteral("three@example.org"), QStringLiteral("short")));
                 }),
                 QStringLiteral("weak-password"));
        QCOMPARE(errorCode([&] {
                     await(other->auth.createUserWithEmailAndPassword(
                         QStringLiteral("not-an-email"), QStringLiteral("password-3")));
                 }),
                 QStringLiteral("invalid-email"));
        await(other->auth.createUserWithEmailAndPassword(QStringLiteral("three@example.org"),
                                                         QStringLiteral("password-3")));
        // Read before signing out, to present the same token again afterwards.
        const QString revoked = other->server.token();
        await(other->auth.signOut());
        QVERIFY(!other->auth.currentUser());
        // A separate connection sends the old token itself. This tests that the server refuses it,
        // not merely that the client forgot it. 28000 is the SQL state for an invalid
        // authorization.
        BlockingPg raw(m_server->clientConnection());
        QCOMPARE(raw.execAs(revoked, QStringLiteral("SELECT 1 FROM lumera.documents")).sqlState,
                 QStringLiteral("28000"));

        await(other->auth.signInWithEmailAndPassword(QStringLiteral("three@example.org"),
                                                     QStringLiteral("password-3")));
        auto laptop = machine();
        await(laptop->auth.signInWithEmailAndPassword(QStringLiteral("three@example.org"),
                                                      QStringLiteral("password-3")));
        // Taken while the user is signed in; after the deletion there is no current user to ask,
        // and the count at the end needs the id.
        const QString uid = other->auth.currentUser()->uid;
        await(other->database.add(QStringLiteral("events"), {{"calendarId", "mine"}}));
        Recorder onLaptop;
        onLaptop.listen(laptop->database, equal("events", "calendarId", "mine"));
        // The laptop's listen has answered once, so it is running when the account is deleted.
        QVERIFY(TestSupport::waitUntil([&] { return onLaptop.results.size() == 1; }));
        QCOMPARE(errorCode([&] {
                     await(other->auth.reauthenticate(AuthCredential::emailPassword(
                         QStringLiteral("three@example.org"), QStringLiteral("wrong-one"))));
                 }),
                 QStringLiteral("invalid-credential"));
        // Without a re-authentication just before, the server deletes nothing.
        BlockingPg stolen(m_server->clientConnection());
        // The token is valid, but the last attempt to re-authenticate had the wrong password and
        // so does not count. The server says so in the returned value and not with an SQL error.
        QCOMPARE(
            stolen.execAs(other->server.token(), QStringLiteral("SELECT lumera.delete_account()"))
                .rows.value(0)
                .value(0),
            QStringLiteral("requires-recent-login"));
        await(other->auth.reauthenticate(AuthCredential::emailPassword(
            QStringLiteral("three@example.org"), QStringLiteral("password-3"))));
        await(other->auth.deleteCurrentUser());
        QVERIFY(!other->auth.currentUser());
        // The laptop makes no call of its own here: it has to learn from the server that its
        // account is gone.
        QVERIFY(TestSupport::waitUntil([&] { return !laptop->auth.currentUser(); }, 10000));
        QCOMPARE(
            m_admin
                ->exec(QStringLiteral("SELECT count(*) FROM lumera.documents WHERE owner = $1"),
                       {uid})
                .rows[0][0],
            QStringLiteral("0"));
    }

    // The session stays across restarts, and one the server no longer knows signs out.
    void sessionSurvivesARestart() {
        QTemporaryDir folder;
        const QString file = QDir(folder.path()).filePath("server-session.json");
        const QByteArray connection = m_server->clientConnection();
        {
            // The service uses the connection, so the connection is declared first and destroyed
            // last. The end of this block stands for the program's exit.
            PgConnection server(connection);
            PgAuthService auth(server, std::make_unique<ServerSessionFile>(file, connection));
            QVERIFY(TestSupport::waitUntil([&] { return server.isConnected(); }, 20000));
            await(auth.signInWithEmailAndPassword(QStringLiteral("two@example.org"),
                                                  QStringLiteral("password-1")));
        }
        QVERIFY(QFile::exists(file));
        // The file holds the session, so neither the group nor other users may read it.
        QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        PgConnection server(connection);
        PgAuthService auth(server, std::make_unique<ServerSessionFile>(file, connection));
        // Asked without waiting for a connection: the user comes from the file, so a restarted
        // program knows who is signed in before the server answers.
        QCOMPARE(auth.currentUser()->email, QStringLiteral("two@example.org"));
        // Has no condition, so it ends the sessions of all users, m_first's among them.
        QVERIFY(m_admin
                    ->exec(QStringLiteral("UPDATE lumera_private.sessions SET expires_at = now() "
                                          "- interval '1 second'"))
                    .ok());
        QVERIFY(TestSupport::waitUntil([&] { return !auth.currentUser(); }, 20000));
        // Replaces the session that expired with the others, as the following tests work through
        // m_first.
        await(m_first->auth.signInWithEmailAndPassword(QStringLiteral("one@example.org"),
                                                       QStringLiteral("password-1")));
    }

    // Two users with documents alike (collection, field, value): each program reads and
    // hears only its own, by query, by id and live.
    void eachUserSeesOnlyTheirOwn() {
        auto stranger = signedIn(QStringLiteral("two@example.org"));
        const QString mine = add(QStringLiteral("events"), {{"calendarId", "same"}});
        const QString theirs =
            await(stranger->database.add(QStringLiteral("events"), {{"calendarId", "same"}}));
        QCOMPARE(get(equal("events", "calendarId", "same")).size(), 1);
        QCOMPARE(get(equal("events", "calendarId", "same"))[0].id, mine);
        // Another user's document looks just like one that does not exist, even to a caller who
        // knows its id.
        QVERIFY(!await(m_first->database.getDocument(QStringLiteral("events"), theirs)));
        Recorder onStranger;
        onStranger.listen(stranger->database, equal("events", "calendarId", "same"));
        QVERIFY(onStranger.waitForIds({theirs}));
        const QString own =
            await(stranger->database.add(QStringLiteral("events"), {{"calendarId", "same"}}));
        QVERIFY(onStranger.waitForIds(sorted({theirs, own})));
        // Removing another user's document raises no error, which would tell that it exists. The
        // next line shows that it is still there.
        await(m_first->database.remove(QStringLiteral("events"), theirs));
        QVERIFY(await(stranger->database.getDocument(QStringLiteral("events"), theirs)));
    }

    // Names too long for the server are refused with the program's code.
    void oversizedNamesAreRefused() {
        QCOMPARE(errorCode([&] {
                     add(QString(9000, u'c'), {{"a", 1}});
                 }),
                 QStringLiteral("invalid-argument"));
    }

    // A call the server does not answer in time fails with its own code (the spinner that
    // waits for it ends), and the program goes on once the server answers again.
    void aCallThatGetsNoAnswerEnds() {
        // A machine of its own, so the short time limit does not touch m_first.
        auto blocked = signedIn(QStringLiteral("one@example.org"));
        blocked->server.setTimeLimit(300);
        // A connection apart from m_admin, because its transaction stays open until the rollback.
        BlockingPg holder(m_server->adminConnection());
        QVERIFY(holder.exec(QStringLiteral("BEGIN")).ok());
        // A lock lasts as long as its transaction, hence the BEGIN. Without a mode, LOCK TABLE
        // takes the strongest one, which makes even plain reads wait.
        QVERIFY(holder.exec(QStringLiteral("LOCK TABLE lumera.documents")).ok());
        QCOMPARE(errorCode([&] { await(blocked->database.get(equal("events", "kind", "x"))); }),
                 QStringLiteral("deadline-exceeded"));
        // A sign-in hashes for a few hundred milliseconds, more on a busy machine: give it room,
        // it only has to show that the lock on the documents keeps no other call waiting.
        blocked->server.setTimeLimit(30000);
        QCOMPARE(errorCode([&] {
                     await(blocked->auth.signInWithEmailAndPassword(
                         QStringLiteral("one@example.org"), QStringLiteral("password-1")));
                 }),
                 QStringLiteral("no error"));
        QVERIFY(holder.exec(QStringLiteral("ROLLBACK")).ok());
        // The call that ran out of time may have cost the connection, so the last read waits until
        // there is one.
        QVERIFY(TestSupport::waitUntil([&] { return blocked->server.isConnected(); }, 10000));
        QVERIFY(await(blocked->database.get(equal("events", "kind", "x"))).isEmpty());
    }

    // A server on another machine is reached only with certificate checks.
    void remoteServersNeedVerifiedTls_data() {
        QTest::addColumn<QByteArray>("connection");
        QTest::addColumn<QByteArray>("sslMode"); // empty: refused
        QTest::newRow("socket") << QByteArray("host=/tmp dbname=x") << QByteArray();
        QTest::newRow("loopback url") << QByteArray("postgresql://127.0.0.1/x") << QByteArray();
        // Without a mode in the address, a remote server gets the full check added.
        QTest::newRow("remote url")
            << QByteArray("postgresql://db.example.org/x") << QByteArray("verify-full");
        QTest::newRow("remote verify-full")
            << QByteArray("postgresql://db.example.org/x?sslmode=verify-full")
            << QByteArray("verify-full");
        // In PostgreSQL's client library "require" encrypts without checking whom it talks to. It
        // is refused and not quietly raised, as the address asked for it by name.
        QTest::newRow("remote require")
            << QByteArray("postgresql://db.example.org/x?sslmode=require") << QByteArray("refused");
        QTest::newRow("remote disable")
            << QByteArray("host=10.0.0.5 sslmode=disable") << QByteArray("refused");
        // One remote host in the list is enough to demand the check, whichever host is tried
        // first.
        QTest::newRow("remote among local")
            << QByteArray("host=localhost,db.example.org") << QByteArray("verify-full");
    }

    // No server is contacted: only the options made from each address are looked at. The mode
    // stays empty when the options name none, as for local addresses, and "refused" stands for the
    // thrown error.
    void remoteServersNeedVerifiedTls() {
        QFETCH(QByteArray, connection);
        QFETCH(QByteArray, sslMode);
        QByteArray chosen;
        try {
            for (const auto& [key, value] : PgConnection::connectionOptions(connection))
                if (key == "sslmode")
                    chosen = value;
        } catch (const DatabaseError& e) {
            QCOMPARE(e.code(), QStringLiteral("invalid-argument"));
            chosen = "refused";
        }
        QCOMPARE(chosen, sslMode);
    }

    // After an outage the program is back within two seconds of the server, by itself.
    void reconnectsSoonAfterAnOutage() {
        // The first signal is the connection lost at the halt; the further ones come from tries
        // that failed.
        QSignalSpy lost(&m_first->server, &PgConnection::disconnected);
        // This test has to stay last: the administrator's connection ends with the server and is
        // not made again, so init() would fail before a test placed after it.
        QVERIFY(m_server->halt());
        // Several tries meet the stopped server: the pauses have grown to their longest.
        QVERIFY(TestSupport::waitUntil([&] { return lost.size() >= 6; }, 30000));
        QVERIFY(m_server->resume());
        // Started once resume() has returned, so the server's own starting time does not count.
        QElapsedTimer sinceBack;
        sinceBack.start();
        // Waits longer than the limit checked below, so that a slow return is reported with its
        // measured time and not just as missing.
        QVERIFY(TestSupport::waitUntil([&] { return m_first->server.isConnected(); }, 10000));
        qInfo("connected again %lld ms after the server was back", qint64(sinceBack.elapsed()));
        QVERIFY2(sinceBack.elapsed() < 2000, qPrintable(QString::number(sinceBack.elapsed())));
        // A read that works shows more than an open connection: the session is accepted again as
        // well.
        QVERIFY(get(equal("events", "kind", "x")).isEmpty());
    }
};

// Starts an application without a display, which gives the signals and waits above their event
// loop. The generated file is included because the class with Q_OBJECT is declared in this source
// file.
QTEST_GUILESS_MAIN(TestServerClient)
#include "tst_server_client.moc"
