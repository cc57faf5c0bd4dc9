/*
 * Checks live queries against fresh searches: after a write, a move of the query or another
 * connection's commit, a listener's patched result must equal what a plain get of the same query
 * returns. Some tests drive LiveQueries directly over a store: they write, name the written ids
 * with noteWrite, call refreshWritten and fold the returned changes into the last result with
 * applied, in the order they came. The others listen through SqliteDocumentDatabase, where results
 * arrive asynchronously, so they wait before they compare.
 */
#include <platform/sqlite/live_queries.h>
#include <platform/sqlite/sqlite_document_database.h>
#include <platform/sqlite/sqlite_document_store.h>
#include <tests/support/listen_recorder.h>
#include <tests/support/result_steps.h>
#include <tests/support/test_support.h>

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

using ResultSteps::applied;
using ResultSteps::idsOf;

using Documents = QList<DocumentSnapshot>;
using C = Query::Comparison;
// One write, given the ids of the fixture's events e0..e10 in order.
using Write = std::function<QCoro::Task<>(DocumentDatabase&, const QStringList&)>;

const QString events = QStringLiteral("events");

// Each event carries all four fields, so an update in the tests names just the fields it changes
// and the others stay as they were added.
ValueMap eventData(const char* user, int startDay, int endDay, const QString& title = {}) {
    return {{"userId", user}, {"startDay", startDay}, {"endDay", endDay}, {"title", title}};
}

// Events e0, e1, ... of u1, all on the same days.
void addEvents(SqliteDocumentStore& store, qsizetype count, int startDay, int endDay) {
    // The ids are set here rather than made by the store, so tests can name an event again later,
    // such as e3 in a batch.
    QList<DocumentSnapshot> added;
    for (qsizetype n = 0; n < count; ++n)
        added.append({QStringLiteral("e%1").arg(n), eventData("u1", startDay, endDay)});
    store.addAll(events, added);
}

// The query forms the program listens with: a user's events, the days of the loaded months,
// and ordered lists with and without a limit.
QList<Query> listenedQueries() {
    // Tests pick these by position (0, 1 and 4), so a new form belongs at the end. The second is
    // an overlap test: an event touches days 120 to 170 if it ends on or after 120 and starts on
    // or before 170. An event from 110 to 130 is therefore in, one from 100 to 100 is not. The
    // last form takes the first three events that start on 110 or later.
    return {
        {events, "userId", "u1"},
        {events,
         "userId",
         "u1",
         {{"endDay", C::GreaterOrEqual, 120}, {"startDay", C::LessOrEqual, 170}}},
        {events, "userId", "u1", {{"startDay", C::GreaterOrEqual, 110}}, "startDay"},
        {events, "userId", "u1", {}, "startDay", true},
        {events, "userId", "u1", {{"startDay", C::GreaterOrEqual, 110}}, "startDay", false, 3},
    };
}

// Used for the failure message, where ids and titles in result order are enough to spot a missing
// or misplaced document.
QString describe(const Documents& documents) {
    QStringList parts;
    for (const DocumentSnapshot& document : documents)
        parts.append(document.id + ":" + document.data.value("title").toString());
    return parts.join(", ");
}

// Order counts as well as content: documents are compared pairwise by position. Lists of different
// length are unequal, because std::equal is given both ends.
bool sameDocuments(const Documents& a, const Documents& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.id == y.id && x.data == y.data;
    });
}

using Recorder = ListenRecorder;

} // namespace

// The data tables keep their columns as QVariant, which needs these types declared. The macro must
// stand at global scope, hence below the unnamed namespace.
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Query)

