/*
 * Tests the command-line tasks of a calendar program, from import and export to PDF printing and
 * backup restore, against a temporary data folder. init() opens that folder with a Backend and
 * signs up a user, so the tasks work beside open data; the tests then read the results through its
 * services, from the files written or straight from SQLite. runLumera() calls a task inside this
 * process, while startLumera() and runProgram() launch the built program, where crashes, printed
 * text and parallel runs can be observed. Tests that restore a backup first call closeAndBackUp(),
 * after which the registry is gone.
 */
#include <app/services/auth_service.h>
#include <app/services/calendar_data_service.h>
#include <app/services/plugin_registry.h>
#include <host/command_line_tasks.h>
#include <platform/backend.h>
#include <platform/sqlite/database_backups.h>
#include <tests/support/test_support.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <csignal>

using TestSupport::await;
using TestSupport::waitUntil;

namespace {

// An iCalendar DTEND is exclusive, so Rome covers 12 to 15 May; Oslo has no DTEND and lasts the
// one day. The tests count on exactly these two events.
const QByteArray trips =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tests//EN\r\n"
    "BEGIN:VEVENT\r\nUID:rome\r\nSUMMARY:Rome\r\n"
    "DTSTART;VALUE=DATE:20250512\r\nDTEND;VALUE=DATE:20250516\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:oslo\r\nSUMMARY:Oslo\r\n"
    "DTSTART;VALUE=DATE:20250901\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// Runs `lumera --data-dir dir <arguments>` as the program's main() does.
int runLumera(const QString& dataDir, const QStringList& arguments) {
    QCommandLineParser parser;
    QCommandLineOption dataDirOption(QStringLiteral("data-dir"), QString(),
                                     QStringLiteral("folder"));
    parser.addOption(dataDirOption);
    // Must be built before parse(): the parser knows nothing but --data-dir here, so the task
    // options have to be on it by then or parsing would fail.
    CommandLineTasks tasks(parser);
    // A -1 means the arguments did not parse or asked for no task. It differs from the tasks' own
    // 0 and 1, so a test expecting 1 cannot pass on a mistyped option.
    if (!parser.parse(QStringList{"lumera", "--data-dir", dataDir} + arguments) ||
        !tasks.isRequested())
        return -1;
    return tasks.run(parser.value(dataDirOption));
}

// The built program beside this test: build/host/lumera.
QString lumeraProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath("../host/lumera");
}

// Starts the real program on `dataDir` with `arguments`, in a process of its own.
std::unique_ptr<QProcess> startLumera(const QString& dataDir, const QStringList& arguments) {
    // Returns without waiting, so two programs can run side by side. Destroying a QProcess kills
    // its program, so the caller keeps the pointer until the program has finished.
    auto process = std::make_unique<QProcess>();
    process->start(lumeraProgram(), QStringList{"--data-dir", dataDir} + arguments);
    return process;
}

// False if the file cannot be opened or fewer bytes were written than given. An existing file is
// emptied first.
bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// `count` whole-day events, one a day from New Year 2025.
QByteArray manyEvents(int count) {
    QByteArray body;
    // 2025 has 365 days, so the modulo keeps the dates inside that year: event 364 falls on 31
    // December and event 365 on 1 January again. The UIDs e0, e1 and so on stay unique however
    // often the dates repeat.
    for (int i = 0; i < count; ++i)
        body += QStringLiteral("BEGIN:VEVENT\r\nUID:e%1\r\nSUMMARY:Event %1\r\n"
                               "DTSTART;VALUE=DATE:%2\r\nEND:VEVENT\r\n")
                    .arg(i)
                    .arg(QDate(2025, 1, 1).addDays(i % 365).toString("yyyyMMdd"))
                    .toUtf8();
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tests//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// A file that cannot be opened reads as empty, so a check for expected content fails on a missing
// file without a separate test.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Finished {
    QProcess::ExitStatus status;
    // Carries meaning only with NormalExit; after a crash QProcess does not define it.
    int exitCode;
    QString output; // stdout, and stderr after it
};

