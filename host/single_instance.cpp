#include "single_instance.h"

#include <app/utils/log.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray showMessage = QByteArrayLiteral("show\n");

constexpr auto privateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// How long a launch waits for the instance that holds the folder to answer: it takes the
// lock just before it listens, so only a program that hangs makes this wait run out.
constexpr int answerTimeoutMs = 5000;
constexpr int retryMs = 20;

// Creates `folder` private to the user when missing; true when it is the user's own, this
// process may write to it and nobody else can (so nobody else can put a socket there).
bool isPrivateFolder(const QString& folder) {
    if (folder.isEmpty())
        return false;
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, privateFolder);
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    return ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           ::access(name.constData(), W_OK) == 0;
}

// The data folder by its canonical path: one folder, however it is reached.
QString canonicalFolder(const QString& dataDir) {
    if (!QFileInfo::exists(dataDir) && QDir().mkpath(dataDir))
        QFile::setPermissions(dataDir, privateFolder);
    const QString canonical = QFileInfo(dataDir).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(dataDir).absolutePath()) : canonical;
}

bool fitsSocketAddress(const QString& path) {
    return size_t(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path);
}

// The data folder itself comes first: every launch finds the channel there, whatever its
// environment says. Elsewhere the channel is named after the folder's canonical path.
QString socketPathFor(const QString& dataDir) {
    const QByteArray hash =
        QCryptographicHash::hash(dataDir.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("lumera-%1.socket").arg(QString::fromLatin1(hash));
    const QString privateTemp = QDir::temp().filePath(QStringLiteral("lumera-%1").arg(::getuid()));
    QStringList candidates{QDir(dataDir).filePath(QStringLiteral("lumera.socket"))};
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty())
        candidates.append(QDir(runtimeDir).filePath(name));
    candidates.append(QDir(privateTemp).filePath(name));
    for (const QString& candidate : candidates) {
        if (fitsSocketAddress(candidate) && isPrivateFolder(QFileInfo(candidate).path()))
            return candidate;
    }
    return {};
}

// Beside the channel, so that whoever can find one finds the other.
QString lockPathFor(const QString& socketPath) {
    if (socketPath.isEmpty())
        return {};
    return socketPath.chopped(int(qstrlen(".socket"))) + QStringLiteral(".lock");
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
    , m_path(socketPathFor(canonicalFolder(dataDir)))
    , m_lock(lockPathFor(m_path)) {
    // Only a lock whose process is gone is stale, however long the holder has been running.
    m_lock.setStaleLockTime(0);
}

bool SingleInstance::notifyRunningInstance() {
    if (m_path.isEmpty())
        return false;
    QDeadlineTimer deadline(answerTimeoutMs);
    while (!m_lock.tryLock(0)) {
        if (m_lock.error() != QLockFile::LockFailedError) {
            qCWarning(lcApp).noquote() << "the single-instance lock" << lockPathFor(m_path)
                                       << "cannot be taken; starting without it";
            return false;
        }
        // Held: its holder listens at once, unless it has just taken the lock.
        if (askToShow())
            return true;
        if (deadline.hasExpired()) {
            qint64 pid = 0;
            QString host, program;
            m_lock.getLockInfo(&pid, &host, &program);
            qCWarning(lcApp).noquote()
                << "Lumera is already running for this data folder (process" << pid
                << ") but does not answer; not starting a second one beside it.";
            return true;
        }
        QThread::msleep(retryMs);
    }
    return false;
}

bool SingleInstance::askToShow() {
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(500))
        return false;
    if (!peerIsThisUser(socket)) {
        qCWarning(lcApp).noquote() << "ignoring" << m_path << ": it belongs to another user";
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
    // When this instance holds the folder, a socket already there is a stale one of a
    // crashed run, or one that someone else left. The folder is ours, so it can go.
    if (!m_server->listen(m_path) && m_lock.isLocked() && QFile::remove(m_path))
        m_server->listen(m_path);
    if (!m_server->isListening()) {
        qCWarning(lcApp).noquote()
            << "single-instance channel unavailable:" << m_server->errorString();
        return false;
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
