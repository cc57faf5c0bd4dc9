/*
 * Checks that the appearance setting drives the theme of the running application, from a click in
 * the settings dialog or a stored value through SettingsProvider and ThemeChooser to the global
 * palette. It then compares widgets that lived through a switch with widgets created after it,
 * pixel by pixel. The theme belongs to the whole process, so init() and cleanup() both put it back
 * to light. Each test calls makeStores() itself, since stored preferences must be written before
 * that and views can be opened only after it.
 */
#include <app/account/segmented_choice.h>
#include <app/account/settings_dialog.h>
#include <app/auth/auth_screen.h>
#include <app/providers/auth_provider.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/services/preference_store.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>
#include <app/ui/style/theme_chooser.h>
#include <platform/preferences/portal_color_scheme.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/named_child.h>
#include <tests/support/test_support.h>

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using TestSupport::await;
using TestSupport::waitUntil;
using Theme::Palette;

// The appearance chosen in Settings switches the theme of the running app, and whatever is on
// screen when it switches looks as it does when it is first shown in that theme.
class TestThemeChoice : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void settingsChoiceSwitchesTheTheme();
    void storedChoiceIsShownAtStart();
    void switchedViewsLookAsIfShownInTheTheme_data();
    void switchedViewsLookAsIfShownInTheTheme();

private:
    void makeStores();
    SettingsDialog* openSettings();
    QWidget* show(const QString& view);

    std::unique_ptr<BackendFixture> m_backend;
    // Null until makeStores() runs; openSettings() and show() dereference it.
    std::unique_ptr<StoreScope> m_stores;
    // The portal on a bus that is not there: a desktop without a preference.
    std::unique_ptr<PortalColorScheme> m_desktop;
    std::unique_ptr<ThemeChooser> m_chooser;
    // Owned by this class and deleted in cleanup(), along with the overlay host and the views
    // under it.
    QWidget* m_root = nullptr;
    OverlayHost* m_host = nullptr;
};

// Runs before every test and every data row, so each starts with a fresh backend, window and light
// theme.
void TestThemeChoice::init() {
    Theme::apply(*qApp, Palette::light);
    m_backend = std::make_unique<BackendFixture>();
    m_desktop = std::make_unique<PortalColorScheme>(QDBusConnection(QStringLiteral("absent")));
    m_root = new QWidget;
    m_root->resize(1200, 800);
    m_host = new OverlayHost(m_root);
    m_root->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_root));
}

void TestThemeChoice::cleanup() {
    // Teardown goes from users to what they use: the chooser refers to the settings and the
    // desktop scheme, the views under the root refer to the stores, and the stores were built on
    // the backend's registry.
    m_chooser.reset();
    delete m_root;
    m_stores.reset();
    m_desktop.reset();
    m_backend.reset();
    Theme::apply(*qApp, Palette::light);
}

// Kept out of init() so that a test can first write preferences for the new stores to find.
void TestThemeChoice::makeStores() {
    m_stores = std::make_unique<StoreScope>(m_backend->registry());
    m_chooser = std::make_unique<ThemeChooser>(*qApp, m_stores->settings(), m_desktop.get());
}

SettingsDialog* TestThemeChoice::openSettings() {
    auto* dialog = new SettingsDialog(*m_stores);
    m_host->showModal(dialog);
    return dialog;
}

void TestThemeChoice::settingsChoiceSwitchesTheTheme() {
    makeStores();
    SettingsProvider& settings = m_stores->settings();
    // The spy is set up before the event loop runs again, so the change signalled by the
    // asynchronous load is not missed.
    QSignalSpy loaded(&settings, &SettingsProvider::changed);
    QVERIFY(loaded.wait());
    SettingsDialog* dialog = openSettings();
    auto* choice = TestSupport::namedChild<SegmentedChoice>(dialog, "AppearanceChoice");
    QCOMPARE(choice->count(), 3);
    QVERIFY(choice->rect().contains(choice->segmentRect(2))); // the dialog has room for all
    QCOMPARE(choice->selected(), 2); // "Like the desktop", and this desktop has no preference
    // Compares addresses: the active palette must be the light object itself, not one with equal
    // colours.
    QCOMPARE(&Theme::palette(), &Palette::light);

    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(1).center());
    // No wait here: the switch has to be complete when the click returns. Only the write to the
    // store is given time.
    QCOMPARE(&Theme::palette(), &Palette::dark);
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             QColor::fromRgba(Palette::dark.surface));
    // The open dialog is drawn in the new colours.
    QCOMPARE(dialog->grab().toImage().pixel(dialog->width() / 2, 2), Palette::dark.card);
    auto* preferences = m_backend->registry().get<PreferenceStore>(PluginRegistry::PreferencesName);
    // Reads the preference again on each attempt until it equals the given text, because the write
    // finishes some time after the click.
    const auto stored = [&](const char* value) {
        return waitUntil([&] {
            return await(preferences->read(SettingsProvider::appearanceKey)) == QVariant(value);
        });
    };
    QVERIFY(stored("dark"));

    // Like the desktop again, which has no preference: light. (Each click waits for the store,
    // so that two clicks are not one double click.)
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(2).center());
    QCOMPARE(&Theme::palette(), &Palette::light);
    QCOMPARE(dialog->grab().toImage().pixel(dialog->width() / 2, 2), Palette::light.card);
    QVERIFY(stored("desktop"));
    // The theme is light before and after this click, so only the stored value shows that segment
    // 0 was chosen and not segment 2.
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(0).center());
    QCOMPARE(&Theme::palette(), &Palette::light);
    QVERIFY(stored("light"));
}

