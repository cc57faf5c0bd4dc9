#pragma once

#include <QDate>
#include <QDateTime>
#include <QFileInfoList>
#include <QString>
#include <SQLiteCpp/Database.h>

// The copies of one database file kept in the folder `backups` beside it: one file per day
// ("lumera-2026-12-15.db"), the newest `keptCount` of them. Each copy is a consistent
// snapshot made with SQLite's online backup, readable with any SQLite tool.
class DatabaseBackups {
public:
    static constexpr int keptCount = 7;

    explicit DatabaseBackups(QString databasePath);

    QString folder() const;
    // Newest first.
    QFileInfoList list() const;
    // The newest backup's path; empty when there is none.
    QString latest() const;
    bool hasBackupOf(QDate day) const;

    // Copies the open database into the backup of `day` (replacing it), then removes the
    // oldest beyond keptCount. Throws a DatabaseError "resource-exhausted", having written
    // nothing, when the disk lacks the room for a copy.
    void take(SQLite::Database& source, QDate day) const;

    // Checks `backup`, keeps the database file and its log aside under a name with the
    // time and what happened to it ("lumera.db.replaced-…" when it was sound, ".damaged-…"
    // when it failed its check), and puts a copy of the backup in its place. Gives the path
    // the old file was kept under. The database must not be open.
    QString restore(const QString& backup, const QDateTime& now) const;

private:
    QString m_databasePath;
};
