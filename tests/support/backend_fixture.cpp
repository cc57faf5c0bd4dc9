#include "backend_fixture.h"

#include "task_outcome.h"

#include <platform/local_auth_service.h>
#include <platform/settings_preference_store.h>
#include <platform/sqlite_document_database.h>

namespace {

// Setting up the backend must not fail; a failure here is a fault of the backend.
void require(const TaskOutcome<void>& outcome, const char* step) {
    if (outcome.failed)
        qFatal("%s failed: %s", step, qPrintable(outcome.error));
}

} // namespace

BackendFixture::BackendFixture()
    : m_database(std::make_unique<SqliteDocumentDatabase>(m_dir.filePath("lumera.db")))
    , m_recorder(std::make_unique<RecordingDatabase>(*m_database))
    , m_auth(std::make_unique<LocalAuthService>(m_dir.filePath("accounts.db")))
    , m_preferences(std::make_unique<SettingsPreferenceStore>(m_dir.filePath("preferences.ini"))) {
    m_registry.registerPlugin(PluginRegistry::DocumentDatabaseName, m_recorder.get());
    m_registry.registerPlugin(PluginRegistry::AuthName, m_auth.get());
    m_registry.registerPlugin(PluginRegistry::PreferencesName, m_preferences.get());
}

BackendFixture::~BackendFixture() = default;

DocumentDatabase& BackendFixture::storage() {
    return *m_database;
}

AuthService& BackendFixture::auth() {
    return *m_auth;
}

QString BackendFixture::signUp(const QString& email) {
    require(TestSupport::waitForTask(m_auth->createUserWithEmailAndPassword(email, password)),
            "sign-up");
    return m_auth->currentUser()->uid;
}

void BackendFixture::signIn(const QString& email) {
    require(TestSupport::waitForTask(m_auth->signInWithEmailAndPassword(email, password)),
            "sign-in");
}

void BackendFixture::signOut() {
    require(TestSupport::waitForTask(m_auth->signOut()), "sign-out");
}
