/*
 * Keeps a shared list of listeners, which a stream joins when it is listened to and leaves when
 * cancelled, and passes published states on to them.
 */
#include "auth_state_listeners.h"

#include <QPointer>
#include <QTimer>

Stream<AuthStateListeners::State> AuthStateListeners::stream(QObject* owner,
                                                             std::function<State()> current) {
    QPointer<QObject> self(owner);
    return Stream<State>([self, listeners = m_listeners, current = std::move(current)](
                             Stream<State>::Sink sink) -> std::function<void()> {
        if (!self)
            return {};
        auto listener = std::make_shared<Listener>(Listener{std::move(sink)});
        listeners->push_back(listener);
        // A state published before this fires is not lost, as current() is read only then. Setting
        // primed first lets a change published during the add() through.
        QTimer::singleShot(0, self.data(), [listener, current] {
            listener->primed = true;
            listener->sink->add(current());
        });
        return [listeners, listener] { std::erase(*listeners, listener); };
    });
}

// A copy: a listener may cancel or subscribe while it is being told.
void AuthStateListeners::publish(const State& state) {
    const Listeners listeners = *m_listeners;
    for (const auto& listener : listeners)
        if (listener->primed)
            listener->sink->add(state);
}
