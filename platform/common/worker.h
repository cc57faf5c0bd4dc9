#pragma once

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <type_traits>

// One background thread that runs blocking work (disk, hashing) in submission order and
// hands the result, or the exception, back to the awaiting coroutine on its own thread.
class Worker {
public:
    explicit Worker(QThread::Priority priority = QThread::InheritPriority) {
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1);
        m_pool.setThreadPriority(priority);
    }
    ~Worker() { m_pool.waitForDone(); }

    template <typename F> auto run(F fn) -> QCoro::Task<std::invoke_result_t<F>> {
        using R = std::invoke_result_t<F>;
        // The outcome travels beside the future, not in it: the future's own copy would be
        // freed whenever the last watcher goes, maybe while the worker runs the next job.
        auto shared = std::make_shared<Outcome<R>>();
        auto future = QtConcurrent::run(&m_pool, [fn = std::move(fn), shared]() mutable {
            try {
                if constexpr (std::is_void_v<R>)
                    fn();
                else
                    shared->value.emplace(fn());
            } catch (...) {
                shared->error = std::current_exception();
            }
        });
        co_await future;
        Outcome<R> out = std::move(*shared);
        if (out.error)
            std::rethrow_exception(out.error);
        if constexpr (!std::is_void_v<R>)
            co_return std::move(*out.value);
    }

    // Runs `fn` on the worker and blocks until it is done (start-up and shutdown only).
    template <typename F> auto runBlocking(F fn) -> std::invoke_result_t<F> {
        auto future = QtConcurrent::run(&m_pool, std::move(fn));
        future.waitForFinished();
        if constexpr (!std::is_void_v<std::invoke_result_t<F>>)
            return future.result();
    }

private:
    template <typename R> struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<R>, int, R>> value;
        std::exception_ptr error;
    };

    QThreadPool m_pool;
};
