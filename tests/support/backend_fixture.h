#pragma once

#include "recording_database.h"

#include <app/services/plugin_registry.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

class AuthService;
class LocalAuthService;
class SettingsPreferenceStore;
class SqliteDocumentDatabase;

// The real backend in a temporary folder, registered as the host registers it: the SQLite
// document database (seen by the app through a RecordingDatabase), local accounts and the
// preference store. Register a GoogleSignIn yourself when a test needs one.
class BackendFixture {
public:
    static inline const QString password = QStringLiteral("Correct-horse-7");
    // Benchmarks see the database as the program does: a recorder keeps every batch
    // committed, which would count in their memory.
    enum class Seen { ThroughRecorder, Directly };

    explicit BackendFixture(Seen seen = Seen::ThroughRecorder);
    ~BackendFixture();

    PluginRegistry& registry() { return m_registry; }
    // What the app sees, unless it sees the database directly.
    RecordingDatabase& database() { return *m_recorder; }
    // The SQLite database itself, for writes the app would never make.
    DocumentDatabase& storage();
    // Its file, for damage no write through the database can do.
    QString databasePath() const { return m_dir.filePath(QStringLiteral("lumera.db")); }
    AuthService& auth();

    // Creates the account with `password`, which signs it in, and gives its user id.
    QString signUp(const QString& email);
    void signIn(const QString& email);
    void signOut();

    // The accounts file, and the accounts service opened anew over it (as after a restart),
    // for tests that change an account in the file.
    QString accountsPath() const;
    void reopenAccounts();
    // Links the account to exactly these sign-in methods in the accounts file, then
    // reopens the accounts so that the change is seen.
    void setProviders(const QString& uid, const QStringList& providers);

private:
    QTemporaryDir m_dir;
    PluginRegistry m_registry;
    std::unique_ptr<SqliteDocumentDatabase> m_database;
    std::unique_ptr<RecordingDatabase> m_recorder;
    std::unique_ptr<LocalAuthService> m_auth;
    std::unique_ptr<SettingsPreferenceStore> m_preferences;
};