class TestLiveQueries : public QObject {
    Q_OBJECT

private:
    // The databases are locals of the test functions, so they are closed by the time cleanup
    // deletes the directory with their file.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path() const { return m_dir->filePath(QStringLiteral("lumera.db")); }

private slots:
    // Qt Test runs init and cleanup around each data row as well as each test function, so each
    // row starts with an empty database and no write reaches the next one.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    // Events e0..e10 of u1 starting on days 100, 110, ... (e10 on the same day as e3, so
    // that equal days are ordered too), two of u2, and a listen of each form; then one write.
    void liveResultEqualsSearchAfterEachWrite_data() {
        QTest::addColumn<Write>("write");
        // True when the write must change the result of each query without a limit, so a row's
        // write has to affect all four of them or none.
        QTest::addColumn<bool>("delivers");
        const auto update = [](int n, const ValueMap& data) -> Write {
            // The data is captured by value because the argument is a temporary that ends with the
            // table row. The copy lives in the Write, which the test holds until the task is done.
            return [n, data](DocumentDatabase& db, const QStringList& ids) {
                return db.update(events, ids[n], data);
            };
        };
        QTest::newRow("add matching")
            << Write([](DocumentDatabase& db, const QStringList&) -> QCoro::Task<> {
                   // Awaiting here drops the new id that add yields, so that the lambda fits the
                   // empty task type of Write.
                   co_await db.add(events, eventData("u1", 135, 140, "new"));
               })
            << true;
        QTest::newRow("add not matching")
            << Write([](DocumentDatabase& db, const QStringList&) -> QCoro::Task<> {
                   co_await db.add(events, eventData("u2", 135, 140, "other"));
               })
            << false;
        // e0 lies on day 100 alone, outside both the window and the lists from 110. On day 150 it
        // enters them and ties with e5.
        QTest::newRow("update into the range")
            << update(0, {{"startDay", 150}, {"endDay", 150}}) << true;
        // e4 goes from 140-160 to day 400: it leaves the window but stays in the lists without an
        // upper bound, at another place.
        QTest::newRow("update out of the range")
            << update(4, {{"startDay", 400}, {"endDay", 400}}) << true;
        // e8 spans 180 to 220. Starting on 115 it sorts between e1 (110) and e2 (120), and it also
        // enters the window, since 115 is at most 170.
        QTest::newRow("update that changes the order") << update(8, {{"startDay", 115}}) << true;
        // e9 joins e3 and e10 on start day 130. The patched list must put the three in the same
        // order as a search does.
        QTest::newRow("update to a tie") << update(9, {{"startDay", 130}, {"endDay", 130}}) << true;
        QTest::newRow("update of the content") << update(3, {{"title", "renamed"}}) << true;
        QTest::newRow("update to another user") << update(5, {{"userId", "u2"}}) << true;
        // e6 already starts on 160, so only the type changes, from number to text. Whether the
        // ranges still match it is left to the search that the result is compared with.
        QTest::newRow("update of the field to another type")
            << update(6, {{"startDay", "160"}}) << true;
        // The fixture gave e2 this very title, so the write leaves the document equal and nothing
        // may be delivered.
        QTest::newRow("update that changes nothing") << update(2, {{"title", "e2"}}) << false;
        QTest::newRow("delete") << Write([](DocumentDatabase& db, const QStringList& ids) {
            return db.remove(events, ids[3]);
        }) << true;
        QTest::newRow("batch with deletes and sets") << Write([](DocumentDatabase& db,
                                                                 const QStringList& ids) {
            // One commit must give one delivery, whatever it mixes. e1 and e5 go, e2 moves from
            // 120-160 to 190 and so leaves the window, e10 keeps its start day and its tie with
            // e3, one id is new, and one delete names a document that does not exist.
            WriteBatch batch;
            batch.deleteDocument(events, ids[1]);
            batch.deleteDocument(events, ids[5]);
            batch.setDocument(events, ids[2], eventData("u1", 190, 190, "set"));
            batch.setDocument(events, ids[10], eventData("u1", 130, 131, "same day, new row"));
            batch.setDocument(events, "fresh", eventData("u1", 125, 126, "fresh"));
            batch.deleteDocument(events, "missing");
            return db.commit(batch);
        }) << true;
        QTest::newRow("write to another collection")
            << Write([](DocumentDatabase& db, const QStringList&) -> QCoro::Task<> {
                   co_await db.add(QStringLiteral("calendars"), eventData("u1", 130, 130));
               })
            << false;
    }
    void liveResultEqualsSearchAfterEachWrite() {
        QFETCH(Write, write);
        QFETCH(bool, delivers);
        SqliteDocumentDatabase db(path());
        QStringList ids;
        for (int n = 0; n <= 10; ++n) {
            // The lengths cycle through 0, 20 and 40 days: e3 is 130-130, e4 140-160, e5 150-190.
            // e10 starts on 130 and, as 10 % 3 is 1, ends on 150.
            const int start = n == 10 ? 130 : 100 + 10 * n;
            ids.append(
                TestSupport::await(db.add(events, eventData("u1", start, start + (n % 3) * 20,
                                                            QStringLiteral("e%1").arg(n)))));
        }
        TestSupport::await(db.add(events, eventData("u2", 130, 140, "u2")));
        const QList<Query> queries = listenedQueries();
        // The vector has its full size before the first listen, so no recorder moves in memory
        // while it is listening.
        std::vector<Recorder> recorders(size_t(queries.size()));
        for (qsizetype q = 0; q < queries.size(); ++q)
            recorders[size_t(q)].listen(db, queries[q]);
        // The write must wait for all first results. Otherwise a first result could already
        // contain it, and the counts below would be off by one.
        QVERIFY(TestSupport::waitUntil([&] {
            return std::all_of(recorders.begin(), recorders.end(),
                               [](const Recorder& r) { return r.results.size() == 1; });
        }));

        TestSupport::await(write(db, ids));
        // A wait for a second result could not show that none comes. So the database finishes its
        // work and the posted events are handled before anything is counted.
        QVERIFY(TestSupport::settle(db));
        QVERIFY(TestSupport::processPostedEvents());
        for (qsizetype q = 0; q < queries.size(); ++q) {
            const Recorder& recorder = recorders[size_t(q)];
            const Documents expected = TestSupport::await(db.get(queries[q]));
            QVERIFY(recorder.errors.isEmpty());
            // The limited list holds e1, e2 and one event of day 130. Moving e4 from 140 to 400
            // changes the other lists but not this one, so its number of results is not checked,
            // only its content.
            const bool limited = queries[q].limit > 0;
            // A limited list may see the write only below its end.
            if (!limited)
                QCOMPARE(recorder.results.size(), delivers ? 2 : 1);
            QVERIFY2(sameDocuments(recorder.results.last(), expected),
                     qPrintable(QStringLiteral("query %1\n  live   %2\n  search %3")
                                    .arg(q)
                                    .arg(describe(recorder.results.last()), describe(expected))));
        }
    }

