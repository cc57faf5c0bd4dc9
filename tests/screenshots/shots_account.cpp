/*
 * Renders the account header, its menu, the settings and the account deletion dialog. The scenes
 * are registered by static initialisers and run later, once per theme, so each one builds its
 * state afresh. The header scenes need only a Window with a made-up user, while SettingsScene adds
 * a backend, stores and an open settings dialog. Photo loading and deletion finish asynchronously,
 * so scenes wait for them with settleUntil() before taking the picture.
 */
#include "screenshots.h"

#include <app/account/delete_account_confirm_dialog.h>
#include <app/account/settings_dialog.h>
#include <app/account/user_header_menu.h>
#include <app/main.h>
#include <app/providers/auth_provider.h>
#include <app/providers/store_scope.h>
#include <app/services/app_info.h>
#include <app/services/google_sign_in.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/named_child.h>
#include <tests/support/static_http_server.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace {

// A stand-in portrait: a soft background with a head and shoulders.
QByteArray portrait() {
    QImage image(128, 128, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 128);
    sky.setColorAt(0, QColor(0xF6, 0xC3, 0x9B));
    sky.setColorAt(1, QColor(0xE0, 0x8E, 0x79));
    // A new QImage has undefined pixels; this fill covers all of them before the shapes are drawn.
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x5D, 0x40, 0x37));
    painter.drawEllipse(QPointF(64, 50), 27, 29);
    painter.setBrush(QColor(0xFF, 0xDB, 0xC4));
    // Drawn over the larger, darker ellipse, which stays visible as a rim: its top is at 50 - 29 =
    // 21, this one's at 56 - 24 = 32.
    painter.drawEllipse(QPointF(64, 56), 21, 24);
    painter.setBrush(QColor(0x3F, 0x51, 0xB5));
    // The centre lies below the 128-pixel image, so only the upper part of the ellipse shows, from
    // 136 - 44 = 92 down.
    painter.drawEllipse(QPointF(64, 136), 48, 44);
    // Painting has to be finished before the image is encoded.
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    image.save(&buffer, "PNG");
    return data;
}

AuthUser ada(QString photoUrl = {}) {
    return AuthUser{QStringLiteral("ada"),
                    QStringLiteral("ada.lovelace@example.com"),
                    QStringLiteral("Ada Lovelace"),
                    std::move(photoUrl),
                    {QStringLiteral("password")}};
}

// The left column of the calendar screen, as far as this area needs it.
class PanelStandIn : public QWidget {
public:
    explicit PanelStandIn(UserHeaderMenu* header) {
        setFixedWidth(220);
        auto* column = new QVBoxLayout(this);
        // The one-pixel right margin keeps the child widgets off the divider that paintEvent()
        // draws there, at x = 219 of the fixed width of 220.
        column->setContentsMargins(0, 0, 1, 0);
        column->setSpacing(0);
        column->addWidget(header);
        auto* title = new QLabel(QStringLiteral("Calendars"));
        title->setFont(Theme::font(15, QFont::DemiBold));
        title->setContentsMargins(16, 16, 16, 8);
        column->addWidget(title);
        for (const char* name : {"🏠  Primary", "💼  Work", "✈️  Travel"}) {
            auto* row = new QLabel(QString::fromUtf8(name));
            row->setFont(Theme::font(13));
            row->setContentsMargins(20, 8, 16, 8);
            column->addWidget(row);
        }
        column->addStretch();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(Theme::palette().panel));
        painter.fillRect(QRect(width() - 1, 0, 1, height()),
                         QColor::fromRgba(Theme::palette().divider));
    }
};

// The window: the panel at the left, an empty year view, and the overlay layer.
struct Window {
    // The header gets callbacks that do nothing, as the pictures need only its looks. The host is
    // created last, which puts it above its siblings in the window.
    explicit Window(std::optional<AuthUser> user) {
        root = std::make_unique<QWidget>();
        root->setAutoFillBackground(true);
        auto* row = new QHBoxLayout(root.get());
        row->setContentsMargins(0, 0, 0, 0);
        header = new UserHeaderMenu(
            std::move(user), [] {}, [] {});
        row->addWidget(new PanelStandIn(header));
        row->addStretch();
        host = new OverlayHost(root.get());
    }
    // Shows the window with the pointer away from the header (offscreen, it rests at the
    // window's top-left corner, right over the header).
    void show(Screenshots& s, QSize size) {
        root->resize(size);
        root->show();
        s.settle();
        // Sent after settling, so that an enter event caused by showing the window has already
        // arrived and cannot undo it.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(header, &leave);
    }
    // Owns the header and the host through Qt's parent links; the two raw pointers below are dead
    // once this is reset.
    std::unique_ptr<QWidget> root;
    OverlayHost* host;
    UserHeaderMenu* header;
};

// Checks first and then in steps of 20 ms, so a condition that already holds costs nothing. After
// 5 seconds it returns without a word, and the scene goes on with whatever is on screen.
void settleUntil(Screenshots& s, const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        s.settle(20);
}

// A Google account chooser that stays open until closed: the deletion waits on it.
class OpenGoogleChooser : public GoogleSignIn {
public:
    OpenGoogleChooser() { m_closed.setSingleShot(true); }
    QCoro::Task<std::optional<GoogleAccount>> signIn() override {
        // Suspends the caller's sign-in until close() lets the timer fire; the result is then no
        // account.
        co_await qCoro(&m_closed, &QTimer::timeout);
        co_return std::nullopt;
    }
    QCoro::Task<> signOut() override { co_return; }
    // The timer fires from the event loop, not inside this call, so the caller has to keep
    // processing events afterwards. It ends only a signIn() that is already waiting.
    void close() { m_closed.start(0); }

private:
    QTimer m_closed;
};

