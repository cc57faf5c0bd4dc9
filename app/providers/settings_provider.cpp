/*
 * Holds three settings in memory in front of the preference store, and passes the first-run marks
 * and the recent emoji straight through to it. The three loads start one event loop turn after
 * construction; until each has finished, its getter gives the default. A setter changes the
 * member, raises that setting's own flag and notifies before it writes. The matching load looks at
 * the flag after its read, so a slow read cannot overwrite a newer choice. The flags are never
 * lowered, as each load runs only once.
 */
#include "settings_provider.h"

#include <app/services/app_info.h>
#include <app/services/plugin_registry.h>
#include <app/services/preference_store.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QPointer>
#include <QTimer>

namespace {

// Stored as words, so that the file reads plainly.
QString appearanceName(SettingsProvider::Appearance value) {
    // Desktop leaves the switch for the return below, which also gives a word to a value outside
    // the enum.
    switch (value) {
    case SettingsProvider::Appearance::Light:
        return QStringLiteral("light");
    case SettingsProvider::Appearance::Dark:
        return QStringLiteral("dark");
    case SettingsProvider::Appearance::Desktop:
        break;
    }
    return QStringLiteral("desktop");
}

// Anything unknown is the default.
SettingsProvider::Appearance appearanceOf(const QString& name) {
    // Compared with appearanceName, so each word is spelled in one place only. The comparison is
    // exact: "Dark" would give Desktop.
    if (name == appearanceName(SettingsProvider::Appearance::Light))
        return SettingsProvider::Appearance::Light;
    if (name == appearanceName(SettingsProvider::Appearance::Dark))
        return SettingsProvider::Appearance::Dark;
    return SettingsProvider::Appearance::Desktop;
}

} // namespace

QString SettingsProvider::onboardingKey(const QString& userId) {
    // User "u1" gives "onboarding_completed_u1", so each user of this machine has a separate mark.
    return QStringLiteral("onboarding_completed_") + userId;
}

SettingsProvider::SettingsProvider(PluginRegistry& registry, QObject* parent)
    : QObject(parent)
    , m_registry(registry)
    , m_preferences(*registry.get<PreferenceStore>(PluginRegistry::PreferencesName)) {
    // On the next turn: a read that is answered at once would otherwise notify inside this
    // constructor, before whoever makes the store can listen.
    QTimer::singleShot(0, this, [this] {
        // Nobody awaits these three tasks, so each catches its own read errors. They run
        // independently and may finish in any order.
        loadSettings();
        loadAppearance();
        loadWeekNumbers();
    });
}

QCoro::Task<> SettingsProvider::loadSettings() {
    // The store may be destroyed while the read is pending; self is then null, and no member may
    // be touched.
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
    // Nothing stored counts as false. Unlike the other two loads, this one notifies even when the
    // value stays the same.
    m_weekStartsOnMonday = stored && stored->toBool();
    emit changed();
}

QCoro::Task<> SettingsProvider::setWeekStartsOnMonday(bool value) {
    // Stored even when the same: a choice made before the stored value was read wins.
    const bool same = value == m_weekStartsOnMonday;
    // This part runs before the first co_await, so the getter already gives the new value when the
    // call returns.
    m_weekStartsOnMonday = value;
    m_wasSet = true;
    if (!same)
        emit changed();
    // A failed write throws to whoever awaits the task, while the member keeps the new value. No
    // member is used afterwards, so no QPointer is needed.
    co_await m_preferences.write(weekStartKey, value);
}

QCoro::Task<> SettingsProvider::loadAppearance() {
    QPointer<SettingsProvider> self(this);
    std::optional<QVariant> stored;
    try {
        stored = co_await m_preferences.read(appearanceKey);
    } catch (const std::exception& e) {
        qCWarning(lcStores) << "Settings read error:" << errorText(e);
        co_return;
    }
    if (!self || m_appearanceWasSet || !stored)
        co_return;
    // An unknown word becomes Desktop, which equals the untouched default and so notifies nobody;
    // "dark" differs from it and does.
    const Appearance value = appearanceOf(stored->toString());
    if (value == m_appearance)
        co_return;
    m_appearance = value;
    emit changed();
}

QCoro::Task<> SettingsProvider::setAppearance(Appearance value) {
    const bool same = value == m_appearance;
    m_appearance = value;
    m_appearanceWasSet = true;
    if (!same)
        emit changed();
    // The word is stored, not the enum's number, so reordering the enum leaves stored choices
    // valid.
    co_await m_preferences.write(appearanceKey, appearanceName(value));
}

QCoro::Task<> SettingsProvider::loadWeekNumbers() {
    QPointer<SettingsProvider> self(this);
    std::optional<QVariant> stored;
    try {
        stored = co_await m_preferences.read(weekNumbersKey);
    } catch (const std::exception& e) {
        qCWarning(lcStores) << "Settings read error:" << errorText(e);
        co_return;
    }
    // The order matters: self is tested before any member, and stored before it is dereferenced.
    if (!self || m_weekNumbersWereSet || !stored || stored->toBool() == m_showWeekNumbers)
        co_return;
    m_showWeekNumbers = stored->toBool();
    emit changed();
}

QCoro::Task<> SettingsProvider::setShowWeekNumbers(bool value) {
    const bool same = value == m_showWeekNumbers;
    m_showWeekNumbers = value;
    m_weekNumbersWereSet = true;
    if (!same)
        emit changed();
    co_await m_preferences.write(weekNumbersKey, value);
}

QCoro::Task<bool> SettingsProvider::isOnboardingComplete(QString userId) {
    // Not cached and not caught: each call reads the store, and a failed read throws to the
    // awaiting caller.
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
