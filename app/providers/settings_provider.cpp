#include "settings_provider.h"

#include <app/services/plugin_registry.h>
#include <app/services/preference_store.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QPointer>

SettingsProvider::SettingsProvider(PluginRegistry& registry, QObject* parent)
    : QObject(parent)
    , m_preferences(*registry.get<PreferenceStore>(PluginRegistry::PreferencesName)) {
    loadSettings();
}

QCoro::Task<> SettingsProvider::loadSettings() {
    QPointer<SettingsProvider> self(this);
    std::optional<QVariant> stored;
    try {
        stored = co_await m_preferences.read(weekStartKey);
    } catch (const std::exception& e) {
        // A failed read leaves the value false and notifies nobody.
        qCWarning(lcStores) << "Settings read error:" << errorText(e);
        co_return;
    }
    if (!self || m_wasSet)
        co_return; // a value set meanwhile is newer than the one read
    m_weekStartsOnMonday = stored && stored->toBool();
    emit changed();
}

QCoro::Task<> SettingsProvider::setWeekStartsOnMonday(bool value) {
    m_weekStartsOnMonday = value;
    m_wasSet = true;
    emit changed();
    co_await m_preferences.write(weekStartKey, value);
}
