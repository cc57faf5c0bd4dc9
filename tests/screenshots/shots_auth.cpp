/*
 * Renders the sign-in screen: its buttons, the email form and the error after a failed sign-in.
 * Each scene builds a SignInScene, which runs the whole app on an empty account database in a
 * temporary folder and serves the logo locally, so no picture depends on the network. The scenes
 * then drive the form with mouse and key events, as a user would.
 */
#include "screenshots.h"

#include <app/auth/auth_screen.h>
#include <app/auth/google_logo.h>
#include <app/main.h>
#include <app/providers/auth_provider.h>
#include <app/providers/store_scope.h>
#include <app/services/plugin_registry.h>
#include <platform/accounts/local_auth_service.h>
#include <tests/support/static_http_server.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A multi-colour "G" served from 127.0.0.1 in place of the web logo.
const QByteArray sampleLogo =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 48 48'><g fill='none' "
    "stroke-width='7'><path d='M35.15 13.96A15 15 0 0 0 10.76 16.96' stroke='#EA4335'/>"
    "<path d='M10.76 16.96A15 15 0 0 0 10.76 31.04' stroke='#FBBC05'/>"
    "<path d='M10.76 31.04A15 15 0 0 0 35.15 34.04' stroke='#34A853'/>"
    "<path d='M35.15 34.04A15 15 0 0 0 39.0 24.0' stroke='#4285F4'/></g>"
    "<rect x='24' y='20.5' width='18.5' height='7' fill='#4285F4'/></svg>";

// The root of the app over real local accounts in a throw-away folder, shown at 1200x800
// with the Google logo loaded.
struct SignInScene {
    // The first member, so it is destroyed last and the folder outlives the database opened in it.
    QTemporaryDir dir;
    StaticHttpServer logoServer{{"200 OK", "image/svg+xml", sampleLogo}};
    LocalAuthService accounts{dir.filePath(QStringLiteral("accounts.db"))};
    PluginRegistry registry;
    std::unique_ptr<MyApp> app;

    SignInScene() {
        // Has to be set before the app is built, so that the logo is requested from the local
        // server. The variable stays set in the process, and each new scene overwrites it with its
        // own server's URL.
        qputenv("LUMERA_GOOGLE_LOGO_URL", logoServer.url(QStringLiteral("/g.svg")).toEncoded());
        registry.registerPlugin(PluginRegistry::AuthName, &accounts);
        app = std::make_unique<MyApp>(registry);
        app->resize(1200, 800);
        app->show();
        // After 3 seconds without the logo there is only a warning; the picture is still taken.
        if (!QTest::qWaitFor([this] { return screen()->findChild<GoogleLogo*>()->isLoaded(); },
                             3000))
            qWarning("the sample Google logo did not load");
    }
    ~SignInScene() { app.reset(); }

    AuthScreen* screen() const { return app->findChild<AuthScreen*>(); }
    template <typename T> T* find(const char* name) const {
        return screen()->findChild<T*>(QString::fromLatin1(name));
    }
    // The form has to be opened by the button first, as the fields are looked up only after the
    // click.
    void openEmailForm(const QString& email, const QString& password) {
        QTest::mouseClick(find<QAbstractButton>("emailButton"), Qt::LeftButton);
        QTest::keyClicks(find<QLineEdit>("emailField"), email);
        QTest::keyClicks(find<QLineEdit>("passwordField"), password);
        QTest::qWait(300); // the card's resize animation
    }
};

} // namespace

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SignInScene scene;
    s.capture(scene.app.get(), QStringLiteral("signin_buttons"));
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SignInScene scene;
    scene.openEmailForm(QStringLiteral("ann@example.com"), QStringLiteral("secret-words"));
    s.capture(scene.app.get(), QStringLiteral("signin_email_form"));
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    SignInScene scene;
    scene.openEmailForm(QStringLiteral("new.user@example.com"), QStringLiteral("secret-words"));
    // No such account yet: the screen offers to sign up.
    scene.find<QLineEdit>("passwordField")->setFocus();
    // Return submits the form. The accounts folder is new, so the address is unknown and the
    // sign-in fails; the error message appears later, hence the wait of up to 10 seconds.
    QTest::keyClick(scene.find<QLineEdit>("passwordField"), Qt::Key_Return);
    if (!QTest::qWaitFor([&] { return scene.screen()->errorMessage().has_value(); }, 10000))
        qWarning("the sign-in did not fail as expected");
    QTest::qWait(300);
    s.capture(scene.app.get(), QStringLiteral("signin_signup_error_banner"));
});
