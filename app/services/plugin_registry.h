#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

// The host registers the backend services ("plug-ins") here, by name, in a fixed order;
// the app reaches them only through this registry and the interfaces in app/services.
class PluginRegistry {
public:
    // Names under which the host registers its plug-ins.
    static inline const QString DocumentDatabaseName = QStringLiteral("document_database");
    static inline const QString AuthName = QStringLiteral("auth");
    static inline const QString BackendCoreName = QStringLiteral("backend_core");
    static inline const QString GoogleSignInName = QStringLiteral("google_sign_in");
    static inline const QString AppInfoName = QStringLiteral("app_info");
    static inline const QString AppFoldersName = QStringLiteral("app_folders");
    static inline const QString PreferencesName = QStringLiteral("preferences");
    static inline const QString DesktopAppearanceName = QStringLiteral("desktop_appearance");
    static inline const QString ConnectionStateName = QStringLiteral("connection_state");

    void registerPlugin(const QString& name, QObject* plugin);
    QObject* plugin(const QString& name) const;
    QStringList names() const { return m_order; } // in registration order

    template <typename T> T* get(const QString& name) const {
        return qobject_cast<T*>(plugin(name));
    }

    // Why the backend could not be opened, when it could not; empty otherwise.
    QString startupError() const { return m_startupError; }
    void setStartupError(const QString& message) { m_startupError = message; }

private:
    QHash<QString, QPointer<QObject>> m_plugins;
    QStringList m_order;
    QString m_startupError;
};
