/*
 * Builds the database, accounts and preference services on files in one temporary folder and
 * registers them for the app. The registry is given plain pointers to objects the fixture owns, so
 * it must be told whenever one is replaced. Account calls are awaited here, so a test can go on as
 * soon as they return.
 */
#include "backend_fixture.h"

#include "test_support.h"

#include <platform/accounts/local_auth_service.h>
#include <platform/preferences/settings_preference_store.h>
#include <platform/sqlite/sqlite_document_database.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

// Members are built in the order the header declares them: the folder before the files in it, and
// the database before the recorder that refers to it.
BackendFixture::BackendFixture(Seen seen)
    : m_database(std::make_unique<SqliteDocumentDatabase>(m_dir.filePath("lumera.db")))
    , m_recorder(std::make_unique<RecordingDatabase>(*m_database))
    , m_preferences(std::make_unique<SettingsPreferenceStore>(m_dir.filePath("preferences.ini"))) {
    QObject* seenDatabase = m_recorder.get();
    if (seen == Seen::Directly)
        seenDatabase = m_database.get();
    m_registry.registerPlugin(PluginRegistry::DocumentDatabaseName, seenDatabase);
    reopenAccounts();
    m_registry.registerPlugin(PluginRegistry::PreferencesName, m_preferences.get());
}

// Defined here because the header only forward-declares the types its unique_ptrs delete.
BackendFixture::~BackendFixture() = default;

DocumentDatabase& BackendFixture::storage() {
    return *m_database;
}

AuthService& BackendFixture::auth() {
    return *m_auth;
}

QString BackendFixture::signUp(const QString& email) {
    TestSupport::await(m_auth->createUserWithEmailAndPassword(email, password));
    return m_auth->currentUser()->uid;
}

void BackendFixture::signIn(const QString& email) {
    TestSupport::await(m_auth->signInWithEmailAndPassword(email, password));
}

void BackendFixture::signOut() {
    TestSupport::await(m_auth->signOut());
}

QString BackendFixture::accountsPath() const {
    return m_dir.filePath("accounts.db");
}

void BackendFixture::reopenAccounts() {
    // The old service goes before a new one opens the same file. References from auth() end here.
    m_auth.reset();
    m_auth = std::make_unique<LocalAuthService>(accountsPath());
    m_registry.registerPlugin(PluginRegistry::AuthName, m_auth.get());
}

void BackendFixture::setProviders(const QString& uid, const QStringList& providers) {
    {
        // The inner block closes this connection before the accounts are opened again. An empty
        // list leaves the account without providers.
        SQLite::Database db(accountsPath().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement clear(db, "DELETE FROM account_providers WHERE uid = ?");
        clear.bind(1, uid.toStdString());
        clear.exec();
        for (const QString& provider : providers) {
            SQLite::Statement link(
                db, "INSERT INTO account_providers (uid, provider_id) VALUES (?, ?)");
            link.bind(1, uid.toStdString());
            link.bind(2, provider.toStdString());
            link.exec();
        }
    }
    reopenAccounts();
}
