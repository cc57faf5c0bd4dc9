#pragma once

#include <QObject>
#include <QString>

// Whether the server that holds the user's data answers now, and what became of the edits
// saved while it did not. Registered only where there is such a server.
class ConnectionState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isReachable() const = 0;

signals:
    void reachabilityChanged(bool reachable);
    // For the user: an edit saved while away met a newer version, or was refused.
    void notice(const QString& message);
};
