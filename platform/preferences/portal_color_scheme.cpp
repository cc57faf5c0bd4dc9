/*
 * Asks the desktop portal for the colour scheme over D-Bus and follows its changes. The
 * constructor subscribes to the signal and then starts an asynchronous Read; both answers pass
 * through fromPortalValue to setScheme. Until the first answer arrives, scheme() gives
 * NoPreference.
 */
#include "portal_color_scheme.h"

#include <app/utils/log.h>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Read answers a variant inside a variant; SettingChanged sends one variant.
QVariant unwrapped(QVariant value) {
    // Unwraps to whatever depth it finds, so one function serves both; a plain value comes back
    // unchanged.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QObject* parent)
    : DesktopAppearance(parent)
    , m_bus(std::move(bus)) {
    if (!m_bus.isConnected())
        return; // no session bus: no preference
    // Listen before reading, so that a change between the two is not lost.
    if (!m_bus.connect(portalService, portalPath, settingsInterface,
                       QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QDBusMessage))))
        qCWarning(lcApp) << "cannot follow the desktop colour scheme:"
                         << m_bus.lastError().message();
    // Also runs when the subscription failed, so the preference at start is still found.
    readNow();
}

DesktopAppearance::Scheme PortalColorScheme::fromPortalValue(const QVariant& value) {
    bool ok = false;
    // `ok` is false for a value that is not a number. A 1 inside two variants gives Dark; 0 or 3
    // gives NoPreference.
    const uint number = unwrapped(value).toUInt(&ok);
    if (ok && number == 1)
        return Scheme::Dark;
    if (ok && number == 2)
        return Scheme::Light;
    return Scheme::NoPreference;
}

void PortalColorScheme::readNow() {
    // Read, not ReadOne: the portals of older desktops have only Read.
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    // Being a child of this object, the watcher goes away with it, and a late reply then calls
    // nothing.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                // Deleted later, not at once: the watcher is still emitting its signal and the
                // reply is read from it below.
                finished->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // A desktop without the portal or the setting ends here, and the scheme stays as
                // it was.
                if (reply.isError()) {
                    qCInfo(lcApp) << "no desktop colour scheme:" << reply.error().message();
                    return;
                }
                setScheme(fromPortalValue(reply.value().variant()));
            });
}

void PortalColorScheme::onSettingChanged(const QDBusMessage& change) {
    const QVariantList arguments = change.arguments();
    // The portal sends this signal for its other settings too, so the group and the key must both
    // match.
    if (arguments.size() == 3 && arguments[0].toString() == appearanceGroup &&
        arguments[1].toString() == colorSchemeKey)
        setScheme(fromPortalValue(arguments[2]));
}

void PortalColorScheme::setScheme(Scheme scheme) {
    // The Read reply and a signal can bring the same value; listeners hear of it once.
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit schemeChanged();
}
