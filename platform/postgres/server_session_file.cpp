/*
 * Keeps one session as JSON, tagged with a SHA-256 digest of the connection string. load reads on
 * the caller's thread and accepts only a file with the same tag. save builds the text on the
 * caller's thread and leaves the file work to the worker, so a load right after a save may still
 * see the earlier file.
 */
#include "server_session_file.h"

#include <platform/common/worker.h>

#include <app/utils/log.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

ServerSessionFile::ServerSessionFile(QString path, const QByteArray& server)
    : m_path(std::move(path))
    , m_server(QCryptographicHash::hash(server, QCryptographicHash::Sha256).toHex())
    , m_worker(std::make_unique<Worker>()) {}

// Defined here because the header only declares Worker, and unique_ptr needs the full type to
// delete it.
ServerSessionFile::~ServerSessionFile() = default;

std::optional<ServerSessionFile::Session> ServerSessionFile::load() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Text that is not JSON gives an empty object; its missing tag then fails the comparison
    // below.
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    if (json.value("server").toString().toLatin1() != m_server)
        return std::nullopt;
    Session session;
    session.token = json.value("token").toString();
    const QJsonObject user = json.value("user").toObject();
    session.user.uid = user.value("uid").toString();
    session.user.email = user.value("email").toString();
    session.user.displayName = user.value("displayName").toString();
    session.user.photoUrl = user.value("photoUrl").toString();
    for (const QJsonValue provider : user.value("providerIds").toArray())
        session.user.providerIds.append(provider.toString());
    // The token and the uid are required; the other fields may be empty.
    if (session.token.isEmpty() || session.user.uid.isEmpty())
        return std::nullopt;
    return session;
}

void ServerSessionFile::save(const std::optional<Session>& session) {
    QByteArray text;
    if (session) {
        const QJsonObject user{
            {"uid", session->user.uid},
            {"email", session->user.email},
            {"displayName", session->user.displayName},
            {"photoUrl", session->user.photoUrl},
            {"providerIds", QJsonArray::fromStringList(session->user.providerIds)}};
        text = QJsonDocument(QJsonObject{{"server", QString::fromLatin1(m_server)},
                                         {"token", session->token},
                                         {"user", user}})
                   .toJson();
    }
    // In order on the one worker thread: the last save is what stays.
    m_worker->run([path = m_path, text] {
        // Empty text can only mean nullopt, since a session gives at least its JSON braces.
        if (text.isEmpty()) {
            QFile::remove(path);
            return;
        }
        // QSaveFile writes a temporary file and replaces the old one in commit(), so a failed
        // write leaves the previous session in place.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            qCWarning(lcAuth) << "the session file could not be written:" << file.errorString();
            return;
        }
        // Set before the token is written.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(text);
        if (!file.commit())
            qCWarning(lcAuth) << "the session file could not be written:" << file.errorString();
    });
}
