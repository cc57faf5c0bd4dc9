#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class PluginRegistry;

// Server mode's services, registered in the host's fixed order: the document database and
// the accounts on the PostgreSQL server, over one connection, and Google sign-in as far as
// the server offers it. Throws a DatabaseError when the connection string cannot be used.
void registerServerServices(const QByteArray& connection, const QString& dataDir,
                            PluginRegistry& registry, QObject* core);
