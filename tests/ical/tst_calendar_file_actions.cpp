/*
 * Runs calendar import, export, PDF and printing end to end on a fixture's backend. Input files
 * are written to a temporary folder, and results are read from the stores, from the notice shown
 * to the user, or from the written files, with pdftotext and pdfinfo for the PDFs. The clock is
 * fixed before the first test, because expected years depend on it. Much of the work goes on in
 * the event loop, so a test either awaits the action's task or waits until a condition holds.
 */
#include <app/ical/calendar_file_actions.h>
#include <app/ical/year_print_card.h>
#include <app/main.h>
#include <app/screens/calendar_screen.h>
#include <host/main_window.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/panels_world.h>
#include <tests/support/test_support.h>

#include <QFile>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::await;
using TestSupport::waitUntil;

namespace {

// `count` one-day events, one a day from 1 January 2025.
QByteArray manyEvents(int count) {
    // A count of 3 gives the events e0, e1 and e2 on 20250101, 20250102 and 20250103. Longer runs
    // cross month ends, as addDays counts real days: number 31 falls on 20250201. Lines end in
    // CRLF, as iCalendar asks. A count of 0 gives a calendar without events.
    QByteArray data = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tests//EN\r\n";
    for (int i = 0; i < count; ++i)
        data +=
            QStringLiteral("BEGIN:VEVENT\r\nUID:e%1\r\nSUMMARY:Day %1\r\nDTSTART;VALUE=DATE:%2\r\n"
                           "END:VEVENT\r\n")
                .arg(i)
                .arg(QDate(2025, 1, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")))
                .toUtf8();
    return data + "END:VCALENDAR\r\n";
}

// Opening for writing empties a file of the same name. The file is closed when the function
// returns, so the caller gets the path of a complete file. A failure ends the whole run, as no
// test could say anything useful without its input.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data) {
    QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write the fixture");
    return path;
}

// Tests compare only the start of this text where its end varies, for example with the path of the
// written file.
QString notice(QWidget* context) {
    return NoticeQueue::of(context)->currentMessage();
}

// The dash sends the text to standard output. A failure gives a text of its own, which holds no
// event's title: a check that something is present then fails, but a check that something is
// absent would pass. So test for an expected title before testing for missing ones.
QString pdfText(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return QStringLiteral("pdftotext failed");
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Asks the print card for 2028 on Letter and keeps its answer in `answer`.
QCoro::Task<> askForPrint(QWidget* context,
                          std::optional<std::optional<YearPrintOptions>>* answer) {
    // The outer optional stays empty until the card has answered; the inner one is the answer
    // itself, which may be empty too. A QCoro task starts at once and goes on when its caller
    // drops it, so the caller need not await it but must keep the variable behind the pointer
    // alive.
    auto ask = YearPrintCard::ask(context, 2028, QPageSize(QPageSize::Letter));
    *answer = co_await ask;
}

// Compares the whole text, including the single ellipsis character of labels such as "Print…", and
// gives the first match or null.
QPushButton* buttonNamed(QWidget* parent, const QString& text) {
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

class TestCalendarFileActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void droppedFilesAreImportedForTheSignedInUser_data();
    void droppedFilesAreImportedForTheSignedInUser();
    void longImportShowsProgressAndKeepsTheWindowResponsive();
    void importShowsItsTargetCalendar_data();
    void importShowsItsTargetCalendar();
    void exportOfShownCalendarsLeavesHiddenOnesOut();
    void yearPdfHoldsTheShownEvents();
    void printCardGivesTheChosenYearAndPaper_data();
    void printCardGivesTheChosenYearAndPaper();
    void printerGetsTheYearOnItsPaper();
    void fileDialogsStartInTheDocumentsFolder_data();
    void fileDialogsStartInTheDocumentsFolder();

private:
    // One folder serves all tests of the class. Two of them write trips.ics, and the later one
    // replaces the file of the earlier.
    QTemporaryDir m_dir;
};

void TestCalendarFileActions::initTestCase() {
    // The print card's "This year" must mean 2025 and "Next year" 2026, as its table of cases
    // expects.
    TestSupport::fixClock(2025, 6, 15);
}

void TestCalendarFileActions::droppedFilesAreImportedForTheSignedInUser_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("expectedNotice");
    QTest::addColumn<int>("expectedEvents");
    // The calendar's name “trips” is the file's name without its suffix, and the 3 is the number
    // of events written into it.
    QTest::newRow("signed in") << true << QStringLiteral("Imported into “trips”: 3 new") << 3;
    QTest::newRow("signed out") << false << QStringLiteral("Sign in to import calendar files") << 0;
}

void TestCalendarFileActions::droppedFilesAreImportedForTheSignedInUser() {
    QFETCH(bool, signedIn);
    QFETCH(QString, expectedNotice);
    QFETCH(int, expectedEvents);
    BackendFixture backend;
    if (signedIn)
        backend.signUp(QStringLiteral("ada@example.com"));
    auto* root = new MyApp(backend.registry());
    // Declared after the fixture, so the window is destroyed before the registry that its content
    // was built on.
    MainWindow window(root);
    // The window only recognises the files and reports them; the import itself is started by MyApp
    // through this connection.
    connect(&window, &MainWindow::calendarFilesDropped, root, &MyApp::importCalendarFiles);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QMimeData mime;
    // A mixed drag: of the three entries only the local trips.ics counts as a calendar file, and
    // the web address and the text file are left out without spoiling the drop.
    mime.setUrls({QUrl::fromLocalFile(writeFile(m_dir, "trips.ics", manyEvents(3))),
                  QUrl(QStringLiteral("https://example.com/remote.ics")),
                  QUrl::fromLocalFile(writeFile(m_dir, "notes.txt", "not a calendar"))});
    QCOMPARE(MainWindow::calendarFiles(&mime), QStringList{m_dir.filePath("trips.ics")});
    const QPoint middle = window.rect().center();
    // The events are sent by hand, so both must be checked: on a real desktop a widget that does
    // not accept the enter event never gets the drop. They hold only a pointer to the mime data,
    // which must outlive them.
    QDragEnterEvent enter(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    QVERIFY(drop.isAccepted());

    // The import outlasts the drop event, so its notice is waited for.
    QVERIFY2(waitUntil([&] { return notice(root).startsWith(expectedNotice); }),
             qPrintable(notice(root)));
    // The stores are asked only with a user signed in; the other case is settled by its notice.
    if (signedIn)
        QVERIFY(
            waitUntil([&] { return root->stores()->events().events().size() == expectedEvents; }));
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    // A drag with nothing but text has no files to offer and must be refused at the enter event.
    QDragEnterEvent other(middle, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &other);
    QVERIFY(!other.isAccepted());
}

void TestCalendarFileActions::longImportShowsProgressAndKeepsTheWindowResponsive() {
    PanelsWorld world;
    QVERIFY(world.ready());
    world.root().show();
    CalendarFileActions actions(world.stores(), &world.root());
    // Fifty events more than the number from which progress is shown. The notice expected at the
    // end says 250, so progressFrom is taken to be 200 here; a change of that constant needs a
    // change of that text.
    const QString path =
        writeFile(m_dir, "long.ics", manyEvents(CalendarFileActions::progressFrom + 50));
    // The spy is in place before the import starts, and the task is not awaited, so that the test
    // can look at the card in the middle of the work.
    QSignalSpy finished(&actions, &CalendarFileActions::finished);
    actions.importFile(path);
    // The import runs while the event loop goes on: the progress card comes up meanwhile.
    QVERIFY(waitUntil([&] {
        OverlayRoute* top = world.host().top();
        return top && top->content()->objectName() == QStringLiteral("ImportProgress");
    }));
    // The card must be up while the work still runs. This matters for the next line too, since
    // wait() needs a signal that comes after it was called.
    QVERIFY(actions.isBusy());
    QVERIFY(finished.wait(60000));
    QVERIFY(!actions.isBusy());
    // The card may close a little after the signal, so its absence is waited for.
    QVERIFY(waitUntil([&] { return world.host().top() == nullptr; }));
    QVERIFY(notice(&world.root()).startsWith(QStringLiteral("Imported into “long”: 250 new")));
}

void TestCalendarFileActions::importShowsItsTargetCalendar_data() {
    QTest::addColumn<bool>("existing"); // the file's calendar is there already, unticked
    QTest::addColumn<bool>("chosen");   // a selection was made before the import
    QTest::newRow("a new calendar") << false << true;
    QTest::newRow("an unticked calendar") << true << true;
    // With no selection made, Home and the general calendar both count as shown, and the import
    // must leave it so.
    QTest::newRow("before any selection") << false << false;
}

void TestCalendarFileActions::importShowsItsTargetCalendar() {
    QFETCH(bool, existing);
    QFETCH(bool, chosen);
    PanelsWorld world;
    QVERIFY(world.ready());
    const QString home = world.addCalendar(QStringLiteral("Home"), 0);
    const QString trips = existing ? world.addCalendar(QStringLiteral("trips"), 1) : QString();
    // Ticking Home alone leaves the general calendar unticked, and “trips” as well when it is
    // there already.
    if (chosen)
        world.events().setSelectedCalendars({home});
    CalendarFileActions actions(world.stores(), &world.root());
    await(actions.importFile(writeFile(m_dir, "trips.ics", manyEvents(8))));
    QVERIFY2(notice(&world.root()).startsWith(QStringLiteral("Imported into “trips”: 8 new")),
             qPrintable(notice(&world.root())));

    // For a new calendar the right-hand side is true at once. For an existing one this waits until
    // the store lists it.
    QVERIFY(waitUntil([&] { return world.indexOfCalendar(trips) >= 0 || !existing; }));
    QString target = trips;
    // A new calendar gets its id during the import, so it can only be found by its name, once the
    // store has it.
    QVERIFY(waitUntil([&] {
        for (const CalendarModel& calendar : world.calendars())
            if (calendar.name == QStringLiteral("trips"))
                target = calendar.id;
        return !target.isEmpty();
    }));
    const QStringList shown = world.events().selectedCalendarIds();
    QVERIFY2(shown.contains(target), qPrintable(shown.join(',')));
    // The other calendars stay as they were: ticked ones stay, none is ticked by the way.
    QVERIFY(shown.contains(home));
    // Selected beforehand, only Home was ticked, so the general calendar must still be missing;
    // without a selection it must still be there.
    QCOMPARE(shown.contains(QStringLiteral("general")), !chosen);
}

void TestCalendarFileActions::exportOfShownCalendarsLeavesHiddenOnesOut() {
    PanelsWorld world;
    QVERIFY(world.ready());
    const QString work = world.addCalendar(QStringLiteral("Work"), 0);
    const QString home = world.addCalendar(QStringLiteral("Home"), 1);
    world.addEvent(QStringLiteral("Standup"), work, QDate(2025, 6, 2), QDate(2025, 6, 2));
    world.addEvent(QStringLiteral("Garden"), home, QDate(2025, 6, 3), QDate(2025, 6, 4));
    // Work is now the only shown calendar, so Standup is visible and Garden is hidden.
    world.events().setSelectedCalendars({work});
    CalendarFileActions actions(world.stores(), &world.root(),
                                CalendarScreen::yearPrinting(world.stores(), &world.root()));

    const QString shown = m_dir.filePath("shown.ics");
    // True limits the export to the shown calendars; false, further down, takes them all.
    await(actions.exportCalendars(shown, true));
    QFile file(shown);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    QVERIFY(data.contains("SUMMARY:🎉 Standup"));
    QVERIFY(!data.contains("Garden"));
    QVERIFY(notice(&world.root()).startsWith(QStringLiteral("Exported 1 event to ")));

    const QString all = m_dir.filePath("all.ics");
    await(actions.exportCalendars(all, false));
    QFile allFile(all);
    QVERIFY(allFile.open(QIODevice::ReadOnly));
    // The selection has not changed since the first export, so two events prove that it was
    // ignored this time.
    QCOMPARE(allFile.readAll().count("BEGIN:VEVENT"), 2);
}

void TestCalendarFileActions::yearPdfHoldsTheShownEvents() {
    PanelsWorld world;
    QVERIFY(world.ready());
    const QString work = world.addCalendar(QStringLiteral("Work"), 0, QStringLiteral("#806d8c"));
    const QString home = world.addCalendar(QStringLiteral("Home"), 1);
    // Each event tests one rule: Expo belongs on the page, Gala falls in the same month but in a
    // hidden calendar, and Fair is in the shown calendar but a year later.
    world.addEvent(QStringLiteral("Expo"), work, QDate(2025, 9, 8), QDate(2025, 9, 10));
    world.addEvent(QStringLiteral("Gala"), home, QDate(2025, 9, 12), QDate(2025, 9, 12));
    world.addEvent(QStringLiteral("Fair"), work, QDate(2026, 9, 8), QDate(2026, 9, 8));
    // All three must have reached the store first. Otherwise Gala or Fair could be missing from
    // the PDF only because it had not arrived yet.
    QVERIFY(waitUntil([&] { return world.events().events().size() == 3; }));
    world.events().setSelectedCalendars({work});
    // The drawing of the year is handed in as the third argument; the tests that only import do
    // without it.
    CalendarFileActions actions(world.stores(), &world.root(),
                                CalendarScreen::yearPrinting(world.stores(), &world.root()));
    const QString path = m_dir.filePath("year.pdf");
    await(actions.saveYearAsPdf(path, {2025, QPageSize(QPageSize::A4)}));
    QVERIFY(notice(&world.root()).startsWith(QStringLiteral("Saved 2025 as ")));
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Expo")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Gala")), "a hidden calendar was printed");
    QVERIFY2(!text.contains(QStringLiteral("Fair")), "another year was printed");
}