// Runs the built program as a terminal without X would: no display, no platform named.
Finished runProgram(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a test run set to "offscreen" would otherwise pass that on and
    // hide a task that needs a display.
    for (const QString& name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(LUMERA_PROGRAM), arguments);
    // -1 waits without a time limit, so a program that hangs is stopped by the test's own timeout,
    // not here.
    program.waitForFinished(-1);
    return {program.exitStatus(), program.exitCode(),
            QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError())};
}

// Overwrites the start of the documents' first page: the schema still reads, the data not.
void damageDocuments(const QString& path) {
    qint64 offset = 0;
    {
        SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
        // SQLite numbers pages from 1, so page N starts at (N - 1) * page_size: with root page 3
        // and pages of 4096 bytes the offset is 8192. The inner block closes the database before
        // the file is overwritten.
        offset = (db.execAndGet("SELECT rootpage FROM sqlite_schema WHERE name = 'documents'")
                      .getInt64() -
                  1) *
                 db.execAndGet("PRAGMA page_size").getInt64();
    }
    QFile file(path);
    // ReadWrite keeps the existing content; WriteOnly alone would empty the file. The bytes land
    // on the page's b-tree header, while the schema on page 1 stays readable.
    QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(offset));
    QCOMPARE(file.write(QByteArray(64, char(0x5A))), 64);
}

// Reads the file directly, without the services, so it works on a backup as well as on the live
// database.
int eventsIn(const QString& database) {
    SQLite::Database db(QFile::encodeName(database).toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT count(*) FROM documents WHERE collection = 'events'").getInt();
}

} // namespace

// The command line works on a data folder that a running program has open, as the user
// signed in there; the running program's live list sees what it wrote.
class TestCommandLineTasks : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and around each row of
    // those with a _data() slot. No row sees what another one wrote.
    void init();
    void cleanup();
    void importExportAndPrintBesideARunningProgram();
    void failuresExitWithAnErrorAndChangeNothing_data();
    void failuresExitWithAnErrorAndChangeNothing();
    void tasksRunWithoutADisplay_data();
    void tasksRunWithoutADisplay();
    void restoreKeepsTheOldFileUnderWhatHappenedToIt_data();
    void restoreKeepsTheOldFileUnderWhatHappenedToIt();
    void deepNestingIsRefusedWithoutACrash_data();
    void deepNestingIsRefusedWithoutACrash();
    void twoImportsAtOnceLeaveNoDuplicates();
    void importsAreBackedUpFirst();
    void terminationQuitsThroughTheBackup();

private:
    // Closes the data the test holds open and backs it up, as a quit does.
    QString closeAndBackUp();

    // Declared in the order they depend on each other: the backend holds files in the folder and
    // is built on the registry. Destruction runs in reverse, and cleanup() keeps the same order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PluginRegistry> m_registry;
    std::unique_ptr<Backend> m_running;
    QString m_file;
};

void TestCommandLineTasks::init() {
    // Holds for code in this process: a task run through runLumera() names its backup for 15 June
    // 2025, which the backup tests look for.
    TestSupport::fixClock(2025, 6, 15);
    m_dir = std::make_unique<QTemporaryDir>();
    m_registry = std::make_unique<PluginRegistry>();
    m_running = std::make_unique<Backend>(m_dir->filePath("data"), *m_registry);
    auto* auth = m_registry->get<AuthService>(PluginRegistry::AuthName);
    // Creating the user also leaves it signed in, which the tasks rely on; the row "nobody signed
    // in" has to sign out explicitly.
    await(auth->createUserWithEmailAndPassword("ada@example.com", "Correct-horse-7"));
    m_file = m_dir->filePath("trips.ics");
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(trips) == trips.size());
}

void TestCommandLineTasks::cleanup() {
    m_running.reset();
    m_registry.reset();
    m_dir.reset();
}

