/*
 * Turns the user's setting and the desktop's scheme into one of the two palettes. A change of
 * either signal's source runs choose(), which reads both afresh, so the order in which they change
 * does not matter.
 */
#include "theme_chooser.h"

#include <app/ui/style/theme.h>

#include <QApplication>

ThemeChooser::ThemeChooser(QApplication& app, SettingsProvider& settings,
                           DesktopAppearance* desktop, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_settings(settings)
    , m_desktop(desktop) {
    connect(&m_settings, &SettingsProvider::changed, this, &ThemeChooser::choose);
    if (m_desktop)
        connect(m_desktop, &DesktopAppearance::schemeChanged, this, &ThemeChooser::choose);
    choose();
}

const Theme::Palette& ThemeChooser::paletteFor(SettingsProvider::Appearance choice,
                                               DesktopAppearance::Scheme desktop) {
    switch (choice) {
    case SettingsProvider::Appearance::Light:
        return Theme::Palette::light;
    case SettingsProvider::Appearance::Dark:
        return Theme::Palette::dark;
    case SettingsProvider::Appearance::Desktop:
        break;
    }
    return desktop == DesktopAppearance::Scheme::Dark ? Theme::Palette::dark
                                                      : Theme::Palette::light;
}

void ThemeChooser::choose() {
    // The QPointer turns null if the desktop object is destroyed, which then counts as no
    // preference.
    const DesktopAppearance::Scheme desktop =
        m_desktop ? m_desktop->scheme() : DesktopAppearance::Scheme::NoPreference;
    const Theme::Palette& chosen = paletteFor(m_settings.appearance(), desktop);
    // Comparing addresses is enough, as paletteFor() returns one of two static palettes; it spares
    // a restyle of the whole application when some other setting changed.
    if (&chosen != &Theme::palette())
        Theme::apply(m_app, chosen);
}