void TestCalendarFileActions::printCardGivesTheChosenYearAndPaper_data() {
    QTest::addColumn<QString>("yearChip"); // empty: a year typed
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("printer");
    QTest::newRow("this year on A3, to a printer") << "This year"
                                                   << "A3"
                                                   << "Print…" << 2025 << true;
    QTest::newRow("next year on Letter, as PDF") << "Next year"
                                                 << "Letter"
                                                 << "Save as PDF…" << 2026 << false;
    QTest::newRow("any year on A4") << ""
                                    << "A4"
                                    << "Save as PDF…" << 2031 << false;
}

void TestCalendarFileActions::printCardGivesTheChosenYearAndPaper() {
    QFETCH(QString, yearChip);
    QFETCH(QString, paper);
    QFETCH(QString, action);
    QFETCH(int, year);
    QFETCH(bool, printer);
    PanelsWorld world;
    QVERIFY(world.ready());
    world.root().show();
    std::optional<std::optional<YearPrintOptions>> answer;
    // Comes back as soon as the card waits for the user, so the test can go on and play that user.
    askForPrint(&world.root(), &answer);
    QVERIFY(waitUntil([&] { return world.host().top() != nullptr; }));
    QWidget* card = world.host().top()->content();
    auto* field = card->findChild<QSpinBox*>(QStringLiteral("PrintYear"));
    QVERIFY(field);
    // No case in the table expects 2028, so the year in the answer can only come from a chip or
    // from typing.
    QCOMPARE(field->value(), 2028); // the year in view
    if (yearChip.isEmpty()) {
        // Selecting first makes the typed digits replace 2028 rather than join it.
        field->selectAll();
        QTest::keyClicks(field, QString::number(year));
    } else {
        buttonNamed(card, yearChip)->click();
    }
    buttonNamed(card, paper)->click();
    // The action comes last because it gives the answer, with the year and paper chosen up to
    // then.
    buttonNamed(card, action)->click();
    QVERIFY(waitUntil([&] { return answer.has_value(); }));
    // The line before shows that the card has answered; this one shows that the answer holds
    // options.
    QVERIFY(answer->has_value());
    const YearPrintOptions chosen = **answer;
    QCOMPARE(chosen.year, year);
    // The page size's key is the same text as the label on its button, so one column serves both.
    QCOMPARE(chosen.paper.key(), paper);
    QCOMPARE(chosen.target == YearPrintOptions::Target::Printer, printer);
}

