/*
 * Opens the settings dialog over a real overlay host and checks that its choices, its version row
 * and its buttons act on live stores. For each run init() builds the backend, then the stores on
 * the backend's registry, then a window with the host; cleanup() takes them down in the opposite
 * order. A test reaches the dialog through open(), finds controls by object name and clicks them,
 * then compares up to three places: the widget, the settings provider and the stored preference.
 * Version information has to be registered before open(), because the dialog's text is read
 * straight after it.
 */
#include <app/account/delete_account_confirm_dialog.h>
#include <app/account/segmented_choice.h>
#include <app/account/settings_dialog.h>
#include <app/main.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/services/app_info.h>
#include <app/services/preference_store.h>
#include <app/ui/overlay_host.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/named_child.h>
#include <tests/support/test_support.h>

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using TestSupport::await;
using TestSupport::waitUntil;

class TestSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void weekStartFollowsTheStoreWhileOpen();
    void weekNumbersAreOffUntilChosenAndKept();
    void aboutShowsTheVersion_data();
    void aboutShowsTheVersion();
    void deleteAccountOpensAboveTheSettings();
    void closeMarkClosesTheDialog();

private:
    // Opens the dialog as the calendar panel does.
    SettingsDialog* open();
    OverlayRoute* routeOf(QWidget* content) const;
    std::optional<bool> storedWeekStart();

    std::unique_ptr<BackendFixture> m_backend;
    // Filled just for the rows that have version information. The registry is handed a plain
    // pointer to it, so this member keeps the object alive until the widgets and the stores are
    // gone.
    std::unique_ptr<AppInfo> m_appInfo;
    std::unique_ptr<StoreScope> m_stores;
    QWidget* m_root = nullptr;
    OverlayHost* m_host = nullptr;
};

void TestSettingsDialog::init() {
    m_backend = std::make_unique<BackendFixture>();
    m_stores = std::make_unique<StoreScope>(m_backend->registry());
    m_root = new QWidget;
    m_root->resize(1200, 800);
    m_host = new OverlayHost(m_root);
    m_root->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_root));
}

void TestSettingsDialog::cleanup() {
    // The widgets go first: the dialog was built on a reference to *m_stores, so the stores must
    // outlive it. The host and what it shows are deleted along with the root, and init() sets both
    // pointers afresh.
    delete m_root;
    m_stores.reset();
    m_appInfo.reset();
    m_backend.reset();
}

SettingsDialog* TestSettingsDialog::open() {
    auto* dialog = new SettingsDialog(*m_stores);
    // The host wraps the dialog in a route. Tests ask that route, found again with routeOf(),
    // whether the dialog is still open.
    m_host->showModal(dialog);
    return dialog;
}

OverlayRoute* TestSettingsDialog::routeOf(QWidget* content) const {
    for (OverlayRoute* route : m_host->routes())
        if (route->content() == content)
            return route;
    // The host has no route for this widget, for example because its dialog was closed and left
    // the list.
    return nullptr;
}

std::optional<bool> TestSettingsDialog::storedWeekStart() {
    auto* preferences = m_backend->registry().get<PreferenceStore>(PluginRegistry::PreferencesName);
    const std::optional<QVariant> stored = await(preferences->read(SettingsProvider::weekStartKey));
    // An empty result means that nothing is stored, which differs from a stored false. Callers
    // compare the optional itself, so an absent value equals neither true nor false.
    return stored ? std::optional(stored->toBool()) : std::nullopt;
}

