/*
 * Finds out whether a SQLite file can be written, and picks the URI to read it by.
 */
#include "read_only_file.h"

#include <QFileInfo>
#include <QUrl>

namespace ReadOnlyFile {

QString reason(const QString& path) {
    // SQLite creates its log and index in this folder, so a writable file alone is not enough.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isWritable())
        return QStringLiteral("The data folder %1 is read-only").arg(folder.filePath());
    for (const QString& file :
         {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        const QFileInfo info(file);
        if (info.exists() && !info.isWritable())
            return QStringLiteral("The file %1 is read-only").arg(file);
    }
    return {};
}

std::string uri(const QString& path) {
    constexpr qint64 logHeaderSize = 32;
    // The size is 0 for a missing log, which therefore counts as one without pages.
    const bool logHoldsPages = QFileInfo(path + QStringLiteral("-wal")).size() > logHeaderSize;
    const QByteArray file = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    return (file + (logHoldsPages ? "?mode=ro" : "?immutable=1")).toStdString();
}

} // namespace ReadOnlyFile
