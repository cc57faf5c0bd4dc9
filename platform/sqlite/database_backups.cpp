/*
 * Makes dated copies of the SQLite database, thins out old ones and puts one back. take compares
 * event counts and disk space, copies to a partial file, renames it and then rotates. restore
 * checks the backup, copies it beside the database, moves the current file and its logs aside and
 * renames the copy into place. Event counts guard against loss: a backup with more than twice the
 * data file's events is not overwritten, and the newest such one is not rotated away. The object
 * holds only a path; names and files carry the state, with one backup per day.
 */
#include "database_backups.h"

#include "sqlite_document_file.h"
#include "sqlite_error.h"

#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStorageInfo>
#include <SQLiteCpp/Backup.h>
#include <algorithm>

namespace {

constexpr auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Room left free beside a new copy, so a backup never fills the disk.
constexpr qint64 spareBytes = 64 << 20;
const QString namePrefix = QStringLiteral("lumera-");
const QString nameSuffix = QStringLiteral(".db");
// The empty suffix is the database file itself, the others its write-ahead log files. They must
// move together: a log left behind would lie beside the next file of that name.
const QStringList logSuffixes = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

const char* const countEvents = "SELECT count(*) FROM documents WHERE collection = 'events'";

qint64 eventsIn(SQLite::Database& db) {
    return db.execAndGet(countEvents).getInt64();
}

// The events in the file at `path`; -1 when it cannot be read.
qint64 eventsIn(const QString& path) {
    try {
        SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
        return eventsIn(db);
    } catch (const SQLite::Exception&) {
        // Counts are never below zero, so -1 loses each `held > 2 * count` test: an unreadable
        // backup may be overwritten and is not kept aside.
        return -1;
    }
}

QString events(qint64 count) {
    // %L1 groups the digits by the locale, such as "1,234 events"; zero gives "0 events".
    return count == 1 ? QStringLiteral("1 event") : QStringLiteral("%L1 events").arg(count);
}

QDate dayOf(const QFileInfo& backup) {
    // For "lumera-2024-03-05.db" the base name without its prefix is "2024-03-05".
    return QDate::fromString(backup.completeBaseName().mid(namePrefix.size()), Qt::ISODate);
}

qint64 databaseBytes(SQLite::Database& db) {
    // For example, 1000 pages of 4096 bytes give 4,096,000 bytes.
    return db.execAndGet("PRAGMA page_count").getInt64() *
           db.execAndGet("PRAGMA page_size").getInt64();
}

// A copy of `source` as a new private, self-contained file at `target` (no log beside it).
void copyDatabase(SQLite::Database& source, const QString& target) {
    // NewOnly refuses an existing file, so a leftover must go first. The empty file is made here
    // to give it private permissions before SQLite fills it.
    QFile::remove(target);
    QFile created(target);
    if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFile))
        throw DatabaseError(QStringLiteral("unavailable"),
                            QStringLiteral("The file %1 could not be created: %2")
                                .arg(target, created.errorString()));
    created.close();
    try {
        SQLite::Database copy(QFile::encodeName(target).toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Backup backup(copy, source);
        // Without an argument this asks for all pages in one step.
        backup.executeStep();
        // The copied header carries the source's journal mode, and a copy in WAL mode would get
        // log files when opened.
        copy.exec("PRAGMA journal_mode = DELETE");
    } catch (const SQLite::Exception& e) {
        // Both SQLite objects are closed by now, so the unfinished copy can be removed.
        QFile::remove(target);
        throw sqliteError(e, target);
    }
}

void checkBackup(const QString& backup) {
    try {
        SQLite::Database db(QFile::encodeName(backup).toStdString(), SQLite::OPEN_READONLY);
        const QString damage = structuralDamage(db);
        if (!damage.isEmpty())
            throw DatabaseError(
                QStringLiteral("data-loss"),
                QStringLiteral("The backup %1 is damaged too: %2").arg(backup, damage));
    } catch (const SQLite::Exception& e) {
        throw sqliteError(e, backup);
    }
}

// Whether the file passes the structural check; one that cannot be opened does not.
bool isSound(const QString& path) {
    // A missing file cannot be opened read-only either, so it gives false.
    try {
        SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
        return structuralDamage(db).isEmpty();
    } catch (const SQLite::Exception&) {
        return false;
    }
}

} // namespace

DatabaseBackups::DatabaseBackups(QString databasePath)
    : m_databasePath(std::move(databasePath)) {}

QString DatabaseBackups::folder() const {
    return QFileInfo(m_databasePath).dir().filePath(QStringLiteral("backups"));
}

QFileInfoList DatabaseBackups::list() const {
    // The date in the name sorts them; Reversed puts the newest first.
    return QDir(folder()).entryInfoList(
        {namePrefix + QStringLiteral("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]") + nameSuffix},
        QDir::Files, QDir::Name | QDir::Reversed);
}

