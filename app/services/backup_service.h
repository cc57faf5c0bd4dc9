#pragma once

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The backups of the user's data: taken by the backend on its own (daily, before an import,
// at quit), restored when the user asks (the damaged- or missing-data screen).
class BackupService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The newest backup's path; empty when there is none.
    virtual QCoro::Task<QString> latestBackup() = 0;
    // What putting the newest backup in place would bring back and lose, in words for the
    // user; empty when there is no backup.
    virtual QCoro::Task<QString> describeLatestBackup() = 0;
    // Keeps the current data file aside, puts the newest backup in its place and goes on
    // with it; gives the path the old file was kept under.
    virtual QCoro::Task<QString> restoreLatestBackup() = 0;
    // Backs up the data as it is, before an import changes it. A backup that cannot be
    // taken is told (backupSkipped), never thrown: the import goes on.
    virtual QCoro::Task<> backUpBeforeImport() = 0;

    // Why the data file counts as lost: it is missing or empty in a folder that held data
    // (an account, backups). Empty otherwise, and once a backup was restored.
    QString missingData() const { return m_missingData; }

signals:
    // A backup was due but not taken (for example, the disk is nearly full).
    void backupSkipped(const QString& reason);

protected:
    void setMissingData(const QString& message) { m_missingData = message; }

private:
    QString m_missingData;
};
