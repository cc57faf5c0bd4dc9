#include "single_instance.h"

#include <app/utils/log.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray showMessage = QByteArrayLiteral("show\n");

// Creates `folder` private to the user when missing; true when it is the user's own and
// nobody else can write to it (so nobody else can put a socket there).
bool isPrivateFolder(const QString& folder) {
    if (folder.isEmpty())
        return false;
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool fitsSocketAddress(const QString& path) {
    return size_t(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path);
}

QString socketPathFor(const QString& dataDir) {
    const QByteArray hash =
        QCryptographicHash::hash(dataDir.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("lumera-%1.socket").arg(QString::fromLatin1(hash));
    const QString privateTemp = QDir::temp().filePath(QStringLiteral("lumera-%1").arg(::getuid()));
    QStringList candidates;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty())
        candidates.append(QDir(runtimeDir).filePath(name));
    candidates.append(QDir(dataDir).filePath(QStringLiteral("lumera.socket")));
    candidates.append(QDir(privateTemp).filePath(name));
    for (const QString& candidate : candidates) {
        if (fitsSocketAddress(candidate) && isPrivateFolder(QFileInfo(candidate).path()))
            return candidate;
    }
    return {};
}

bool peerIsThisUser(const QLocalSocket& socket) {
#if defined(SO_PEERCRED)
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) ==
               0 &&
           peer.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(socket.socketDescriptor()), &uid, &gid) == 0 && uid == ::getuid();
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString& dataDir, QObject* parent)
    : QObject(parent)
    , m_path(socketPathFor(dataDir)) {}

bool SingleInstance::notifyRunningInstance() {
    if (m_path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(500))
        return false;
    if (!peerIsThisUser(socket)) {
        qCWarning(lcApp).noquote()
            << "ignoring" << m_path << ": it belongs to another user; starting on our own";
        return false;
    }
    socket.write(showMessage);
    socket.waitForBytesWritten(500);
    socket.waitForReadyRead(500); // the first instance answers once it has handled it
    qCInfo(lcApp).noquote() << "Lumera is already running for this data folder: its window "
                               "was shown.";
    return true;
}

bool SingleInstance::listen() {
    if (m_path.isEmpty()) {
        qCWarning(lcApp) << "no private folder for the single-instance channel";
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        // Nobody of ours answered on it: a stale socket of a crashed run, or one that
        // someone else left. The folder is ours, so it can go.
        QFile::remove(m_path);
        if (!m_server->listen(m_path)) {
            qCWarning(lcApp).noquote()
                << "single-instance channel unavailable:" << m_server->errorString();
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsThisUser(*socket)) {
                socket->disconnectFromServer();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (socket->readAll().startsWith(showMessage.trimmed())) {
                    emit activationRequested();
                    socket->write("ok\n");
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}
