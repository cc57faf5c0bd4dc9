// Speed of the SQLite document database with 100,000 events of 100 users: the equality
// query of one user's 1,000 events, one add, one update, the batch that deletes a calendar
// of 2,000 events, and the time from a committed add to the delivered live result. Then, in
// a file of its own, a live list of the days of the loaded months with LUMERA_BENCH_EVENTS
// (100,000; 5,000 with LUMERA_BENCH_SHORT) events in it, and the time from the update of one
// of them to the delivery of the new result (alone with --dense-only). Last, the growth of
// the log for one added and one saved event (alone with --log-growth-only).
//
// The data are written on /dev/shm (where a sync costs nothing) and the file is then copied
// to the disk, so that the measurements run on a real disk with synchronous=FULL.

#include <app/utils/blocking_wait.h>
#include <app/utils/errors.h>
#include <bench/bench_mode.h>
#include <platform/sqlite/sqlite_document_database.h>
#include <platform/sqlite/sqlite_document_store.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <time.h>

namespace {

constexpr int userCount = 100;
constexpr int eventsPerUser = 1000;
constexpr int calendarsPerUser = 5;
constexpr int bulkCalendars = 10;
constexpr int eventsPerBulkCalendar = 2000;
const int rounds = benchRounds(100);

// Runs the event loop until `predicate` holds (QTest::qWaitFor would sleep in 10 ms steps).
template <typename Predicate> void waitUntil(Predicate predicate) {
    while (!predicate())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

ValueMap day(int date, int month, int year) {
    return {{"date", date}, {"month", month}, {"year", year}};
}

// An event document as the app stores it.
ValueMap event(const QString& userId, const QString& calendarId, int n) {
    const int date = 1 + n % 28;
    const int month = (n / 28) % 12;
    ValueList todos;
    if (n % 4 == 0)
        todos.push_back(ValueMap{{"text", "Pack the bags"}, {"completed", false}});
    return {{"userId", userId},
            {"title", QStringLiteral("Event number %1 with a title").arg(n)},
            {"calendarId", calendarId},
            {"emoji", "📅"},
            {"shared", false},
            {"categoryColor", "#6f97b8"},
            {"sharedWithUserIds", ValueList{}},
            {"sharedWithEmails", ValueList{}},
            {"dateStart", day(date, month, 2026)},
            {"dateEnd", day(std::min(date + n % 3, 28), month, 2026)},
            {"todos", todos}};
}

QString user(int i) {
    return QStringLiteral("user-%1").arg(i);
}

void populate(const QString& path) {
    SqliteDocumentDatabase db(path);
    for (int u = 0; u < userCount; ++u) {
        for (int n = 0; n < eventsPerUser; ++n)
            waitForTask(db.add(
                QStringLiteral("events"),
                event(user(u), QStringLiteral("cal-%1-%2").arg(u).arg(n % calendarsPerUser), n)));
    }
    for (int c = 0; c < bulkCalendars; ++c) {
        for (int n = 0; n < eventsPerBulkCalendar; ++n)
            waitForTask(
                db.add(QStringLiteral("events"),
                       event(QStringLiteral("bulk-user"), QStringLiteral("bulk-%1").arg(c), n)));
    }
}

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Wall-clock times of one operation, and the CPU time both threads spent on it (which tells
// the operation's cost apart from waiting for a busy machine).
struct Samples {
    const char* name;
    std::vector<double> wall;
    std::vector<double> cpu;

    void add(qint64 wallNanoseconds, double cpuMs = -1) {
        wall.push_back(double(wallNanoseconds) / 1e6);
        if (cpuMs >= 0)
            cpu.push_back(cpuMs);
    }
    static double at(std::vector<double>& ms, double q) {
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
    }
    void print() {
        std::printf("%-30s n=%4zu  p50 %8.3f ms  p95 %8.3f ms", name, wall.size(), at(wall, 0.5),
                    at(wall, 0.95));
        if (!cpu.empty())
            std::printf("   cpu p50 %7.3f ms  p95 %7.3f ms", at(cpu, 0.5), at(cpu, 0.95));
        std::printf("\n");
    }
};

// Times one call: wall clock and process CPU.
class Stopwatch {
public:
    Stopwatch() { m_timer.start(); }
    void stopInto(Samples& samples) const {
        samples.add(m_timer.nsecsElapsed(), processCpuMs() - m_cpu);
    }

private:
    QElapsedTimer m_timer;
    double m_cpu = processCpuMs();
};

Query byUser(int u) {
    return {QStringLiteral("events"), QStringLiteral("userId"), user(u)};
}

void measureQueries(SqliteDocumentDatabase& db) {
    Samples samples{"query (1,000 of 100,000)", {}, {}};
    for (int i = 0; i < rounds; ++i) {
        Stopwatch watch;
        const auto found = waitForTask(db.get(byUser(i % userCount)));
        watch.stopInto(samples);
        if (found.size() != eventsPerUser)
            throw AppError(QStringLiteral("the query found %1 events").arg(found.size()));
    }
    samples.print();
}

void measureWrites(SqliteDocumentDatabase& db) {
    Samples adds{"add", {}, {}};
    for (int i = 0; i < rounds; ++i) {
        Stopwatch watch;
        waitForTask(db.add(QStringLiteral("events"),
                           event(QStringLiteral("writer"), QStringLiteral("w"), i)));
        watch.stopInto(adds);
    }
    adds.print();

    const auto targets = waitForTask(db.get(byUser(1)));
    Samples updates{"update", {}, {}};
    for (int i = 0; i < rounds; ++i) {
        Stopwatch watch;
        waitForTask(db.update(QStringLiteral("events"), targets[i].id,
                              {{"title", QStringLiteral("Renamed %1").arg(i)}}));
        watch.stopInto(updates);
    }
    updates.print();
}

void measureCalendarDeletes(SqliteDocumentDatabase& db) {
    Samples samples{"delete batch (2,000 events)", {}, {}};
    for (int c = 0; c < bulkCalendars; ++c) {
        const auto found =
            waitForTask(db.get({QStringLiteral("events"), QStringLiteral("calendarId"),
                                QStringLiteral("bulk-%1").arg(c)}));
        WriteBatch batch;
        for (const DocumentSnapshot& document : found)
            batch.deleteDocument(QStringLiteral("events"), document.id);
        Stopwatch watch;
        waitForTask(db.commit(batch));
        watch.stopInto(samples);
        if (found.size() != eventsPerBulkCalendar)
            throw AppError(QStringLiteral("the calendar had %1 events").arg(found.size()));
    }
    samples.print();
}

// From the moment the add has committed (its task completes) to the delivery of the new
// complete result; and from the add call, which includes the commit's sync.
void measureLiveResults(SqliteDocumentDatabase& db) {
    int delivered = 0;
    qsizetype lastSize = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 deliveredAt = 0;
    Subscription subscription =
        db.listen(byUser(2)).listen([&](const QList<DocumentSnapshot>& documents) {
            ++delivered;
            lastSize = documents.size();
            deliveredAt = clock.nsecsElapsed();
        });
    waitUntil([&] { return delivered == 1; });

    Samples afterCommit{"live result after commit", {}, {}};
    Samples afterCall{"live result after add call", {}, {}};
    for (int i = 0; i < rounds; ++i) {
        const int before = delivered;
        const qint64 calledAt = clock.nsecsElapsed();
        const QString id = waitForTask(
            db.add(QStringLiteral("events"), event(user(2), QStringLiteral("cal-2-0"), i)));
        const qint64 committedAt = clock.nsecsElapsed();
        waitUntil([&] { return delivered > before; });
        afterCommit.add(std::max<qint64>(0, deliveredAt - committedAt));
        afterCall.add(deliveredAt - calledAt);
        if (lastSize != eventsPerUser + 1)
            throw AppError(QStringLiteral("the live result had %1 events").arg(lastSize));
        const int beforeRemove = delivered;
        waitForTask(db.remove(QStringLiteral("events"), id));
        waitUntil([&] { return delivered > beforeRemove; });
    }
    afterCommit.print();
    afterCall.print();
}

int denseEventCount() {
    const int set = qEnvironmentVariableIntValue("LUMERA_BENCH_EVENTS");
    return set > 0 ? set : benchShortMode() ? 5000 : 100000;
}

// Events of one user spread over the days [first, first + days), each lasting up to 3 days.
void fillDense(const QString& path, int count, int first, int days) {
    SqliteDocumentStore store(path);
    QList<DocumentSnapshot> batch;
    for (int n = 0; n < count; ++n) {
        ValueMap data = event(user(0), QStringLiteral("cal-0-%1").arg(n % calendarsPerUser), n);
        const int start = first + n % days;
        data.insert(QStringLiteral("startDay"), start);
        data.insert(QStringLiteral("endDay"), start + n % 3);
        batch.append({QStringLiteral("dense-%1").arg(n, 8, 10, QLatin1Char('0')), data});
    }
    store.addAll(QStringLiteral("events"), batch);
}

// The year view's listen over every event of the loaded months, and one update of an event
// in them (its title, then its days, so that it moves in the result) at a time.
void measureDenseLiveResult(const QString& path) {
    const int count = denseEventCount();
    constexpr int firstDay = 2461000;
    constexpr int days = 365;
    fillDense(path, count, firstDay, days);
    SqliteDocumentDatabase db(path);
    const Query window{
        QStringLiteral("events"),
        QStringLiteral("userId"),
        user(0),
        {{QStringLiteral("endDay"), Query::Comparison::GreaterOrEqual, firstDay},
         {QStringLiteral("startDay"), Query::Comparison::LessOrEqual, firstDay + days}}};
    int delivered = 0;
    qsizetype lastSize = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 deliveredAt = 0;
    Subscription subscription = db.listen(window).listen([&](const QList<DocumentSnapshot>& d) {
        ++delivered;
        lastSize = d.size();
        deliveredAt = clock.nsecsElapsed();
    });
    waitUntil([&] { return delivered == 1; });

    char name[2][64];
    std::snprintf(name[0], sizeof name[0], "live of %d after update call", count);
    std::snprintf(name[1], sizeof name[1], "live of %d after commit", count);
    Samples afterCall{name[0], {}, {}};
    Samples afterCommit{name[1], {}, {}};
    for (int i = 0; i < rounds; ++i) {
        const int before = delivered;
        const QString id =
            QStringLiteral("dense-%1").arg((i * 7919) % count, 8, 10, QLatin1Char('0'));
        const ValueMap change =
            i % 2 == 0
                ? ValueMap{{"title", QStringLiteral("Renamed %1").arg(i)}}
                : ValueMap{{"startDay", firstDay + i % days}, {"endDay", firstDay + i % days + 1}};
        const double cpuBefore = processCpuMs();
        const qint64 calledAt = clock.nsecsElapsed();
        waitForTask(db.update(QStringLiteral("events"), id, change));
        const qint64 committedAt = clock.nsecsElapsed();
        waitUntil([&] { return delivered > before; });
        afterCall.add(deliveredAt - calledAt, processCpuMs() - cpuBefore);
        afterCommit.add(std::max<qint64>(0, deliveredAt - committedAt));
        if (lastSize != count)
            throw AppError(QStringLiteral("the live result had %1 events").arg(lastSize));
    }
    afterCall.print();
    afterCommit.print();
}

// How much the log grows by for one saved event: the page-sized frames of every page the
// write touched (the document, its index entries), each written again into the file at the
// next checkpoint. A disk needs that much free for each save until then.
struct LogGrowth {
    double bytes;
    double pages;
};

LogGrowth logGrowthPerWrite(SqliteDocumentStore& store, const QString& path, int writes,
                            const std::function<void(int)>& write) {
    store.connection().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    for (int i = 0; i < writes; ++i)
        write(i);
    const double bytes = double(QFileInfo(path + QStringLiteral("-wal")).size()) / writes;
    const int pageSize = store.connection().execAndGet("PRAGMA page_size").getInt();
    return {bytes, bytes / (pageSize + 24)}; // a frame is a page and its 24-byte header
}

void measureLogGrowth(const QString& path) {
    constexpr int stored = 5000;
    constexpr int writes = 20; // well below the automatic checkpoint
    SqliteDocumentStore store(path);
    QList<DocumentSnapshot> batch;
    for (int n = 0; n < stored; ++n) {
        ValueMap data = event(user(n % userCount), QStringLiteral("cal-%1").arg(n % 7), n);
        data.insert(QStringLiteral("startDay"), 2461000 + n % 365);
        data.insert(QStringLiteral("endDay"), 2461000 + n % 365 + n % 3);
        batch.append({QStringLiteral("stored-%1").arg(n), data});
    }
    store.addAll(QStringLiteral("events"), batch);
    const auto print = [](const char* what, LogGrowth growth) {
        std::printf("log growth per %-23s %7.1f KB  (%.1f pages)\n", what, growth.bytes / 1024,
                    growth.pages);
    };
    print("added event", logGrowthPerWrite(store, path, writes, [&](int i) {
              store.add(QStringLiteral("events"), QStringLiteral("added-%1").arg(i), batch[i].data);
          }));
    // As the event editor saves: every field of the event, its title changed.
    print("saved event (new title)", logGrowthPerWrite(store, path, writes, [&](int i) {
              ValueMap data = batch[i * 97].data;
              data.insert(QStringLiteral("title"), QStringLiteral("Renamed %1").arg(i));
              store.update(QStringLiteral("events"), batch[i * 97].id, data);
          }));
}

QString diskFolder() {
    const QString shm = QStringLiteral("/dev/shm");
    return QDir(shm).exists() ? shm : QDir::tempPath();
}

void printLoadAverage() {
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    if (loadAverage.open(QIODevice::ReadOnly))
        std::printf("load average: %s", loadAverage.readAll().constData());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir disk;
        if (QCoreApplication::arguments().contains(QStringLiteral("--log-growth-only"))) {
            measureLogGrowth(disk.filePath(QStringLiteral("log-growth.db")));
            return 0;
        }
        if (QCoreApplication::arguments().contains(QStringLiteral("--dense-only"))) {
            measureDenseLiveResult(disk.filePath(QStringLiteral("dense.db")));
            printLoadAverage();
            return 0;
        }
        QTemporaryDir memory(diskFolder() + QStringLiteral("/lumera-bench-XXXXXX"));
        const QString loaded = memory.filePath(QStringLiteral("lumera.db"));
        const QString measured = disk.filePath(QStringLiteral("lumera.db"));

        QElapsedTimer timer;
        timer.start();
        populate(loaded);
        std::printf("wrote %d events in %.1f s\n",
                    userCount * eventsPerUser + bulkCalendars * eventsPerBulkCalendar,
                    double(timer.elapsed()) / 1000);
        if (!QFile::copy(loaded, measured))
            throw AppError(QStringLiteral("could not copy the database to %1").arg(measured));

        SqliteDocumentDatabase db(measured);
        measureQueries(db);
        measureWrites(db);
        measureCalendarDeletes(db);
        measureLiveResults(db);
        measureDenseLiveResult(disk.filePath(QStringLiteral("dense.db")));
        measureLogGrowth(disk.filePath(QStringLiteral("log-growth.db")));
        printLoadAverage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", qPrintable(errorText(e)));
        return 1;
    }
    return 0;
}
