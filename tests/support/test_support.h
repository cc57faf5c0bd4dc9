#pragma once

#include <app/utils/blocking_wait.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <functional>
#include <qcoro/qcorotask.h>

// Shared helpers of the test executables.
namespace TestSupport {

// Fixes the app's clock at a local date and time (the test's TZ applies).
void fixClock(int year, int month, int day, int hour = 12, int minute = 0);

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Waits for a task in a nested event loop and returns its result or rethrows its error.
template <typename T> T await(QCoro::Task<T> task) {
    return waitForTask(std::move(task));
}

} // namespace TestSupport
