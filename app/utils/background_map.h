#pragma once

#include <app/utils/stream.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// The one thread that converts live results off the UI thread, in the order they come.
QThreadPool& backgroundPool();

namespace BackgroundMapDetail {

// One listener's conversions: at most one batch runs at a time, and the values that come
// meanwhile wait for the next, so that each value is converted, and handed on, in order (a
// value may be a step that the next ones build on).
template <typename T, typename U, typename F>
class Conversions : public std::enable_shared_from_this<Conversions<T, U, F>> {
public:
    Conversions(typename Stream<U>::Sink out, F convert)
        : m_out(std::move(out))
        , m_convert(std::move(convert)) {}

    void push(const T& value) {
        m_waiting.push_back(value);
        if (!m_running)
            run();
    }
    void finish() {
        m_finished = true;
        if (!m_running)
            m_out->close();
    }

private:
    using Outcome = std::variant<U, std::exception_ptr>;

    void run() {
        m_running = true;
        auto self = this->shared_from_this();
        // The outcomes stay in this object, never in the future (see platform/worker.h).
        QtConcurrent::run(&backgroundPool(), [self, values = std::exchange(m_waiting, {})] {
            for (const T& value : values) {
                try {
                    self->m_outcomes.emplace_back(std::in_place_index<0>, self->m_convert(value));
                } catch (...) {
                    self->m_outcomes.emplace_back(std::in_place_index<1>, std::current_exception());
                }
            }
        }).then(QCoreApplication::instance(), [self] { self->deliver(); });
    }
    void deliver() {
        m_running = false;
        for (const Outcome& outcome : std::exchange(m_outcomes, {})) {
            if (outcome.index() == 1)
                m_out->addError(std::get<1>(outcome));
            else
                m_out->add(std::get<0>(outcome));
        }
        if (!m_waiting.empty())
            run();
        else if (m_finished)
            m_out->close();
    }

    typename Stream<U>::Sink m_out;
    F m_convert; // used by one pool thread at a time: it may keep state between values
    std::vector<T> m_waiting;
    std::vector<Outcome> m_outcomes;
    bool m_running = false;
    bool m_finished = false;
};

} // namespace BackgroundMapDetail

// Each value of `source` through `convert` on the background thread, delivered on the UI
// thread in order; values that come while a batch runs are the next batch. A conversion that throws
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
