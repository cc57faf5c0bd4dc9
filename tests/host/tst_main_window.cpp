/*
 * Drives the main window, the channel between two launches and the start-up error page with real
 * widgets and temporary folders. For the error page, a PluginRegistry is filled first, by an error
 * text or by a Backend, and MyApp built on it then shows the matching page. The window tests pass
 * in a plain widget as content, so they need no backend. Apart from the application's quit
 * setting, each test builds its own objects.
 */
#include <app/main.h>
#include <app/providers/store_scope.h>
#include <app/services/document_database.h>
#include <app/services/plugin_registry.h>
#include <host/main_window.h>
#include <host/single_instance.h>
#include <platform/backend.h>
#include <tests/support/test_support.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void opensAtContentSizeWithAMinimum();
    void closingHidesAndReopenShowsTheSameWindow();
    void secondLaunchAsksTheFirstToShowItself();
    void unopenableBackendShowsOneClearMessage();
    void vanishedDataOffersTheNewestBackup();
};

void TestMainWindow::opensAtContentSizeWithAMinimum() {
    auto* content = new QWidget;
    MainWindow window(content);
    window.show();
    // The content gets its final size from the window's layout, so sizes are compared only once
    // the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(content->size(), MainWindow::contentSize);
    // The request is far below the minimum, so what the content measures afterwards is the limit
    // the window enforces.
    window.resize(100, 100);
    QVERIFY(content->width() >= MainWindow::minimumContentSize.width());
    QVERIFY(content->height() >= MainWindow::minimumContentSize.height());
}

void TestMainWindow::closingHidesAndReopenShowsTheSameWindow() {
    // This setting belongs to the application, so it also holds for the tests that run after this
    // one.
    QApplication::setQuitOnLastWindowClosed(false);
    auto* content = new QLabel(QStringLiteral("state"));
    MainWindow window(content);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.close() == false); // the close is refused: the window only hides
    QVERIFY(!window.isVisible());
    window.reopen();
    QVERIFY(window.isVisible());
    // The same pointer and the same text show that reopening brought back the old content and
    // built nothing new.
    QCOMPARE(window.centralWidget(), content);
    QCOMPARE(content->text(), QStringLiteral("state"));
}

void TestMainWindow::secondLaunchAsksTheFirstToShowItself() {
    QTemporaryDir dir;
    // Asking comes before listening, as in a real launch: a false answer means this instance is
    // the one to run, and listen() then opens the channel for later launches.
    SingleInstance first(dir.path());
    QVERIFY(!first.notifyRunningInstance()); // nobody runs yet
    QVERIFY(first.listen());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    SingleInstance second(dir.path());
    QVERIFY(second.notifyRunningInstance());
    // The request travels over the channel and reaches the first instance through the event loop,
    // which this macro keeps running.
    QTRY_COMPARE(activated.count(), 1);
    // Instances are told apart by their data folder, so a launch for another folder finds nobody
    // running.
    SingleInstance otherFolder(dir.path() + QStringLiteral("/other"));
    QVERIFY(!otherFolder.notifyRunningInstance());
}

void TestMainWindow::unopenableBackendShowsOneClearMessage() {
    PluginRegistry registry;
    // The error has to be in the registry before MyApp is built: the message is looked up right
    // after the constructor, with no event loop in between.
    registry.setStartupError(QStringLiteral("/data/lumera.db is not a database."));
    MyApp app(registry);
    auto* message = app.findChild<QLabel*>(QStringLiteral("StartupErrorMessage"));
    QVERIFY(message);
    QCOMPARE(message->text(), QStringLiteral("/data/lumera.db is not a database."));
    QVERIFY(!app.authWrapper());

    // A long message wraps and every line of it is shown.
    const QString longMessage =
        QStringLiteral("[database/data-loss] The database file is damaged: "
                       "it ends after 2148 of its 4096 bytes "
                       "(/home/someone/.local/share/Lumera/Lumera/lumera.db)");
    registry.setStartupError(longMessage);
    MyApp wrapped(registry);
    wrapped.resize(1200, 800);
    wrapped.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wrapped));
    for (QLabel* label : wrapped.findChildren<QLabel*>()) {
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // lower label would cut lines off.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(label->text()));
        QVERIFY(wrapped.rect().contains(label->geometry()));
    }
    auto* detail = wrapped.findChild<QLabel*>(QStringLiteral("StartupErrorMessage"));
    // The checks above would also pass for a message on one line. With a line height of 17 pixels
    // this one asks for at least 34, so the text must have wrapped.
    QVERIFY(detail->height() >= 2 * detail->fontMetrics().height()); // two lines at least
}

// The data file gone from a folder with an account: told, with what the newest backup
// brings back, and restored with one click.
void TestMainWindow::vanishedDataOffersTheNewestBackup() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    const QString path = folder + QStringLiteral("/lumera.db");
    {
        // The first run has its own block, so its backend is gone before the files are removed.
        // The backend is declared after the registry it refers to and is therefore destroyed
        // first. The event is added before the backup, which must contain it.
        PluginRegistry registry;
        Backend backend(folder, registry);
        auto* database = registry.get<DocumentDatabase>(PluginRegistry::DocumentDatabaseName);
        TestSupport::await(database->add(QStringLiteral("events"), {{"userId", "u1"}}));
        TestSupport::await(backend.backUpIfDue());
    }
    // SQLite keeps its write-ahead log and shared memory beside the database file under these
    // suffixes. All three names go, and one that does not exist is simply not removed.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);

    PluginRegistry registry;
    // The second run starts on the same folder and comes before MyApp, which must find the missing
    // data when it is built.
    Backend backend(folder, registry);
    MyApp app(registry);
    QVERIFY(app.findChild<QWidget*>(QStringLiteral("MissingData")));
    auto* message = app.findChild<QLabel*>(QStringLiteral("StartupErrorMessage"));
    QVERIFY2(message->text().contains(path), qPrintable(message->text()));
    auto* restore = app.findChild<QPushButton*>(QStringLiteral("RestoreBackupButton"));
    auto* comparison = app.findChild<QLabel*>(QStringLiteral("BackupComparison"));
    // The comparison is filled in after the page is up, so the test waits for its text before it
    // looks at the button.
    QTRY_VERIFY(comparison->text().contains(QStringLiteral("holds 1 event")));
    QVERIFY(restore->isEnabled());
    restore->click();
    // The page goes away once the restore is done. The pointers found on it earlier must not be
    // used from here on.
    QTRY_VERIFY(!app.findChild<QWidget*>(QStringLiteral("MissingData")));
    QCOMPARE(backend.missingData(), QString());
    // The database is asked for again after the restore, and the query must find exactly the event
    // of the first run.
    auto* database = registry.get<DocumentDatabase>(PluginRegistry::DocumentDatabaseName);
    Query everything;
    everything.collection = QStringLiteral("events");
    everything.field = QStringLiteral("userId");
    everything.value = QStringLiteral("u1");
    QCOMPARE(TestSupport::await(database->get(everything)).size(), 1);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
