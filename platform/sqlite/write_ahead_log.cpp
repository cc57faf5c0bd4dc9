#include "write_ahead_log.h"

#include <app/utils/log.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <mutex>
#include <optional>
#include <sqlite3.h>

namespace {

constexpr qint64 logHeaderSize = 32;
constexpr qint64 frameHeaderSize = 24;

// The frames SQLite said it recovered, by the log's path as SQLite names it.
struct Recoveries {
    std::mutex lock;
    QHash<QString, qint64> frames;
};

Recoveries& recoveries() {
    static Recoveries instance;
    return instance;
}

QString canonical(const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QFileInfo(path).absoluteFilePath() : resolved;
}

void noteSqliteLog(void*, int code, const char* message) {
    if (code != SQLITE_NOTICE_RECOVER_WAL)
        return;
    // "recovered %d frames from WAL file %s"
    const QString text = QString::fromUtf8(message);
    static const QString prefix = QStringLiteral("recovered ");
    static const QString middle = QStringLiteral(" frames from WAL file ");
    const qsizetype split = text.indexOf(middle);
    if (!text.startsWith(prefix) || split < 0)
        return;
    bool ok = false;
    const qint64 frames = text.mid(prefix.size(), split - prefix.size()).toLongLong(&ok);
    if (!ok)
        return;
    const QString log = canonical(text.mid(split + middle.size()));
    Recoveries& all = recoveries();
    const std::lock_guard guard(all.lock);
    all.frames.insert(log, frames);
}

// SQLite takes its error log only before its first connection: set while the program loads.
const bool listening = [] {
    return sqlite3_config(SQLITE_CONFIG_LOG, noteSqliteLog, nullptr) == SQLITE_OK;
}();

// The frames up to the last commit that carries the log's salts: frames of an older log
// (a restarted log keeps the file's length) have other salts, and frames after the last
// commit (a write cut off) were never committed.
qint64 committedFrames(const QString& log, QByteArray& salts) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(logHeaderSize);
    if (header.size() < logHeaderSize)
        return 0;
    const qint64 pageSize = qFromBigEndian<quint32>(header.constData() + 8);
    if (pageSize < 512 || pageSize > 65536)
        return 0;
    salts = header.mid(16, 8);
    const qint64 frames = (file.size() - logHeaderSize) / (pageSize + frameHeaderSize);
    qint64 lastCommit = 0;
    for (qint64 frame = 1; frame <= frames; ++frame) {
        if (!file.seek(logHeaderSize + (frame - 1) * (pageSize + frameHeaderSize)))
            break;
        const QByteArray frameHeader = file.read(frameHeaderSize);
        if (frameHeader.size() < frameHeaderSize)
            break;
        const bool commits = qFromBigEndian<quint32>(frameHeader.constData() + 4) != 0;
        if (commits && frameHeader.mid(8, 8) == salts)
            lastCommit = frame;
    }
    return lastCommit;
}

// The frames of the log that the open connections share, from the index's header in the
// -shm file (in the machine's byte order), while it describes the log of `salts`: another
// program that had the file open when it was opened recovered it, or wrote more, and a
// restarted log is another log.
std::optional<qint64> indexedFrames(const QString& log, const QByteArray& salts) {
    QFile index(log.chopped(4) + QStringLiteral("-shm"));
    if (!index.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = index.read(48);
    if (header.size() < 48 || header.mid(32, 8) != salts)
        return std::nullopt;
    return qFromUnaligned<quint32>(header.constData() + 16);
}

} // namespace

LogRecovery::LogRecovery(const QString& databasePath)
    : m_log(canonical(databasePath + QStringLiteral("-wal")))
    , m_committedFrames(committedFrames(m_log, m_salts)) {
    if (!listening)
        qCWarning(lcApp) << "SQLite's recovery notices are not heard: a damaged log goes unseen";
    Recoveries& all = recoveries();
    const std::lock_guard guard(all.lock);
    all.frames.remove(m_log); // of an earlier opening
}

QString LogRecovery::lostFrames() const {
    if (m_committedFrames == 0)
        return {};
    std::optional<qint64> recovered;
    {
        Recoveries& all = recoveries();
        const std::lock_guard guard(all.lock);
        if (const auto found = all.frames.constFind(m_log); found != all.frames.cend())
            recovered = found.value();
    }
    // SQLite says nothing when it recovers no frame at all, or when it had no need to.
    if (!recovered)
        recovered = indexedFrames(m_log, m_salts);
    if (!recovered || *recovered >= m_committedFrames)
        return {};
    return QStringLiteral("its write-ahead log %1 held %2 saved pages, of which only %3 could "
                          "be read: the latest changes are missing")
        .arg(m_log)
        .arg(m_committedFrames)
        .arg(*recovered);
}

void checkpointAtRest(SQLite::Database& db, int busyTimeoutMs) {
    sqlite3* handle = db.getHandle();
    sqlite3_busy_timeout(handle, 0);
    const int result =
        sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    if (result != SQLITE_OK && result != SQLITE_BUSY)
        qCWarning(lcApp).noquote() << "checkpoint failed:" << sqlite3_errstr(result);
}

void keepLogAtClose(SQLite::Database& db) {
    sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}
