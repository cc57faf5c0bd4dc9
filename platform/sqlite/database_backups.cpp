#include "database_backups.h"

#include "sqlite_document_file.h"
#include "sqlite_error.h"

#include <app/utils/errors.h>

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <SQLiteCpp/Backup.h>
#include <algorithm>

namespace {

constexpr auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Room left free beside a new copy, so a backup never fills the disk.
constexpr qint64 spareBytes = 64 << 20;
const QString namePrefix = QStringLiteral("lumera-");
const QString nameSuffix = QStringLiteral(".db");
const QStringList logSuffixes = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

qint64 databaseBytes(SQLite::Database& db) {
    return db.execAndGet("PRAGMA page_count").getInt64() *
           db.execAndGet("PRAGMA page_size").getInt64();
}

// A copy of `source` as a new private, self-contained file at `target` (no log beside it).
void copyDatabase(SQLite::Database& source, const QString& target) {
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
        backup.executeStep();
        copy.exec("PRAGMA journal_mode = DELETE");
    } catch (const SQLite::Exception& e) {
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
    const qint64 needed = databaseBytes(source) + spareBytes;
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
    QFile::remove(target);
    if (!QFile::rename(partial, target))
        throw DatabaseError(QStringLiteral("unavailable"),
                            QStringLiteral("The backup %1 could not be written.").arg(target));
    const QFileInfoList backups = list();
    for (qsizetype i = keptCount; i < backups.size(); ++i)
        QFile::remove(backups[i].filePath());
}

QString DatabaseBackups::restore(const QString& backup, const QDateTime& now) const {
    checkBackup(backup);
    const QString restoring = m_databasePath + QStringLiteral(".restoring");
    {
        SQLite::Database source(QFile::encodeName(backup).toStdString(), SQLite::OPEN_READONLY);
        copyDatabase(source, restoring);
    }
    // The name says what happened to the file: a sound one was only replaced. Two restores
    // within one second must not meet on the same name: count on.
    const QString stamp =
        m_databasePath +
        (isSound(m_databasePath) ? QStringLiteral(".replaced-") : QStringLiteral(".damaged-")) +
        now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stamp;
    for (int n = 2;
         std::any_of(std::begin(logSuffixes), std::end(logSuffixes),
                     [&](const QString& suffix) { return QFileInfo::exists(aside + suffix); });
         ++n)
        aside = stamp + QStringLiteral("-%1").arg(n);
    for (const QString& suffix : logSuffixes) {
        const QString file = m_databasePath + suffix;
        if (QFileInfo::exists(file) && !QFile::rename(file, aside + suffix))
            throw DatabaseError(QStringLiteral("unavailable"),
                                QStringLiteral("The file %1 could not be moved aside to %2.")
                                    .arg(file, aside + suffix));
    }
    if (!QFile::rename(restoring, m_databasePath))
        throw DatabaseError(QStringLiteral("unavailable"),
                            QStringLiteral("The backup could not be put in place of %1; your old "
                                           "file is kept as %2.")
                                .arg(m_databasePath, aside));
    return aside;
}
