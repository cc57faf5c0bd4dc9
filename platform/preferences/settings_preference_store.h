#pragma once

#include <platform/common/worker.h>

#include <app/services/preference_store.h>

// The preference store on QSettings, read and written on a worker thread.
class SettingsPreferenceStore : public PreferenceStore {
    Q_OBJECT
public:
    // With an empty path, the user's native settings of the application; otherwise an INI
    // file at `path` (tests, and a data folder given on the command line).
    explicit SettingsPreferenceStore(QString path = {}, QObject* parent = nullptr);

    QCoro::Task<std::optional<QVariant>> read(QString key) override;
    QCoro::Task<> write(QString key, QVariant value) override;

private:
    QString m_path;
    Worker m_worker;
};
