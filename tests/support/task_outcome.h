#pragma once

#include <app/utils/errors.h>

#include <QString>
#include <qcoro/qcorotask.h>
#include <type_traits>

// How a task ended: its value, or the text of the error it raised.
template <typename T> struct TaskOutcome {
    T value{};
    bool failed = false;
    QString error;
};

template <> struct TaskOutcome<void> {
    bool failed = false;
    QString error;
};

namespace TestSupport {

// Runs the event loop until `task` ends. Unlike QCoro::waitFor, it also returns when the
// task throws, with the error's text.
template <typename T> TaskOutcome<T> waitForTask(QCoro::Task<T> task) {
    auto settle = [](QCoro::Task<T> inner) -> QCoro::Task<TaskOutcome<T>> {
        TaskOutcome<T> outcome;
        try {
            if constexpr (std::is_void_v<T>)
                co_await inner;
            else
                outcome.value = co_await inner;
        } catch (const std::exception& e) {
            outcome.failed = true;
            outcome.error = errorText(e);
        }
        co_return outcome;
    };
    return QCoro::waitFor(settle(std::move(task)));
}

} // namespace TestSupport
