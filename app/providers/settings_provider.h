#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

class PluginRegistry;
class PreferenceStore;

// Whether weeks start on Monday: one setting of the machine, kept in the preference store.
class SettingsProvider : public QObject {
    Q_OBJECT
public:
    static inline const QString weekStartKey = QStringLiteral("week_start_monday");

    explicit SettingsProvider(PluginRegistry& registry, QObject* parent = nullptr);

    bool weekStartsOnMonday() const { return m_weekStartsOnMonday; }
    // Notifies at once; completes when the value is stored.
    QCoro::Task<> setWeekStartsOnMonday(bool value);

signals:
    void changed();

private:
    QCoro::Task<> loadSettings();

    PreferenceStore& m_preferences;
    bool m_weekStartsOnMonday = false;
    bool m_wasSet = false;
};