QString DatabaseBackups::latest() const {
    const QFileInfoList backups = list();
    return backups.isEmpty() ? QString() : backups.first().filePath();
}

bool DatabaseBackups::hasBackupOf(QDate day) const {
    return QFileInfo::exists(
        QDir(folder()).filePath(namePrefix + day.toString(Qt::ISODate) + nameSuffix));
}

void DatabaseBackups::take(SQLite::Database& source, QDate day) const {
    if (!QDir().mkpath(folder()))
        throw DatabaseError(
            QStringLiteral("unavailable"),
            QStringLiteral("The backup folder %1 could not be created.").arg(folder()));
    const QString target =
        QDir(folder()).filePath(namePrefix + day.toString(Qt::ISODate) + nameSuffix);
    qint64 current = 0;
    try {
        // With 40 events in the data file, a backup of the same day with 81 stops the copy below,
        // as 81 > 80, while one with 80 is replaced. With no events left, a single one in the
        // backup is enough to stop it.
        current = eventsIn(source);
    } catch (const SQLite::Exception& e) {
        throw sqliteError(e, m_databasePath);
    }
    // A file that lost most of its events since this backup must not overwrite it unasked.
    if (const qint64 held = QFileInfo::exists(target) ? eventsIn(target) : -1; held > 2 * current)
        throw DatabaseError(
            QStringLiteral("failed-precondition"),
            QStringLiteral("No backup was made: your data file holds %1, the backup of %2 holds "
                           "%3. That backup is kept as it is; to put it back, quit Lumera and "
                           "start it with --restore-backup.")
                .arg(events(current), day.toString(Qt::ISODate), events(held)));
    // The copy is written while the old backup still exists, so its full size must be free: a 10
    // MB database needs 74 MB with the spare room.
    const qint64 needed = databaseBytes(source) + spareBytes;
    // Negative when the storage cannot be examined; the space check is then skipped.
    const qint64 available = QStorageInfo(folder()).bytesAvailable();
    if (available >= 0 && available < needed)
        throw DatabaseError(QStringLiteral("resource-exhausted"),
                            QStringLiteral("No backup was made: the disk has %1 MB free, and a "
                                           "backup needs %2 MB.")
                                .arg(available >> 20)
                                .arg(needed >> 20));
    // Written beside, then renamed: a copy cut short never replaces a good one.
    const QString partial = target + QStringLiteral(".partial");
    copyDatabase(source, partial);
    // QFile::rename does not overwrite, so the old backup must go first. The new copy is already
    // complete at this point.
    QFile::remove(target);
    if (!QFile::rename(partial, target))
        throw DatabaseError(QStringLiteral("unavailable"),
                            QStringLiteral("The backup %1 could not be written.").arg(target));
    // Rotates only after the new backup is in place, so that it is counted too.
    rotate(current);
}

// The newest keptCount backups stay. Among the older ones the newest of each week stays, for up to
// weeksKept weeks, and the rest can be removed.
void DatabaseBackups::rotate(qint64 currentEvents) const {
    const QFileInfoList backups = list();
    QFileInfoList removable;
    QSet<QDate> weeks; // each by its Monday
    for (qsizetype i = keptCount; i < backups.size(); ++i) {
        const QDate day = dayOf(backups[i]);
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back 2 days and a
        // Sunday 6.
        const QDate monday = day.addDays(1 - day.dayOfWeek());
        // The list runs from newest to oldest, so the first backup met in a week is its newest.
        // Weeks without a backup do not use up a place.
        if (weeks.size() < weeksKept && !weeks.contains(monday))
            weeks.insert(monday);
        else
            removable.append(backups[i]);
    }
    if (removable.isEmpty())
        return;
    // The newest backup that still holds what the file lost stays, however old it is.
    for (const QFileInfo& backup : backups) {
        // Looks at all backups, not only the removable ones. With 10 events in the data file and
        // backups of 12, 25 and 30, the one with 25 is chosen.
        const qint64 held = eventsIn(backup.filePath());
        if (held <= 2 * currentEvents)
            continue;
        // If the chosen backup was staying anyway, nothing is removed from the list and no warning
        // is written. Either way the search ends, and older ones get no such protection.
        if (removable.removeOne(backup))
            qCWarning(lcApp).noquote()
                << QStringLiteral("backup %1 kept aside: it holds %2, the data file only %3")
                       .arg(backup.filePath(), events(held), events(currentEvents));
        break;
    }
    for (const QFileInfo& backup : removable)
        QFile::remove(backup.filePath());
}

