// Importing a calendar file of 10,000 and of 100,000 whole-day events (10,000 alone with
// LUMERA_BENCH_SHORT) into an empty account of a fresh data folder, through the transfer the
// window and the command line use: read, compare with the store, write in one batch. Beside
// each figure its budget, and the longest pause of the UI thread during the import.

#include <app/providers/calendar_file_transfer.h>
#include <app/utils/blocking_wait.h>
#include <bench/bench_mode.h>
#include <tests/support/backend_fixture.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

struct Size {
    int events;
    double budgetMs;
};

QByteArray calendarFile(int events) {
    QByteArray data = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n";
    for (int i = 0; i < events; ++i)
        data += QStringLiteral("BEGIN:VEVENT\r\nUID:event-%1@bench\r\nSUMMARY:Event number %1\r\n"
                               "DTSTART;VALUE=DATE:%2\r\nDTEND;VALUE=DATE:%3\r\nEND:VEVENT\r\n")
                    .arg(i)
                    .arg(QDate(2025, 1, 1).addDays(i % 365).toString("yyyyMMdd"),
                         QDate(2025, 1, 2).addDays(i % 365).toString("yyyyMMdd"))
                    .toUtf8();
    return data + "END:VCALENDAR\r\n";
}

struct Run {
    double wallMs = 0;
    double longestPauseMs = 0; // the UI thread's longest turn without the event loop
    int added = 0;
};

// The UI thread is looked at this often while the import runs.
constexpr int tickMs = 5;

Run importOnce(const QString& path) {
    BackendFixture backend(BackendFixture::Seen::Directly);
    backend.signUp(QStringLiteral("bench@example.com"));
    CalendarFileTransfer transfer(backend.registry());
    QElapsedTimer sinceTick;
    double longestPause = 0;
    QTimer ticks;
    ticks.setInterval(tickMs);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, sinceTick.nsecsElapsed() / 1e6 - tickMs);
        sinceTick.start();
    });
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    ticks.start();
    const ImportReport report = waitForTask(transfer.importFile(path));
    const double wall = timer.nsecsElapsed() / 1e6;
    ticks.stop();
    return {wall, longestPause, report.added};
}

// The desktop's own calendar store, measured only where it is installed.
void printPeer() {
    const bool installed =
        QFile::exists("/usr/libexec/evolution-data-server/evolution-calendar-factory");
    std::printf("  evolution-data-server: %s\n",
                installed ? "installed, but this benchmark has no driver for it" : "not installed");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QList<Size> sizes =
        benchShortMode() ? QList<Size>{{10000, 500}} : QList<Size>{{10000, 500}, {100000, 5000}};
    const int rounds = benchRounds(5) == 5 ? 3 : 1;
    QTemporaryDir files;
    std::printf("Import of a calendar file into an empty account (median of %d)\n", rounds);
    for (const Size& size : sizes) {
        const QString path = files.filePath(QStringLiteral("events-%1.ics").arg(size.events));
        QFile file(path);
        const QByteArray data = calendarFile(size.events);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return 1;
        file.close();
        QList<Run> runs;
        for (int i = 0; i < rounds; ++i)
            runs.append(importOnce(path));
        std::sort(runs.begin(), runs.end(),
                  [](const Run& a, const Run& b) { return a.wallMs < b.wallMs; });
        const Run& median = runs.at(runs.size() / 2);
        if (median.added != size.events) {
            std::printf("  %d events: only %d imported\n", size.events, median.added);
            return 1;
        }
        std::printf("  %6d events: %8.1f ms (budget %5.0f ms) %s; longest UI-thread pause "
                    "%.1f ms\n",
                    size.events, median.wallMs, size.budgetMs,
                    median.wallMs < size.budgetMs ? "within" : "OVER", median.longestPauseMs);
    }
    printPeer();
    return 0;
}