void TestSettingsDialog::weekStartFollowsTheStoreWhileOpen() {
    SettingsProvider& settings = m_stores->settings();
    QSignalSpy loaded(&settings, &SettingsProvider::changed);
    // Waits for the provider's first signal before the dialog opens. Without this, a late signal
    // could be counted by the second spy below and spoil its exact count of 1.
    QVERIFY(loaded.wait());
    SettingsDialog* dialog = open();
    SegmentedChoice* choice = TestSupport::namedChild<SegmentedChoice>(dialog, "WeekStartChoice");
    QCOMPARE(choice->count(), 2);
    QCOMPARE(choice->selected(), 0); // "Sun"

    // A listener such as a month grid sees the change at once, with the dialog still open.
    QSignalSpy changed(&settings, &SettingsProvider::changed);
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(1).center());
    // No event loop runs between the click and this check, so the provider has to signal within
    // the click itself and not when the write to the store ends.
    QCOMPARE(changed.count(), 1);
    QVERIFY(settings.weekStartsOnMonday());
    QCOMPARE(choice->selected(), 1);
    QVERIFY(routeOf(dialog)->isOpen());
    // The write ends later than the signal, so the store is polled. While nothing is stored the
    // comparison is empty == true, which is false, and the wait goes on.
    QVERIFY(waitUntil([&] { return storedWeekStart() == true; }));

    // Choosing the selected segment again changes nothing.
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(1).center());
    QCOMPARE(changed.count(), 1);

    // A change made elsewhere shows in the open dialog.
    await(settings.setWeekStartsOnMonday(false));
    QCOMPARE(choice->selected(), 0);
    // Needs an explicit false in the store. A removed preference would give an empty optional and
    // fail here.
    QCOMPARE(storedWeekStart(), false);
}

void TestSettingsDialog::weekNumbersAreOffUntilChosenAndKept() {
    SettingsProvider& settings = m_stores->settings();
    QSignalSpy loaded(&settings, &SettingsProvider::changed);
    QVERIFY(loaded.wait());
    SettingsDialog* dialog = open();
    SegmentedChoice* choice = TestSupport::namedChild<SegmentedChoice>(dialog, "WeekNumbersChoice");
    QCOMPARE(choice->count(), 2);
    QCOMPARE(choice->selected(), 0); // "Off"
    QVERIFY(!settings.showWeekNumbers());

    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(1).center());
    QVERIFY(settings.showWeekNumbers());
    QCOMPARE(choice->selected(), 1);
    auto* preferences = m_backend->registry().get<PreferenceStore>(PluginRegistry::PreferencesName);
    // The provider already has the new value; this waits for the store to catch up. A missing
    // entry counts as "not yet", so the lambda returns false and is polled again.
    QVERIFY(waitUntil([&] {
        const std::optional<QVariant> stored =
            await(preferences->read(SettingsProvider::weekNumbersKey));
        return stored && stored->toBool();
    }));
    // A change made elsewhere shows in the open dialog.
    await(settings.setShowWeekNumbers(false));
    QCOMPARE(choice->selected(), 0);
}

void TestSettingsDialog::aboutShowsTheVersion_data() {
    QTest::addColumn<bool>("known"); // the version information is there
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("text");
    const QString intro = "A beautiful year-view calendar app.\n\nVersion ";
    // The build number belongs to the alert alone: version 1.0.0 with build 12 gives "v1.0.0" in
    // the row and "Version 1.0.0+12" in the alert.
    QTest::newRow("build number") << true << "12"
                                  << "v1.0.0" << intro + "1.0.0+12";
    // An empty build number also drops the plus sign, so the alert must not end in "1.0.0+".
    QTest::newRow("empty build number") << true << ""
                                        << "v1.0.0" << intro + "1.0.0";
    QTest::newRow("not arrived") << false << ""
                                 << "v..." << intro + "...";
}

