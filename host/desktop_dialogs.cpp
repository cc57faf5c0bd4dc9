/*
 * Points Qt at the portal's theme when the session bus offers the portal and the environment names
 * no theme. The variable must be set before the QApplication is constructed, because Qt picks its
 * platform theme then.
 */
#include "desktop_dialogs.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace DesktopDialogs {

QString platformTheme(const QString& chosenTheme, bool portalRuns) {
    if (!chosenTheme.isEmpty() || !portalRuns)
        return chosenTheme;
    return portalTheme;
}

bool portalRuns(const QDBusConnection& bus) {
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    if (names->isServiceRegistered(portalService))
        return true;
    // A portal that is not running yet counts too, since the bus can start it on demand.
    return names->activatableServiceNames().value().contains(portalService);
}

void useDesktopDialogs() {
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORMTHEME");
    if (!chosen.isEmpty())
        return;
    const QString theme = platformTheme(chosen, portalRuns(QDBusConnection::sessionBus()));
    if (!theme.isEmpty())
        qputenv("QT_QPA_PLATFORMTHEME", theme.toUtf8());
}

} // namespace DesktopDialogs