    // An unchanged document of a new result is the very copy the last result handed on.
    void unchangedDocumentsShareTheirData() {
        SqliteDocumentDatabase db(path());
        const QString kept = TestSupport::await(db.add(events, eventData("u1", 100, 100, "kept")));
        const QString changed = TestSupport::await(db.add(events, eventData("u1", 110, 110, "x")));
        Recorder recorder;
        recorder.listen(db, listenedQueries()[0]);
        QVERIFY(TestSupport::waitUntil([&] { return recorder.results.size() == 1; }));
        TestSupport::await(db.update(events, changed, {{"title", "changed"}}));
        QVERIFY(TestSupport::waitUntil([&] { return recorder.results.size() == 2; }));
        // Both are const references into the recorder, so reading them detaches nothing and the
        // sharing checks see the data as it was delivered.
        const Documents& before = recorder.results[0];
        const Documents& after = recorder.results[1];
        QCOMPARE(after.size(), 2);
        QCOMPARE(after[0].id, kept);
        QVERIFY(after[0].data.isSharedWith(before[0].data));
        QCOMPARE(after[1].id, changed);
        QVERIFY(!after[1].data.isSharedWith(before[1].data));
        QCOMPARE(after[1].data.value("title").toString(), QStringLiteral("changed"));
    }

