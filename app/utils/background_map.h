#pragma once

#include <app/utils/stream.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// The one thread that converts live results off the UI thread, in the order they come.
QThreadPool& backgroundPool();

namespace BackgroundMapDetail {

// One listener's conversions: at most one runs at a time, and while it runs only the newest
// value waits (each value is a whole result, so an older one would be replaced at once).
template <typename T, typename U, typename F>
class Conversions : public std::enable_shared_from_this<Conversions<T, U, F>> {
public:
    Conversions(typename Stream<U>::Sink out, F convert)
        : m_out(std::move(out))
        , m_convert(std::move(convert)) {}

    void push(const T& value) {
        if (m_running)
            m_waiting = value;
        else
            run(value);
    }
    void finish() {
        m_finished = true;
        if (!m_running)
            m_out->close();
    }

private:
    void run(T value) {
        m_running = true;
        auto self = this->shared_from_this();
        // The outcome stays in this object, never in the future (see platform/worker.h).
        QtConcurrent::run(&backgroundPool(), [self, value = std::move(value)] {
            try {
                self->m_result.emplace(self->m_convert(value));
            } catch (...) {
                self->m_error = std::current_exception();
            }
        }).then(QCoreApplication::instance(), [self] { self->deliver(); });
    }
    void deliver() {
        m_running = false;
        if (auto error = std::exchange(m_error, {}))
            m_out->addError(error);
        else if (m_result)
            m_out->add(*std::exchange(m_result, std::nullopt));
        if (m_waiting)
            run(*std::exchange(m_waiting, std::nullopt));
        else if (m_finished)
            m_out->close();
    }

    typename Stream<U>::Sink m_out;
    F m_convert; // used by one pool thread at a time: it may keep state between values
    std::optional<T> m_waiting;
    std::optional<U> m_result;
    std::exception_ptr m_error;
    bool m_running = false;
    bool m_finished = false;
};

} // namespace BackgroundMapDetail

// Each value of `source` through `convert` on the background thread, delivered on the UI
// thread in order; a newer value overtakes one still waiting. A conversion that throws
// becomes an error event and the stream goes on. Each listener gets its own copy of
// `convert`, which may keep what it learnt from earlier values (a cache).
template <typename T, typename F>
auto mapInBackground(const Stream<T>& source, F convert)
    -> Stream<std::invoke_result_t<F&, const T&>> {
    using U = std::invoke_result_t<F&, const T&>;
    using Conversions = BackgroundMapDetail::Conversions<T, U, F>;
    return Stream<U>([source, convert](typename Stream<U>::Sink out) {
        auto conversions = std::make_shared<Conversions>(out, convert);
        auto inner = std::make_shared<Subscription>(
            source.listen([conversions](const T& value) { conversions->push(value); },
                          [out](const std::exception_ptr& error) { out->addError(error); },
                          [conversions] { conversions->finish(); }));
        return std::function<void()>([inner] { inner->cancel(); });
    });
}
