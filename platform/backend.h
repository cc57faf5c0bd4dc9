#pragma once

#include <app/services/backup_service.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <exception>

class PluginRegistry;
class SqliteDocumentDatabase;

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
// cause; the app then shows that message instead of a screen that cannot work. It also keeps
// the backups of the database: one a day while it runs (checked hourly), one before each
// import and one at quit, none while the data file is found missing (see missingData()) or
// was opened read-only (a data folder this user cannot write is shown, never written to).
class Backend : public BackupService {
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

    QCoro::Task<QString> latestBackup() override;
    QCoro::Task<QString> describeLatestBackup() override;
    QCoro::Task<QString> restoreLatestBackup() override;
    QCoro::Task<> backUpBeforeImport() override;

    // Takes the day's backup unless it exists (what the hourly timer does).
    QCoro::Task<> backUpIfDue();

private:
    void registerPlugins(PluginRegistry& registry);
    void registerEmbedded(PluginRegistry& registry);
    // Why the folder's data counts as lost before the file is opened (and so created).
    QString findMissingData() const;
    // Backs up the data now, replacing the day's backup.
    QCoro::Task<> backUpNow();
    bool mayBackUp() const;
    void backUpAtQuit();
    void tellSkipped(const std::exception& error);
    // How to go back to a backup after `error`, when it says the file is damaged.
    QString restoreHint(const std::exception& error) const;

    QString m_dataDir;
    QString m_server;
    QPointer<SqliteDocumentDatabase> m_database;
    QTimer m_dailyBackup;
    QString m_lastSkipped; // told once, however often the same backup fails
};