// The path behind Qt's print dialog, on a printer that writes PDF.
void TestCalendarFileActions::printerGetsTheYearOnItsPaper() {
    PanelsWorld world;
    QVERIFY(world.ready());
    const QString work = world.addCalendar(QStringLiteral("Work"), 0, QStringLiteral("#806d8c"));
    world.addEvent(QStringLiteral("Expo"), work, QDate(2026, 9, 8), QDate(2026, 9, 10));
    QVERIFY(waitUntil([&] { return world.events().events().size() == 1; }));
    world.events().setSelectedCalendars({work});
    CalendarFileActions actions(world.stores(), &world.root(),
                                CalendarScreen::yearPrinting(world.stores(), &world.root()));
    QPrinter printer(QPrinter::HighResolution);
    // Output to a file needs neither a real printer nor a dialog that someone must answer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath("printed.pdf"));
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A3), QPageLayout::Landscape,
                                      QMarginsF(8, 8, 8, 8), QPageLayout::Millimeter));
    // Printing is done when the call returns, so the notice is read without waiting.
    actions.printYear(printer, 2026);
    QVERIFY(notice(&world.root()).startsWith(QStringLiteral("Sent 2026 to ")));
    // Qt hands a widget to a printer as a picture at the printer's resolution: only the
    // heading is text there.
    QVERIFY(pdfText(printer.outputFileName()).contains(QStringLiteral("2026")));
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {printer.outputFileName()});
    QVERIFY(pdfinfo.waitForFinished(60000));
    // The page size is in points, 72 to an inch. A3 is 420 by 297 mm: 420 / 25.4 * 72 is about
    // 1191 and 297 / 25.4 * 72 about 842. The long side first means landscape.
    QVERIFY(pdfinfo.readAllStandardOutput().contains("1191 x 842"));
}

