#include "coalesced_refresh.h"

#include <QMetaObject>

CoalescedRefresh::CoalescedRefresh(QObject* context, std::function<void()> action)
    : m_context(context)
    , m_action(std::move(action)) {}

void CoalescedRefresh::request() {
    if (m_pending)
        return;
    m_pending = true;
    // The queued call dies with the context object, and this helper lives inside it.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            if (!m_pending)
                return;
            m_pending = false;
            m_action();
        },
        Qt::QueuedConnection);
}
