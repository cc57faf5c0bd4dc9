/*
 * Builds the services of server mode over one PgConnection and registers them as plugins. Edits go
 * from the QueuedDocumentDatabase to the Outbox and on through the PgOutboxSender to the server.
 * The connection comes first, then the objects that hold references to it, then those that combine
 * them.
 */
#include "server_services.h"

#include <platform/oidc/google_oidc_sign_in.h>
#include <platform/oidc/google_settings.h>
#include <platform/outbox/outbox.h>
#include <platform/outbox/outbox_connection_state.h>
#include <platform/outbox/outbox_file.h>
#include <platform/outbox/queued_document_database.h>
#include <platform/postgres/pg_auth_service.h>
#include <platform/postgres/pg_connection.h>
#include <platform/postgres/pg_document_database.h>
#include <platform/postgres/pg_google_sign_in.h>
#include <platform/postgres/pg_outbox_sender.h>
#include <platform/postgres/server_session_file.h>

#include <app/services/plugin_registry.h>

#include <QDir>
#include <sodium.h>

void registerServerServices(const QByteArray& connection, const QString& dataDir,
                            PluginRegistry& registry, QObject* core) {
    // libsodium must be initialised before its other functions are used. It returns 1 when that
    // was done before, so only a negative result is a failure.
    if (sodium_init() < 0)
        throw DatabaseError(QStringLiteral("internal"),
                            QStringLiteral("The secure random source is not available."));
    auto* server = new PgConnection(connection, core);
    auto* database = new PgDocumentDatabase(*server, core);
    // The session file gets the same connection string, so a session saved for another server is
    // not taken up.
    auto* auth = new PgAuthService(
        *server,
        std::make_unique<ServerSessionFile>(
            QDir(dataDir).filePath(QStringLiteral("server-session.json")), connection),
        core);
    // With `database` as the context object, the connection ends when the database is destroyed.
    QObject::connect(auth, &PgAuthService::sessionChanged, database,
                     [database] { database->resubscribe(); });
    // Edits reach the server through the outbox, which keeps them while it is away.
    auto* sender = new PgOutboxSender(*server, *auth, core);
    auto* outbox = new Outbox(
        std::make_unique<OutboxFile>(QDir(dataDir).filePath(QStringLiteral("outbox.db"))), core);
    // The outbox, the queued database and the connection state all share this one sender, and so
    // the same view of whether the server is reachable.
    outbox->addSender(sender);
    registry.registerPlugin(PluginRegistry::DocumentDatabaseName,
                            new QueuedDocumentDatabase(*database, *outbox, *sender, core));
    registry.registerPlugin(PluginRegistry::AuthName, auth);
    registry.registerPlugin(PluginRegistry::ConnectionStateName,
                            new OutboxConnectionState(*outbox, *sender, core));
    registry.registerPlugin(PluginRegistry::BackendCoreName, core);
    // The Google settings are read from the environment once, here.
    registry.registerPlugin(
        PluginRegistry::GoogleSignInName,
        new PgGoogleSignIn(
            *server, std::make_unique<GoogleOidcSignIn>(GoogleSettings::fromEnvironment()), core));
}
