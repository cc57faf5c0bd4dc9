#pragma once

#include <app/utils/blocking_wait.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <functional>
#include <qcoro/qcorotask.h>

class DocumentDatabase;

// Shared helpers of the test executables.
namespace TestSupport {

// Fixes the app's clock at a local date and time (the test's TZ applies).
void fixClock(int year, int month, int day, int hour = 12, int minute = 0);

// A file's whole contents (empty when it cannot be read), and a file made of `bytes`.
QByteArray fileBytes(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Barriers before checking that something did not happen, instead of waiting a fixed time.
// Each gives whether the barrier was reached (within waitUntil's default time).
// Handles every event posted so far: work deferred to a later event-loop turn has run.
[[nodiscard]] bool processPostedEvents();
// Also lets `database` answer a read queued behind every request it already has, and
// handles what that answer set off, live results converted in the background included.
[[nodiscard]] bool settle(DocumentDatabase& database);
// Lets every conversion on the background thread finish and hands on its result.
[[nodiscard]] bool settleBackground();

// Waits for a task in a nested event loop and returns its result or rethrows its error.
template <typename T> T await(QCoro::Task<T> task) {
    return waitForTask(std::move(task));
}

} // namespace TestSupport
