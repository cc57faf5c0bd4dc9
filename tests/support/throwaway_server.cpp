/*
 * Drives the server script through one cluster's life: the constructor starts it and keeps the
 * folder the script prints, later calls pass that folder back, and the destructor stops it. An
 * empty folder marks a failed start, with the reason in m_failure.
 */
#include "throwaway_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

QString script() {
    return QDir(QStringLiteral(LUMERA_SOURCE_DIR)).filePath("scripts/lumera-throwaway-server");
}

QByteArray readLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().trimmed();
}

} // namespace

ThrowawayServer::ThrowawayServer() {
    QProcess start;
    // Standard output must hold nothing but the folder path; error text is read separately for
    // m_failure.
    start.setProcessChannelMode(QProcess::SeparateChannels);
    start.start(script(), {QStringLiteral("start")});
    // Blocks for up to two minutes; a timeout counts as a failed start.
    if (!start.waitForFinished(120000) || start.exitCode() != 0) {
        m_failure = QStringLiteral("the throwaway server did not start: %1")
                        .arg(QString::fromUtf8(start.readAllStandardError()));
        return;
    }
    m_folder = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
    m_client = readLine(QDir(m_folder).filePath("client.conninfo"));
    m_admin = readLine(QDir(m_folder).filePath("admin.conninfo"));
}

ThrowawayServer::~ThrowawayServer() {
    if (m_folder.isEmpty())
        return;
    QProcess::execute(script(), {QStringLiteral("stop"), m_folder});
}

QString ThrowawayServer::logFile() const {
    return QDir(m_folder).filePath(QStringLiteral("server.log"));
}

bool ThrowawayServer::halt() {
    return QProcess::execute(script(), {QStringLiteral("halt"), m_folder}) == 0;
}

bool ThrowawayServer::resume() {
    return QProcess::execute(script(), {QStringLiteral("resume"), m_folder}) == 0;
}
