#pragma once

#include <platform/postgres/pg_auth_service.h>
#include <platform/postgres/pg_connection.h>
#include <platform/postgres/pg_document_database.h>
#include <platform/postgres/server_session_file.h>

#include <QDir>
#include <QTemporaryDir>

// One running program in server mode, as tests and benchmarks need it: its own data
// folder, its connection, and the document database and accounts over it.
struct ServerMachine {
    explicit ServerMachine(const QByteArray& connection)
        : server(connection)
        , database(server)
        , auth(server, std::make_unique<ServerSessionFile>(
                           QDir(folder.path()).filePath("server-session.json"), connection)) {
        QObject::connect(&auth, &PgAuthService::sessionChanged, &database,
                         [this] { database.resubscribe(); });
    }
    QTemporaryDir folder;
    PgConnection server;
    PgDocumentDatabase database;
    PgAuthService auth;
};