void TestCommandLineTasks::importExportAndPrintBesideARunningProgram() {
    CalendarDataService running(*m_registry);
    EventList seen;
    // Declared after the list its callback fills, so it is destroyed before that list.
    Subscription live = running.eventsStream().listen(
        [&](const EventList& events) { seen = events; }, [](const std::exception_ptr&) {});
    const QString dataDir = m_dir->filePath("data");

    QCOMPARE(runLumera(dataDir, {"--import", m_file, "--calendar", "Trips"}), 0);
    // The live list follows the task's write with a delay, so the test waits for it instead of
    // comparing at once.
    QVERIFY(waitUntil([&] { return seen.size() == 2; }));
    const QList<CalendarModel> calendars = await(running.readCalendars());
    QCOMPARE(calendars.size(), 1);
    QCOMPARE(calendars.first().name, "Trips");
    QCOMPARE(seen.at(0).calendarId, calendars.first().id);

    // Importing the same file again must add nothing: the count stays at 2 rather than growing to
    // 4.
    QCOMPARE(runLumera(dataDir, {"--import", m_file, "--calendar", "Trips"}), 0);
    QCOMPARE(await(running.readEvents()).size(), 2);

    const QString exported = m_dir->filePath("out.ics");
    QCOMPARE(runLumera(dataDir, {"--export", exported, "--calendar", "Trips"}), 0);
    const QByteArray ics = readAll(exported);
    QCOMPARE(ics.count("BEGIN:VEVENT"), 2);
    QVERIFY(ics.contains("X-WR-CALNAME:Trips"));
    QVERIFY(ics.contains("UID:rome"));

    const QString pdf = m_dir->filePath("year.pdf");
    QCOMPARE(runLumera(dataDir, {"--print-pdf", pdf, "--year", "2025"}), 0);
    QVERIFY(readAll(pdf).startsWith("%PDF"));
}

void TestCommandLineTasks::failuresExitWithAnErrorAndChangeNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("signedOut");
    // init() has written trips.ics, so this row fails for want of a user and not of a file. In the
    // next row nowhere.ics is never created.
    QTest::newRow("nobody signed in") << QStringList{"--import", "trips.ics"} << true;
    QTest::newRow("missing file") << QStringList{"--import", "nowhere.ics"} << false;
    QTest::newRow("unknown calendar")
        << QStringList{"--export", "out.ics", "--calendar", "Nope"} << false;
    QTest::newRow("not a year") << QStringList{"--print-pdf", "year.pdf", "--year", "soon"}
                                << false;
}

void TestCommandLineTasks::failuresExitWithAnErrorAndChangeNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, signedOut);
    if (signedOut)
        await(m_registry->get<AuthService>(PluginRegistry::AuthName)->signOut());
    // The rows name bare files because the temporary folder does not exist as a fixed path; names
    // ending in .ics or .pdf are moved into it, other arguments stay as they are.
    for (QString& argument : arguments)
        if (argument.endsWith(".ics") || argument.endsWith(".pdf"))
            argument = m_dir->filePath(argument);
    // Exactly 1: the arguments were understood and the task itself failed. A -1 from runLumera()
    // would mean that it never ran.
    QCOMPARE(runLumera(m_dir->filePath("data"), arguments), 1);
    QVERIFY(!QFile::exists(m_dir->filePath("out.ics")));
    QVERIFY(!QFile::exists(m_dir->filePath("year.pdf")));
    // Reading needs a signed-in user, so the signed-out row stops at the file checks. The
    // calendars are checked as well as the events, to catch a failed import that leaves an empty
    // calendar behind.
    if (!signedOut) {
        CalendarDataService running(*m_registry);
        QVERIFY(await(running.readCalendars()).isEmpty());
        QVERIFY(await(running.readEvents()).isEmpty());
    }
}

QString TestCommandLineTasks::closeAndBackUp() {
    // The backend goes before the registry it was built on. Both are null afterwards, so a test
    // must not use m_registry after this call; the resets in cleanup() then do nothing.
    m_running.reset();
    m_registry.reset();
    const QString path = m_dir->filePath("data/lumera.db");
    SQLite::Database db(QFile::encodeName(path).toStdString());
    DatabaseBackups(path).take(db, QDate(2025, 6, 15)); // the day's, taken before an import too
    return path;
}

