#pragma once

#include <app/services/connection_state.h>

class Outbox;
class OutboxSender;

// The connection state of one sender, and the notices of the outbox about its entries.
class OutboxConnectionState : public ConnectionState {
    Q_OBJECT
public:
    OutboxConnectionState(Outbox& outbox, OutboxSender& sender, QObject* parent = nullptr);

    bool isReachable() const override;

private:
    OutboxSender& m_sender;
};