    // A write to one event of a long list reads that event alone and hands on that event
    // alone; a limited list searches anew; another program's commit is found by a new search
    // that decodes and hands on only the documents that changed.
    void refreshReadsOnlyWhatChanged() {
        constexpr int count = 2000;
        SqliteDocumentStore store(path());
        QList<DocumentSnapshot> added;
        // Start days run from 100 to 149 and end days from 120 to 169, 40 events to each, so the
        // window holds all 2000 events.
        for (int n = 0; n < count; ++n)
            added.append(
                {QStringLiteral("e%1").arg(n), eventData("u1", 100 + n % 50, 120 + n % 50)});
        store.addAll(events, added);
        const Query window = listenedQueries()[1];
        const Query limited = listenedQueries()[4];
        LiveQueries live;
        const LiveQueries::Deliveries first = live.start(store, 1, window);
        QCOMPARE(first.size(), size_t(1));
        QVERIFY(first[0].change.whole);
        // The counter covers the last call alone: 2000 for the window's start, then 3 for the
        // limited list and not 2003.
        QCOMPARE(live.documentsRead(), qsizetype(count));
        const LiveQueries::Deliveries firstLimited = live.start(store, 2, limited);
        QCOMPARE(firstLimited.size(), size_t(1));
        QCOMPARE(live.documentsRead(), qsizetype(limited.limit));
        Documents shown = applied({}, first[0].change);
        Documents shownLimited = applied({}, firstLimited[0].change);

        // e7 goes from start day 107 to 101. It stays in the window, and it is below 110 before
        // and after, so the limited list never holds it.
        store.update(events, "e7", {{"title", "moved"}, {"startDay", 101}});
        // The order matters: the store is written first, then the ids are noted, and
        // refreshWritten reads the documents as they now stand.
        live.noteWrite({{events, {"e7"}}});
        const LiveQueries::Deliveries deliveries = live.refreshWritten(store);
        // One document for the window, which reads e7 alone, and three for the limited list, which
        // is searched again although its result turns out the same.
        QCOMPARE(live.documentsRead(), qsizetype(1 + limited.limit));
        QCOMPARE(deliveries.size(), size_t(1)); // the limited list did not change
        QCOMPARE(deliveries[0].listener, quint64(1));
        const ResultChange& written = deliveries[0].change;
        QVERIFY(!written.whole);
        QCOMPARE(idsOf(written.documents), QStringList{"e7"});
        // A changed document counts as left at its old place and comes again among the documents,
        // so e7 appears on both sides of the step.
        QCOMPARE(written.left.size(), 1);
        shown = applied(shown, written);
        QVERIFY(sameDocuments(shown, store.get(window)));

        // A second store on the same file stands in for another program. Its write is not noted,
        // so only refreshIfChangedElsewhere can find it.
        SqliteDocumentStore other(path());
        // On day 110 e0 ties with the events that fill the limited list and enters it, so this
        // time both listeners get a change.
        other.update(events, "e0", {{"startDay", 110}});
        const LiveQueries::Deliveries elsewhere = live.refreshIfChangedElsewhere(store);
        QCOMPARE(elsewhere.size(), size_t(2));
        QCOMPARE(idsOf(elsewhere[0].change.documents), QStringList{"e0"});
        QVERIFY(sameDocuments(applied(shown, elsewhere[0].change), store.get(window)));
        QVERIFY(sameDocuments(applied(shownLimited, elsewhere[1].change), store.get(limited)));
        // The commit has been taken in by the call above, so asking again without a new one yields
        // nothing.
        QVERIFY(live.refreshIfChangedElsewhere(store).empty());
    }