// A signed-in account with the given sign-in methods, its stores, and the settings dialog
// open over the window.
struct SettingsScene {
    // Without providers the account keeps the methods it got at sign-up; an empty list is
    // different and leaves it none. The plugins are registered before the stores are built from
    // the registry, and the dialog is created only once the stores have a user.
    explicit SettingsScene(Screenshots& s, std::optional<QStringList> providers = std::nullopt)
        : window(ada()) {
        const QString uid = backend.signUp(QStringLiteral("ada.lovelace@example.com"));
        if (providers)
            backend.setProviders(uid, *providers);
        backend.registry().registerPlugin(PluginRegistry::AppInfoName, &info);
        backend.registry().registerPlugin(PluginRegistry::GoogleSignInName, &google);
        stores = std::make_unique<StoreScope>(backend.registry());
        window.show(s, {1000, 700});
        settleUntil(s, [&] { return stores->auth().user().has_value(); });
        settings = new SettingsDialog(*stores);
        window.host->showModal(settings);
    }
    // Takes the widgets down while the stores and plugins they were built on are still alive.
    ~SettingsScene() { window.root.reset(); }

    // Needs the settings dialog still open. The confirmation becomes the top route, and the cast
    // gives null if something else is there.
    DeleteAccountConfirmDialog* openDeletion() {
        settings->confirmDeleteAccount();
        return qobject_cast<DeleteAccountConfirmDialog*>(window.host->top()->content());
    }

    BackendFixture backend;
    AppInfo info{QStringLiteral("1.0.0"), QStringLiteral("12")};
    OpenGoogleChooser google;
    // Declared after info and google, so the stores are destroyed before the plugins registered by
    // address.
    std::unique_ptr<StoreScope> stores;
    Window window;
    SettingsDialog* settings = nullptr;
};

} // namespace

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    Window window(ada());
    window.show(s, {480, 260});
    s.capture(window.root.get(), QStringLiteral("account_header"), 480, 260);
    // Hover is imitated with an event, since Window::show() has just sent a leave and no real
    // pointer is moved.
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QCoreApplication::sendEvent(window.header, &enter);
    s.capture(window.root.get(), QStringLiteral("account_header_hovered"), 480, 260);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    // Declared before the window so that it outlives the header that loads from it.
    StaticHttpServer server({"200 OK", "image/png", portrait()});
    Window window(ada(server.url(QStringLiteral("/ada.png")).toString()));
    window.show(s, {480, 260});
    settleUntil(s, [&] { return !window.header->isLoadingPhoto(); });
    s.capture(window.root.get(), QStringLiteral("account_header_photo"), 480, 260);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    // Only the id is filled in, which shows the header with neither name, address nor photo.
    Window window(AuthUser{QStringLiteral("x"), {}, {}, {}, {}});
    window.show(s, {480, 260});
    s.capture(window.root.get(), QStringLiteral("account_header_no_name"), 480, 260);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    Window window(ada());
    window.show(s, {600, 400});
    window.header->openMenu();
    s.settle(200); // past the opening animation
    s.capture(window.root.get(), QStringLiteral("account_menu_open"), 600, 400);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SettingsScene scene(s);
    s.capture(scene.window.root.get(), QStringLiteral("account_settings"), 1000, 700);
    scene.settings->showAbout();
    s.capture(scene.window.root.get(), QStringLiteral("account_about"), 1000, 700);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SettingsScene scene(s);
    DeleteAccountConfirmDialog* dialog = scene.openDeletion();
    s.capture(scene.window.root.get(), QStringLiteral("account_delete_password"), 1000, 700);
    // The first click comes with the password field still empty; the second, further down, with
    // text in it.
    QTest::mouseClick(TestSupport::namedChild<QPushButton>(dialog, "DeleteAccountDelete"),
                      Qt::LeftButton);
    s.capture(scene.window.root.get(), QStringLiteral("account_delete_password_empty"), 1000, 700);
    QTest::keyClicks(TestSupport::namedChild<QLineEdit>(dialog, "DeleteAccountPassword"),
                     QStringLiteral("not-my-password"));
    QTest::mouseClick(TestSupport::namedChild<QPushButton>(dialog, "DeleteAccountDelete"),
                      Qt::LeftButton);
    // The attempt runs asynchronously, and the picture is wanted after the dialog has left its
    // deleting state.
    settleUntil(s, [&] { return !dialog->isDeleting(); });
    s.capture(scene.window.root.get(), QStringLiteral("account_delete_password_wrong"), 1000, 700);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SettingsScene scene(s, QStringList{QStringLiteral("google.com")});
    DeleteAccountConfirmDialog* dialog = scene.openDeletion();
    s.capture(scene.window.root.get(), QStringLiteral("account_delete_google"), 1000, 700);
    // The deletion now waits in OpenGoogleChooser::signIn(), which holds the dialog in its
    // deleting state for as long as the picture needs.
    QTest::mouseClick(TestSupport::namedChild<QPushButton>(dialog, "DeleteAccountDelete"),
                      Qt::LeftButton);
    s.settle(400); // the spinner's arc at its widest
    s.capture(scene.window.root.get(), QStringLiteral("account_delete_google_deleting"), 1000, 700);
    // Ends the pending sign-in and lets the dialog finish before the scene is destroyed; otherwise
    // the attempt would still be suspended while its objects go away.
    scene.google.close();
    settleUntil(s, [&] { return !dialog->isDeleting(); });
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    // An empty list, not a missing one: setProviders() is called and removes the sign-in methods.
    SettingsScene scene(s, QStringList{});
    scene.openDeletion();
    s.capture(scene.window.root.get(), QStringLiteral("account_delete_no_method"), 1000, 700);
});
