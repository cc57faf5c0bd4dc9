#pragma once

#include <QString>

class QDBusConnection;

// The desktop's own file and print dialogs where the session offers them: with the
// xdg-desktop-portal on the session bus and no platform theme chosen, Qt is told to use the
// portal's theme, which shows the desktop's dialogs and keeps the rest of its base theme.
// Nothing here turns native dialogs off.
namespace DesktopDialogs {

inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString portalTheme = QStringLiteral("xdgdesktopportal");

// The platform theme to set: the chosen one stays; without one, the portal's where it runs.
QString platformTheme(const QString& chosenTheme, bool portalRuns);
// Whether the portal owns its name on `bus` (or can be started there).
bool portalRuns(const QDBusConnection& bus);
// Sets QT_QPA_PLATFORMTHEME for the session's portal, before the QApplication is made.
void useDesktopDialogs();

} // namespace DesktopDialogs
