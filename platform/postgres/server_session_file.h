#pragma once

#include <app/services/auth_service.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class Worker;

// The session token and the signed-in user for one server, in a file of the data folder
// that only its owner may read (as a web browser keeps its cookies). A session saved for
// another server is not used.
class ServerSessionFile {
public:
    struct Session {
        QString token;
        AuthUser user;
    };

    ServerSessionFile(QString path, const QByteArray& server);
    ~ServerSessionFile(); // waits for the writes in flight

    // Read at start-up, before the first screen.
    std::optional<Session> load() const;
    // Written on a worker thread; nullopt removes the file.
    void save(const std::optional<Session>& session);

private:
    QString m_path;
    QByteArray m_server; // a digest of the connection string
    std::unique_ptr<Worker> m_worker;
};
