#pragma once

#include <memory>

class AuthProvider;
class CalendarFileTransfer;
class CalendarsProvider;
class ConnectionState;
class EventsProvider;
class PluginRegistry;
class SettingsProvider;

// The four stores of the app and its calendar file transfer, each created at its first lookup
// and kept for the whole run.
class StoreScope {
public:
    explicit StoreScope(PluginRegistry& registry);
    ~StoreScope();

    AuthProvider& auth();
    EventsProvider& events();
    CalendarsProvider& calendars();
    SettingsProvider& settings();
    CalendarFileTransfer& calendarFiles();
    // Whether the data's server answers; null where there is none (the embedded database).
    ConnectionState* connectionState() const;

private:
    PluginRegistry& m_registry;
    // Outermost first; destroyed in the reverse order.
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<EventsProvider> m_events;
    std::unique_ptr<CalendarsProvider> m_calendars;
    std::unique_ptr<SettingsProvider> m_settings;
    std::unique_ptr<CalendarFileTransfer> m_calendarFiles;
};
