#pragma once

#include <QObject>
#include <functional>

// Runs an action once in the next turn of the event loop, however many times it was asked
// for in this one: many change notifications in a row cost a single refresh. The action
// runs in the context object's thread and never after that object is gone.
class CoalescedRefresh {
public:
    CoalescedRefresh(QObject* context, std::function<void()> action);

    // Schedules the action unless it is already scheduled.
    void request();
    // Drops a scheduled run: the caller has just refreshed directly.
    void cancel() { m_pending = false; }
    bool isPending() const { return m_pending; }

private:
    QObject* m_context;
    std::function<void()> m_action;
    bool m_pending = false;
};
