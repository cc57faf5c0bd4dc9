/*
 * Narrows the shared outbox to one sender: it forwards that sender's reachability signal and the
 * notices whose entry bears its name, while isReachable() asks the sender afresh and keeps no
 * copy.
 */
#include "outbox_connection_state.h"

#include "outbox.h"

#include <platform/common/outbox_sender.h>

OutboxConnectionState::OutboxConnectionState(Outbox& outbox, OutboxSender& sender, QObject* parent)
    : ConnectionState(parent)
    , m_sender(sender) {
    connect(&sender, &OutboxSender::reachabilityChanged, this,
            &ConnectionState::reachabilityChanged);
    connect(&outbox, &Outbox::notice, this,
            [this](const OutboxEntry& entry, const QString& message) {
                if (entry.sender == m_sender.name())
                    emit notice(message);
            });
}

bool OutboxConnectionState::isReachable() const {
    return m_sender.isReachable();
}
