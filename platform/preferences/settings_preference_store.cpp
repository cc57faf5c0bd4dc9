/*
 * Runs each read and write as a job on the worker, which opens its own QSettings there and drops
 * it at the end. The jobs hold copies of the path, key and value, and the coroutine waits for
 * their result.
 */
#include "settings_preference_store.h"

#include <app/utils/errors.h>

#include <QSettings>
#include <memory>

namespace {

// One QSettings per operation, made on the worker thread: instances are cheap and share
// the file's cache inside the process.
std::unique_ptr<QSettings> open(const QString& path) {
    return path.isEmpty() ? std::make_unique<QSettings>()
                          : std::make_unique<QSettings>(path, QSettings::IniFormat);
}

} // namespace

SettingsPreferenceStore::SettingsPreferenceStore(QString path, QObject* parent)
    : PreferenceStore(parent)
    , m_path(std::move(path)) {}

QCoro::Task<std::optional<QVariant>> SettingsPreferenceStore::read(QString key) {
    co_return co_await m_worker.run([path = m_path, key]() -> std::optional<QVariant> {
        auto settings = open(path);
        // A missing key gives nullopt, which keeps it apart from a stored value that is empty.
        if (!settings->contains(key))
            return std::nullopt;
        return settings->value(key);
    });
}

QCoro::Task<> SettingsPreferenceStore::write(QString key, QVariant value) {
    co_await m_worker.run([path = m_path, key, value] {
        auto settings = open(path);
        settings->setValue(key, value);
        // Writes the change out now, so that status() can report a failure while the caller still
        // waits for it.
        settings->sync();
        if (settings->status() != QSettings::NoError)
            throw AppError(QStringLiteral("Could not save the setting %1").arg(key));
    });
}
