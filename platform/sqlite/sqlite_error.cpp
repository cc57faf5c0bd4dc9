/*
 * Turns a SQLiteCpp exception into a DatabaseError. The extended result code selects a fixed code
 * and summary, and the message joins that summary, SQLite's own detail and the path. An I/O error
 * is first checked against the free space on the file's volume, because the choice of code depends
 * on it.
 */
#include "sqlite_error.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <sqlite3.h>

namespace {

struct Meaning {
    const char* code;
    const char* summary;
};

Meaning meaningOf(int extendedCode) {
    // The low byte of an extended code is its primary code, so one case covers a whole family:
    // SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF is 19, SQLITE_CONSTRAINT.
    switch (extendedCode & 0xFF) {
    case SQLITE_FULL:
        return {"resource-exhausted", "The disk is full"};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {"unavailable", "The database is locked by another program"};
    case SQLITE_IOERR:
        return {"unavailable", "The database file could not be read or written"};
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return {"unavailable", "The database file cannot be opened for writing"};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return {"data-loss", "The database file is damaged or is not a database"};
    case SQLITE_CONSTRAINT:
        if (extendedCode == SQLITE_CONSTRAINT_UNIQUE ||
            extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY)
            return {"already-exists", "The document already exists"};
        return {"aborted", "The database refused the write"};
    case SQLITE_NOMEM:
        return {"resource-exhausted", "Out of memory"};
    default:
        return {"internal", "The database failed"};
    }
}

// SQLite reports a disk that fills while it grows its shared-memory or log file as an I/O
// error: the free space tells the two apart.
bool diskIsFull(const QString& path) {
    // 1 MiB rather than zero, since a write can fail for lack of space while a few bytes remain.
    constexpr qint64 nearlyFull = 1 << 20;
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    return storage.isValid() && storage.bytesAvailable() < nearlyFull;
}

} // namespace

DatabaseError sqliteError(const SQLite::Exception& error, const QString& path) {
    QString detail = QString::fromUtf8(error.what());
    int code = error.getExtendedErrorCode();
    if ((code & 0xFF) == SQLITE_IOERR && diskIsFull(path)) {
        code = SQLITE_FULL;
        detail = QStringLiteral("free some space on it and try again");
    }
    const Meaning meaning = meaningOf(code);
    // The three-argument arg() substitutes in one pass, so a "%1" inside the detail or the path
    // stays as it is.
    return DatabaseError(
        QString::fromLatin1(meaning.code),
        QStringLiteral("%1: %2 (%3)").arg(QLatin1String(meaning.summary), detail, path));
}
