#pragma once

#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

class AppInfo;
class PluginRegistry;
class PreferenceStore;

// What this machine keeps for the app in its preference store: whether weeks start on
// Monday, whether week numbers show, the appearance, which users finished the first-run guide, and
// the emoji picked lately. Also tells the build's version.
class SettingsProvider : public QObject {
    Q_OBJECT
public:
    // Light, dark, or as the desktop prefers (the default).
    enum class Appearance { Desktop, Light, Dark };

    static inline const QString weekStartKey = QStringLiteral("week_start_monday");
    static inline const QString appearanceKey = QStringLiteral("appearance");
    static inline const QString weekNumbersKey = QStringLiteral("show_week_numbers");
    static inline const QString recentEmojiKey = QStringLiteral("emoji_recent");
    static QString onboardingKey(const QString& userId);

    explicit SettingsProvider(PluginRegistry& registry, QObject* parent = nullptr);

    bool weekStartsOnMonday() const { return m_weekStartsOnMonday; }
    // Notifies at once; completes when the value is stored.
    QCoro::Task<> setWeekStartsOnMonday(bool value);

    // ISO week numbers beside the year's rows of days; off unless chosen.
    bool showWeekNumbers() const { return m_showWeekNumbers; }
    // Notifies at once; completes when the value is stored.
    QCoro::Task<> setShowWeekNumbers(bool value);

    Appearance appearance() const { return m_appearance; }
    // Notifies at once; completes when the value is stored.
    QCoro::Task<> setAppearance(Appearance value);

    // Missing counts as not complete; the mark is only ever set, never cleared.
    QCoro::Task<bool> isOnboardingComplete(QString userId);
    QCoro::Task<> setOnboardingComplete(QString userId);

    // Most recent first, as stored; an empty list when none is stored.
    QCoro::Task<QStringList> recentEmoji();
    QCoro::Task<> setRecentEmoji(QStringList texts);

    // nullptr when the host registered no app information.
    const AppInfo* appInfo() const;

signals:
    void changed();

private:
    QCoro::Task<> loadSettings();

    PluginRegistry& m_registry;
    PreferenceStore& m_preferences;
    QCoro::Task<> loadAppearance();
    QCoro::Task<> loadWeekNumbers();

    bool m_weekStartsOnMonday = false;
    bool m_wasSet = false;
    Appearance m_appearance = Appearance::Desktop;
    bool m_appearanceWasSet = false;
    bool m_showWeekNumbers = false;
    bool m_weekNumbersWereSet = false;
};
