#include "settings_provider.h"

#include <app/services/app_info.h>
#include <app/services/plugin_registry.h>
#include <app/services/preference_store.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QPointer>
#include <QTimer>

QString SettingsProvider::onboardingKey(const QString& userId) {
    return QStringLiteral("onboarding_completed_") + userId;
}

SettingsProvider::SettingsProvider(PluginRegistry& registry, QObject* parent)
    : QObject(parent)
    , m_registry(registry)
    , m_preferences(*registry.get<PreferenceStore>(PluginRegistry::PreferencesName)) {
    // On the next turn: a read that is answered at once would otherwise notify inside this
    // constructor, before whoever makes the store can listen.
    QTimer::singleShot(0, this, [this] { loadSettings(); });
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
    // Stored even when the same: a choice made before the stored value was read wins.
    const bool same = value == m_weekStartsOnMonday;
    m_weekStartsOnMonday = value;
    m_wasSet = true;
    if (!same)
        emit changed();
    co_await m_preferences.write(weekStartKey, value);
}

QCoro::Task<bool> SettingsProvider::isOnboardingComplete(QString userId) {
    const std::optional<QVariant> stored = co_await m_preferences.read(onboardingKey(userId));
    co_return stored && stored->toBool();
}

QCoro::Task<> SettingsProvider::setOnboardingComplete(QString userId) {
    co_await m_preferences.write(onboardingKey(userId), true);
}

QCoro::Task<QStringList> SettingsProvider::recentEmoji() {
    const std::optional<QVariant> stored = co_await m_preferences.read(recentEmojiKey);
    co_return stored ? stored->toStringList() : QStringList();
}

QCoro::Task<> SettingsProvider::setRecentEmoji(QStringList texts) {
    co_await m_preferences.write(recentEmojiKey, texts);
}

const AppInfo* SettingsProvider::appInfo() const {
    return m_registry.get<AppInfo>(PluginRegistry::AppInfoName);
}
