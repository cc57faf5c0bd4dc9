#include "main.h"

#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/screens/auth_screen.h>
#include <app/screens/calendar_screen.h>
#include <app/services/google_sign_in.h>
#include <app/services/plugin_registry.h>
#include <app/utils/theme.h>
#include <app/widgets/browser_sign_in_dialog.h>
#include <app/widgets/overlay_host.h>

#include <QLabel>
#include <QVBoxLayout>

StoreScope::StoreScope(PluginRegistry& registry)
    : m_registry(registry) {}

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

AuthWrapper::AuthWrapper(StoreScope& stores, QWidget* parent)
    : QWidget(parent)
    , m_stores(stores) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_stores.auth(), &AuthProvider::changed, this, &AuthWrapper::rebuild);
    rebuild();
}

void AuthWrapper::rebuild() {
    const bool signedIn = m_stores.auth().user().has_value();
    if (m_screen && signedIn == m_signedIn)
        return; // the screen itself follows the store; only a sign-in change swaps it
    m_signedIn = signedIn;
    if (m_screen)
        m_screen->deleteLater();
    if (signedIn)
        m_screen = new CalendarScreen(m_stores, this);
    else
        m_screen = new AuthScreen(m_stores.auth(), this);
    layout()->addWidget(m_screen);
    m_screen->show();
}

MyApp::MyApp(PluginRegistry& registry, QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(title);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!registry.startupError().isEmpty()) {
        m_content = buildStartupError(registry.startupError());
    } else {
        m_stores = std::make_unique<StoreScope>(registry);
        m_wrapper = new AuthWrapper(*m_stores, this);
        m_content = m_wrapper;
    }
    layout->addWidget(m_content);
    m_overlay = new OverlayHost(this);
    if (auto* google = registry.get<GoogleSignIn>(PluginRegistry::GoogleSignInName))
        BrowserSignInDialog::attach(*google, *m_overlay);
}

MyApp::~MyApp() {
    // Views go before the stores they read.
    delete m_overlay;
    delete m_content;
}

void MyApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

QWidget* MyApp::buildStartupError(const QString& message) {
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("StartupError"));
    auto* column = new QVBoxLayout(view);
    column->setAlignment(Qt::AlignCenter);
    auto* heading = new QLabel(QStringLiteral("Lumera cannot open your data"), view);
    heading->setFont(Theme::font(24, QFont::Bold));
    heading->setAlignment(Qt::AlignCenter);
    auto* detail = new QLabel(message, view);
    detail->setObjectName(QStringLiteral("StartupErrorMessage"));
    detail->setFont(Theme::font(15));
    detail->setWordWrap(true);
    detail->setMaximumWidth(560);
    detail->setAlignment(Qt::AlignCenter);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* hint = new QLabel(
        QStringLiteral("Nothing was changed. Quit Lumera, check the file or the folder, and start it again."),
        view);
    hint->setFont(Theme::font(14));
    hint->setWordWrap(true);
    hint->setMaximumWidth(560);
    hint->setAlignment(Qt::AlignCenter);
    QPalette muted = hint->palette();
    muted.setColor(QPalette::WindowText, QColor::fromRgba(Theme::onSurfaceVariant));
    hint->setPalette(muted);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(detail, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    return view;
}
