#pragma once

#include <app/services/auth_service.h>

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The listeners of an auth service's state stream: each gets the current state first, from
// the event loop (never inside listen()), then every change published after that.
class AuthStateListeners {
public:
    using State = std::optional<AuthUser>;

    // `current` is read when the first state is delivered, while `owner` exists.
    Stream<State> stream(QObject* owner, std::function<State()> current);
    void publish(const State& state);

private:
    struct Listener {
        Stream<State>::Sink sink;
        bool primed = false;
    };
    using Listeners = std::vector<std::shared_ptr<Listener>>;
    std::shared_ptr<Listeners> m_listeners = std::make_shared<Listeners>();
};