void TestSettingsDialog::aboutShowsTheVersion() {
    QFETCH(bool, known);
    QFETCH(QString, build);
    QFETCH(QString, row);
    QFETCH(QString, text);
    if (known) {
        // Must come before open(): versionText() is compared right after the dialog is built, with
        // no wait for a later update.
        m_appInfo = std::make_unique<AppInfo>("1.0.0", build);
        m_backend->registry().registerPlugin(PluginRegistry::AppInfoName, m_appInfo.get());
    }
    SettingsDialog* dialog = open();
    QCOMPARE(dialog->versionText(), row);
    QWidget* aboutRow = TestSupport::namedChild<QWidget>(dialog, "AboutRow");
    QVERIFY(aboutRow->findChild<QLabel*>() != nullptr);
    QStringList rowTexts;
    for (QLabel* label : aboutRow->findChildren<QLabel*>())
        rowTexts << label->text();
    // The row may hold other labels too, so one matching text is enough. The joined list is
    // printed on failure to show what was there instead.
    QVERIFY2(rowTexts.contains(row), qPrintable(rowTexts.join(", ")));

    // Choosing "About" closes the settings and opens the alert.
    QPointer<OverlayRoute> settingsRoute = routeOf(dialog);
    QTest::mouseClick(aboutRow, Qt::LeftButton, {}, QPoint(40, 20));
    // The alert replaces the settings after the click has returned, so this waits for a top route
    // that is a different one. An empty host in between does not end the wait.
    QVERIFY(waitUntil([&] { return m_host->top() && m_host->top() != settingsRoute; }));
    // A closed route may already be deleted, which clears the QPointer, or may still exist in the
    // closed state. Either counts as closed.
    QVERIFY(!settingsRoute || !settingsRoute->isOpen());
    // One route in total shows that the alert took the place of the settings and was not stacked
    // above them.
    QCOMPARE(m_host->routes().size(), 1);
    QWidget* about = m_host->top()->content();
    QCOMPARE(about->objectName(), "AboutAlert");
    QCOMPARE(about->findChild<QLabel*>("AlertTitle")->text(), "Lumera");
    QCOMPARE(about->findChild<QLabel*>("AboutText")->text(), text);

    // "OK" leaves no dialog open.
    QPushButton* ok = nullptr;
    for (QPushButton* button : about->findChildren<QPushButton*>())
        if (button->text() == "OK")
            ok = button;
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(m_host->routes().isEmpty());
}

void TestSettingsDialog::deleteAccountOpensAboveTheSettings() {
    SettingsDialog* dialog = open();
    QPointer<OverlayRoute> settingsRoute = routeOf(dialog);
    QTest::mouseClick(TestSupport::namedChild<QPushButton>(dialog, "DeleteAccountButton"),
                      Qt::LeftButton);
    QPointer<OverlayRoute> deletion = m_host->top();
    QVERIFY(deletion != settingsRoute);
    // The cast gives null when the top route holds another kind of widget, so the next check also
    // proves which dialog was opened.
    auto* confirm = qobject_cast<DeleteAccountConfirmDialog*>(deletion->content());
    QVERIFY(confirm);
    QVERIFY(settingsRoute->isOpen());
    // This is the property behind the next step: a route that is not dismissible has to ignore a
    // click beside its content.
    QVERIFY(!deletion->isDismissible());

    // A click outside closes neither dialog.
    QTest::mouseClick(deletion, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(deletion->isOpen());
    QVERIFY(settingsRoute->isOpen());

    // "Cancel" returns to the settings.
    QTest::mouseClick(TestSupport::namedChild<QPushButton>(confirm, "DeleteAccountCancel"),
                      Qt::LeftButton);
    QVERIFY(!deletion || !deletion->isOpen());
    QVERIFY(settingsRoute->isOpen());
    QCOMPARE(m_host->top(), settingsRoute);
}

void TestSettingsDialog::closeMarkClosesTheDialog() {
    SettingsDialog* dialog = open();
    QPointer<OverlayRoute> route = routeOf(dialog);
    // At most 400 wide, as high as its content, centred over the window.
    QCOMPARE(dialog->width(), SettingsDialog::Style::maxWidth);
    QVERIFY(dialog->height() >= 3 * SettingsDialog::Style::rowHeight);
    // The layout's total hint includes its margins, so equality means that the dialog is neither
    // stretched to the window's 800 nor cut short.
    QCOMPARE(dialog->height(), dialog->layout()->totalSizeHint().height());
    QCOMPARE(dialog->geometry().center(), m_host->rect().center());
    QTest::mouseClick(TestSupport::namedChild<QPushButton>(dialog, "SettingsClose"),
                      Qt::LeftButton);
    QVERIFY(!route || !route->isOpen());
    QVERIFY(m_host->routes().isEmpty());
}

// The test class with Q_OBJECT is defined in this .cpp, so the code moc generates for it is
// included at the end, where the class is already complete.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
