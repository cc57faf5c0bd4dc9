/*
 * Opens the program's services for one data folder, registers them, and keeps daily backups of the
 * document database. The constructor calls registerPlugins, which takes the embedded or the server
 * path; an error there becomes a start-up error in the registry, and the remaining services are
 * still registered. Only the embedded path sets m_database, and without it there are no backups.
 * The hourly timer and the quit handler skip a day that already has a backup, while mayBackUp
 * guards every backup made here.
 */
#include "backend.h"

#include <platform/accounts/local_auth_service.h>
#include <platform/oidc/google_oidc_sign_in.h>
#include <platform/oidc/id_token_verifier.h>
#include <platform/preferences/portal_color_scheme.h>
#include <platform/preferences/settings_preference_store.h>
#include <platform/server_services.h>
#include <platform/sqlite/database_backups.h>
#include <platform/sqlite/sqlite_document_database.h>

#include <app/services/app_info.h>
#include <app/services/plugin_registry.h>
#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>

namespace {

// Backups are made per day but looked for every hour, so a program left running past midnight gets
// the new day's backup within about an hour.
constexpr int backupCheckIntervalMs = 60 * 60 * 1000;

// The data folder must exist. A new one is private to the user from the start; the mode of
// an existing one is the user's choice and stays as it is (a read-only one is read as it is).
void prepareDataDir(const QString& dataDir) {
    // mkpath() also makes missing parents. The constructor has set the umask by now, so new
    // folders get 0777 without 077, which is 0700.
    if (!QDir(dataDir).exists() && !QDir().mkpath(dataDir))
        throw AppError(QStringLiteral("The data folder %1 could not be created.").arg(dataDir));
}

} // namespace

QString Backend::restoreHint(const std::exception& error) const {
    // The cast gives null for other kinds of error. Only damaged data earns the hint, since a
    // restore would not help with, say, a missing folder.
    const auto* databaseError = dynamic_cast<const DatabaseError*>(&error);
    if (!databaseError || databaseError->code() != QLatin1String("data-loss"))
        return {};
    const QString backup = DatabaseBackups(databasePath()).latest();
    if (backup.isEmpty())
        return {};
    return QStringLiteral("\n\nThe newest backup is %1. To put it in place (the damaged file is "
                          "kept aside), quit Lumera and start it with --restore-backup.")
        .arg(backup);
}

