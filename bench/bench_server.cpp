// Server mode on one host, against a throwaway PostgreSQL server: with 10,000 events of one
// user, the time from a write on one machine to the fresh result of the other machine's
// live query of all of that user's events (what its year view shows), and how long the UI
// thread stalls at most while a sign-in (bcrypt on the server) is under way.

#include <app/utils/blocking_wait.h>
#include <app/utils/errors.h>
#include <platform/postgres/pg_auth_service.h>
#include <platform/postgres/pg_connection.h>
#include <platform/postgres/pg_document_database.h>
#include <platform/postgres/server_session_file.h>
#include <tests/support/server_machine.h>
#include <tests/support/throwaway_server.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <sodium.h>

namespace {

constexpr int eventCount = 10000;
// LUMERA_BENCH_SHORT (CI): a few rounds, to see that it runs.
const int rounds = qEnvironmentVariableIsSet("LUMERA_BENCH_SHORT") ? 5 : 100;
constexpr double writeToViewBudgetMs = 50;
constexpr double stallBudgetMs = 16;

// Sleeps in the event loop until something arrives, then asks the predicate again. There is no
// time limit: what makes the predicate true has to come as an event on this thread.
template <typename Predicate> void waitUntil(Predicate predicate) {
    while (!predicate())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A machine once it has connected.
struct Machine : ServerMachine {
    explicit Machine(const QByteArray& connection)
        : ServerMachine(connection) {
        // Whoever constructs a machine can use its database and sign-in at once, because the
        // constructor turns the event loop until the connection stands.
        waitUntil([&] { return server.isConnected(); });
    }
};

// Walks through the days first and then the months, which count from 0: n = 30 gives date 3 of
// month 1, and after 336 events the dates start over. An event lasts one to three days, but its
// end stops at 28 so that it stays within its month: n = 26 starts on 27 and ends on 28, not 29.
ValueMap event(const QString& userId, int n) {
    const int date = 1 + n % 28;
    const int month = (n / 28) % 12;
    const auto day = [](int d, int m) {
        return ValueMap{{"date", d}, {"month", m}, {"year", 2026}};
    };
    return {{"userId", userId},
            {"title", QStringLiteral("Event number %1 with a title").arg(n)},
            {"calendarId", QStringLiteral("calendar-%1").arg(n % 5)},
            {"emoji", "📅"},
            {"shared", false},
            {"categoryColor", "#6f97b8"},
            {"sharedWithUserIds", ValueList{}},
            {"sharedWithEmails", ValueList{}},
            {"dateStart", day(date, month)},
            {"dateEnd", day(std::min(date + n % 3, 28), month)},
            {"todos", ValueList{}}};
}

// Sorts its own copy and rounds the index down. For 100 values, p = 0.95 gives 94.05 and so index
// 94, the 95th smallest; for the 5 of a short run it gives 3.8 and so index 3, the second largest.
// The values must not be empty, as size() - 1 would wrap around.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1))];
}

// Only prints the verdict: a figure over its budget does not change the exit code.
void report(const char* what, double value, double budget) {
    std::printf("%-52s %8.2f ms  (budget %.0f ms) %s\n", what, value, budget,
                value <= budget ? "ok" : "OVER");
}

// The longest gap between two turns of the event loop while `task` runs.
template <typename T> double longestStall(QCoro::Task<T> task) {
    QElapsedTimer clock;
    clock.start();
    // `last` begins at the clock's start, so the wait for the first tick counts as a gap as well.
    qint64 last = clock.nsecsElapsed(), longest = 0;
    QTimer tick;
    // A zero interval fires on every turn of the event loop and keeps it from sleeping, so a long
    // gap between two ticks means a busy thread and not an idle one.
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    waitForTask(std::move(task));
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A negative result is the failure; 1 only means that the library was initialized before.
    if (sodium_init() < 0)
        return 1;
    // Declared outside the try block so that the server outlives both machines and the
    // subscription, also when an exception unwinds them.
    ThrowawayServer throwaway;
    if (!throwaway.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(throwaway.failure()));
        return 1;
    }
    try {
        // The two machines share one account: this one creates it, the laptop signs in to it
        // afterwards, and `uid` owns all the events.
        Machine desk(throwaway.clientConnection());
        const double signUpStall = longestStall(desk.auth.createUserWithEmailAndPassword(
            QStringLiteral("bench@example.org"), QStringLiteral("password-1")));
        const QString uid = desk.auth.currentUser()->uid;
        Machine laptop(throwaway.clientConnection());
        const double signInStall = longestStall(laptop.auth.signInWithEmailAndPassword(
            QStringLiteral("bench@example.org"), QStringLiteral("password-1")));

        int written = 0;
        // Starts all the writes without waiting for each. The lambda captures nothing and takes
        // what it needs as parameters, because these live on in the coroutine's frame while the
        // lambda itself is gone after the statement. `desk` and `written` are passed by reference
        // and outlive the writes thanks to the wait below.
        for (int n = 0; n < eventCount; ++n)
            [](Machine& m, ValueMap data, int& done) -> QCoro::Task<> {
                co_await m.database.add(QStringLiteral("events"), std::move(data));
                ++done;
            }(desk, event(uid, n), written);
        waitUntil([&] { return written == eventCount; });

        // Both are declared before the subscription, whose callback writes to them, and so are
        // destroyed after it.
        QList<DocumentSnapshot> shown;
        int deliveries = 0;
        Subscription subscription =
            laptop.database.listen(Query{QStringLiteral("events"), QStringLiteral("userId"), uid})
                .listen([&](const QList<DocumentSnapshot>& documents) {
                    shown = documents;
                    ++deliveries;
                });
        // The first result has to be in before the rounds start, or it would pass for the answer
        // to the first write.
        waitUntil([&] { return deliveries > 0; });

        std::vector<double> writeToView;
        QElapsedTimer clock;
        for (int round = 0; round < rounds; ++round) {
            // Taken before the write, since the laptop's delivery can arrive while waitForTask
            // still turns the event loop.
            const int before = deliveries;
            clock.start();
            const QString id = waitForTask(
                desk.database.add(QStringLiteral("events"), event(uid, eventCount + round)));
            // A new delivery alone is not enough, as it may not hold this write yet, so the id is
            // looked for too. The counter is tested first, which spares the scan of more than
            // 10,000 documents until something new has come.
            waitUntil([&] {
                return deliveries > before &&
                       std::any_of(shown.begin(), shown.end(),
                                   [&](const DocumentSnapshot& d) { return d.id == id; });
            });
            // Covers the whole way: the write itself, the news reaching the laptop, and its fresh
            // result.
            writeToView.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::printf("server mode, one host, %d events of one user, %d rounds\n", eventCount,
                    rounds);
        report("write -> other machine's live result, median", percentile(writeToView, 0.5),
               writeToViewBudgetMs);
        report("write -> other machine's live result, p95", percentile(writeToView, 0.95),
               writeToViewBudgetMs);
        // The stalls are single measurements, unlike the write figures, which come from all
        // rounds.
        report("longest UI-thread stall during sign-up", signUpStall, stallBudgetMs);
        report("longest UI-thread stall during sign-in", signInStall, stallBudgetMs);
        // The same wait with no sign-in in it: what the shared machine's scheduler alone costs.
        const double idleStall = longestStall(laptop.server.run({{"SELECT pg_sleep(0.25)", {}}}));
        report("longest stall while idly awaiting the server", idleStall, stallBudgetMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(errorText(e)));
        return 1;
    }
    return 0;
}
