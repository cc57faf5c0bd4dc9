#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// Keeps Lumera to one running program per user and data folder: a second launch asks
// the first to show its window, then exits. The folder is known by its canonical path, so a
// symlink to it is the same folder. A lock file beside the channel decides which launch runs,
// also when several start at once; the channel is a local socket in the data folder (else in
// $XDG_RUNTIME_DIR, else a private folder in the temporary folder), in a folder only the user
// can write to, and each side talks only to a peer of the same OS user: a socket that someone
// else put there is ignored, never obeyed.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dataDir, QObject* parent = nullptr);

    // Where the channel lives.
    QString socketPath() const { return m_path; }

    // True when another instance of this user holds the folder: it was asked to show itself
    // (or, if it did not answer in time, this launch must not run beside it). False when this
    // instance now holds the folder.
    bool notifyRunningInstance();
    // Starts listening for later launches; emits activationRequested for each.
    bool listen();

signals:
    void activationRequested();

private:
    bool askToShow();

    QString m_path;
    QLockFile m_lock;
    QLocalServer* m_server = nullptr;
};
