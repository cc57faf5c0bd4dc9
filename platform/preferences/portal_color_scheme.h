#pragma once

#include <app/services/desktop_appearance.h>

#include <QDBusConnection>

class QDBusMessage;

// The desktop's colour-scheme preference from the XDG desktop portal on the session bus:
// read once at start, then followed through the portal's SettingChanged signal.
class PortalColorScheme : public DesktopAppearance {
    Q_OBJECT
public:
    explicit PortalColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);

    Scheme scheme() const override { return m_scheme; }

    // The portal's value: 1 prefers dark, 2 prefers light, anything else no preference.
    static Scheme fromPortalValue(const QVariant& value);

private slots:
    // SettingChanged(group, key, value)
    void onSettingChanged(const QDBusMessage& change);

private:
    void readNow();
    void setScheme(Scheme scheme);

    QDBusConnection m_bus;
    Scheme m_scheme = Scheme::NoPreference;
};
