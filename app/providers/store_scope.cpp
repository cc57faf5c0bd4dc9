/*
 * Creates each store when it is first asked for and hands out the same object from then on. The
 * references stay valid only as long as this scope lives. The null tests take no lock, so the
 * accessors belong on one thread.
 */
#include "store_scope.h"

#include <app/providers/auth_provider.h>
#include <app/providers/calendar_file_transfer.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/services/connection_state.h>
#include <app/services/plugin_registry.h>

StoreScope::StoreScope(PluginRegistry& registry)
    : m_registry(registry) {}

// Defined here because the unique_ptr members need the complete classes to delete them, and the
// header only declares those.
StoreScope::~StoreScope() = default;

AuthProvider& StoreScope::auth() {
    if (!m_auth)
        m_auth = std::make_unique<AuthProvider>(m_registry);
    return *m_auth;
}

EventsProvider& StoreScope::events() {
    if (!m_events)
        m_events = std::make_unique<EventsProvider>(m_registry);
    return *m_events;
}

CalendarsProvider& StoreScope::calendars() {
    if (!m_calendars)
        m_calendars = std::make_unique<CalendarsProvider>(m_registry);
    return *m_calendars;
}

SettingsProvider& StoreScope::settings() {
    if (!m_settings)
        m_settings = std::make_unique<SettingsProvider>(m_registry);
    return *m_settings;
}

CalendarFileTransfer& StoreScope::calendarFiles() {
    if (!m_calendarFiles)
        m_calendarFiles = std::make_unique<CalendarFileTransfer>(m_registry);
    return *m_calendarFiles;
}

ConnectionState* StoreScope::connectionState() const {
    // Looked up on each call and not owned by this scope.
    return m_registry.get<ConnectionState>(PluginRegistry::ConnectionStateName);
}
