/*
 * Photographs the app while a Google sign-in is pending. The account store and the Google service,
 * which talks to a test identity provider, are registered as plugins before the app is built on
 * the registry. The sign-in is started, captured once an overlay is up, then cancelled and
 * awaited.
 */
#include "screenshots.h"

#include <app/main.h>
#include <app/providers/store_scope.h>
#include <app/services/plugin_registry.h>
#include <app/ui/overlay_host.h>
#include <platform/accounts/local_auth_service.h>
#include <platform/oidc/google_oidc_sign_in.h>
#include <tests/support/test_identity_provider.h>
#include <tests/support/test_support.h>

#include <QTemporaryDir>
#include <QTest>

// The window while a Google sign-in waits for the user in the browser.
LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    QTemporaryDir dir;
    TestIdentityProvider provider;
    LocalAuthService auth(dir.filePath(QStringLiteral("accounts.db")));
    GoogleOidcSignIn google(provider.settings());
    google.setBrowserOpener([](const QUrl&) { return true; }); // the user is still there
    PluginRegistry registry;
    registry.registerPlugin(PluginRegistry::AuthName, &auth);
    registry.registerPlugin(PluginRegistry::GoogleSignInName, &google);
    MyApp app(registry);
    app.resize(1200, 800);
    app.show();

    auto signIn = google.signIn();
    if (!QTest::qWaitFor([&] { return OverlayHost::of(&app)->top() != nullptr; }))
        qWarning("the sign-in did not start waiting for the browser");
    s.capture(&app, QStringLiteral("google_continue_in_browser"));
    // Cancelling lets the await below finish while the services the sign-in uses still exist.
    google.cancel();
    TestSupport::await(std::move(signIn));
});
