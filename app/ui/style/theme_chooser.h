#pragma once

#include <app/providers/settings_provider.h>
#include <app/services/desktop_appearance.h>

#include <QObject>
#include <QPointer>

class QApplication;

namespace Theme {
struct Palette;
}

// Shows the theme the user chose in Settings, or the desktop's preference when the choice is
// "Like the desktop" (light when the desktop has none), and follows both while the app runs.
class ThemeChooser : public QObject {
    Q_OBJECT
public:
    // `desktop` may be null: then "Like the desktop" is light.
    ThemeChooser(QApplication& app, SettingsProvider& settings, DesktopAppearance* desktop,
                 QObject* parent = nullptr);

    static const Theme::Palette& paletteFor(SettingsProvider::Appearance choice,
                                            DesktopAppearance::Scheme desktop);

private:
    void choose();

    QApplication& m_app;
    SettingsProvider& m_settings;
    QPointer<DesktopAppearance> m_desktop;
};
