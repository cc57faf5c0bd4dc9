#pragma once

#include <QDate>
#include <QDateTime>
#include <QFileInfoList>
#include <QString>
#include <SQLiteCpp/Database.h>

// The copies of one database file kept in the folder `backups` beside it: one file per day
// ("lumera-2026-12-15.db"), the newest `keptCount` of them and the newest of each of the
// `weeksKept` weeks before those. Each copy is a consistent snapshot made with SQLite's
// online backup, readable with any SQLite tool. A file that lost most of its events never
// pushes out the last copy that still has them.
class DatabaseBackups {
public:
    static constexpr int keptCount = 7;
    static constexpr int weeksKept = 4;

    explicit DatabaseBackups(QString databasePath);

    QString folder() const;
    // Newest first.
    QFileInfoList list() const;
    // The newest backup's path; empty when there is none.
    QString latest() const;
    bool hasBackupOf(QDate day) const;

    // Copies the open database into the backup of `day` (replacing it), then removes the
    // backups no longer kept. Throws a DatabaseError, having written nothing, when the disk
    // lacks the room for a copy ("resource-exhausted"), or when the backup of `day` holds
    // more than twice the events of the database ("failed-precondition": it is kept).
    void take(SQLite::Database& source, QDate day) const;

    // What putting `backup` in place of the database brings back and what it loses, in
    // words for the user: its time, both event counts, the events added or changed since.
    QString describe(const QString& backup) const;

    // Checks `backup`, keeps the database file and its log aside under a name with the
    // time and what happened to it ("lumera.db.replaced-…" when it was sound, ".damaged-…"
    // when it failed its check), and puts a copy of the backup in its place. Gives the path
    // the old file was kept under. The database must not be open.
    QString restore(const QString& backup, const QDateTime& now) const;

private:
    // Removes the backups beyond the days and weeks kept, but the newest one that holds more
    // than twice `currentEvents`.
    void rotate(qint64 currentEvents) const;

    QString m_databasePath;
};