void TestCalendarFileActions::fileDialogsStartInTheDocumentsFolder_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("saves");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("import") << CalendarFileActions::importValue << false << QString();
    QTest::newRow("export") << CalendarFileActions::exportValue << true << "Lumera.ics";
    // The year passed to fileRequest, 2027, shows up only in the name suggested for printing.
    QTest::newRow("print") << CalendarFileActions::printValue << true << "Lumera 2027.pdf";
}

void TestCalendarFileActions::fileDialogsStartInTheDocumentsFolder() {
    QFETCH(QString, value);
    QFETCH(bool, saves);
    QFETCH(QString, fileName);
    // A home whose documents folder the user renamed, as the desktop records it.
    QTemporaryDir home;
    const QString documents = home.filePath(QStringLiteral("Papers"));
    // Both folders must exist beforehand: QFile does not create the folder of a file it opens.
    QVERIFY(QDir().mkpath(documents) && QDir().mkpath(home.filePath(".config")));
    QFile dirs(home.filePath(".config/user-dirs.dirs"));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    // The entry is relative to $HOME, so it points into the temporary home only once HOME is
    // changed below.
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    dirs.close();
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    // A failing check returns from the middle of the test, and the guard restores the variables
    // then too. It is declared after the temporary home, so they are back before that folder is
    // deleted.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });

    // The dialog is built but never shown, so its settings can be read without anyone answering
    // it.
    const auto dialog = FileDialogs::build(nullptr, CalendarFileActions::fileRequest(value, 2027));
    QCOMPARE(dialog->directory().absolutePath(), documents);
    QCOMPARE(dialog->acceptMode(), saves ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save dialog already has its suggestion selected, such as “Lumera 2027.pdf” inside Papers.
    if (saves)
        QCOMPARE(dialog->selectedFiles(), QStringList{QDir(documents).filePath(fileName)});
    // The desktop's own dialog wherever the platform theme has one.
    QVERIFY(!dialog->testOption(QFileDialog::DontUseNativeDialog));
    // The option above belongs to one dialog, this attribute to the whole application; either one
    // would force Qt's own dialog.
    QVERIFY(!QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));

    // Without a documents folder, the home folder.
    QVERIFY(QDir(documents).removeRecursively());
    // The request and the dialog are made anew, since the first dialog was set up while the folder
    // still existed.
    QCOMPARE(FileDialogs::build(nullptr, CalendarFileActions::fileRequest(value, 2027))
                 ->directory()
                 .absolutePath(),
             home.path());
}

QTEST_MAIN(TestCalendarFileActions)
#include "tst_calendar_file_actions.moc"