    // A moved listen hands on the step from its last result to the moved query's, decoding
    // only the documents that came; a limited list comes whole.
    void aMovedListenStepsToTheMovedQuery_data() {
        QTest::addColumn<Query>("from");
        QTest::addColumn<Query>("to");
        QTest::addColumn<bool>("whole");
        // Builds the overlap form: events that end on or after the first day and start on or
        // before the last.
        const auto days = [](int first, int last, const QString& orderBy = {}, int limit = 0) {
            return Query{
                events,  "userId",
                "u1",    {{"endDay", C::GreaterOrEqual, first}, {"startDay", C::LessOrEqual, last}},
                orderBy, false,
                limit};
        };
        QTest::newRow("later") << days(130, 140) << days(140, 160) << false;
        QTest::newRow("earlier") << days(140, 160) << days(125, 135) << false;
        QTest::newRow("wider") << days(130, 135) << days(110, 180) << false;
        // The latest end day in the fixture is 155 (start 149 plus 6), so the moved query is empty
        // and the step consists of departures alone.
        QTest::newRow("to no days") << days(130, 140) << days(500, 510) << false;
        QTest::newRow("ordered") << days(130, 140, "startDay") << days(140, 160, "startDay")
                                 << false;
        QTest::newRow("limited") << days(130, 140, "startDay", 30) << days(140, 160, "startDay", 30)
                                 << true;
    }
    void aMovedListenStepsToTheMovedQuery() {
        QFETCH(Query, from);
        QFETCH(Query, to);
        QFETCH(bool, whole);
        SqliteDocumentStore store(path());
        QList<DocumentSnapshot> added;
        // Lengths of 0 to 6 days make some events reach across the edge of a range, so the old and
        // the new result share documents in the overlapping rows.
        for (int n = 0; n < 2000; ++n)
            added.append({QStringLiteral("e%1").arg(n),
                          eventData("u1", 100 + n % 50, 100 + n % 50 + n % 7, "t")});
        store.addAll(events, added);
        LiveQueries live;
        const Documents shown = applied({}, live.start(store, 1, from).at(0).change);
        QVERIFY(sameDocuments(shown, store.get(from)));

        const LiveQueries::Deliveries moved = live.move(store, 1, to);
        const Documents expected = store.get(to);
        QCOMPARE(moved.size(), size_t(1));
        const ResultChange& step = moved[0].change;
        QCOMPARE(step.whole, whole);
        QVERIFY(sameDocuments(applied(shown, step), expected));
        if (!whole) {
            // A document that was already shown must not be sent again, even if it also matches
            // the moved query.
            QSet<QString> before;
            for (const DocumentSnapshot& document : shown)
                before.insert(document.id);
            for (const DocumentSnapshot& document : step.documents)
                QVERIFY2(!before.contains(document.id), qPrintable(document.id));
        }
        // It goes on as the moved query: a write is patched into it.
        store.update(events, expected.isEmpty() ? "e0" : expected.first().id, {{"title", "w"}});
        live.noteWrite({{events, {expected.isEmpty() ? "e0" : expected.first().id}}});
        Documents now = applied(shown, step);
        for (const LiveQueries::Delivery& delivery : live.refreshWritten(store))
            now = applied(now, delivery.change);
        QVERIFY(sameDocuments(now, store.get(to)));
    }

