#pragma once

#include <tests/support/backend_fixture.h>
#include <tests/support/test_support.h>

#include <app/models/calendar_model.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <time.h>

// What the year view benchmarks share: their data in memory, a signed-in user with calendars,
// and timings of both the wall clock and the UI thread.
namespace BenchSetup {

// Filling the store is setup, not what is measured: the data lives in memory when it can.
// Before the application and its backend are made.
inline void keepDataInMemory() {
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
}

struct User {
    QString id;
    QStringList calendarIds; // "Primary" and three of the user's own
};

inline User signUpWithCalendars(BackendFixture& backend) {
    const QString user = backend.signUp(QStringLiteral("bench@example.com"));
    QStringList calendarIds = {CalendarModel::primaryId};
    for (int i = 0; i < 3; ++i) {
        CalendarModel calendar;
        calendar.ownerId = user;
        calendar.name = QStringLiteral("Calendar %1").arg(i);
        calendar.color = QStringLiteral("#8994a1");
        calendar.order = i;
        calendarIds << TestSupport::await(
            backend.storage().add(CalendarModel::collection, calendar.toMap()));
    }
    return {user, calendarIds};
}

// Wall time is what the user waits; the thread's processor time leaves out the other
// programs of a shared machine.
struct Sample {
    double wall = 0;
    double cpu = 0;
};

inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

inline Sample timeMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    const double cpu = threadCpuMs();
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e6, threadCpuMs() - cpu};
}

} // namespace BenchSetup
