#pragma once

#include "worker.h"

#include <app/services/preference_store.h>

#include <memory>

class QSettings;

// The preference store on QSettings (native format), read and written on a worker thread.
class SettingsPreferenceStore : public PreferenceStore {
    Q_OBJECT
public:
    // With an empty path, the user's native settings of the application; otherwise an INI
    // file at `path` (tests, and a data folder given on the command line).
    explicit SettingsPreferenceStore(const QString& path = {}, QObject* parent = nullptr);
    ~SettingsPreferenceStore() override;

    QCoro::Task<std::optional<QVariant>> read(QString key) override;
    QCoro::Task<> write(QString key, QVariant value) override;

private:
    std::shared_ptr<QSettings> m_settings; // used only on the worker thread
    Worker m_worker;
};
