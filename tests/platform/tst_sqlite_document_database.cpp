/*
 * Runs SqliteDocumentDatabase against real files in a temporary directory and checks values,
 * queries, batches, live listens, damaged or locked files, and a writer process killed in
 * mid-work. Before each test a new database is opened, and afterwards it is closed and its
 * directory removed, so no stored data passes from one test to the next. Tests mostly write
 * through the asynchronous interface, wait with TestSupport::await and read back; several open a
 * second raw SQLite connection to inspect the file or disturb it. The same executable has another
 * role: given the writer argument and a path, it runs no tests but adds documents until the test
 * that started it kills it.
 */
#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <platform/sqlite/sqlite_document_database.h>
#include <platform/sqlite/sqlite_document_store.h>
#include <tests/support/listen_recorder.h>
#include <tests/support/test_support.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <limits>
#include <sys/stat.h>

// QTest carries the columns of data-driven tests through QMetaType, so the two types used in
// addColumn and QFETCH are declared to it.
Q_DECLARE_METATYPE(Value)
Q_DECLARE_METATYPE(Query)

namespace {

// The argument that makes this executable the writer that the SIGKILL test kills.
const QString writerArgument = QStringLiteral("--write-until-killed");
// The two numbers work as a pair: the parent kills the writer once it has read at least 300 ids
// and then demands fewer than 1000. The gap has to be wide enough for the kill to land while
// writes are still going on.
constexpr int writerCount = 1000;
constexpr int linesBeforeKill = 300;

using Documents = QList<DocumentSnapshot>;

using Recorder = ListenRecorder;

// Turns a thrown DatabaseError into its code, so that a test can compare it and go on. Any other
// exception type passes through. When nothing is thrown the result is the text "no error", which
// makes a failed comparison readable.
QString errorCode(const std::function<void()>& run) {
    try {
        run();
    } catch (const DatabaseError& e) {
        return e.code();
    }
    return QStringLiteral("no error");
}

using TestSupport::fileBytes;

// QVERIFY returns only from this helper: if the write fails the test is marked as failed, but the
// caller carries on with its next line.
void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(TestSupport::writeFile(path, bytes));
}

// Wraps the leaf from the inside out, one map per level. With levels = 2 the result is {down:
// {down: {leaf: true}}}, so there are levels + 1 maps in all.
ValueMap deeplyNested(int levels) {
    ValueMap map{{QStringLiteral("leaf"), true}};
    for (int i = 0; i < levels; ++i)
        map = ValueMap{{QStringLiteral("down"), Value(map)}};
    return map;
}

// Adds documents until it is killed, printing the id of each committed one.
int writeUntilKilled(const QString& path) {
    SqliteDocumentDatabase db(path);
    QTextStream out(stdout);
    for (int i = 0; i < writerCount; ++i) {
        // Each add is awaited before its id is printed, so an id that the parent reads belongs to
        // a write already reported as done. Printing earlier would make the parent look for
        // documents that were never promised.
        const QString id =
            TestSupport::await(db.add(QStringLiteral("killed"), {{"run", "writer"}, {"seq", i}}));
        // Qt::endl also flushes. Without that, ids would sit in this process's buffer and be lost
        // with it, and the parent would wait for lines that do not come.
        out << id << Qt::endl;
    }
    // Reached only when all 1000 documents were added before the kill; the parent then sees a
    // normal exit, which fails its test.
    return 0;
}

} // namespace

// QTest calls the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row.
class TestSqliteDocumentDatabase : public QObject {
    Q_OBJECT

private:
    // Declared before the database so that it is destroyed after it: the directory has to outlive
    // the open file inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SqliteDocumentDatabase> m_db;

