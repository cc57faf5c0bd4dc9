#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Keeps Lumera to one running program per user and data folder: a second launch asks
// the first to show its window, then exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);

    // True when another instance answered and was asked to show itself.
    bool notifyRunningInstance();
    // Starts listening for later launches; emits activationRequested for each.
    bool listen();

signals:
    void activationRequested();

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};
