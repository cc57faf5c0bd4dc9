#include "sqlite_document_file.h"

#include "sqlite_error.h"

#include <platform/common/read_only_file.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <SQLiteCpp/Transaction.h>
#include <iterator>
#include <sqlite3.h>
#include <string>

namespace {

constexpr auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Step i brings the schema from version i to i + 1. Add steps; never change a released one.
//
// documents: one row per document, its data as JSON text.
// fields: one row per top-level scalar of each document (typed key of DocumentCodec::IndexKey),
// kept in the same transaction as the document, so that an equality query is an index search.
const char* const migrationSteps[] = {
    R"sql(
CREATE TABLE documents (
    doc INTEGER PRIMARY KEY,
    collection TEXT NOT NULL,
    id TEXT NOT NULL,
    data TEXT NOT NULL,
    UNIQUE (collection, id)
) STRICT;
CREATE TABLE fields (
    doc INTEGER NOT NULL,
    field TEXT NOT NULL,
    collection TEXT NOT NULL,
    type INTEGER NOT NULL,
    value ANY NOT NULL,
    PRIMARY KEY (doc, field)
) STRICT, WITHOUT ROWID;
CREATE INDEX fields_by_value ON fields (collection, field, type, value);
)sql",
    // Events written before they carried day numbers get them (Julian day numbers of their first
    // and last day, as EventModel writes them), so that a range of days finds them. A document
    // that is not JSON, or whose dates are not integers or fall outside the years 0 to 9999, is
    // left as it was.
    R"sql(
UPDATE documents SET data = json_set(data, '$.startDay', days.first, '$.endDay', days.last)
FROM (
    SELECT doc AS dayDoc,
        CAST(julianday(printf('%04d-01-01', json_extract(json, '$.dateStart.year')),
                       printf('%+d months', json_extract(json, '$.dateStart.month')),
                       printf('%+d days', json_extract(json, '$.dateStart.date') - 1))
             + 0.5 AS INTEGER) AS first,
        CAST(julianday(printf('%04d-01-01', json_extract(json, '$.dateEnd.year')),
                       printf('%+d months', json_extract(json, '$.dateEnd.month')),
                       printf('%+d days', json_extract(json, '$.dateEnd.date') - 1))
             + 0.5 AS INTEGER) AS last
    FROM (SELECT doc, CASE WHEN json_valid(data) THEN data END AS json
          FROM documents WHERE collection = 'events')
    WHERE json_type(json, '$.dateStart.year') = 'integer'
      AND json_type(json, '$.dateStart.month') = 'integer'
      AND json_type(json, '$.dateStart.date') = 'integer'
      AND json_type(json, '$.dateEnd.year') = 'integer'
      AND json_type(json, '$.dateEnd.month') = 'integer'
      AND json_type(json, '$.dateEnd.date') = 'integer'
      AND json_extract(json, '$.dateStart.year') BETWEEN 0 AND 9999
      AND json_extract(json, '$.dateEnd.year') BETWEEN 0 AND 9999
) AS days
WHERE doc = days.dayDoc AND days.first IS NOT NULL AND days.last IS NOT NULL;
INSERT OR REPLACE INTO fields (doc, field, collection, type, value)
    SELECT doc, key, 'events', 2, json_extract(data, '$.' || key)
    FROM documents, (SELECT 'startDay' AS key UNION ALL SELECT 'endDay')
    WHERE collection = 'events' AND json_valid(data)
      AND json_type(CASE WHEN json_valid(data) THEN data END, '$.' || key) = 'integer';
)sql",
};
constexpr int currentVersion = int(std::size(migrationSteps));

// "Lumr": marks a file as Lumera's, so that another program's database is never taken over.
constexpr int lumeraApplicationId = 0x4C756D72;

void createPrivateFile(const QString& path) {
    if (QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFile) && !file.exists())
        throw DatabaseError(QStringLiteral("unavailable"),
                            QStringLiteral("The database file %1 could not be created: %2")
                                .arg(path, file.errorString()));
}

// Reads the header and the schema: a damaged or foreign file fails here, still untouched.
void checkReadable(SQLite::Database& db) {
    db.execAndGet("SELECT count(*) FROM sqlite_schema");
}

