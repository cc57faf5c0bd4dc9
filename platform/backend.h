#pragma once

#include <QObject>
#include <QString>

class PluginRegistry;

// The folder the app keeps its data in, as a plug-in.
class AppFolders : public QObject {
    Q_OBJECT
public:
    AppFolders(QString dataDir, QObject* parent = nullptr)
        : QObject(parent)
        , m_dataDir(std::move(dataDir)) {}
    QString dataDir() const { return m_dataDir; }

private:
    void registerEmbedded(PluginRegistry& registry);
    QString m_dataDir;
    QString m_server;
};

// The embedded backend: opens the data folder's files and registers the services with
// the registry, in the host's fixed order. When the data cannot be opened, the backend
// services are left out and the registry carries a message that names the file and the
// cause; the app then shows that message instead of a screen that cannot work.
class Backend : public QObject {
    Q_OBJECT
public:
    // The user's data folder, unless --data-dir or LUMERA_DATA_DIR names another.
    static QString defaultDataDir();

    Backend(const QString& dataDir, PluginRegistry& registry, QObject* parent = nullptr);
    // With a server connection string, the data lives on that PostgreSQL server.
    Backend(const QString& dataDir, const QString& server, PluginRegistry& registry,
            QObject* parent = nullptr);

    QString dataDir() const { return m_dataDir; }
    QString databasePath() const;

private:
    void registerPlugins(PluginRegistry& registry);
    void registerEmbedded(PluginRegistry& registry);
    QString m_dataDir;
    QString m_server;
};