void TestThemeChoice::storedChoiceIsShownAtStart() {
    auto* preferences = m_backend->registry().get<PreferenceStore>(PluginRegistry::PreferencesName);
    // Has to finish before the stores are created, since this test is about what they find at the
    // start.
    await(preferences->write(SettingsProvider::appearanceKey, QStringLiteral("dark")));
    makeStores();
    // init() left the theme light and nothing is clicked here, so dark can come only from the
    // stored value. It is loaded asynchronously, hence the wait.
    QVERIFY(waitUntil([] { return &Theme::palette() == &Palette::dark; }));
    QCOMPARE(m_stores->settings().appearance(), SettingsProvider::Appearance::Dark);
}

QWidget* TestThemeChoice::show(const QString& view) {
    QWidget* shown = nullptr;
    if (view == QLatin1String("settings")) {
        shown = openSettings();
    } else {
        // A child of the root without a layout, so it is given its size by hand. As the newest
        // child it would cover the overlay host, which is therefore raised again.
        shown = new AuthScreen(m_stores->auth(), m_root);
        shown->setGeometry(m_root->rect());
        shown->show();
        m_host->raise();
    }
    return shown;
}

void TestThemeChoice::switchedViewsLookAsIfShownInTheTheme_data() {
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("toDark");
    // Two views in both directions give four rows.
    for (const char* view : {"settings", "sign-in"}) {
        QTest::addRow("%s, light to dark", view) << QString::fromLatin1(view) << true;
        QTest::addRow("%s, dark to light", view) << QString::fromLatin1(view) << false;
    }
}

void TestThemeChoice::switchedViewsLookAsIfShownInTheTheme() {
    QFETCH(QString, view);
    QFETCH(bool, toDark);
    makeStores();
    SettingsProvider& settings = m_stores->settings();
    QSignalSpy loaded(&settings, &SettingsProvider::changed);
    QVERIFY(loaded.wait());
    const auto from =
        toDark ? SettingsProvider::Appearance::Light : SettingsProvider::Appearance::Dark;
    const auto to =
        toDark ? SettingsProvider::Appearance::Dark : SettingsProvider::Appearance::Light;
    // Awaited before the first view is built, so that view really starts in the old theme and has
    // to live through the switch.
    await(settings.setAppearance(from));

    QWidget* switched = show(view);
    await(settings.setAppearance(to));
    // Must come after the switch: a view built earlier would have been switched as well and would
    // prove nothing. The first view stays alive underneath, and grab() renders each widget by
    // itself, so the overlap does not matter.
    QWidget* fresh = show(view);
    // Both settle (layouts, the logo's failed fetch) before they can be compared.
    const auto same = [&] { return switched->grab().toImage() == fresh->grab().toImage(); };
    if (!waitUntil(same, 3000)) {
        // Both pictures are kept for comparison by eye. The file names are fixed, so a later
        // failing row overwrites those of an earlier one.
        switched->grab().save(QDir::temp().filePath(QStringLiteral("theme_switched.png")));
        fresh->grab().save(QDir::temp().filePath(QStringLiteral("theme_fresh.png")));
        QFAIL("the switched view differs from one shown in the theme: theme_switched.png and "
              "theme_fresh.png in the temporary folder");
    }
}

QTEST_MAIN(TestThemeChoice)
#include "tst_theme_choice.moc"
