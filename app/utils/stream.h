#pragma once

#include <QObject>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

// A running listen. Cancelling it (or destroying it) stops every further delivery at once.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel)
        : m_cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    bool isActive() const { return bool(m_cancel); }
    void cancel() {
        if (auto cancel = std::exchange(m_cancel, {}))
            cancel();
    }

private:
    std::function<void()> m_cancel;
};

// Where a stream's source pushes its events. After the listener cancels, or after
// close(), pushes are ignored.
template <typename T> class StreamSink {
public:
    using DataFn = std::function<void(const T&)>;
    using ErrorFn = std::function<void(const std::exception_ptr&)>;
    using DoneFn = std::function<void()>;

    StreamSink(DataFn onData, ErrorFn onError, DoneFn onDone)
        : m_onData(std::move(onData))
        , m_onError(std::move(onError))
        , m_onDone(std::move(onDone)) {}

    bool isOpen() const { return m_open; }
    void add(const T& value) {
        if (m_open && m_onData)
            m_onData(value);
    }
    void addError(const std::exception_ptr& error) {
        if (m_open && m_onError)
            m_onError(error);
    }
    void close() {
        if (!m_open)
            return;
        m_open = false;
        if (m_onDone)
            m_onDone();
    }
    void detach() { m_open = false; }

private:
    bool m_open = true;
    DataFn m_onData;
    ErrorFn m_onError;
    DoneFn m_onDone;
};

// A live sequence of values and errors, delivered on the UI thread and always later than
// the listen() call that asked for them. The source is started anew for each listener
// and returns the function that stops it.
template <typename T> class Stream {
public:
    using Sink = std::shared_ptr<StreamSink<T>>;
    using Source = std::function<std::function<void()>(Sink)>;

    Stream() = default;
    explicit Stream(Source source)
        : m_source(std::move(source)) {}

    Subscription listen(typename StreamSink<T>::DataFn onData,
                        typename StreamSink<T>::ErrorFn onError = {},
                        typename StreamSink<T>::DoneFn onDone = {}) const {
        auto sink = std::make_shared<StreamSink<T>>(std::move(onData), std::move(onError),
                                                    std::move(onDone));
        auto stop = m_source ? m_source(sink) : std::function<void()>{};
        return Subscription([sink, stop = std::move(stop)] {
            sink->detach();
            if (stop)
                stop();
        });
    }

    // One value, delivered on the next event-loop turn, then the end.
    static Stream<T> single(T value) {
        return Stream<T>([value = std::move(value)](Sink sink) {
            QTimer::singleShot(0, [sink, value] {
                sink->add(value);
                sink->close();
            });
            return std::function<void()>{};
        });
    }

    // Each value through `convert`; a conversion that throws becomes an error event and
    // the stream goes on.
    template <typename F> auto map(F convert) const -> Stream<std::invoke_result_t<F, const T&>> {
        using U = std::invoke_result_t<F, const T&>;
        Stream<T> source = *this;
        return Stream<U>([source, convert](typename Stream<U>::Sink out) {
            auto inner = std::make_shared<Subscription>(source.listen(
                [out, convert](const T& value) {
                    std::optional<U> converted;
                    try {
                        converted = convert(value);
                    } catch (...) {
                        out->addError(std::current_exception());
                        return;
                    }
                    out->add(*converted);
                },
                [out](const std::exception_ptr& error) { out->addError(error); },
                [out] { out->close(); }));
            return std::function<void()>([inner] { inner->cancel(); });
        });
    }

    // Only the values that `keep` accepts.
    template <typename P> Stream<T> filter(P keep) const {
        Stream<T> source = *this;
        return Stream<T>([source, keep](Sink out) {
            auto inner = std::make_shared<Subscription>(source.listen(
                [out, keep](const T& value) {
                    if (keep(value))
                        out->add(value);
                },
                [out](const std::exception_ptr& error) { out->addError(error); },
                [out] { out->close(); }));
            return std::function<void()>([inner] { inner->cancel(); });
        });
    }

private:
    Source m_source;
};
