#include "settings_preference_store.h"

#include <app/utils/errors.h>

#include <QSettings>

SettingsPreferenceStore::SettingsPreferenceStore(const QString& path, QObject* parent)
    : PreferenceStore(parent) {
    m_settings = m_worker.runBlocking([path] {
        return path.isEmpty() ? std::make_shared<QSettings>()
                              : std::make_shared<QSettings>(path, QSettings::IniFormat);
    });
}

SettingsPreferenceStore::~SettingsPreferenceStore() {
    m_worker.runBlocking([settings = m_settings] { settings->sync(); });
}

QCoro::Task<std::optional<QVariant>> SettingsPreferenceStore::read(QString key) {
    // The jobs are named: GCC 12 destroys a capturing lambda written inside a co_await
    // expression twice, which frees the settings under the worker.
    auto job = [settings = m_settings, key]() -> std::optional<QVariant> {
        if (!settings->contains(key))
            return std::nullopt;
        return settings->value(key);
    };
    co_return co_await m_worker.run(std::move(job));
}

QCoro::Task<> SettingsPreferenceStore::write(QString key, QVariant value) {
    auto job = [settings = m_settings, key, value] {
        settings->setValue(key, value);
        settings->sync();
        if (settings->status() != QSettings::NoError)
            throw AppError(QStringLiteral("Could not save the setting %1").arg(key));
    };
    co_await m_worker.run(std::move(job));
}
