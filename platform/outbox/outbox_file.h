#pragma once

#include <platform/common/outbox_entry.h>

#include <QList>
#include <QString>
#include <memory>

namespace SQLite {
class Database;
}

// The outbox's entries in a SQLite file of the data folder, readable by the user alone, in
// the order they were queued. A queued entry is on disk (fully synced) before add() returns,
// so that it survives quitting, a crash and a power cut.
class OutboxFile {
public:
    // Opens or creates the file. Throws a DatabaseError "unavailable" when it cannot be used.
    explicit OutboxFile(const QString& path);
    ~OutboxFile();

    void add(const OutboxEntry& entry);
    void remove(const QString& entryId);
    // Every entry, oldest first. An entry that cannot be read is logged and left out (and
    // kept in the file).
    QList<OutboxEntry> entries() const;

    // An entry's changes in their stored form, and back; server-timestamp markers kept.
    static QByteArray encode(const QList<OutboxEntry::Change>& changes);
    static QList<OutboxEntry::Change> decode(const QByteArray& stored);

private:
    QString m_path;
    std::unique_ptr<SQLite::Database> m_db;
};
