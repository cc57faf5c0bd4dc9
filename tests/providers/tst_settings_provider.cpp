/*
 * Exercises SettingsProvider against a SettingsPreferenceStore backed by an INI file in a
 * temporary directory. Each test registers the store under PreferencesName before it builds the
 * provider, whose load finishes later and is announced by changed. A restart is played by
 * destroying the first registry, store and provider at the end of an inner scope, then building
 * new ones on the same path.
 */
#include <app/providers/settings_provider.h>
#include <app/services/plugin_registry.h>
#include <platform/preferences/settings_preference_store.h>
#include <tests/support/test_support.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsProvider : public QObject {
    Q_OBJECT
private slots:
    void init();
    void noStoredValueReadsFalseAndNotifiesOnce();
    void settingNotifiesAtOnceAndSurvivesARestart();
    void aValueSetBeforeTheLoadFinishesIsKept();
    void weekNumbersAreOffUntilChosenAndSurviveARestart();

private:
    QString preferencesPath() const { return m_dir->filePath(QStringLiteral("preferences.ini")); }
    // Replaced in init(), which Qt Test runs before each test function, so no test sees
    // preferences stored by another.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettingsProvider::init() {
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestSettingsProvider::noStoredValueReadsFalseAndNotifiesOnce() {
    // Locals are destroyed in reverse order, so the provider goes before the store and registry it
    // was given.
    PluginRegistry registry;
    SettingsPreferenceStore store(preferencesPath());
    registry.registerPlugin(PluginRegistry::PreferencesName, &store);
    SettingsProvider settings(registry);
    // Attached after construction, so the test relies on the load's signal coming from the event
    // loop and not from the constructor.
    QSignalSpy changed(&settings, &SettingsProvider::changed);
    QVERIFY(changed.wait(30000));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(settings.weekStartsOnMonday(), false);
    // A barrier: this read runs on the store's worker behind anything the provider asked.
    TestSupport::await(store.read(SettingsProvider::weekStartKey));
    QCOMPARE(changed.count(), 1);
}

void TestSettingsProvider::settingNotifiesAtOnceAndSurvivesARestart() {
    {
        PluginRegistry registry;
        SettingsPreferenceStore store(preferencesPath());
        registry.registerPlugin(PluginRegistry::PreferencesName, &store);
        SettingsProvider settings(registry);
        QSignalSpy changed(&settings, &SettingsProvider::changed);
        QVERIFY(changed.wait(30000)); // the load
        auto write = settings.setWeekStartsOnMonday(true);
        // One signal from the load plus one from the setter; no event loop runs in between, so the
        // second was emitted inside the call.
        QCOMPARE(changed.count(), 2); // before the value is stored
        QVERIFY(settings.weekStartsOnMonday());
        // Finishes the write before the scope destroys the store and the file is read below.
        TestSupport::await(std::move(write));
    }
    // Read with plain QSettings, so the key and value on disk are checked independently of the
    // provider.
    QCOMPARE(QSettings(preferencesPath(), QSettings::IniFormat).value("week_start_monday").toBool(),
             true);
    PluginRegistry registry;
    SettingsPreferenceStore store(preferencesPath());
    registry.registerPlugin(PluginRegistry::PreferencesName, &store);
    SettingsProvider settings(registry);
    QTRY_VERIFY(settings.weekStartsOnMonday());
}

void TestSettingsProvider::aValueSetBeforeTheLoadFinishesIsKept() {
    PluginRegistry registry;
    SettingsPreferenceStore store(preferencesPath());
    registry.registerPlugin(PluginRegistry::PreferencesName, &store);
    SettingsProvider settings(registry); // its load is still on its way
    TestSupport::await(settings.setWeekStartsOnMonday(true));
    TestSupport::await(store.read(SettingsProvider::weekStartKey)); // the load has answered
    // The load began with nothing stored; its answer must not turn true back into false.
    QVERIFY(settings.weekStartsOnMonday());
}

void TestSettingsProvider::weekNumbersAreOffUntilChosenAndSurviveARestart() {
    {
        PluginRegistry registry;
        SettingsPreferenceStore store(preferencesPath());
        registry.registerPlugin(PluginRegistry::PreferencesName, &store);
        SettingsProvider settings(registry);
        QSignalSpy loaded(&settings, &SettingsProvider::changed);
        QVERIFY(loaded.wait(30000));
        QVERIFY(!settings.showWeekNumbers()); // off while nothing is stored
        // A fresh spy starts at zero, so the load's signal is not counted: 1 here, against 2 in
        // the week-start test.
        QSignalSpy changed(&settings, &SettingsProvider::changed);
        auto write = settings.setShowWeekNumbers(true);
        QCOMPARE(changed.count(), 1); // before the value is stored
        TestSupport::await(std::move(write));
    }
    PluginRegistry registry;
    SettingsPreferenceStore store(preferencesPath());
    registry.registerPlugin(PluginRegistry::PreferencesName, &store);
    SettingsProvider settings(registry);
    // Polled because the getter gives false until the new provider's load delivers the stored
    // value.
    QTRY_VERIFY(settings.showWeekNumbers());
}

QTEST_GUILESS_MAIN(TestSettingsProvider)
#include "tst_settings_provider.moc"
