#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Keeps Lumera to one running program per user and data folder: a second launch asks
// the first to show its window, then exits. The channel is a local socket in a folder only
// the user can write to ($XDG_RUNTIME_DIR, else the data folder, else a private folder in
// the temporary folder), and each side talks only to a peer of the same OS user: a socket
// that someone else put there is ignored, never obeyed.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dataDir, QObject* parent = nullptr);

    // Where the channel lives.
    QString socketPath() const { return m_path; }

    // True when another instance of this user answered and was asked to show itself.
    bool notifyRunningInstance();
    // Starts listening for later launches; emits activationRequested for each.
    bool listen();

signals:
    void activationRequested();

private:
    QString m_path;
    QLocalServer* m_server = nullptr;
};
