#pragma once

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The backups of the user's data: taken by the backend on its own, restored when the user
// asks (the damaged-data screen).
class BackupService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The newest backup's path; empty when there is none.
    virtual QCoro::Task<QString> latestBackup() = 0;
    // Keeps the current data file aside, puts the newest backup in its place and goes on
    // with it; gives the path the old file was kept under.
    virtual QCoro::Task<QString> restoreLatestBackup() = 0;

signals:
    // A backup was due but not taken (for example, the disk is nearly full).
    void backupSkipped(const QString& reason);
};
