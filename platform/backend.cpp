#include "backend.h"

#include "google_oidc_sign_in.h"
#include "id_token_verifier.h"
#include "local_auth_service.h"
#include "settings_preference_store.h"
#include "sqlite_document_database.h"

#include <platform/postgres/server_services.h>

#include <app/services/app_info.h>
#include <app/services/plugin_registry.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The data folder must exist and be writable, and only its owner may read it.
void prepareDataDir(const QString& dataDir) {
    QDir dir(dataDir);
    if (!dir.exists() && !QDir().mkpath(dataDir))
        throw AppError(QStringLiteral("The data folder %1 could not be created.").arg(dataDir));
    QFile::setPermissions(dataDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(dataDir).isWritable())
        throw AppError(QStringLiteral("The data folder %1 is not writable.").arg(dataDir));
}

} // namespace

QString Backend::defaultDataDir() {
    const QString fromEnv = qEnvironmentVariable("LUMERA_DATA_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

Backend::Backend(const QString& dataDir, PluginRegistry& registry, QObject* parent)
    : Backend(dataDir, QString(), registry, parent) {}

Backend::Backend(const QString& dataDir, const QString& server, PluginRegistry& registry,
                 QObject* parent)
    : QObject(parent)
    , m_dataDir(dataDir)
    , m_server(server) {
    registerPlugins(registry);
}

QString Backend::databasePath() const {
    return QDir(m_dataDir).filePath(QStringLiteral("lumera.db"));
}

// In the host's fixed order: the document database, the accounts, the backend core, then
// Google sign-in.
void Backend::registerEmbedded(PluginRegistry& registry) {
    registry.registerPlugin(PluginRegistry::DocumentDatabaseName,
                            new SqliteDocumentDatabase(databasePath(), this));
    const GoogleSettings google = GoogleSettings::fromEnvironment();
    auto* auth =
        new LocalAuthService(QDir(m_dataDir).filePath(QStringLiteral("accounts.db")), this);
    auth->setIdTokenVerifier(std::make_unique<IdTokenVerifier>(google));
    registry.registerPlugin(PluginRegistry::AuthName, auth);
    registry.registerPlugin(PluginRegistry::BackendCoreName, this);
    registry.registerPlugin(PluginRegistry::GoogleSignInName, new GoogleOidcSignIn(google, this));
}

void Backend::registerPlugins(PluginRegistry& registry) {
    try {
        prepareDataDir(m_dataDir);
        if (m_server.isEmpty())
            registerEmbedded(registry);
        else
            registerServerServices(m_server.toUtf8(), m_dataDir, registry, this);
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "backend could not be opened:" << errorText(e);
        registry.setStartupError(errorText(e));
    }
    registry.registerPlugin(
        PluginRegistry::AppInfoName,
        new AppInfo(QStringLiteral(LUMERA_VERSION), QStringLiteral(LUMERA_BUILD_NUMBER), this));
    registry.registerPlugin(PluginRegistry::AppFoldersName, new AppFolders(m_dataDir, this));
    const bool ownFolder =
        !qEnvironmentVariableIsEmpty("LUMERA_DATA_DIR") ||
        m_dataDir != QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    registry.registerPlugin(
        PluginRegistry::PreferencesName,
        new SettingsPreferenceStore(
            ownFolder ? QDir(m_dataDir).filePath(QStringLiteral("preferences.ini")) : QString(),
            this));
}
