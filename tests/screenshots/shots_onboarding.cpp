/*
 * Walks a newly signed-up user through the first-run guide and takes four images of its three
 * steps. The clock is fixed and the account created before the app is built. After that one helper
 * clicks buttons by object name and lets the animation finish, so each capture depends on the
 * clicks before it.
 */
#include "screenshots.h"

#include <app/main.h>
#include <app/onboarding/onboarding_overlay.h>
#include <app/providers/store_scope.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/test_support.h>

#include <QAbstractButton>
#include <QTest>

namespace {

// A new user's first look at the calendar screen: the three steps of the first-run guide.
void onboardingSteps(Screenshots& shots) {
    TestSupport::fixClock(2025, 3, 10);
    BackendFixture backend;
    backend.signUp(QStringLiteral("ada@example.com"));
    MyApp app(backend.registry());
    app.resize(1200, 800);
    app.show();
    OnboardingOverlay* overlay = nullptr;
    // The condition also stores the pointer, which click() needs for its lookups.
    TestSupport::waitUntil([&] { return (overlay = app.findChild<OnboardingOverlay*>()); });
    const auto click = [&](const char* name) {
        auto* button = overlay->findChild<QAbstractButton*>(QString::fromLatin1(name));
        QTest::mouseClick(button, Qt::LeftButton);
        shots.settle(400); // past the cross-fade and the chips' easing
    };

    shots.capture(&app, QStringLiteral("onboarding_1_welcome"));
    click("GetStartedButton");
    click("MondayOption");
    shots.capture(&app, QStringLiteral("onboarding_2_week_start"));
    click("ContinueButton");
    shots.capture(&app, QStringLiteral("onboarding_3_calendars_none"));
    click("chip-work");
    click("chip-family");
    shots.capture(&app, QStringLiteral("onboarding_3_calendars_chosen"));
}

LUMERA_SCREENSHOT_SCENE(onboardingSteps);

} // namespace
