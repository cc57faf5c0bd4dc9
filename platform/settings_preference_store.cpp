/*
 * Keeps one QSettings for the life of the store, created on the worker thread and used there by
 * each read, write and final sync. Jobs hold their own shared pointer to it.
 */
#include "settings_preference_store.h"

#include <app/utils/errors.h>

#include <QSettings>

SettingsPreferenceStore::SettingsPreferenceStore(const QString& path, QObject* parent)
    : PreferenceStore(parent) {
    // Blocks until the object exists, so a read or write cannot copy a null pointer.
    m_settings = m_worker.runBlocking([path] {
        return path.isEmpty() ? std::make_shared<QSettings>()
                              : std::make_shared<QSettings>(path, QSettings::IniFormat);
    });
}

SettingsPreferenceStore::~SettingsPreferenceStore() {
    // Waits for a last sync before the members are destroyed.
    m_worker.runBlocking([settings = m_settings] { settings->sync(); });
}

QCoro::Task<std::optional<QVariant>> SettingsPreferenceStore::read(QString key) {
    co_return co_await m_worker.run([settings = m_settings, key]() -> std::optional<QVariant> {
        if (!settings->contains(key))
            return std::nullopt;
        return settings->value(key);
    });
}

QCoro::Task<> SettingsPreferenceStore::write(QString key, QVariant value) {
    co_await m_worker.run([settings = m_settings, key, value] {
        settings->setValue(key, value);
        // Must come before status(), which would otherwise not yet know of a failed write.
        settings->sync();
        if (settings->status() != QSettings::NoError)
            throw AppError(QStringLiteral("Could not save the setting %1").arg(key));
    });
}