// Opens the backup, attaches the data file to the same connection and compares their events by id
// and data.
QString DatabaseBackups::describe(const QString& backup) const {
    const QDateTime taken = QFileInfo(backup).lastModified();
    const QString time =
        taken.toString(taken.date() == QDate::currentDate() ? QStringLiteral("HH:mm")
                                                            : QStringLiteral("d MMMM HH:mm"));
    try {
        SQLite::Database db(QFile::encodeName(backup).toStdString(), SQLite::OPEN_READONLY);
        const qint64 held = eventsIn(db);
        QString text = QStringLiteral("The backup of %1 holds %2")
                           .arg(taken.toString(QStringLiteral("d MMMM yyyy, HH:mm")), events(held));
        // The size is 0 for a missing file as well as an empty one.
        if (QFileInfo(m_databasePath).size() == 0)
            return text + QStringLiteral("; your data file is missing or empty.");
        // A data file that cannot be read only shortens the text; a backup that cannot be read is
        // an error, thrown by the outer handler.
        try {
            SQLite::Statement attach(db, "ATTACH DATABASE ? AS current");
            attach.bind(1, QFile::encodeName(m_databasePath).toStdString());
            attach.exec();
            const qint64 now =
                db.execAndGet("SELECT count(*) FROM current.documents WHERE collection = 'events'")
                    .getInt64();
            const qint64 added =
                db.execAndGet("SELECT count(*) FROM current.documents c WHERE c.collection = "
                              "'events' AND NOT EXISTS (SELECT 1 FROM main.documents b WHERE "
                              "b.collection = 'events' AND b.id = c.id)")
                    .getInt64();
            // IS NOT also counts a change to or from NULL, which `<>` would miss.
            const qint64 changed =
                db.execAndGet("SELECT count(*) FROM current.documents c JOIN main.documents b "
                              "ON b.collection = 'events' AND b.id = c.id WHERE c.collection = "
                              "'events' AND b.data IS NOT c.data")
                    .getInt64();
            // now - added is the number of events in both files; the rest of the backup's events
            // exist only there. With 10 held, 9 now and 2 added, 7 are in both and 3 come back.
            const qint64 back = held - (now - added);
            text += QStringLiteral("; your data file holds %1.").arg(events(now));
            if (added == 1)
                text +=
                    QStringLiteral(" The event added after %1 is not in this backup.").arg(time);
            else if (added > 1)
                text += QStringLiteral(" The %1 added after %2 are not in this backup.")
                            .arg(events(added), time);
            if (changed > 0)
                text += QStringLiteral(" %1 changed since go back to how %2 then.")
                            .arg(events(changed), changed == 1 ? QStringLiteral("it was")
                                                               : QStringLiteral("they were"));
            if (back > 0)
                text += QStringLiteral(" It brings back %1 that your data file no longer holds.")
                            .arg(events(back));
            if (added == 0 && changed == 0 && back == 0)
                text += QStringLiteral(" Nothing is lost: both hold the same events.");
            return text;
        } catch (const SQLite::Exception&) {
            return text + QStringLiteral("; your data file cannot be read to compare.");
        }
    } catch (const SQLite::Exception& e) {
        throw sqliteError(e, backup);
    }
}

QString DatabaseBackups::restore(const QString& backup, const QDateTime& now) const {
    // Comes before any file is touched, so a damaged backup leaves the data file where it is.
    checkBackup(backup);
    const QString restoring = m_databasePath + QStringLiteral(".restoring");
    {
        // The block closes the backup before files are moved. The copy is made while the data file
        // is still in place, so a failure here changes nothing about it.
        SQLite::Database source(QFile::encodeName(backup).toStdString(), SQLite::OPEN_READONLY);
        copyDatabase(source, restoring);
    }
    // The name says what happened to the file: a sound one was only replaced. Two restores
    // within one second must not meet on the same name: count on.
    const QString stamp =
        m_databasePath +
        (isSound(m_databasePath) ? QStringLiteral(".replaced-") : QStringLiteral(".damaged-")) +
        now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A name counts as taken if the file or either log exists under it. The numbers start at 2,
    // giving "-2", then "-3".
    QString aside = stamp;
    for (int n = 2;
         std::any_of(std::begin(logSuffixes), std::end(logSuffixes),
                     [&](const QString& suffix) { return QFileInfo::exists(aside + suffix); });
         ++n)
        aside = stamp + QStringLiteral("-%1").arg(n);
    for (const QString& suffix : logSuffixes) {
        const QString file = m_databasePath + suffix;
        // A file that does not exist is skipped, so a database without logs, or no database at
        // all, is no error.
        if (QFileInfo::exists(file) && !QFile::rename(file, aside + suffix))
            throw DatabaseError(QStringLiteral("unavailable"),
                                QStringLiteral("The file %1 could not be moved aside to %2.")
                                    .arg(file, aside + suffix));
    }
    // The copy lies in the database's own folder, so this is a rename within one directory and not
    // a second copy.
    if (!QFile::rename(restoring, m_databasePath))
        throw DatabaseError(QStringLiteral("unavailable"),
                            QStringLiteral("The backup could not be put in place of %1; your old "
                                           "file is kept as %2.")
                                .arg(m_databasePath, aside));
    // The name is returned even if there was no old file to move.
    return aside;
}
