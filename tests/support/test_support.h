#pragma once

#include <QDateTime>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class DocumentDatabase;

// Shared helpers of the test executables.
namespace TestSupport {

// Fixes the app's clock at a local date and time (the test's TZ applies).
void fixClock(int year, int month, int day, int hour = 12, int minute = 0);

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Barriers before checking that something did not happen, instead of waiting a fixed time.
// Each gives whether the barrier was reached (within waitUntil's default time).
// Handles every event posted so far: work deferred to a later event-loop turn has run.
[[nodiscard]] bool processPostedEvents();
// Also lets `database` answer a read queued behind every request it already has, and
// handles what that answer set off.
[[nodiscard]] bool settle(DocumentDatabase& database);

// Waits for a task in a nested event loop and returns its result or rethrows its error
// (QCoro::waitFor alone never returns when the task throws).
template <typename T>
T await(QCoro::Task<T> task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto wrapper = [&]() -> QCoro::Task<> {
            try {
                co_await task;
            } catch (...) {
                error = std::current_exception();
            }
        };
        QCoro::waitFor(wrapper());
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto wrapper = [&]() -> QCoro::Task<> {
            try {
                result.emplace(co_await task);
            } catch (...) {
                error = std::current_exception();
            }
        };
        QCoro::waitFor(wrapper());
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace TestSupport