DatabaseError damagedFile(const QString& path, const QString& detail) {
    return DatabaseError(QStringLiteral("data-loss"),
                         QStringLiteral("The database file is damaged: %1 (%2)").arg(detail, path));
}

// A log with at least one frame holds pages that the main file may not have yet.
bool logHoldsPages(const QString& path) {
    constexpr qint64 logHeaderSize = 32;
    return QFileInfo(path + QStringLiteral("-wal")).size() > logHeaderSize;
}

// SQLite reads a file that was cut short without complaint until a query reaches a missing
// page: compare the size its header records with the size of the file. When a checkpoint was
// cut short (a full disk), the missing pages are still in the log; the structural check
// after opening reads them there.
void checkComplete(const QString& path) {
    if (logHoldsPages(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // SQLite has just read it: nothing new to say
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return; // a new, empty file
    const auto field = [&](int offset) {
        return qFromBigEndian<quint32>(header.constData() + offset);
    };
    // The recorded page count holds only while the change counter matches its copy.
    if (field(92) != field(24))
        return;
    const quint16 pageSizeField = qFromBigEndian<quint16>(header.constData() + 16);
    const qint64 pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const qint64 expected = qint64(field(28)) * pageSize;
    if (file.size() < expected)
        throw damagedFile(
            path,
            QStringLiteral("it ends after %1 of its %2 bytes").arg(file.size()).arg(expected));
}

// Refuses another program's database, and a Lumera file whose schema version was lost
// (migrating it would fail half-way, on tables that already exist).
void checkOwnership(SQLite::Database& db, const QString& path) {
    const int applicationId = db.execAndGet("PRAGMA application_id").getInt();
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    const int objects = db.execAndGet("SELECT count(*) FROM sqlite_schema").getInt();
    const bool hasDocuments =
        db.execAndGet("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                      "('documents', 'fields')")
            .getInt() == 2;
    if (applicationId == lumeraApplicationId || (applicationId == 0 && hasDocuments)) {
        if (version == 0 && objects > 0)
            throw damagedFile(path, QStringLiteral("its schema version is missing"));
        return;
    }
    if (applicationId == 0 && objects == 0)
        return; // new
    throw DatabaseError(
        QStringLiteral("failed-precondition"),
        QStringLiteral("The file %1 is not a Lumera database: it belongs to another "
                       "program. Move it elsewhere, or start Lumera with "
                       "--data-dir and another folder.")
            .arg(path));
}

void configure(SQLite::Database& db, const QString& path) {
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // Takes effect only in a new file (an existing one keeps its page size). Every saved
    // event writes each page it touches to the log whole: 16 KB pages made a save cost
    // 60 KB of log, and a nearly full disk refused writes long before the data filled it.
    db.exec("PRAGMA page_size = 4096");
    if (db.execAndGet("PRAGMA journal_mode = WAL").getString() != "wal")
        throw DatabaseError(
            QStringLiteral("unavailable"),
            QStringLiteral("The database file %1 cannot use a write-ahead log.").arg(path));
    db.exec("PRAGMA synchronous = FULL");
    // A modest cache: the live results keep what they need of each document, and every
    // megabyte here stays in the program's memory once a large search has filled it. (A
    // large deletion spills pages to the log early and commits a little later, after the
    // view has already dropped its events.)
    db.exec("PRAGMA cache_size = -4096");
}

void migrate(SQLite::Database& db, const QString& path) {
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    if (version > currentVersion)
        throw DatabaseError(QStringLiteral("failed-precondition"),
                            QStringLiteral("The database file %1 was written by a newer version "
                                           "of Lumera (schema %2; this version knows %3).")
                                .arg(path)
                                .arg(version)
                                .arg(currentVersion));
    if (version == currentVersion) {
        // Files written before the mark was introduced get it on their next start.
        if (db.execAndGet("PRAGMA application_id").getInt() == 0) {
            db.exec("PRAGMA application_id = " + std::to_string(lumeraApplicationId));
            transaction.commit();
        }
        return;
    }
    for (int step = version; step < currentVersion; ++step)
        db.exec(migrationSteps[step]);
    db.exec("PRAGMA user_version = " + std::to_string(currentVersion));
    db.exec("PRAGMA application_id = " + std::to_string(lumeraApplicationId));
    transaction.commit();
}

// SQLite reads a log only through its index beside it (the -shm file), which a read-only
// folder cannot take when it is missing. The file and its log are then copied to a private
// temporary folder, the log folded into the copy there, and the copy read as immutable; it
// is removed at once (the open connection keeps it until it closes).
SQLite::Database openFoldedCopy(const QString& path) {
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("lumera.db"));
    if (!folder.isValid() || !QFile::copy(path, copy) ||
        !QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")))
        throw DatabaseError(QStringLiteral("unavailable"),
                            QStringLiteral("The database file %1 has changes in its log that "
                                           "cannot be read in its read-only folder, and no "
                                           "temporary copy could be made.")
                                .arg(path));
    {
        SQLite::Database writable(QFile::encodeName(copy).toStdString(), SQLite::OPEN_READWRITE);
        writable.exec("PRAGMA journal_mode = DELETE"); // folds the log in and removes it
    }
    return SQLite::Database(ReadOnlyFile::uri(copy), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
}

// A read-only connection that creates nothing beside the file.
SQLite::Database openForReading(const QString& path) {
    const bool logIndexMissing = logHoldsPages(path) &&
                                 !QFileInfo::exists(path + QStringLiteral("-shm")) &&
                                 !QFileInfo(QFileInfo(path).absolutePath()).isWritable();
    if (logIndexMissing)
        return openFoldedCopy(path);
    return SQLite::Database(ReadOnlyFile::uri(path), SQLite::OPEN_READONLY | SQLite::OPEN_URI,
                            busyTimeoutMs);
}

// A file this user may not write, read as it is: nothing is created, configured or migrated.
SQLite::Database openReadOnly(const QString& path, const QString& reason) {
    if (!QFileInfo::exists(path))
        throw DatabaseError(QStringLiteral("unavailable"),
                            QStringLiteral("%1, and it holds no database file yet, so Lumera "
                                           "cannot create one. Give yourself write permission "
                                           "to it (chmod u+w), or start Lumera with --data-dir "
                                           "and another folder.")
                                .arg(reason));
    SQLite::Database db = openForReading(path);
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    checkReadable(db);
    checkComplete(path);
    checkOwnership(db, path);
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    if (version != currentVersion)
        throw DatabaseError(QStringLiteral("failed-precondition"),
                            QStringLiteral("%1, and the database file %2 needs schema %3 to be "
                                           "read (it has %4), which cannot be written.")
                                .arg(reason, path)
                                .arg(currentVersion)
                                .arg(version));
    db.exec("PRAGMA cache_size = -4096");
    return db;
}

} // namespace

SQLite::Database openDocumentFile(const QString& path) {
    try {
        if (const QString reason = ReadOnlyFile::reason(path); !reason.isEmpty())
            return openReadOnly(path, reason);
        createPrivateFile(path);
        SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE,
                            busyTimeoutMs);
        if (sqlite3_db_readonly(db.getHandle(), "main") == 1)
            throw DatabaseError(QStringLiteral("unavailable"),
                                QStringLiteral("The database file %1 cannot be opened for "
                                               "writing.")
                                    .arg(path));
        checkReadable(db);
        checkComplete(path);
        checkOwnership(db, path);
        configure(db, path);
        migrate(db, path);
        return db;
    } catch (const SQLite::Exception& e) {
        throw sqliteError(e, path);
    }
}

SQLite::Database openDocumentFileForChecks(const QString& path) {
    try {
        if (!ReadOnlyFile::reason(path).isEmpty())
            return openForReading(path);
        return SQLite::Database(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
    } catch (const SQLite::Exception& e) {
        throw sqliteError(e, path);
    }
}

QString structuralDamage(SQLite::Database& db) {
    SQLite::Statement check(db, "PRAGMA quick_check(1)");
    if (!check.executeStep())
        return QStringLiteral("the structural check gave no answer");
    const QString answer = QString::fromStdString(check.getColumn(0).getString());
    if (answer == QLatin1String("ok"))
        return {};
    return QString(answer).remove(QStringLiteral("*** in database main ***")).simplified();
}
