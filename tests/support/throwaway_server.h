#pragma once

#include <QByteArray>
#include <QString>

// A private PostgreSQL cluster with the schema set up, started for one test executable by
// scripts/lumera-throwaway-server and removed again when this object goes.
class ThrowawayServer {
public:
    ThrowawayServer();
    ~ThrowawayServer();
    ThrowawayServer(const ThrowawayServer&) = delete;
    ThrowawayServer& operator=(const ThrowawayServer&) = delete;

    bool isRunning() const { return !m_folder.isEmpty(); }
    QString failure() const { return m_failure; }
    // libpq connection strings: the shared client role, and the cluster's superuser.
    QByteArray clientConnection() const { return m_client; }
    QByteArray adminConnection() const { return m_admin; }
    // The server's own log.
    QString logFile() const;
    // An outage: the server stops (ending every connection) and later starts again, with
    // its data. Both return once done; false when the script failed.
    bool halt();
    bool resume();

private:
    QString m_folder;
    QString m_failure;
    QByteArray m_client;
    QByteArray m_admin;
};
