#include "main.h"

#include <app/providers/store_scope.h>

#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/auth/auth_screen.h>
#include <app/screens/calendar_screen.h>
#include <app/services/google_sign_in.h>
#include <app/services/plugin_registry.h>
#include <app/utils/theme.h>
#include <app/account/browser_sign_in_dialog.h>
#include <app/ui/overlay_host.h>
#include <app/ical/calendar_file_actions.h>
#include <app/utils/snackbar_helper.h>

#include <QLabel>
#include <QVBoxLayout>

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
    delete m_fileActions;
    delete m_overlay;
    delete m_content;
}

QCoro::Task<> MyApp::importCalendarFiles(QStringList paths) {
    QPointer self(this);
    if (!m_stores || !m_stores->auth().user()) {
        showErrorSnackBar(this, QStringLiteral("Sign in to import calendar files"));
        co_return;
    }
    if (!m_fileActions)
        m_fileActions = new CalendarFileActions(*m_stores, this);
    for (const QString& path : paths) {
        auto import = m_fileActions->importFile(path);
        co_await import;
        if (!self || !m_fileActions)
            co_return;
    }
}

void MyApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

QWidget* MyApp::buildStartupError(const QString& message) {
    constexpr int textWidth = 560;
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("StartupError"));
    const auto addLabel = [view](const QString& text, const QFont& font, QRgb color) {
        auto* label = new QLabel(text, view);
        label->setFont(font);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse); // to copy the file's path
        // Sized here: a box layout would measure the wrapped lines at its own, wider width.
        label->setFixedSize(textWidth, label->heightForWidth(textWidth));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
        label->setPalette(palette);
        return label;
    };
    auto* column = new QVBoxLayout(view);
    column->addStretch();
    column->addWidget(addLabel(QStringLiteral("Lumera cannot open your data"),
                               Theme::font(24, QFont::Bold), Theme::onSurface),
                      0, Qt::AlignHCenter);
    column->addSpacing(12);
    QLabel* detail = addLabel(message, Theme::font(15), Theme::onSurface);
    detail->setObjectName(QStringLiteral("StartupErrorMessage"));
    column->addWidget(detail, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(
        addLabel(QStringLiteral("Nothing was changed. Quit Lumera, check the file or the folder, "
                                "and start it again."),
                 Theme::font(14), Theme::onSurfaceVariant),
        0, Qt::AlignHCenter);
    column->addStretch();
    return view;
}
