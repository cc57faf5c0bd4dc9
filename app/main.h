#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class AuthProvider;
class CalendarsProvider;
class EventsProvider;
class OverlayHost;
class PluginRegistry;
class SettingsProvider;

// The four stores of the app, each created at its first lookup and kept for the whole run.
class StoreScope {
public:
    explicit StoreScope(PluginRegistry& registry);
    ~StoreScope();

    PluginRegistry& registry() const { return m_registry; }
    AuthProvider& auth();
    EventsProvider& events();
    CalendarsProvider& calendars();
    SettingsProvider& settings();

private:
    PluginRegistry& m_registry;
    // Outermost first; destroyed in the reverse order.
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<EventsProvider> m_events;
    std::unique_ptr<CalendarsProvider> m_calendars;
    std::unique_ptr<SettingsProvider> m_settings;
};

// Shows the sign-in screen while nobody is signed in and the calendar screen otherwise.
class AuthWrapper : public QWidget {
    Q_OBJECT
public:
    explicit AuthWrapper(StoreScope& stores, QWidget* parent = nullptr);

    // The screen shown now: an AuthScreen or a CalendarScreen.
    QWidget* currentScreen() const { return m_screen; }

private:
    void rebuild();

    StoreScope& m_stores;
    QPointer<QWidget> m_screen;
    bool m_signedIn = false;
};

// The root of the app's view tree: owns the stores, the home view and the overlay layer.
// When the backend could not be opened, it shows one clear message instead.
class MyApp : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Lumera");

    explicit MyApp(PluginRegistry& registry, QWidget* parent = nullptr);
    ~MyApp() override;

    StoreScope* stores() const { return m_stores.get(); }
    AuthWrapper* authWrapper() const { return m_wrapper; }
    OverlayHost* overlayHost() const { return m_overlay; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildStartupError(const QString& message);

    std::unique_ptr<StoreScope> m_stores;
    AuthWrapper* m_wrapper = nullptr;
    QWidget* m_content = nullptr;
    OverlayHost* m_overlay = nullptr;
};