// Each task as the built program, in a terminal without X: "@" stands for the test's folder.
void TestCommandLineTasks::tasksRunWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says"); // a pattern for the whole output
    QTest::addColumn<QString>("file"); // what the task writes
    QTest::addColumn<QByteArray>("fileStart");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "^Usage: .*\n  --print-pdf <file> .*\n$"
                          << QString() << QByteArray();
    QTest::newRow("version") << QStringList{"--version"} << 0
                             << QStringLiteral("^Lumera %1\n$").arg(LUMERA_VERSION) << QString()
                             << QByteArray();
    QTest::newRow("import") << QStringList{"--import", "@trips.ics", "--calendar", "Trips"} << 0
                            << "Imported into “Trips”: 2 new," << QString() << QByteArray();
    // Nothing was imported in this row, so the export has 0 events and must still write a calendar
    // file.
    QTest::newRow("export") << QStringList{"--export", "@out.ics"} << 0
                            << "^Exported 0 events to @out.ics\n"
                            << "@out.ics" << QByteArray("BEGIN:VCALENDAR\r\n");
    QTest::newRow("print-pdf") << QStringList{"--print-pdf", "@year.pdf", "--year", "2025"} << 0
                               << "^Wrote the year 2025 to @year.pdf\n"
                               << "@year.pdf" << QByteArray("%PDF");
    QTest::newRow("print-pdf on A3")
        << QStringList{"--print-pdf", "@a3.pdf", "--year", "2027", "--paper", "a3"} << 0
        << "^Wrote the year 2027 to @a3.pdf\n"
        << "@a3.pdf" << QByteArray("%PDF");
    QTest::newRow("print-pdf on unknown paper")
        << QStringList{"--print-pdf", "@b5.pdf", "--paper", "B5"} << 1
        << "Not a paper: B5 \\(A4, Letter or A3\\)" << QString() << QByteArray();
    // The backup is taken from the same data that is then replaced, so both sides count 0 events
    // and the message says that nothing is lost. Time stamps are matched by their digits, as they
    // depend on when the program runs.
    QTest::newRow("restore-backup")
        << QStringList{"--restore-backup"} << 0
        << "^Restored @data/lumera.db from @data/backups/lumera-2025-06-15.db.\n"
           "The file it replaced is kept as @data/lumera.db.replaced-\\d{8}-\\d{6}\n"
           "The backup of \\d+ \\w+ \\d{4}, \\d\\d:\\d\\d holds 0 events; your data file "
           "holds 0 events. Nothing is lost: both hold the same events.\n"
        << QString() << QByteArray();
    // Here the program's own main() handles the parse error and exits with 1, where runLumera()
    // would return -1.
    QTest::newRow("unknown option") << QStringList{"--exprot", "@out.ics"} << 1
                                    << "Unknown option 'exprot'" << QString() << QByteArray();
    QTest::newRow("missing value") << QStringList{"--export"} << 1
                                   << "Missing value after '--export'" << QString() << QByteArray();
}

void TestCommandLineTasks::tasksRunWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QFETCH(QString, file);
    QFETCH(QByteArray, fileStart);
    // The restore needs a backup to find and a data file that this process no longer holds open.
    if (arguments.contains("--restore-backup"))
        closeAndBackUp();
    // Ends in a slash, so "@data/lumera.db" becomes the folder, a slash and "data/lumera.db".
    const QString folder = m_dir->path() + u'/';
    for (QString& argument : arguments)
        argument.replace(u'@', folder);
    const Finished finished = runProgram(QStringList{"--data-dir", folder + "data"} + arguments);
    QVERIFY2(finished.status == QProcess::NormalExit && finished.exitCode == exitCode,
             qPrintable(finished.output));
    // The folder is escaped because its path may hold characters with a meaning in a pattern, such
    // as a dot. DotMatchesEverything lets ".*" run across lines, which the help row needs to span
    // the whole text.
    const QRegularExpression pattern(says.replace(u'@', QRegularExpression::escape(folder)),
                                     QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(pattern.match(finished.output).hasMatch(), qPrintable(finished.output));
    if (!file.isEmpty())
        QVERIFY(readAll(file.replace(u'@', folder)).startsWith(fileStart));
}