    // Works without an open database, so tests that have reset m_db can still reach the file with
    // a raw connection or open it again.
    QString path() const { return m_dir->filePath(QStringLiteral("lumera.db")); }
    // Dereferences m_db, which is null after a test resets it. Such a test has to create a new
    // database before it calls db(), add() or get().
    SqliteDocumentDatabase& db() { return *m_db; }
    // Blocks until the write is finished and returns the generated id. A refused write comes out
    // of here as a DatabaseError, which is what errorCode catches.
    QString add(const QString& collection, ValueMap data) {
        return TestSupport::await(db().add(collection, std::move(data)));
    }
    // Asks with a plain equality on one field; ranges, order and limit are left at their defaults.
    // Tests that need those build a Query themselves.
    Documents get(const QString& collection, const QString& field, Value value) {
        return TestSupport::await(db().get({collection, field, std::move(value)}));
    }

private slots:
    // Runs before each row of a data-driven test too, so one row never sees the documents of
    // another.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = std::make_unique<SqliteDocumentDatabase>(path());
    }
    // The order matters: the database is closed first, then its directory is deleted. The clock is
    // shared by the whole process, so a time fixed by one test is put back here.
    void cleanup() {
        m_db.reset();
        m_dir.reset();
        Clock::reset();
    }

    void valuesRoundTrip_data() {
        QTest::addColumn<Value>("value");
        // A double holds every integer only up to 2^53. The neighbour 9007199254740993 would turn
        // into 9007199254740992 if a value passed through a double on its way in or out, and the
        // comparison would fail.
        const qint64 twoTo53 = qint64(1) << 53;
        QTest::newRow("null") << Value();
        QTest::newRow("true") << Value(true);
        QTest::newRow("false") << Value(false);
        QTest::newRow("zero") << Value(0);
        QTest::newRow("int64 max") << Value(std::numeric_limits<qint64>::max());
        QTest::newRow("int64 min") << Value(std::numeric_limits<qint64>::min());
        QTest::newRow("2^53+1") << Value(twoTo53 + 1);
        QTest::newRow("-(2^53+1)") << Value(-twoTo53 - 1);
        QTest::newRow("empty string") << Value(QString());
        QTest::newRow("unicode") << Value(QStringLiteral("Ünïcødé ✓ 日本語 😀👍🏽"));
        QTest::newRow("escapes") << Value(QStringLiteral("\"quoted\" \\ / \n\r\t \x01 \x1f end"));
        // Gives three characters, a, NUL and b. Code that treats the text as a NUL-terminated
        // string would bring back only "a".
        QTest::newRow("nul inside") << Value(QString(QStringLiteral("a%1b")).arg(QChar(0)));
        // Half of a surrogate pair followed by a letter. This is not valid UTF-16, and an ordinary
        // conversion to UTF-8 would replace the lone half, so it tests that the string still comes
        // back unchanged.
        QTest::newRow("lone surrogate") << Value(QString(QChar(0xD83D)) + QStringLiteral("x"));
        QTest::newRow("number-like string") << Value(QStringLiteral("1"));
        QTest::newRow("epoch") << Value(Timestamp{0, 0});
        QTest::newRow("nanoseconds") << Value(Timestamp{1767225600, 123456789});
        // One nanosecond before the epoch: the nanoseconds count forward from the second, so -1 s
        // + 999999999 ns = -0.000000001 s.
        QTest::newRow("before epoch") << Value(Timestamp{-1, 999999999});
        QTest::newRow("empty array") << Value(ValueList{});
        QTest::newRow("empty map") << Value(ValueMap{});
        QTest::newRow("mixed array")
            << Value(ValueList{1, "two", true, Value(), Timestamp{5, 6}, ValueList{ValueMap{}}});
        QTest::newRow("key order") << Value(ValueMap{{"zeta", 1}, {"alpha", 2}, {"mid", 3}});
        // Keys that begin with dollar signs are ordinary keys to the caller. They must come back
        // exactly as given, with no sign lost or added, also when nested in each other.
        QTest::newRow("tag-like keys")
            << Value(ValueMap{{"$timestamp", ValueList{1, 2}},
                              {"$", "dollar"},
                              {"$$", "two"},
                              {"$$timestamp", ValueMap{{"$timestamp", 3}}}});
        // Has the look of a time, with seconds and nanoseconds in a list, but was given as a map
        // and must still be a map when read.
        QTest::newRow("map that looks like a timestamp")
            << Value(ValueMap{{"$timestamp", ValueList{Value(qint64(1767225600)), 5}}});
        // Close to the permitted depth from below: 90 levels must be stored, while 120 levels are
        // refused in invalidWritesAreRefused.
        QTest::newRow("nested 90 deep") << Value(deeplyNested(90));
    }
    void valuesRoundTrip() {
        QFETCH(Value, value);
        // The value stands between two other fields, so damage that a badly written value does to
        // what follows it would show in "after". The row's tag serves as a name to find the
        // document by.
        const ValueMap data{{"name", QTest::currentDataTag()}, {"value", value}, {"after", 1}};
        const QString id = add(QStringLiteral("things"), data);

        const Documents byName = get(QStringLiteral("things"), QStringLiteral("name"),
                                     QString::fromUtf8(QTest::currentDataTag()));
        QCOMPARE(byName.size(), 1);
        QCOMPARE(byName[0].id, id);
        QVERIFY(byName[0].data == data);
        // Comparing lists also compares order. The keys name, value, after are not alphabetical,
        // so sorted storage would be noticed here.
        QCOMPARE(byName[0].data.keys(), data.keys());

        // Every scalar is found by an equality query on itself.
        if (value.type() != Value::Type::Array && value.type() != Value::Type::Map) {
            const Documents byValue = get(QStringLiteral("things"), QStringLiteral("value"), value);
            QCOMPARE(byValue.size(), 1);
            QCOMPARE(byValue[0].id, id);
        }

        // And stays readable in the sqlite3 shell.
        SQLite::Database raw(path().toStdString());
        // json_valid gives 1 only for well-formed JSON text. However unusual the value is, the
        // data column has to hold JSON from which SQLite's own functions can pick the name.
        SQLite::Statement shell(raw, "SELECT json_valid(data), json_extract(data, '$.name') "
                                     "FROM documents WHERE id = ?");
        shell.bind(1, id.toStdString());
        QVERIFY(shell.executeStep());
        QCOMPARE(shell.getColumn(0).getInt(), 1);
        QCOMPARE(shell.getColumn(1).getString(), std::string(QTest::currentDataTag()));
    }

    void equalityIsTyped_data() {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<Value>("asked");
        QTest::addColumn<bool>("matches");
        const qint64 twoTo53 = qint64(1) << 53;
        // SQLite has no boolean storage type, and its JSON functions hand out true as the integer
        // 1. A query that compared only such raw values would mix up these rows.
        QTest::newRow("true is not 1") << Value(true) << Value(1) << false;
        QTest::newRow("1 is not true") << Value(1) << Value(true) << false;
        QTest::newRow("\"1\" is not 1") << Value("1") << Value(1) << false;
        QTest::newRow("1 is not \"1\"") << Value(1) << Value("1") << false;
        QTest::newRow("false is not 0") << Value(false) << Value(0) << false;
        QTest::newRow("null is not 0") << Value() << Value(0) << false;
        QTest::newRow("null is null") << Value() << Value() << true;
        // As doubles both numbers are 9007199254740992 and would match. The row fails if the
        // comparison ever leaves 64-bit integers.
        QTest::newRow("2^53 is not 2^53+1") << Value(twoTo53) << Value(twoTo53 + 1) << false;
        QTest::newRow("2^53+1 is itself") << Value(twoTo53 + 1) << Value(twoTo53 + 1) << true;
        QTest::newRow("case matters") << Value("Work") << Value("work") << false;
        QTest::newRow("timestamp nanoseconds")
            << Value(Timestamp{10, 1}) << Value(Timestamp{10, 2}) << false;
        // Even with zero nanoseconds a time is not the integer 10; the type is part of the value.
        QTest::newRow("timestamp is not its seconds")
            << Value(Timestamp{10, 0}) << Value(10) << false;
        QTest::newRow("array is not its element") << Value(ValueList{1}) << Value(1) << false;
        QTest::newRow("string map is not timestamp")
            << Value(ValueMap{{"$timestamp", ValueList{10, 0}}}) << Value(Timestamp{10, 0})
            << false;
    }
    void equalityIsTyped() {
        QFETCH(Value, stored);
        QFETCH(Value, asked);
        QFETCH(bool, matches);
        // Three documents are added, but only the first may count. The second has the asked value
        // in another collection and the third has it under another field. For the row "null is
        // null" all three hold null, and still exactly one is found.
        add(QStringLiteral("things"), {{"v", stored}});
        add(QStringLiteral("others"), {{"v", asked}});
        add(QStringLiteral("things"), {{"w", asked}});
        QCOMPARE(get(QStringLiteral("things"), QStringLiteral("v"), asked).size(), matches ? 1 : 0);
    }

    void missingFieldDoesNotMatchNull() {
        add(QStringLiteral("things"), {{"other", 1}});
        // A field that is absent differs from a field stored as null: asking for null finds only
        // the latter, as the row "null is null" shows.
        QVERIFY(get(QStringLiteral("things"), QStringLiteral("v"), Value()).isEmpty());
    }

    void updateOfMissingDocumentIsNotFound() {
        const QString code = errorCode([&] {
            TestSupport::await(
                db().update(QStringLiteral("events"), QStringLiteral("nope"), {{"a", 1}}));
        });
        QCOMPARE(code, QStringLiteral("not-found"));
        // The error alone is not enough: a failed update must not have created the document
        // either.
        QVERIFY(get(QStringLiteral("events"), QStringLiteral("a"), 1).isEmpty());
    }

    void updateMergesTopLevelKeys() {
        const QString id = add(QStringLiteral("events"),
                               {{"a", 1}, {"b", ValueMap{{"x", 1}, {"y", 2}}}, {"c", "keep"}});
        // The merge goes one level deep. The new b replaces the old map whole, so x and y are gone
        // instead of being joined by z. Setting a to null keeps the key with a null value and does
        // not remove it, while c, which is not named, stays.
        TestSupport::await(db().update(QStringLiteral("events"), id,
                                       {{"b", ValueMap{{"z", 3}}}, {"d", true}, {"a", Value()}}));

        const Documents found = get(QStringLiteral("events"), QStringLiteral("c"), "keep");
        QCOMPARE(found.size(), 1);
        const ValueMap expected{
            {"a", Value()}, {"b", ValueMap{{"z", 3}}}, {"c", "keep"}, {"d", true}};
        QVERIFY(found[0].data == expected);
        // Existing keys keep their places and a new one goes to the end: the update names b, d, a,
        // yet the result is a, b, c, d.
        QCOMPARE(found[0].data.keys(), expected.keys());
        // The index follows: old values no longer match, new ones do.
        QVERIFY(get(QStringLiteral("events"), QStringLiteral("a"), 1).isEmpty());
        QCOMPARE(get(QStringLiteral("events"), QStringLiteral("a"), Value()).size(), 1);
        QCOMPARE(get(QStringLiteral("events"), QStringLiteral("d"), true).size(), 1);
        // A value saved again as it was keeps its entry.
        TestSupport::await(db().update(QStringLiteral("events"), id, {{"d", true}, {"c", "keep"}}));
        QCOMPARE(get(QStringLiteral("events"), QStringLiteral("d"), true).size(), 1);
        QCOMPARE(get(QStringLiteral("events"), QStringLiteral("c"), "keep").size(), 1);

        // A map has no index entry: the string it replaces no longer matches.
        TestSupport::await(
            db().update(QStringLiteral("events"), id, {{"c", ValueMap{{"was", "keep"}}}}));
        QVERIFY(get(QStringLiteral("events"), QStringLiteral("c"), "keep").isEmpty());
    }

    void serverTimestampIsTheWriteTime() {
        // With the clock fixed, the time read in the next line is exactly the time of the write,
        // so the stored value can be looked up by equality.
        TestSupport::fixClock(2026, 3, 14, 9, 30);
        const Timestamp now = Timestamp::fromMicros(Clock::nowMicros());
        const QString id =
            add(QStringLiteral("calendars"),
                {{"name", "Work"},
                 {"createdAt", Value::serverTimestamp()},
                 {"nested", ValueMap{{"at", Value::serverTimestamp()},
                                     {"list", ValueList{Value::serverTimestamp()}}}}});
        Documents found = get(QStringLiteral("calendars"), QStringLiteral("createdAt"), now);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].id, id);
        // The marker has to be replaced at every depth, inside a map and inside a list within that
        // map, and all places get the same time.
        const ValueMap nested = found[0].data.value(QStringLiteral("nested")).toMap();
        QVERIFY(nested.value(QStringLiteral("at")) == Value(now));
        QVERIFY(nested.value(QStringLiteral("list")).toList().at(0) == Value(now));

        // The clock has to move before the update. Otherwise the old and the new time would be
        // equal, and the last check, that the old one finds nothing, could not hold.
        Clock::advance(60'000);
        TestSupport::await(db().update(QStringLiteral("calendars"), id,
                                       {{"createdAt", Value::serverTimestamp()}}));
        const Timestamp later = Timestamp::fromMicros(Clock::nowMicros());
        QCOMPARE(get(QStringLiteral("calendars"), QStringLiteral("createdAt"), later).size(), 1);
        QVERIFY(get(QStringLiteral("calendars"), QStringLiteral("createdAt"), now).isEmpty());
    }

    void removeDeletesOneDocument() {
        const QString gone = add(QStringLiteral("events"), {{"calendarId", "c1"}});
        const QString kept = add(QStringLiteral("events"), {{"calendarId", "c1"}});
        TestSupport::await(db().remove(QStringLiteral("events"), gone));
        // Removing an id that does not exist is no error, unlike updating one: an exception from
        // await would fail the test here.
        TestSupport::await(db().remove(QStringLiteral("events"), QStringLiteral("never-was")));
        const Documents left = get(QStringLiteral("events"), QStringLiteral("calendarId"), "c1");
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].id, kept);
        // Read by its id alone: the kept one as stored, the removed one and another
        // collection's id not at all.
        const std::optional<DocumentSnapshot> byId =
            TestSupport::await(db().getDocument(QStringLiteral("events"), kept));
        QVERIFY(byId);
        QCOMPARE(byId->id, kept);
        QCOMPARE(byId->data.value("calendarId"), Value("c1"));
        QVERIFY(!TestSupport::await(db().getDocument(QStringLiteral("events"), gone)));
        // The id exists, but in "events". A look-up has to respect the collection as well as the
        // id.
        QVERIFY(!TestSupport::await(db().getDocument(QStringLiteral("calendars"), kept)));
    }

    void failedBatchDeletesNothing() {
        QStringList ids;
        for (int i = 0; i < 5; ++i)
            ids << add(QStringLiteral("events"), {{"calendarId", "c1"}, {"n", i}});
        // Listens before the batches run, so that the number of results shows which commit was
        // announced. The first result holds the five documents.
        Recorder recorder;
        recorder.listen(db(), {QStringLiteral("events"), QStringLiteral("calendarId"), "c1"});
        QVERIFY(recorder.waitForResults(1));

        // A second connection makes the delete of the middle document fail.
        SQLite::Database other(path().toStdString(), SQLite::OPEN_READWRITE);
        // The trigger is stored in the file, so it also fires for the connection that the database
        // itself uses. It stops the third of five deletes, which leaves some deletes before the
        // failure and some after it.
        other.exec("CREATE TRIGGER refuse BEFORE DELETE ON documents WHEN old.id = '" +
                   ids[2].toStdString() + "' BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
        WriteBatch batch;
        for (const QString& id : ids)
            batch.deleteDocument(QStringLiteral("events"), id);
        QCOMPARE(errorCode([&] { TestSupport::await(db().commit(batch)); }),
                 QStringLiteral("aborted"));
        // All five must still be there. Without one transaction around the batch, deletes made
        // before the failing one could remain in effect.
        QCOMPARE(get(QStringLiteral("events"), QStringLiteral("calendarId"), "c1").size(), 5);
        // Looks up each document by its own number, so index entries removed by the failed batch
        // would show even if the documents had come back.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(get(QStringLiteral("events"), QStringLiteral("n"), i).size(), 1);

        // With the trigger gone, the very same batch succeeds, which shows that the failure left
        // neither the batch nor the database in a state that blocks further commits.
        other.exec("DROP TRIGGER refuse");
        TestSupport::await(db().commit(batch));
        QVERIFY(get(QStringLiteral("events"), QStringLiteral("calendarId"), "c1").isEmpty());
        // The failed commit delivered nothing; the good one delivered the empty result.
        QVERIFY(recorder.waitForResults(2));
        // Exactly two: the first result and the empty one. A third would mean that the failed
        // commit had been announced.
        QCOMPARE(recorder.results.size(), 2);
        QVERIFY(recorder.results[1].isEmpty());
        QVERIFY(recorder.errors.isEmpty());
    }

    // Large batches are deleted in chunks: every named document goes, with its index
    // entries, whatever the chunk it falls in; documents not named stay.
    void batchHasNoSizeLimit() {
        // Beyond its 600 events the batch holds a document of another collection, a repeated
        // delete and an id that never existed. None of these may make the commit fail.
        WriteBatch batch;
        for (int i = 0; i < 600; ++i)
            batch.deleteDocument(QStringLiteral("events"),
                                 add(QStringLiteral("events"), {{"calendarId", "big"}, {"n", i}}));
        const QString otherCollection = add(QStringLiteral("calendars"), {{"calendarId", "big"}});
        batch.deleteDocument(QStringLiteral("calendars"), otherCollection);
        batch.deleteDocument(QStringLiteral("events"), batch.deletes().at(3).id); // twice
        batch.deleteDocument(QStringLiteral("events"), QStringLiteral("never-was"));
        // Shares n = 1 with one of the deleted events. The later query for n = 1 therefore finds
        // two documents if a delete was missed, and none if too much was deleted.
        const QString kept = add(QStringLiteral("events"), {{"calendarId", "other"}, {"n", 1}});
        TestSupport::await(db().commit(batch));
        QVERIFY(get(QStringLiteral("events"), QStringLiteral("calendarId"), "big").isEmpty());
        QVERIFY(get(QStringLiteral("calendars"), QStringLiteral("calendarId"), "big").isEmpty());
        const Documents left = get(QStringLiteral("events"), QStringLiteral("n"), 1);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].id, kept);
        SQLite::Database raw(path().toStdString());
        QCOMPARE(raw.execAndGet("SELECT count(*) FROM documents").getInt(), 1);
        // The one remaining document has two scalar fields, calendarId and n, hence two index
        // rows. A higher count would mean that entries of deleted documents were left behind.
        QCOMPARE(raw.execAndGet("SELECT count(*) FROM fields").getInt(), 2);
        TestSupport::await(db().commit(WriteBatch())); // an empty batch commits too
    }

    // A set puts a document under a given id: a new one, or a whole replacement of one that
    // is there, in the same commit as deletes. The index follows: the replaced document's
    // old values find nothing; stored timestamps stay as given, markers take the commit time.
    void setDocumentCreatesOrReplacesUnderItsId() {
        TestSupport::fixClock(2026, 3, 14, 9, 30);
        // In microseconds, so the fraction of a second is 123456 µs. It must survive storage, and
        // it is far from the fixed clock's time, so a stored time cannot be confused with the
        // commit's.
        const Timestamp stored = Timestamp::fromMicros(1'700'000'000'123'456);
        // Starts outside the listened query, with calendarId "old", and gets into it only through
        // the replacement.
        const QString replaced =
            add(QStringLiteral("events"), {{"calendarId", "old"}, {"title", "Before"}, {"n", 1}});
        const QString deleted = add(QStringLiteral("events"), {{"calendarId", "c1"}});
        Recorder recorder;
        recorder.listen(db(), {QStringLiteral("events"), QStringLiteral("calendarId"), "c1"});
        QVERIFY(recorder.waitForResults(1));

        // One batch does three things to the query "c1": it takes a document out, creates one
        // under a chosen id, and brings in one that was elsewhere.
        WriteBatch batch;
        batch.deleteDocument(QStringLiteral("events"), deleted);
        // Of two sets of one document, the later one counts.
        batch.setDocument(QStringLiteral("events"), QStringLiteral("kept-id"),
                          {{"calendarId", "c1"}, {"title", "Set first"}});
        batch.setDocument(QStringLiteral("events"), QStringLiteral("kept-id"),
                          {{"calendarId", "c1"},
                           {"createdAt", stored},
                           {"updatedAt", Value::serverTimestamp()},
                           {"dateStart", ValueMap{{"date", 5}, {"month", 2}, {"year", 2026}}}});
        batch.setDocument(QStringLiteral("events"), replaced,
                          {{"calendarId", "c1"}, {"title", "After"}});
        TestSupport::await(db().commit(batch));

        const Documents found = get(QStringLiteral("events"), QStringLiteral("calendarId"), "c1");
        QCOMPARE(found.size(), 2);
        std::optional<DocumentSnapshot> created, replacement;
        // Puts each document into the variable that matches its id. If both results went to the
        // same side, the other would stay empty and the next check would fail.
        for (const DocumentSnapshot& document : found)
            (document.id == replaced ? replacement : created) = document;
        QVERIFY(created && replacement);
        QCOMPARE(created->id, QStringLiteral("kept-id"));
        QVERIFY(created->data.value(QStringLiteral("createdAt")) == Value(stored));
        QVERIFY(created->data.value(QStringLiteral("updatedAt")) ==
                Value(Timestamp::fromMicros(Clock::nowMicros())));
        QCOMPARE(created->data.value(QStringLiteral("dateStart")).toMap().value("date").toInteger(),
                 5);
        // Replaced whole: no field of the old document is left, nor its index entries.
        QVERIFY(replacement->data == (ValueMap{{"calendarId", "c1"}, {"title", "After"}}));
        QVERIFY(get(QStringLiteral("events"), QStringLiteral("calendarId"), "old").isEmpty());
        QVERIFY(get(QStringLiteral("events"), QStringLiteral("n"), 1).isEmpty());
        // The overridden first set must leave no trace, not even an index entry for its title.
        QVERIFY(get(QStringLiteral("events"), QStringLiteral("title"), "Set first").isEmpty());
        QCOMPARE(get(QStringLiteral("events"), QStringLiteral("createdAt"), stored).size(), 1);
        SQLite::Database raw(path().toStdString());
        QCOMPARE(raw.execAndGet("SELECT count(*) FROM documents").getInt(), 2);
        // The listen sees the commit as one change.
        QVERIFY(recorder.waitForResults(2));
        // The expected ids are sorted because a generated id may fall before or after "kept-id",
        // and the two lists are compared as wholes.
        QStringList ids{replaced, QStringLiteral("kept-id")};
        ids.sort();
        QCOMPARE(recorder.lastIds(), ids);
    }

    // The waits count results from the start of the listen: empty, A, A and B, B renamed, A moved
    // away, B removed, six in all. Waiting after each write ties a result to the write that caused
    // it.
    void listenDeliversCompleteResultsAfterOwnWrites() {
        Recorder recorder;
        recorder.listen(db(), {QStringLiteral("events"), QStringLiteral("calendarId"), "c1"});
        QVERIFY(recorder.results.isEmpty()); // never inside listen()
        QVERIFY(recorder.waitForResults(1));
        QVERIFY(recorder.results[0].isEmpty());

        const QString first = add(QStringLiteral("events"), {{"calendarId", "c1"}, {"title", "A"}});
        QVERIFY(recorder.waitForResults(2));
        QCOMPARE(recorder.lastIds(), QStringList{first});

        const QString second =
            add(QStringLiteral("events"), {{"calendarId", "c1"}, {"title", "B"}});
        QVERIFY(recorder.waitForResults(3));
        // Generated ids have no order that the test could know in advance, so the expected list is
        // sorted before it is compared.
        QStringList both{first, second};
        both.sort();
        QCOMPARE(recorder.lastIds(), both);

        TestSupport::await(db().update(QStringLiteral("events"), second, {{"title", "B2"}}));
        QVERIFY(recorder.waitForResults(4));
        QCOMPARE(recorder.results.last().size(), 2);
        // The update touched only the second document, but the result has to carry both: each
        // delivery is the full list and not just what changed.
        for (const DocumentSnapshot& document : recorder.results.last()) {
            const Value title = document.data.value(QStringLiteral("title"));
            QCOMPARE(title.toString(),
                     document.id == first ? QStringLiteral("A") : QStringLiteral("B2"));
        }

        // Moving a document out of the query delivers the result without it.
        TestSupport::await(db().update(QStringLiteral("events"), first, {{"calendarId", "c2"}}));
        QVERIFY(recorder.waitForResults(5));
        QCOMPARE(recorder.lastIds(), QStringList{second});

        TestSupport::await(db().remove(QStringLiteral("events"), second));
        QVERIFY(recorder.waitForResults(6));
        QVERIFY(recorder.results.last().isEmpty());
        QVERIFY(recorder.errors.isEmpty());
    }

    void cancelStopsDeliveriesAtOnce() {
        const Query query{QStringLiteral("events"), QStringLiteral("calendarId"), "c1"};
        // The witness listens to the same query and stays open. Once it has its second result, the
        // write has been announced, so the missing second result of the cancelled listen means
        // something and is not just a matter of waiting too briefly.
        Recorder cancelled;
        Recorder witness;
        cancelled.listen(db(), query);
        witness.listen(db(), query);
        QVERIFY(cancelled.waitForResults(1));
        QVERIFY(witness.waitForResults(1));

        // The write is on its way when the listen is cancelled.
        auto write = db().add(QStringLiteral("events"), {{"calendarId", "c1"}});
        cancelled.subscription.cancel();
        TestSupport::await(std::move(write));
        QVERIFY(witness.waitForResults(2));
        // Still the one result from before the cancel, although the write was started earlier than
        // the cancel.
        QCOMPARE(cancelled.results.size(), 1);
    }

    void invalidQueryErrorsOnTheStream() {
        Recorder recorder;
        // The empty field name makes the query invalid. listen() itself must not throw, since
        // nothing here would catch it; the error arrives later through the subscription, and no
        // result comes with it.
        recorder.listen(db(), {QStringLiteral("events"), QString(), "x"});
        QVERIFY(TestSupport::waitUntil([&] { return !recorder.errors.isEmpty(); }));
        QVERIFY(recorder.errors[0].startsWith(QStringLiteral("[database/invalid-argument]")));
        QVERIFY(recorder.results.isEmpty());
    }

    // Damage that no write can do: the one document is left out of every read (a listen, a
    // query, a packed query, a look-up by id), never the others with it, and comes back once
    // it is mended.
    void damagedDocumentIsLeftOutOfEveryRead() {
        const QString good = add(QStringLiteral("events"), {{"calendarId", "c1"}});
        const QString id = add(QStringLiteral("events"), {{"calendarId", "c1"}});
        const Query query{QStringLiteral("events"), QStringLiteral("calendarId"), "c1"};
        Recorder recorder;
        recorder.listen(db(), query);
        QVERIFY(recorder.waitForResults(1));

        SQLite::Database other(path().toStdString(), SQLite::OPEN_READWRITE);
        // Writes past the database class, through a raw connection, because its own writes would
        // not store such text.
        SQLite::Statement damage(other, "UPDATE documents SET data = ? WHERE id = ?");
        // The text breaks off after the key "broken", so it is not valid JSON although its
        // beginning still names the right calendar.
        damage.bind(1, std::string("{\"calendarId\":\"c1\",\"broken\":"));
        damage.bind(2, id.toStdString());
        damage.exec();
        // The change came from another connection, so this result also depends on the listen
        // noticing writes that its own database did not make.
        QVERIFY(recorder.waitForResults(2));
        QCOMPARE(recorder.lastIds(), QStringList{good});
        QCOMPARE(TestSupport::await(db().get(query)).size(), 1);
        QCOMPARE(TestSupport::await(db().getPacked(query)).size(), 1);
        // A damaged document reads by its id like a missing one: an empty optional and no
        // exception.
        QVERIFY(!TestSupport::await(db().getDocument(QStringLiteral("events"), id)));
        QVERIFY(TestSupport::await(db().getDocument(QStringLiteral("events"), good)));
        // A write elsewhere in the collection changes nothing of it.
        add(QStringLiteral("events"), {{"calendarId", "c2"}});

        // Restores the content the document had, under the same id, so the third result should
        // equal the first.
        SQLite::Statement repair(other, "UPDATE documents SET data = '{\"calendarId\":\"c1\"}' "
                                        "WHERE id = ?");
        repair.bind(1, id.toStdString());
        repair.exec();
        QVERIFY(recorder.waitForResults(3));
        QStringList ids = recorder.lastIds();
        ids.sort();
        QStringList both{good, id};
        both.sort();
        QCOMPARE(ids, both);
        QVERIFY(recorder.errors.isEmpty());
    }

    // A window that moves right after its first result was read: the first result must come
    // before the move's step, however the two tasks resume (one that finished before it was
    // awaited resumes at once, the other behind the event loop). The worker is made to finish
    // the first search while this thread waits (a blocking backup), round after round.
    void movedWindowStepsArriveInTheirOrder() {
        // One batch gives 60 events with days 0 to 59, so that the size of a window can be read
        // straight from its last day.
        WriteBatch batch;
        for (int day = 0; day < 60; ++day)
            batch.setDocument(QStringLiteral("events"), QStringLiteral("e%1").arg(day),
                              {{"userId", "u"}, {"day", day}});
        TestSupport::await(db().commit(batch));
        // Builds the window's single condition, day <= last. With 29 it covers 30 events, with 59
        // all 60.
        const auto daysUpTo = [](int last) {
            return QList<Query::Range>{{"day", Query::Comparison::LessOrEqual, last}};
        };
        for (int round = 0; round < 20; ++round) {
            // The window is shared between this test and the listen; changing it through
            // moveRanges is what makes the listen produce its next step.
            auto window = std::make_shared<MovingQuery>(
                Query{QStringLiteral("events"), QStringLiteral("userId"), "u", daysUpTo(29)});
            QList<QString> held;
            int steps = 0;
            // Steps are changes to a list and not complete lists, so each is applied to what is
            // held so far. Applied in the wrong order they would not add up to the right list.
            Subscription listen = db().listenMoving(window).listen([&](const ResultChange& step) {
                applyChange(held, step, [](const DocumentSnapshot& d) { return d.id; });
                ++steps;
            });
            // Blocks this thread without running its event loop, which leaves the worker time to
            // finish the first search while nothing can be delivered yet.
            db().backUpBlocking(QDate(2025, 1, 1).addDays(round));
            window->moveRanges(daysUpTo(59));
            // One step brings the first 30 events and one the move. The list must then hold all
            // 60.
            QVERIFY(TestSupport::waitUntil([&] { return steps == 2; }));
            QCOMPARE(held.size(), 60);
            // The callback refers to held and steps, which are local to this round, so the listen
            // has to end before they go out of scope.
            listen.cancel();
        }
    }

    void writeOfAnotherInstanceReachesListener() {
        Recorder recorder;
        recorder.listen(db(), {QStringLiteral("events"), QStringLiteral("userId"), "u1"});
        QVERIFY(recorder.waitForResults(1));

        // A second instance on the same file. The listener belongs to the first, which has to
        // learn of the write through the file, as nothing here tells it.
        SqliteDocumentDatabase other(path());
        const QString id =
            TestSupport::await(other.add(QStringLiteral("events"), {{"userId", "u1"}}));
        QVERIFY(recorder.waitForResults(2));
        QCOMPARE(recorder.lastIds(), QStringList{id});
    }

    void destroyingWithOpenListensIsSafe() {
        Recorder recorder;
        recorder.listen(db(), {QStringLiteral("events"), QStringLiteral("userId"), "u1"});
        // Not awaited on purpose: when the database is destroyed in the next line, a listen and a
        // write are both still open.
        auto write = db().add(QStringLiteral("events"), {{"userId", "u1"}});
        m_db.reset();
        TestSupport::await(std::move(write)); // the write in flight still completes
        QTest::qWait(0);                      // runs whatever is still queued
        recorder.subscription.cancel();
        // The listen never got as far as its first result, and nothing may be delivered once the
        // database is gone. Cancelling after that must work as well.
        QVERIFY(recorder.results.isEmpty());

        // Opens the file again to prove that the write was really stored and not just reported as
        // finished.
        m_db = std::make_unique<SqliteDocumentDatabase>(path());
        QCOMPARE(get(QStringLiteral("events"), QStringLiteral("userId"), "u1").size(), 1);
    }

    void invalidWritesAreRefused_data() {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<Value>("value");
        QTest::newRow("empty collection") << QString() << Value(1);
        QTest::newRow("bad nanoseconds") << QStringLiteral("things") << Value(Timestamp{1, -1});
        // One more than the largest accepted value: 999999999 nanoseconds is stored in
        // valuesRoundTrip, and a full second more is refused.
        QTest::newRow("too many nanoseconds")
            << QStringLiteral("things") << Value(Timestamp{1, 1'000'000'000});
        // The counterpart of the 90 levels that must be accepted, so the limit lies somewhere
        // between the two.
        QTest::newRow("too deep") << QStringLiteral("things") << Value(deeplyNested(120));
    }
    void invalidWritesAreRefused() {
        QFETCH(QString, collection);
        QFETCH(Value, value);
        QCOMPARE(errorCode([&] {
                     add(collection, {{"v", value}, {"tag", "refused"}});
                 }),
                 QStringLiteral("invalid-argument"));
        // The document also had a valid field, "tag". It must not be found, since a refused write
        // stores nothing, not even its valid part.
        QVERIFY(get(QStringLiteral("things"), QStringLiteral("tag"), "refused").isEmpty());
    }

    void onlyScalarsCanBeAskedFor_data() {
        QTest::addColumn<Value>("value");
        QTest::newRow("server timestamp") << Value::serverTimestamp();
        QTest::newRow("array") << Value(ValueList{1});
        QTest::newRow("map") << Value(ValueMap{{"a", 1}});
    }
    void onlyScalarsCanBeAskedFor() {
        QFETCH(Value, value);
        // Storing such a value is allowed, so this add has to succeed; only asking for it is
        // refused.
        add(QStringLiteral("things"), {{"v", value}});
        // Asking has to give an error and not an empty result, which would look as if no document
        // had the value.
        QCOMPARE(errorCode([&] { get(QStringLiteral("things"), QStringLiteral("v"), value); }),
                 QStringLiteral("invalid-argument"));
    }

    void equalityQueryUsesTheIndex_data() {
        QTest::addColumn<Value>("value");
        QTest::newRow("string") << Value("u1");
        QTest::newRow("integer") << Value(7);
        QTest::newRow("bool") << Value(true);
        QTest::newRow("null") << Value();
        QTest::newRow("timestamp") << Value(Timestamp{1, 2});
    }
    void equalityQueryUsesTheIndex() {
        QFETCH(Value, value);
        // Ten events over five users, two for each, so that the file holds some rows when the plan
        // is made.
        for (int i = 0; i < 10; ++i)
            add(QStringLiteral("events"), {{"userId", QStringLiteral("u%1").arg(i % 5)}});
        // Closes the database first, then opens the store underneath it directly, because the plan
        // is asked of the store.
        m_db.reset();
        SqliteDocumentStore store(path());
        const QStringList plan =
            store.queryPlan({QStringLiteral("events"), QStringLiteral("userId"), value});
        // With an empty plan the loop below would check nothing and the test would pass without
        // proving anything.
        QVERIFY(!plan.isEmpty());
        for (const QString& step : plan) {
            // In SQLite's query plans SEARCH means that an index or key narrows the rows, whereas
            // SCAN walks through all of them. One scan would make the query slower with every
            // stored document.
            QVERIFY2(step.startsWith(QStringLiteral("SEARCH")), qPrintable(plan.join(" | ")));
        }
        QVERIFY2(plan.join(" ").contains(QStringLiteral("fields_by_value")),
                 qPrintable(plan.join(" | ")));
        // The documents come in the order of their rows, straight from the index.
        QVERIFY2(!plan.join(" ").contains(QStringLiteral("TEMP B-TREE")),
                 qPrintable(plan.join(" | ")));
    }

    // Documents "d0".."d9" of user u1 (and the same days for u2) with day = 10 * n and a name
    // "n<n>"; asked for with equality on the user plus the row's conditions.
    void rangeQueries_data() {
        using C = Query::Comparison;
        // Each row gives the extra conditions, the order and the limit. An empty orderBy asks for
        // no order, and a limit of 0 sets no limit: the rows with 0 expect all matches.
        QTest::addColumn<QList<Query::Range>>("ranges");
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        const QString day = QStringLiteral("day");
        // The bound itself is left out: days 0, 10 and 20 match and 30 does not. The document
        // whose day is the string "10" is left out too, as its value is not a number.
        QTest::newRow("less") << QList<Query::Range>{{day, C::Less, 30}} << QString() << false << 0
                              << QStringList{"d0", "d1", "d2"};
        QTest::newRow("less or equal")
            << QList<Query::Range>{{day, C::LessOrEqual, 30}} << QString() << false << 0
            << QStringList{"d0", "d1", "d2", "d3"};
        QTest::newRow("greater") << QList<Query::Range>{{day, C::Greater, 70}} << QString() << false
                                 << 0 << QStringList{"d8", "d9"};
        QTest::newRow("between") << QList<Query::Range>{{day, C::GreaterOrEqual, 40},
                                                        {day, C::Less, 60}}
                                 << QString() << false << 0 << QStringList{"d4", "d5"};
        // The bound lies between two days, so the first match is 30, and the limit cuts the list
        // after 50.
        QTest::newRow("ordered and limited") << QList<Query::Range>{{day, C::GreaterOrEqual, 25}}
                                             << day << false << 3 << QStringList{"d3", "d4", "d5"};
        // Order comes before limit: of the days 0 to 40 the two largest are kept, largest first.
        QTest::newRow("descending") << QList<Query::Range>{{day, C::Less, 50}} << day << true << 2
                                    << QStringList{"d4", "d3"};
        // A field of several types orders by type: strings after numbers.
        QTest::newRow("order without a range")
            << QList<Query::Range>{} << day << false << 2 << QStringList{"d0", "d1"};
        // Strings stand after numbers, so in reverse the document with the day "10" comes before
        // the one with 90.
        QTest::newRow("descending by type")
            << QList<Query::Range>{} << day << true << 2 << QStringList{"text", "d9"};
        // Both conditions must hold: the first leaves d0 to d6, and "name" above "n3" then leaves
        // d4 to d6.
        QTest::newRow("two fields")
            << QList<Query::Range>{{day, C::LessOrEqual, 60}, {"name", C::Greater, "n3"}}
            << QString() << false << 0 << QStringList{"d4", "d5", "d6"};
        QTest::newRow("equal on a second field") << QList<Query::Range>{{"name", C::Equal, "n4"}}
                                                 << QString() << false << 0 << QStringList{"d4"};
        QTest::newRow("equal is typed") << QList<Query::Range>{{day, C::Equal, "10"}} << QString()
                                        << false << 0 << QStringList{"text"};
        // Compares as text, where "10" is greater than "0". None of the numeric days may match,
        // however large they are.
        QTest::newRow("strings are not numbers") << QList<Query::Range>{{day, C::Greater, "0"}}
                                                 << QString() << false << 0 << QStringList{"text"};
        // A document without the field does not meet a condition on it, so the result is empty,
        // without an error.
        QTest::newRow("missing field fails") << QList<Query::Range>{{"none", C::Greater, 0}}
                                             << QString() << false << 0 << QStringList{};
    }
    void rangeQueries() {
        QFETCH(QList<Query::Range>, ranges);
        QFETCH(QString, orderBy);
        QFETCH(bool, descending);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        // Generated ids differ from run to run; this table turns them into the short names that
        // the rows expect.
        QHash<QString, QString> names;
        // Added out of order, so that an order comes from the query and not from the file.
        for (int n : {5, 2, 9, 0, 7, 3, 8, 1, 6, 4}) {
            // The second user gets the same days and names, so a query that lost its equality on
            // the user would return twice as many documents.
            for (const char* user : {"u2", "u1"}) {
                const QString id =
                    add(QStringLiteral("events"),
                        {{"userId", user}, {"day", 10 * n}, {"name", "n" + QString::number(n)}});
                if (QByteArray(user) == "u1")
                    names.insert(id, QStringLiteral("d%1").arg(n));
            }
        }
        // The odd one out for user u1: its day is a string and its name "a" sorts before all the
        // others. The rows about types and order depend on it.
        names.insert(
            add(QStringLiteral("events"), {{"userId", "u1"}, {"day", "10"}, {"name", "a"}}),
            QStringLiteral("text"));
        const Query query{QStringLiteral("events"),
                          QStringLiteral("userId"),
                          "u1",
                          ranges,
                          orderBy,
                          descending,
                          limit};
        QStringList found;
        // An id without a short name, such as one of user u2, is kept as it is, so the comparison
        // fails and shows it.
        for (const DocumentSnapshot& document : TestSupport::await(db().get(query)))
            found.append(names.value(document.id, document.id));
        if (orderBy.isEmpty())
            found.sort(); // no order asked for
        QCOMPARE(found, expected);

        // Read packed, the same documents come in the same order, each unpacked as stored.
        const QList<DocumentSnapshot> decoded = TestSupport::await(db().get(query));
        // Packed results hold the data in another form. Comparing them item by item with the
        // ordinary ones checks order, ids and content at once.
        const QList<PackedSnapshot> packed = TestSupport::await(db().getPacked(query));
        QCOMPARE(packed.size(), decoded.size());
        for (qsizetype i = 0; i < packed.size(); ++i) {
            QCOMPARE(packed[i].id, decoded[i].id);
            QVERIFY(packed[i].data.unpacked() == decoded[i].data);
        }

        // A live list of the same query gives the same documents.
        Recorder recorder;
        recorder.listen(db(), query);
        QVERIFY(recorder.waitForResults(1));
        // Only the number of documents is compared here, which is enough to show that conditions
        // and limit also apply to a listen.
        QCOMPARE(recorder.results[0].size(), expected.size());
    }

    void rangeQueryUsesTheIndex_data() {
        using C = Query::Comparison;
        QTest::addColumn<Query>("query");
        // The year view's window: every event that touches a range of days.
        QTest::newRow("overlapping days") << Query{
            "events",
            "userId",
            "u1",
            {{"endDay", C::GreaterOrEqual, 2460000}, {"startDay", C::LessOrEqual, 2460400}}};
        // The Timeline: the next events from today, earliest first.
        QTest::newRow("upcoming") << Query{
            "events",   "userId", "u1", {{"startDay", C::GreaterOrEqual, 2460000}},
            "startDay", false,    20};
        QTest::newRow("latest first") << Query{
            "events", "userId", "u1", {{"startDay", C::Less, 2460000}}, "startDay", true, 5};
    }
    void rangeQueryUsesTheIndex() {
        QFETCH(Query, query);
        // Start days run from 2459990 to 2460039 and end days in steps of two up to 2460088, so
        // the bound 2460000 used by the queries falls inside the data.
        for (int i = 0; i < 50; ++i)
            add(QStringLiteral("events"), {{"userId", QStringLiteral("u%1").arg(i % 5)},
                                           {"startDay", 2459990 + i},
                                           {"endDay", 2459990 + 2 * i}});
        m_db.reset();
        SqliteDocumentStore store(path());
        const QStringList plan = store.queryPlan(query);
        const QString shown = plan.join(" | ");
        QVERIFY(!plan.isEmpty());
        // Every table is searched, none scanned, and the order comes from the index.
        for (const QString& step : plan)
            QVERIFY2(step.startsWith(QStringLiteral("SEARCH")), qPrintable(shown));
        // SQLite names the terms that an index search uses. Seeing value> or value< in the first
        // step shows that the range itself narrows the search, and not just the equality on the
        // user with the range checked afterwards.
        QVERIFY2(plan.first().contains(QStringLiteral("INDEX fields_by_value")) &&
                     (plan.first().contains(QStringLiteral("value>")) ||
                      plan.first().contains(QStringLiteral("value<"))),
                 qPrintable(shown));
        // A temporary B-tree is how SQLite sorts when no index supplies the order. It would have
        // to collect all matches before a limit could take effect.
        QVERIFY2(!shown.contains(QStringLiteral("TEMP B-TREE")), qPrintable(shown));
    }

    void invalidRangesAreRefused_data() {
        using C = Query::Comparison;
        QTest::addColumn<Query>("query");
        // Ranges work on numbers and strings, as rangeQueries shows. A time, which equality
        // accepts, is refused here, and so is a boolean.
        QTest::newRow("timestamp range")
            << Query{"events", "userId", "u1", {{"at", C::Less, Timestamp{1, 0}}}};
        QTest::newRow("boolean range") << Query{"events", "userId", "u1", {{"on", C::Less, true}}};
        QTest::newRow("unnamed field") << Query{"events", "userId", "u1", {{"", C::Less, 1}}};
        // 0 stands for no limit, so a negative number has no meaning left and is refused instead
        // of being treated like 0.
        QTest::newRow("negative limit") << Query{"events", "userId", "u1", {}, "day", false, -1};
    }
    void invalidRangesAreRefused() {
        QFETCH(Query, query);
        QCOMPARE(errorCode([&] { TestSupport::await(db().get(query)); }),
                 QStringLiteral("invalid-argument"));
    }

    void eventsStoredWithoutDayNumbersGetThem() {
        // Months count from 0 in these maps: 11 is December and 0 is January, so the event runs
        // from 30 December 2025 to 2 January 2026.
        const ValueMap event{{"userId", "u1"},
                             {"title", "Old"},
                             {"dateStart", ValueMap{{"date", 30}, {"month", 11}, {"year", 2025}}},
                             {"dateEnd", ValueMap{{"date", 2}, {"month", 0}, {"year", 2026}}}};
        const QString old = add(QStringLiteral("events"), event);
        // Same event, but its start is a string from which no day can be worked out. It tests that
        // one odd document neither stops the upgrade nor gets invented numbers.
        ValueMap damaged = event;
        damaged.insert("dateStart", "not a date");
        const QString odd = add(QStringLiteral("events"), damaged);
        const QString other = add(QStringLiteral("things"), event);
        m_db.reset();
        {
            // The file as the previous version left it.
            SQLite::Database raw(path().toStdString(), SQLite::OPEN_READWRITE);
            // Removes any index rows for the two fields; the next check makes sure that the
            // documents themselves do not have them either. Without both, the later query could
            // succeed with no upgrade at all.
            raw.exec("DELETE FROM fields WHERE field IN ('startDay', 'endDay')");
            QCOMPARE(raw.execAndGet("SELECT count(*) FROM documents WHERE "
                                    "json_type(data, '$.startDay') IS NOT NULL")
                         .getInt(),
                     0);
            // The version number in the file decides whether opening upgrades it. It is set last,
            // while no database object has the file open.
            raw.exec("PRAGMA user_version = 1");
        }
        // Opening does the upgrade; no other call is needed before the query.
        m_db = std::make_unique<SqliteDocumentDatabase>(path());
        const Documents found =
            TestSupport::await(db().get({"events",
                                         "userId",
                                         "u1",
                                         {{"startDay", Query::Comparison::GreaterOrEqual,
                                           QDate(2025, 12, 30).toJulianDay()}}}));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].id, old);
        ValueMap expected = event;
        // QDate counts months from 1, so month 11 of the map becomes 12 here and month 0 becomes
        // 1.
        expected.insert("startDay", QDate(2025, 12, 30).toJulianDay());
        expected.insert("endDay", QDate(2026, 1, 2).toJulianDay());
        QCOMPARE(found[0].data, expected);
        // Only events with dates are changed.
        for (const auto& [collection, unchanged] :
             {std::pair{"events", odd}, std::pair{"things", other}}) {
            // A plain copy for the lambda below, since C++17 does not let a lambda capture a
            // structured binding.
            const QString id = unchanged;
            const Documents same = get(collection, "title", "Old");
            // Searches by id because in "events" the title also matches the upgraded document,
            // which does have a startDay.
            QVERIFY(std::any_of(same.begin(), same.end(), [&](const DocumentSnapshot& d) {
                return d.id == id && !d.data.contains("startDay");
            }));
        }
    }

    void fileIsPrivate() {
        add(QStringLiteral("events"), {{"userId", "u1"}});
        for (const QString& file : {path(), path() + QStringLiteral("-wal")}) {
            // The database is still open at this point. Closing the last connection would normally
            // remove the -wal file, and stat would fail.
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
            // The mask keeps only the permission bits and drops the file type. 0600 lets the owner
            // read and write and gives nobody else access; the -wal file needs the same, as it
            // holds document data too.
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
        }
        SQLite::Database raw(path().toStdString());
        QCOMPARE(raw.execAndGet("PRAGMA journal_mode").getString(), std::string("wal"));
        // The current schema version, which has to change here along with the schema. The upgrade
        // test starts from 1, and newerSchemaIsRefused uses 99 as a version beyond it.
        QCOMPARE(raw.execAndGet("PRAGMA user_version").getInt(), 2);
    }

    void damagedFileIsRefusedUntouched_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("damage"); // done to a valid database when contents is empty
        QTest::newRow("text") << QByteArray("these are my notes, not a database\n").repeated(200)
                              << QString();
        QTest::newRow("zeros") << QByteArray(8192, '\0') << QString();
        QTest::newRow("damaged schema page") << QByteArray() << QStringLiteral("schema");
        // SQLite itself would read such a file until a query reached a missing page.
        QTest::newRow("cut short") << QByteArray() << QStringLiteral("truncate");
    }
    void damagedFileIsRefusedUntouched() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, damage);
        m_db.reset();
        const QString file = m_dir->filePath(QStringLiteral("damaged.db"));
        // Rows without contents get a real database first, which is then damaged in memory and
        // written back over the same path.
        if (!damage.isEmpty()) {
            {
                SqliteDocumentDatabase valid(file);
                for (int i = 0; i < 200; ++i)
                    TestSupport::await(
                        valid.add(QStringLiteral("events"),
                                  {{"userId", "u1"}, {"title", QString(100, QChar('x'))}}));
            }
            // Read after the scope above has closed the database, when SQLite has moved the
            // write-ahead log into the main file; earlier, these bytes could lack recent writes.
            contents = fileBytes(file);
            // Makes sure there is enough to damage: with a file of only a page or two, the cut
            // would not remove pages that hold documents.
            QVERIFY(contents.size() >= qsizetype{8} * 4096);
            // The first 100 bytes of an SQLite file are its header. Overwriting from there on
            // leaves a file that still looks like a database but whose schema page cannot be read.
            // The cut keeps half plus 100 bytes: 32768 become 16484, which also ends in the middle
            // of a page.
            if (damage == QLatin1String("schema"))
                contents.replace(100, 400, QByteArray(400, char(0xFF)));
            else
                contents.truncate(contents.size() / 2 + 100);
        }
        writeFile(file, contents);

        // Uses try and catch instead of errorCode because the message is checked as well: it has
        // to name the file.
        try {
            SqliteDocumentDatabase refused(file);
            QFAIL("a damaged file was opened");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.code(), QStringLiteral("data-loss"));
            QVERIFY2(e.message().contains(file), qPrintable(e.message()));
        }
        // Compares byte for byte: the failed opening must not have repaired, emptied or replaced
        // anything in the file.
        QCOMPARE(fileBytes(file), contents);
    }

    // Files made with other page sizes keep theirs and work as before.
    void existingFileKeepsItsPageSize() {
        m_db.reset();
        // The page size is settled when a database is first written. So a raw connection creates
        // the file and sets the size before the database class opens it.
        const QString file = m_dir->filePath(QStringLiteral("small-pages.db"));
        // Marked as Lumera's: another program's file is refused.
        SQLite::Database(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
            .exec("PRAGMA page_size = 1024; PRAGMA application_id = 1282764146");
        {
            SqliteDocumentDatabase existing(file);
            for (int i = 0; i < 50; ++i)
                TestSupport::await(
                    existing.add(QStringLiteral("events"),
                                 {{"userId", "u1"}, {"title", QString(100, QChar('x'))}}));
        }
        // Opens the file a second time, after the first instance is closed, so the 50 documents
        // come from the file and not from memory.
        SqliteDocumentDatabase reopened(file);
        QCOMPARE(TestSupport::await(
                     reopened.get({QStringLiteral("events"), QStringLiteral("userId"), "u1"}))
                     .size(),
                 50);
        SQLite::Database raw(file.toStdString());
        QCOMPARE(raw.execAndGet("PRAGMA page_size").getInt(), 1024);
        QCOMPARE(raw.execAndGet("PRAGMA integrity_check").getString(), std::string("ok"));
    }

    void newerSchemaIsRefused() {
        m_db.reset();
        // Any number above the current version would do. The file is otherwise valid, so the
        // version alone has to cause the refusal.
        SQLite::Database(path().toStdString(), SQLite::OPEN_READWRITE)
            .exec("PRAGMA user_version = 99");
        try {
            SqliteDocumentDatabase refused(path());
            QFAIL("a newer file was opened");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("newer version")),
                     qPrintable(e.message()));
        }
    }

    void lockedFileMakesWritesUnavailable() {
        SQLite::Database other(path().toStdString(), SQLite::OPEN_READWRITE);
        // Takes the write lock at once, without writing anything, so a write on the other
        // connection cannot begin.
        other.exec("BEGIN IMMEDIATE");
        // The code is kept and compared only after the rollback, so the lock is released whatever
        // the write did.
        const QString code = errorCode([&] { add(QStringLiteral("events"), {{"userId", "u1"}}); });
        other.exec("ROLLBACK");
        QCOMPARE(code, QStringLiteral("unavailable"));
        // The failure is temporary: the same database object can write again as soon as the lock
        // is gone, without being reopened.
        add(QStringLiteral("events"), {{"userId", "u1"}});
    }

    // Compares what a child process reported as stored with what the file holds after the child
    // was killed. m_db is closed first, so the child is the only one using the file.
    void killedWriterLosesNoCommittedWrite() {
        m_db.reset();
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {writerArgument, path()});
        QStringList ids;
        // Takes whole lines only. An id that was cut off by the kill stays unread, as it could not
        // be looked up.
        auto readLines = [&] {
            while (writer.canReadLine())
                ids.append(QString::fromUtf8(writer.readLine()).trimmed());
        };
        // Also stops when the writer has ended by itself, so a child that fails early does not
        // cost the full minute of waiting.
        QVERIFY(TestSupport::waitUntil(
            [&] {
                readLines();
                return ids.size() >= linesBeforeKill || writer.state() == QProcess::NotRunning;
            },
            60000));
        // On Unix this sends SIGKILL, which a process cannot catch, so the writer has no chance to
        // finish a write or close its database.
        writer.kill();
        QVERIFY(writer.waitForFinished());
        // Ids printed between the last read and the kill are still in the pipe. They were reported
        // as committed too, so they have to be checked.
        readLines();
        // A crash exit shows that the kill ended the writer, and that it did not return from main
        // first.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QVERIFY(ids.size() >= linesBeforeKill);
        QVERIFY(ids.size() < writerCount);

        {
            // Opened for writing so that SQLite can recover the write-ahead log which the killed
            // process left behind, before the whole file is checked.
            SQLite::Database raw(path().toStdString(), SQLite::OPEN_READWRITE);
            QCOMPARE(raw.execAndGet("PRAGMA integrity_check").getString(), std::string("ok"));
        }
        m_db = std::make_unique<SqliteDocumentDatabase>(path());
        QSet<QString> stored;
        for (const DocumentSnapshot& document :
             get(QStringLiteral("killed"), QStringLiteral("run"), "writer"))
            stored.insert(document.id);
        // Checks one direction only. The file may hold one document more than was printed, if the
        // kill fell between a commit and its line of output.
        for (const QString& id : ids)
            QVERIFY2(stored.contains(id), qPrintable(id));
    }
};

// The application object comes first, since the arguments, the event loop and the child process
// all depend on it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Exactly three arguments: the program, the marker and the path. This is decided before QTest
    // sees the command line, as it would not know the marker.
    if (arguments.size() == 3 && arguments[1] == writerArgument)
        return writeUntilKilled(arguments[2]);
    TestSqliteDocumentDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sqlite_document_database.moc"