QString Backend::defaultDataDir() {
    QString fromEnv = qEnvironmentVariable("LUMERA_DATA_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

Backend::Backend(const QString& dataDir, PluginRegistry& registry, QObject* parent)
    : Backend(dataDir, QString(), registry, parent) {}

Backend::Backend(const QString& dataDir, const QString& server, PluginRegistry& registry,
                 QObject* parent)
    : BackupService(parent)
    , m_dataDir(dataDir)
    , m_server(server) {
    // Every file and folder the program creates is private to the user from the start.
    ::umask(S_IRWXG | S_IRWXO);
    // Must follow the umask call, because this creates the folder and the files.
    registerPlugins(registry);
    // Null in server mode or when the database did not open. If only the accounts failed, it is
    // already set and backups still run.
    if (!m_database)
        return;
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Backend::backUpAtQuit);
    m_dailyBackup.setInterval(backupCheckIntervalMs);
    // The returned task is dropped; a QCoro task starts at once and runs on without its handle.
    connect(&m_dailyBackup, &QTimer::timeout, this, [this] { backUpIfDue(); });
    m_dailyBackup.start();
}

QString Backend::findMissingData() const {
    // size() is 0 for a missing file too, so one test covers both cases.
    if (QFileInfo(databasePath()).size() > 0)
        return {};
    const DatabaseBackups backups(databasePath());
    const bool hadAccount =
        QFileInfo::exists(QDir(m_dataDir).filePath(QStringLiteral("accounts.db")));
    // A new folder has neither accounts nor backups, so a first start gives no warning.
    if (!hadAccount && backups.list().isEmpty())
        return {};
    return QStringLiteral("The data file %1 is missing or empty, but this folder held your data "
                          "(%2). Lumera has opened an empty calendar in its place.")
        .arg(databasePath(), hadAccount ? QStringLiteral("an account") : QStringLiteral("backups"));
}

// Damaged data or an empty calendar opened in place of missing data must not be backed up: it
// would become the newest backup, the one a restore takes.
bool Backend::mayBackUp() const {
    return m_database && m_database->damage().isEmpty() && m_database->readOnly().isEmpty() &&
           missingData().isEmpty();
}

QCoro::Task<> Backend::backUpNow() {
    if (!mayBackUp())
        co_return;
    QPointer self(this);
    try {
        auto backUp = m_database->backUp(Clock::now().date());
        co_await backUp;
        // Forgets the last reason, so the same trouble is reported again if it returns after a
        // good backup.
        if (self)
            self->m_lastSkipped.clear();
    } catch (const std::exception& e) {
        if (self)
            self->tellSkipped(e);
    }
}

QCoro::Task<> Backend::backUpIfDue() {
    if (DatabaseBackups(databasePath()).hasBackupOf(Clock::now().date()))
        co_return;
    auto backUp = backUpNow();
    co_await backUp;
}

// Does not ask whether today has a backup, so changes made since then are saved too. The task also
// ends normally when the backup was skipped or failed.
QCoro::Task<> Backend::backUpBeforeImport() {
    auto backUp = backUpNow();
    co_await backUp;
}

void Backend::tellSkipped(const std::exception& error) {
    const QString reason = errorText(error);
    qCWarning(lcApp).noquote() << "backup skipped:" << reason;
    // The timer would otherwise repeat the message: a full disk at 10, 11 and 12 o'clock gives
    // three log lines but one signal.
    if (reason == m_lastSkipped)
        return;
    m_lastSkipped = reason;
    emit backupSkipped(reason);
}

QCoro::Task<QString> Backend::latestBackup() {
    if (!m_database)
        co_return DatabaseBackups(databasePath()).latest();
    co_return co_await m_database->latestBackup();
}

QCoro::Task<QString> Backend::describeLatestBackup() {
    // Runs on a pool thread with its own copy of the path, so it does not touch this object. An
    // empty text means no backup; one that cannot be read is described by its error.
    auto describe = QtConcurrent::run([path = databasePath()] {
        const DatabaseBackups backups(path);
        const QString latest = backups.latest();
        try {
            return latest.isEmpty() ? QString() : backups.describe(latest);
        } catch (const std::exception& e) {
            return errorText(e);
        }
    });
    co_return co_await describe;
}

QCoro::Task<QString> Backend::restoreLatestBackup() {
    if (!m_database)
        throw AppError(QStringLiteral("The data is not open: quit Lumera and start it with "
                                      "--restore-backup."));
    QPointer self(this);
    auto restore = m_database->restoreLatestBackup();
    const QString aside = co_await restore;
    // With the warning gone, mayBackUp() no longer refuses on its account.
    if (self)
        self->setMissingData({});
    co_return aside;
}

void Backend::backUpAtQuit() {
    const QDate today = Clock::now().date();
    if (!mayBackUp() || DatabaseBackups(databasePath()).hasBackupOf(today))
        return;
    try {
        // Blocking, because the event loop is ending and would not resume a coroutine.
        m_database->backUpBlocking(today);
    } catch (const std::exception& e) {
        tellSkipped(e);
    }
}

QString Backend::databasePath() const {
    return QDir(m_dataDir).filePath(QStringLiteral("lumera.db"));
}

// In the host's fixed order: the document database, the accounts, the backend core, then
// Google sign-in.
void Backend::registerEmbedded(PluginRegistry& registry) {
    // Must come before the database is opened, which puts a new file where the old one is missing.
    setMissingData(findMissingData());
    if (!missingData().isEmpty())
        qCWarning(lcApp).noquote() << missingData();
    m_database = new SqliteDocumentDatabase(databasePath(), this);
    registry.registerPlugin(PluginRegistry::DocumentDatabaseName, m_database);
    // The verifier and the sign-in share these settings, so tokens are checked against the
    // configuration they were requested with.
    const GoogleSettings google = GoogleSettings::fromEnvironment();
    // Nothing is written beside data that cannot be saved, not even a new accounts file.
    auto* auth = new LocalAuthService(QDir(m_dataDir).filePath(QStringLiteral("accounts.db")),
                                      !m_database->readOnly().isEmpty(), this);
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
        // Services registered before the error stay registered, for example the database when the
        // accounts file fails.
        registry.setStartupError(errorText(e) + restoreHint(e));
    }
    // From here on outside the try block, so these services exist even after a start-up error.
    registry.registerPlugin(
        PluginRegistry::AppInfoName,
        new AppInfo(QStringLiteral(LUMERA_VERSION), QStringLiteral(LUMERA_BUILD_NUMBER), this));
    registry.registerPlugin(PluginRegistry::AppFoldersName, new AppFolders(m_dataDir, this));
    // A folder set by the variable, or differing from the default, keeps its own preferences.ini;
    // the default folder passes an empty path instead.
    const bool ownFolder =
        !qEnvironmentVariableIsEmpty("LUMERA_DATA_DIR") ||
        m_dataDir != QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    registry.registerPlugin(
        PluginRegistry::PreferencesName,
        new SettingsPreferenceStore(
            ownFolder ? QDir(m_dataDir).filePath(QStringLiteral("preferences.ini")) : QString(),
            this));
    registry.registerPlugin(PluginRegistry::DesktopAppearanceName,
                            new PortalColorScheme(QDBusConnection::sessionBus(), this));
}