    // Through the database: a listen of a moving query follows its moves, and one stopped
    // before its move is never searched again.
    void aMovingQueryIsFollowed() {
        SqliteDocumentDatabase db(path());
        // One event on each day from 100 to 139, so a range holds as many events as it has days:
        // 100-109 gives 10 and 105-124 gives 20.
        for (int n = 0; n < 40; ++n)
            TestSupport::await(db.add(events, eventData("u1", 100 + n, 100 + n)));
        const auto days = [](int first, int last) {
            return QList<Query::Range>{{"endDay", C::GreaterOrEqual, first},
                                       {"startDay", C::LessOrEqual, last}};
        };
        auto query = std::make_shared<MovingQuery>(Query{events, "userId", "u1", days(100, 109)});
        QList<Documents> results;
        Subscription listening =
            wholeResults(db.listenMoving(query)).listen([&](const Documents& r) {
                results.append(r);
            });
        QVERIFY(TestSupport::waitUntil([&] { return results.size() == 1; }));
        QCOMPARE(results[0].size(), 10);
        query->moveRanges(days(105, 124));
        QVERIFY(TestSupport::waitUntil([&] { return results.size() == 2; }));
        QVERIFY(sameDocuments(results[1], TestSupport::await(db.get(query->query()))));
        QCOMPARE(results[1].size(), 20);
        listening.cancel();
        // This range would match all 40 events. The cancel comes first, so the count must stay at
        // two even after everything pending has run.
        query->moveRanges(days(100, 139));
        QVERIFY(TestSupport::settle(db));
        QVERIFY(TestSupport::processPostedEvents());
        QCOMPARE(results.size(), 2);
    }

    // A long first result comes in steps while its search goes on, each incomplete but the
    // last; a listener of whole results sees it once, complete.
    void longFirstResultComesInSteps() {
        // Two full steps and seven documents more, so the result takes exactly three steps
        // whatever the step size is.
        const qsizetype count = 2 * LiveResult::stepSize + 7;
        {
            // The inner scope closes this store before the database opens the same file. The
            // events stay on disk, so the second half adds none.
            SqliteDocumentStore store(path());
            addEvents(store, count, 100, 120);
            LiveQueries live;
            std::vector<ResultChange> steps;
            // The handler runs while start is still searching, so these steps land in the vector
            // ahead of those that start returns.
            live.setEarlyDelivery([&](const LiveQueries::Deliveries& early) {
                for (const LiveQueries::Delivery& delivery : early)
                    steps.push_back(delivery.change);
            });
            for (const LiveQueries::Delivery& delivery : live.start(store, 1, listenedQueries()[0]))
                steps.push_back(delivery.change);
            QCOMPARE(steps.size(), size_t(3));
            QVERIFY(steps[0].whole);
            QCOMPARE(steps[0].documents.size(), LiveResult::stepSize);
            QVERIFY(!steps[0].complete && !steps[1].complete && steps[2].complete);
            Documents shown;
            for (const ResultChange& step : steps)
                shown = applied(shown, step);
            QVERIFY(sameDocuments(shown, store.get(listenedQueries()[0])));
        }
        SqliteDocumentDatabase db(path());
        Recorder recorder;
        recorder.listen(db, listenedQueries()[0]);
        QVERIFY(TestSupport::waitUntil([&] { return !recorder.results.isEmpty(); }));
        QVERIFY(TestSupport::settle(db));
        QVERIFY(TestSupport::processPostedEvents());
        // Several steps went into this result, yet the listener of whole results is called once,
        // with all of the documents.
        QCOMPARE(recorder.results.size(), 1);
        QCOMPARE(recorder.results[0].size(), count);
    }