// The file a restore replaces is kept beside it, named for what was found in it.
void TestCommandLineTasks::restoreKeepsTheOldFileUnderWhatHappenedToIt_data() {
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("keptAs");
    QTest::newRow("sound") << false << "replaced";
    QTest::newRow("damaged") << true << "damaged";
}

void TestCommandLineTasks::restoreKeepsTheOldFileUnderWhatHappenedToIt() {
    QFETCH(bool, damaged);
    QFETCH(QString, keptAs);
    QCOMPARE(runLumera(m_dir->filePath("data"), {"--import", m_file}), 0);
    // Taken before any damage is done, so the backup is sound in both rows.
    const QString path = closeAndBackUp();
    int documentCount = 0;
    {
        SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
        documentCount = db.execAndGet("SELECT count(*) FROM documents").getInt();
    }
    // With no documents, a restore that brought back an empty database would pass the final count.
    QVERIFY(documentCount > 0);
    if (damaged)
        damageDocuments(path);
    // Read after the damage, so the kept file is compared byte for byte with what the restore
    // actually found, broken page included.
    const QByteArray before = readAll(path);
    const QString dataDir = QFileInfo(path).absolutePath();

    const Finished finished = runProgram({"--data-dir", dataDir, "--restore-backup"});
    QVERIFY2(finished.exitCode == 0, qPrintable(finished.output));
    // The dot after "db" leaves out the live database's own "lumera.db-wal" and "lumera.db-shm".
    // The same SQLite side files of the kept copy do match, and the filter below drops them,
    // leaving the one kept database.
    QStringList kept = QDir(dataDir).entryList({"lumera.db.*-*"}, QDir::Files);
    kept.removeIf(
        [](const QString& name) { return name.endsWith("-wal") || name.endsWith("-shm"); });
    QCOMPARE(kept.size(), 1);
    QVERIFY2(kept.first().startsWith("lumera.db." + keptAs + "-"), qPrintable(kept.first()));
    const QString keptPath = QDir(dataDir).filePath(kept.first());
    QVERIFY2(finished.output.contains("kept as " + keptPath + u'\n'), qPrintable(finished.output));
    QCOMPARE(readAll(keptPath), before);
    SQLite::Database restored(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
    // quick_check gives the single row "ok" for a sound database. Together with the count it shows
    // that the data came from the backup, also where the replaced file was damaged.
    QCOMPARE(restored.execAndGet("PRAGMA quick_check").getString(), std::string("ok"));
    QCOMPARE(restored.execAndGet("SELECT count(*) FROM documents").getInt(), documentCount);
}

// 100,000 nested blocks, closed again: libical's parser took them and the reader crashed.
void TestCommandLineTasks::deepNestingIsRefusedWithoutACrash_data() {
    QTest::addColumn<QByteArray>("begin");
    // iCalendar names ignore case, and a line break followed by a space continues the line, so
    // both rows mean BEGIN:X-DEEP. A depth check that searched the raw text for "BEGIN:" would
    // miss them.
    QTest::newRow("capitalised") << QByteArray("Begin:X-DEEP\r\n");
    QTest::newRow("folded") << QByteArray("BE\r\n GIN:X-DEEP\r\n");
}

void TestCommandLineTasks::deepNestingIsRefusedWithoutACrash() {
    QFETCH(QByteArray, begin);
    const QString path = m_dir->filePath("deep.ics");
    QVERIFY(writeFile(path, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + begin.repeated(100000) +
                                QByteArray("END:X-DEEP\r\n").repeated(100000) +
                                "END:VCALENDAR\r\n"));
    // Runs as a separate process, so a crash shows up as an exit status here instead of ending the
    // test program.
    const auto lumera = startLumera(m_dir->filePath("data"), {"--import", path});
    QVERIFY(lumera->waitForFinished(120000));
    QCOMPARE(lumera->exitStatus(), QProcess::NormalExit);
    QCOMPARE(lumera->exitCode(), 1);
    QVERIFY(lumera->readAllStandardError().contains("nests its parts more than 8 deep"));
}

// Each import compares the file with what is stored, then writes what is new: two at once,
// in two programs, must not both add the same events.
void TestCommandLineTasks::twoImportsAtOnceLeaveNoDuplicates() {
    const QString path = m_dir->filePath("many.ics");
    QVERIFY(writeFile(path, manyEvents(3000)));
    const QStringList arguments{"--import", path, "--calendar", "Many"};
    // Both start before either is waited for, so their reads and writes can overlap.
    const auto first = startLumera(m_dir->filePath("data"), arguments);
    const auto second = startLumera(m_dir->filePath("data"), arguments);
    QVERIFY(first->waitForFinished(120000) && second->waitForFinished(120000));
    QCOMPARE(first->exitCode(), 0);
    QCOMPARE(second->exitCode(), 0);
    const QByteArray reports = first->readAllStandardOutput() + second->readAllStandardOutput();
    // Either program may get to write first, so the two reports are joined: one has to add all
    // 3000 events and the other has to find them all stored.
    QVERIFY2(reports.contains("3000 new") && reports.contains("3000 unchanged"), reports);

    CalendarDataService running(*m_registry);
    const QList<CalendarModel> calendars = await(running.readCalendars());
    // Both imports name the calendar "Many", and it too must be created just once.
    QCOMPARE(calendars.size(), 1);
    QCOMPARE(await(running.readEvents()).size(), 3000);
}

// The day's backup holds the data as it was right before the latest import.
void TestCommandLineTasks::importsAreBackedUpFirst() {
    const QString dataDir = m_dir->filePath("data");
    const QString backup = dataDir + "/backups/lumera-2025-06-15.db";
    QCOMPARE(runLumera(dataDir, {"--import", m_file}), 0);
    // Taken before the two trips were written, so it holds none of them.
    QCOMPARE(eventsIn(backup), 0);
    const QString more = m_dir->filePath("more.ics");
    QVERIFY(writeFile(more, manyEvents(3)));
    QCOMPARE(runLumera(dataDir, {"--import", more}), 0);
    // The second import replaces the backup of the same day: it now holds the 2 trips but not the
    // 3 new events, while the live database holds 2 + 3 = 5.
    QCOMPARE(eventsIn(backup), 2);
    QCOMPARE(eventsIn(dataDir + "/lumera.db"), 5);
}

// A logout's SIGTERM quits the running program as Ctrl+Q does: with the day's backup.
void TestCommandLineTasks::terminationQuitsThroughTheBackup() {
    // A folder of its own, apart from the one init() holds open, so the single backup found at the
    // end can only come from this program.
    const QString dataDir = m_dir->filePath("window");
    const QString probe = m_dir->filePath("probe.json");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LUMERA_UI_PROBE", probe);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(LUMERA_PROGRAM), {"--data-dir", dataDir});
    // The probe file gaining content is the sign that the program is up. A signal sent earlier
    // could arrive before the program is ready to handle it.
    QVERIFY(waitUntil([&] { return QFileInfo(probe).size() > 0; }, 60000));
    program.terminate(); // SIGTERM
    QVERIFY(program.waitForFinished(60000));
    // A process ended by an unhandled SIGTERM would report CrashExit, so NormalExit with code 0
    // shows that the program quit by itself.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(DatabaseBackups(dataDir + "/lumera.db").list().size(), 1);
}

// The class with Q_OBJECT is declared in this .cpp, so its generated moc code has to be included
// here, after the class, for the test to link.
QTEST_MAIN(TestCommandLineTasks)
#include "tst_command_line_tasks.moc"
