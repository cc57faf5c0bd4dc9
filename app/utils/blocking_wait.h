#pragma once

#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

// Waits for a task in a nested event loop and gives its result or rethrows its error
// (QCoro::waitFor alone never returns when the task throws). For code that has no event
// loop of its own to come back to: the command line and tests.
template <typename T> T waitForTask(QCoro::Task<T> task) {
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