    // The change a large write made comes in steps of the documents of one part of it, each
    // incomplete but the last, so that only one part waits decoded; a limited list searches
    // anew once.
    void largeWriteComesInSteps() {
        const qsizetype count = 2 * LiveResult::stepSize + 7;
        SqliteDocumentStore store(path());
        addEvents(store, count, 130, 140);
        const Query window = listenedQueries()[1];
        const Query limited = listenedQueries()[4];
        LiveQueries live;
        std::vector<LiveQueries::Delivery> steps;
        live.setEarlyDelivery([&](const LiveQueries::Deliveries& early) {
            steps.insert(steps.end(), early.begin(), early.end());
        });
        // Starts a listen and folds its steps into a result. The exchange empties the shared
        // vector, so the steps of a first result do not mix with those of the write below.
        const auto startedSteps = [&](quint64 listener, const Query& query) {
            const LiveQueries::Deliveries started = live.start(store, listener, query);
            steps.insert(steps.end(), started.begin(), started.end());
            Documents documents;
            for (const LiveQueries::Delivery& step : std::exchange(steps, {}))
                documents = applied(documents, step.change);
            return documents;
        };
        Documents shown = startedSteps(1, window);
        Documents shownLimited = startedSteps(2, limited);

        // Every event renamed but one, which leaves the window, and one more that comes.
        WriteBatch batch;
        QSet<QString> touched;
        for (qsizetype n = 0; n < count; ++n) {
            const QString id = QStringLiteral("e%1").arg(n);
            // All events lie on 130-140, inside the window. e3 moves to 300-310 and leaves it; the
            // others keep their days and change only their title.
            batch.setDocument(events, id,
                              n == 3 ? eventData("u1", 300, 310)
                                     : eventData("u1", 130, 140, QStringLiteral("renamed")));
            touched.insert(id);
        }
        // Ending on 135 it enters the window, and starting on 111 it comes before all others in
        // the limited list, whose result therefore changes too.
        batch.setDocument(events, "late", eventData("u1", 111, 135));
        touched.insert("late");
        store.commit(batch);
        // The set names count + 1 ids, which is two full parts and eight more, and so three steps
        // for the window.
        live.noteWrite({{events, touched}});
        const LiveQueries::Deliveries last = live.refreshWritten(store);
        steps.insert(steps.end(), last.begin(), last.end());

        qsizetype windowSteps = 0;
        for (const LiveQueries::Delivery& step : steps) {
            QVERIFY(!step.error);
            QVERIFY(step.change.documents.size() <= LiveResult::stepSize);
            if (step.listener == 2) {
                QVERIFY(step.change.complete);
                shownLimited = applied(shownLimited, step.change);
                continue;
            }
            ++windowSteps;
            // Compares addresses: only the last element of the vector may be complete. The limited
            // list's single change must therefore come before the window's last step.
            QCOMPARE(step.change.complete, &step == &steps.back());
            shown = applied(shown, step.change);
        }
        QCOMPARE(windowSteps, qsizetype(3));
        QVERIFY(sameDocuments(shown, store.get(window)));
        QVERIFY(sameDocuments(shownLimited, store.get(limited)));
    }

    // A listen dropped before its start was reached is never searched and leaves nothing
    // behind; the listen started before it goes on.
    void withdrawnListenIsNeverSearched() {
        SqliteDocumentStore store(path());
        // e0 ends on 120, the first day of the window. The bound is inclusive, so both events
        // match and the first start reads two.
        store.addAll(events,
                     {{"e0", eventData("u1", 100, 120)}, {"e1", eventData("u1", 130, 140)}});
        const Query window = listenedQueries()[1];
        LiveQueries live;
        // The withdrawal comes before the start of listener 2, as when a listener gives up while
        // its start is still waiting.
        live.withdraw(2);
        QCOMPARE(live.start(store, 1, window).size(), size_t(1));
        QCOMPARE(live.documentsRead(), qsizetype(2));
        QVERIFY(live.start(store, 2, window).empty());
        QCOMPARE(live.documentsRead(), qsizetype(0));
        // Stopping a listener that never began must do no harm to listener 1, which the write
        // below still has to reach.
        live.stop(2);

        store.update(events, "e0", {{"title", "moved"}});
        live.noteWrite({{events, {"e0"}}});
        const LiveQueries::Deliveries deliveries = live.refreshWritten(store);
        QCOMPARE(deliveries.size(), size_t(1));
        QCOMPARE(deliveries[0].listener, quint64(1));
        QCOMPARE(idsOf(deliveries[0].change.documents), QStringList{"e0"});
    }
};

// The application object must exist before the tests run, since results come through the event
// loop. The exit code is that of qExec, which is zero only if no test failed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestLiveQueries test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_queries.moc"
