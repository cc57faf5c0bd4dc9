#include <app/services/auth_service.h>
#include <app/services/plugin_registry.h>
#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <host/command_line_tasks.h>
#include <platform/backend.h>
#include <platform/sqlite/database_backups.h>
#include <platform/sqlite/sqlite_document_database.h>
#include <tests/support/test_support.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <SQLiteCpp/Database.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The argument that makes this executable open a data folder and print what it got: run as
// another, unprivileged user when the tests run as root (who may write anything).
const QString openArgument = QStringLiteral("--open-data-folder");
// The argument that makes it run the command-line tasks on a data folder, as the program does.
const QString tasksArgument = QStringLiteral("--run-tasks");
constexpr uid_t nobody = 65534;
constexpr int eventCount = 1500;

using Documents = QList<DocumentSnapshot>;

// Each document's data by its id, to compare results whatever their order.
QMap<QString, ValueMap> byId(const Documents& documents) {
    QMap<QString, ValueMap> out;
    for (const DocumentSnapshot& document : documents)
        out.insert(document.id, document.data);
    return out;
}

using TestSupport::fileBytes;

void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(TestSupport::writeFile(path, bytes));
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

Query eventsOf(const QString& user) {
    Query query;
    query.collection = QStringLiteral("events");
    query.field = QStringLiteral("userId");
    query.value = user;
    return query;
}

void fill(SqliteDocumentDatabase& db, int count, int titleRepeats = 8) {
    for (int i = 0; i < count; ++i)
        TestSupport::await(
            db.add(QStringLiteral("events"),
                   {{"userId", "u1"},
                    {"title", QStringLiteral("Event %1 ").arg(i).repeated(titleRepeats)}}));
}

// Overwrites the start of a page in the middle of the file, past the schema.
QByteArray damageMiddlePage(const QString& path) {
    QByteArray bytes = fileBytes(path);
    const int pageSize = qFromBigEndian<quint16>(bytes.constData() + 16);
    const qsizetype pages = bytes.size() / pageSize;
    const qsizetype page = pages / 2;
    bytes.replace(page * pageSize, 64, QByteArray(64, char(0x5A)));
    writeFile(path, bytes);
    return bytes;
}

QString waitForCheck(SqliteDocumentDatabase& db) {
    QSignalSpy checked(&db, &SqliteDocumentDatabase::checked);
    // Every call waits for the check on the worker: a read is a barrier.
    TestSupport::await(db.get(eventsOf(QStringLiteral("nobody"))));
    if (checked.isEmpty())
        checked.wait();
    return db.damage();
}

QString writeError(SqliteDocumentDatabase& db) {
    try {
        TestSupport::await(db.add(QStringLiteral("events"), {{"userId", "u1"}}));
    } catch (const DatabaseError& e) {
        return e.code();
    }
    return QStringLiteral("written");
}

// Runs the command-line tasks on `folder` as the program's main() does.
int runTasks(const QString& folder, const QStringList& arguments) {
    QCommandLineParser parser;
    CommandLineTasks tasks(parser);
    if (!parser.parse(QStringList{QStringLiteral("lumera")} + arguments) || !tasks.isRequested())
        return -1;
    return tasks.run(folder);
}

// Opens the folder as the backend does and prints what it got, one line each: the start-up
// error, the read-only notice, how many of the signed-in user's events it reads and what a
// write gives.
int openDataFolder(const QString& folder) {
    PluginRegistry registry;
    Backend backend(folder, registry);
    QTextStream out(stdout);
    out << registry.startupError() << '\n';
    auto* database = registry.get<DocumentDatabase>(PluginRegistry::DocumentDatabaseName);
    auto* auth = registry.get<AuthService>(PluginRegistry::AuthName);
    if (!database || !auth || !auth->currentUser())
        return 3;
    out << database->readOnly() << '\n';
    out << TestSupport::await(database->get(eventsOf(auth->currentUser()->uid))).size() << '\n';
    try {
        TestSupport::await(database->add(QStringLiteral("events"), {{"userId", "u1"}}));
        out << "written\n";
    } catch (const DatabaseError& e) {
        out << e.code() << ": " << e.message() << '\n';
    }
    return 0;
}

// Runs this executable as `nobody` (when the tests run as root, who may write anything) with
// `arguments`; gives its exit code and its output, what it printed before what it logged.
std::pair<int, QString> runAsNobody(const QStringList& arguments) {
    QProcess child;
    child.setChildProcessModifier([] {
        if (::getuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(2);
    });
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(60000))
        return {-1, QStringLiteral("did not finish")};
    return {child.exitCode(),
            QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError())};
}

} // namespace

class TestDatabaseSafety : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() {
        m_dir.reset();
        Clock::reset();
    }

    // A checkpoint cut short by a full disk: the main file is shorter than its header says,
    // and the rest of the data is still in the log.
    void dataInTheLogAfterAShortCheckpointOpens() {
        const QString source = m_dir->filePath(QStringLiteral("source.db"));
        {
            SqliteDocumentDatabase db(source);
            fill(db, 10);
        }
        // A reader's snapshot keeps every checkpoint from reaching the new pages.
        SQLite::Database reader(source.toStdString());
        reader.exec("BEGIN");
        QCOMPARE(reader.execAndGet("SELECT count(*) FROM documents").getInt(), 10);
        {
            SqliteDocumentDatabase db(source);
            fill(db, 100, 100);
        } // new pages, only in the log
        SQLite::Database probe(source.toStdString());
        const int pages = probe.execAndGet("PRAGMA page_count").getInt();

        // The state on disk after the checkpoint wrote the new header and could go no further.
        const QString copy = m_dir->filePath(QStringLiteral("lumera.db"));
        QByteArray main = fileBytes(source);
        QVERIFY2(main.size() < qsizetype(pages) * 16384,
                 qPrintable(QStringLiteral("%1 bytes, %2 pages").arg(main.size()).arg(pages)));
        qToBigEndian<quint32>(quint32(pages), main.data() + 28);
        writeFile(copy, main);
        writeFile(copy + QStringLiteral("-wal"), fileBytes(source + QStringLiteral("-wal")));

        SqliteDocumentDatabase reopened(copy);
        QCOMPARE(waitForCheck(reopened), QString());
        QCOMPARE(TestSupport::await(reopened.get(eventsOf(QStringLiteral("u1")))).size(), 110);
        QCOMPARE(writeError(reopened), QStringLiteral("written"));
    }

    void damagedPageIsRefusedAndLeftUnchanged() {
        const QString path = m_dir->filePath(QStringLiteral("lumera.db"));
        {
            SqliteDocumentDatabase db(path);
            fill(db, eventCount);
        }
        const QByteArray damaged = damageMiddlePage(path);

        {
            SqliteDocumentDatabase db(path);
            QSignalSpy damagedSignal(&db, &DocumentDatabase::damaged); // told after opening
            const QString damage = waitForCheck(db);
            QVERIFY2(damage.contains(QStringLiteral("is damaged")) && damage.contains(path),
                     qPrintable(damage));
            QCOMPARE(damagedSignal.size(), 1);
            QCOMPARE(writeError(db), QStringLiteral("data-loss"));
            QCOMPARE(writeError(db), QStringLiteral("data-loss"));
        }
        {
            // The check runs beside the reads: a write asked before its answer waits for it.
            SqliteDocumentDatabase db(path);
            QCOMPARE(writeError(db), QStringLiteral("data-loss"));
        }
        QCOMPARE(fileBytes(path), damaged);
    }

    void restoredBackupGivesEveryEventBack() {
        const QString path = m_dir->filePath(QStringLiteral("lumera.db"));
        Documents before;
        {
            SqliteDocumentDatabase db(path);
            fill(db, eventCount);
            before = TestSupport::await(db.get(eventsOf(QStringLiteral("u1"))));
            TestSupport::await(db.backUp(QDate(2026, 12, 14)));
        }
        QCOMPARE(DatabaseBackups(path).list().size(), 1);
        QCOMPARE(modeOf(DatabaseBackups(path).latest()), mode_t(0600));
        const QByteArray damaged = damageMiddlePage(path);

        SqliteDocumentDatabase db(path);
        QVERIFY(!waitForCheck(db).isEmpty());
        QList<Documents> delivered;
        int answers = 0; // a read through the damaged page may fail: it still answers
        Subscription listen = db.listen(eventsOf(QStringLiteral("u1")))
                                  .listen(
                                      [&](const Documents& documents) {
                                          delivered.append(documents);
                                          ++answers;
                                      },
                                      [&](const std::exception_ptr&) { ++answers; });
        QVERIFY(TestSupport::waitUntil([&] { return answers > 0; }));

        QSignalSpy repaired(&db, &DocumentDatabase::repaired);
        const QString aside = TestSupport::await(db.restoreLatestBackup());
        QCOMPARE(repaired.size(), 1);
        QCOMPARE(db.damage(), QString());
        QCOMPARE(fileBytes(aside), damaged); // the damaged file is kept as it was
        QVERIFY(TestSupport::waitUntil(
            [&] { return !delivered.isEmpty() && delivered.last().size() == before.size(); }));
        QVERIFY(byId(delivered.last()) == byId(before));
        QCOMPARE(writeError(db), QStringLiteral("written"));
    }

    // Seven days, then the newest of each of four weeks before them (weeks from Monday).
    void backupsAreRotated() {
        const QString path = m_dir->filePath(QStringLiteral("lumera.db"));
        SqliteDocumentDatabase db(path);
        fill(db, 3);
        const QDate first(2026, 12, 1);
        for (int day = 0; day < 40; ++day)
            TestSupport::await(db.backUp(first.addDays(day)));
        const QFileInfoList kept = DatabaseBackups(path).list();
        QStringList names;
        for (const QFileInfo& backup : kept)
            names.append(backup.fileName().mid(7, 10));
        QCOMPARE(names, QStringList({"2027-01-09", "2027-01-08", "2027-01-07", "2027-01-06",
                                     "2027-01-05", "2027-01-04", "2027-01-03", "2027-01-02",
                                     "2026-12-27", "2026-12-20", "2026-12-13"}));
        SQLite::Database backup(kept.first().filePath().toStdString());
        QCOMPARE(backup.execAndGet("PRAGMA integrity_check").getString(), std::string("ok"));
        QCOMPARE(backup.execAndGet("PRAGMA journal_mode").getString(), std::string("delete"));
    }

    // A file that lost most of its events neither replaces the day's backup nor pushes the
    // last backup that holds them out of the rotation, however many days go by.
    void aShrunkenFileKeepsTheLastGoodBackup() {
        const QString path = m_dir->filePath(QStringLiteral("lumera.db"));
        const QDate first(2026, 12, 1);
        {
            SqliteDocumentDatabase db(path);
            fill(db, 30);
            TestSupport::await(db.backUp(first));
        }
        QFile::remove(path); // the file is gone, and a new, empty one takes its place
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        SqliteDocumentDatabase db(path);
        fill(db, 1);
        try {
            TestSupport::await(db.backUp(first));
            QFAIL("the day's backup was replaced");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.code(), QStringLiteral("failed-precondition"));
            QVERIFY2(e.message().contains(QStringLiteral("1 event")) &&
                         e.message().contains(QStringLiteral("30 events")),
                     qPrintable(e.message()));
        }
        for (int day = 1; day < 60; ++day)
            TestSupport::await(db.backUp(first.addDays(day)));
        const QFileInfoList kept = DatabaseBackups(path).list();
        QCOMPARE(kept.last().fileName(), QStringLiteral("lumera-2026-12-01.db"));
        SQLite::Database good(kept.last().filePath().toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(good.execAndGet("SELECT count(*) FROM documents").getInt(), 30);
        QCOMPARE(kept.size(), DatabaseBackups::keptCount + DatabaseBackups::weeksKept + 1);
    }

    // A log that SQLite can read only up to a damaged frame loses every later commit: told
    // as damage, with the log kept for the next start and the restore offer.
    void aDamagedLogIsTold_data() {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound log") << false;
        QTest::newRow("frame 10 damaged") << true;
    }
    void aDamagedLogIsTold() {
        QFETCH(bool, damaged);
        const QString folder = m_dir->filePath(QStringLiteral("data"));
        const QString path = QDir(folder).filePath(QStringLiteral("lumera.db"));
        const QString log = path + QStringLiteral("-wal");
        QByteArray main;
        QByteArray logBytes;
        {
            PluginRegistry registry;
            Backend backend(folder, registry);
            fill(*registry.get<SqliteDocumentDatabase>(PluginRegistry::DocumentDatabaseName), 50);
            main = fileBytes(path); // the events are only in the log, as after a crash
            logBytes = fileBytes(log);
        }
        const qsizetype pageSize = qFromBigEndian<quint32>(logBytes.constData() + 8);
        const qsizetype frameSize = pageSize + 24;
        QVERIFY2((logBytes.size() - 32) / frameSize > 20,
                 qPrintable(QString::number(logBytes.size())));
        if (damaged) {
            const qsizetype checksum = 32 + 9 * frameSize + 16; // of frame 10
            for (qsizetype i = checksum; i < checksum + 8; ++i)
                logBytes[i] = char(~logBytes[i]);
        }
        writeFile(path, main);
        writeFile(log, logBytes);
        QFile::remove(path + QStringLiteral("-shm"));

        for (int start = 0; start < 2; ++start) { // the log is kept for the next start
            PluginRegistry registry;
            Backend backend(folder, registry);
            auto* db = registry.get<SqliteDocumentDatabase>(PluginRegistry::DocumentDatabaseName);
            const QString damage = waitForCheck(*db);
            const qsizetype events =
                TestSupport::await(db->get(eventsOf(QStringLiteral("u1")))).size();
            if (!damaged) {
                QCOMPARE(damage, QString());
                QCOMPARE(events, 50);
                QCOMPARE(writeError(*db), QStringLiteral("written"));
                break;
            }
            QVERIFY2(damage.contains(QStringLiteral("is damaged")) &&
                         damage.contains(QStringLiteral("write-ahead log")) &&
                         damage.contains(path),
                     qPrintable(damage));
            QVERIFY2(events < 50, qPrintable(QString::number(events)));
            QCOMPARE(writeError(*db), QStringLiteral("data-loss"));
        }
        if (damaged)
            QCOMPARE(fileBytes(log).left(logBytes.size()), logBytes);
    }

    // The log is emptied after a large write and at close: little is left to depend on it.
    void theLogIsEmptiedAfterLargeWritesAndAtClose() {
        const QString path = m_dir->filePath(QStringLiteral("lumera.db"));
        const QString log = path + QStringLiteral("-wal");
        {
            SqliteDocumentDatabase db(path);
            QCOMPARE(waitForCheck(db), QString()); // its reader would hold the log back
            fill(db, 10);
            QVERIFY(QFileInfo(log).size() > 0);
            WriteBatch batch;
            for (int i = 0; i < 1001; ++i)
                batch.setDocument(QStringLiteral("events"), QStringLiteral("e%1").arg(i),
                                  {{"userId", "u1"}, {"title", "Imported"}});
            TestSupport::await(db.commit(batch));
            QCOMPARE(QFileInfo(log).size(), 0);
            fill(db, 10);
            QVERIFY(QFileInfo(log).size() > 0);
        }
        QCOMPARE(QFileInfo(log).size(), 0); // or gone
        SqliteDocumentDatabase reopened(path);
        QCOMPARE(TestSupport::await(reopened.get(eventsOf(QStringLiteral("u1")))).size(), 1021);
    }

    // A data file gone from a folder that held data is told, with the backups kept as they
    // are until the newest is restored.
    void aVanishedFileIsToldAndRestored_data() {
        QTest::addColumn<bool>("emptied"); // else removed
        QTest::newRow("removed") << false;
        QTest::newRow("emptied") << true;
    }
    void aVanishedFileIsToldAndRestored() {
        QFETCH(bool, emptied);
        const QString folder = m_dir->filePath(QStringLiteral("data"));
        const QString path = QDir(folder).filePath(QStringLiteral("lumera.db"));
        TestSupport::fixClock(2026, 12, 1);
        {
            PluginRegistry registry;
            Backend backend(folder, registry);
            QCOMPARE(backend.missingData(), QString());
            fill(*registry.get<SqliteDocumentDatabase>(PluginRegistry::DocumentDatabaseName), 20);
            TestSupport::await(backend.backUpIfDue());
        }
        QCOMPARE(DatabaseBackups(path).list().size(), 1);
        for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
        if (emptied)
            writeFile(path, QByteArray());
        else
            QVERIFY(QFile::remove(path));

        PluginRegistry registry;
        Backend backend(folder, registry);
        QVERIFY2(backend.missingData().contains(QStringLiteral("is missing or empty")) &&
                     backend.missingData().contains(path),
                 qPrintable(backend.missingData()));
        TestSupport::fixClock(2026, 12, 2);
        TestSupport::await(backend.backUpIfDue());
        TestSupport::await(backend.backUpBeforeImport());
        QCOMPARE(DatabaseBackups(path).list().size(), 1); // no backup of the empty file

        const QString comparison = TestSupport::await(backend.describeLatestBackup());
        QVERIFY2(comparison.contains(QStringLiteral("holds 20 events")), qPrintable(comparison));
        TestSupport::await(backend.restoreLatestBackup());
        QCOMPARE(backend.missingData(), QString());
        auto* db = registry.get<SqliteDocumentDatabase>(PluginRegistry::DocumentDatabaseName);
        QCOMPARE(TestSupport::await(db->get(eventsOf(QStringLiteral("u1")))).size(), 20);
        TestSupport::await(backend.backUpIfDue());
        QCOMPARE(DatabaseBackups(path).list().size(), 2);
    }

    // While it runs, the day's backup is taken once a day, and again before each import.
    void backupsAreTakenWhileRunning() {
        const QString folder = m_dir->filePath(QStringLiteral("data"));
        const QString path = QDir(folder).filePath(QStringLiteral("lumera.db"));
        const auto eventsInBackupOf = [&](const QString& day) {
            SQLite::Database backup(QDir(DatabaseBackups(path).folder())
                                        .filePath(QStringLiteral("lumera-%1.db").arg(day))
                                        .toStdString(),
                                    SQLite::OPEN_READONLY);
            return backup.execAndGet("SELECT count(*) FROM documents").getInt();
        };
        PluginRegistry registry;
        Backend backend(folder, registry);
        auto& db = *registry.get<SqliteDocumentDatabase>(PluginRegistry::DocumentDatabaseName);
        TestSupport::fixClock(2026, 12, 1);
        fill(db, 2);
        TestSupport::await(backend.backUpIfDue());
        fill(db, 3);
        TestSupport::await(backend.backUpIfDue()); // the day has its backup
        QCOMPARE(eventsInBackupOf(QStringLiteral("2026-12-01")), 2);
        TestSupport::await(backend.backUpBeforeImport());
        QCOMPARE(eventsInBackupOf(QStringLiteral("2026-12-01")), 5);
        TestSupport::fixClock(2026, 12, 2);
        fill(db, 1);
        TestSupport::await(backend.backUpIfDue());
        QCOMPARE(eventsInBackupOf(QStringLiteral("2026-12-02")), 6);
    }

    // What a restore brings back and loses, counted event by event against the file.
    void aBackupIsComparedWithTheFile() {
        const QString path = m_dir->filePath(QStringLiteral("lumera.db"));
        SqliteDocumentDatabase db(path);
        QStringList ids;
        for (int i = 0; i < 10; ++i)
            ids.append(TestSupport::await(
                db.add(QStringLiteral("events"), {{"userId", "u1"}, {"title", "Kept"}})));
        TestSupport::await(db.backUp(QDate(2026, 12, 1)));
        const QString backup = DatabaseBackups(path).latest();
        QCOMPARE(DatabaseBackups(path).describe(backup),
                 QStringLiteral("The backup of %1 holds 10 events; your data file holds 10 "
                                "events. Nothing is lost: both hold the same events.")
                     .arg(QFileInfo(backup).lastModified().toString("d MMMM yyyy, HH:mm")));
        fill(db, 5);
        TestSupport::await(db.update(QStringLiteral("events"), ids[0], {{"title", "Moved"}}));
        TestSupport::await(db.remove(QStringLiteral("events"), ids[1]));
        TestSupport::await(db.remove(QStringLiteral("events"), ids[2]));
        const QString time = QFileInfo(backup).lastModified().toString("HH:mm");
        const QString comparison = DatabaseBackups(path).describe(backup);
        QVERIFY2(comparison.endsWith(
                     QStringLiteral("; your data file holds 13 events. The 5 events added after "
                                    "%1 are not in this backup. 1 event changed since go back to "
                                    "how it was then. It brings back 2 events that your data "
                                    "file no longer holds.")
                         .arg(time)),
                 qPrintable(comparison));
    }

    // Files Lumera must not take over or migrate: each is refused with its own cause and
    // left byte for byte as it was.
    void foreignOrMislabelledFilesAreRefused_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("another program's database")
            << QStringLiteral("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')")
            << QStringLiteral("failed-precondition") << QStringLiteral("not a Lumera database");
        QTest::newRow("another program's mark")
            << QStringLiteral("PRAGMA application_id = 1234; CREATE TABLE documents (x); "
                              "CREATE TABLE fields (y)")
            << QStringLiteral("failed-precondition") << QStringLiteral("not a Lumera database");
        QTest::newRow("schema version lost")
            << QStringLiteral("lumera:PRAGMA user_version = 0") << QStringLiteral("data-loss")
            << QStringLiteral("schema version is missing");
    }
    void foreignOrMislabelledFilesAreRefused() {
        QFETCH(QString, setup);
        QFETCH(QString, code);
        QFETCH(QString, says);
        const QString path = m_dir->filePath(QStringLiteral("lumera.db"));
        if (setup.startsWith(QStringLiteral("lumera:"))) {
            {
                SqliteDocumentDatabase db(path);
                fill(db, 3);
            }
            setup = setup.mid(7);
        }
        {
            SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            raw.exec("PRAGMA journal_mode = DELETE");
            raw.exec(setup.toStdString());
        }
        const QByteArray before = fileBytes(path);
        try {
            SqliteDocumentDatabase refused(path);
            QFAIL("the file was opened");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.code(), code);
            QVERIFY2(e.message().contains(says) && e.message().contains(path),
                     qPrintable(e.message()));
        }
        QCOMPARE(fileBytes(path), before);
    }

    // Index rows lost while the documents stay whole: the quick check at opening passes, the
    // query through the index misses the event, and the full check after the first results
    // rebuilds the index and tells it.
    void aDamagedFieldIndexIsRebuilt() {
        const QString path = m_dir->filePath(QStringLiteral("lumera.db"));
        {
            SqliteDocumentDatabase db(path);
            fill(db, 20);
        }
        {
            // The last event's index rows are removed with its fields, then the fields come
            // back while the index is hidden from SQLite (a partial index of no rows).
            SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
            raw.exec("CREATE TEMP TABLE kept AS SELECT * FROM fields WHERE doc = "
                     "(SELECT max(doc) FROM documents)");
            raw.exec("DELETE FROM fields WHERE doc IN (SELECT doc FROM kept)");
            raw.exec("PRAGMA writable_schema = ON");
            raw.exec("UPDATE sqlite_schema SET sql = sql || ' WHERE 0' WHERE name = "
                     "'fields_by_value'");
            raw.exec("PRAGMA writable_schema = RESET");
            raw.exec("INSERT INTO fields SELECT * FROM kept");
            raw.exec("PRAGMA writable_schema = ON");
            raw.exec("UPDATE sqlite_schema SET sql = replace(sql, ' WHERE 0', '') WHERE name = "
                     "'fields_by_value'");
            raw.exec("PRAGMA writable_schema = RESET");
        }
        {
            SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
            QCOMPARE(raw.execAndGet("PRAGMA quick_check").getString(), std::string("ok"));
            QVERIFY(raw.execAndGet("PRAGMA integrity_check").getString() != "ok");
        }

        SqliteDocumentDatabase db(path);
        QSignalSpy notice(&db, &DocumentDatabase::notice);
        QSignalSpy fullyChecked(&db, &SqliteDocumentDatabase::fullyChecked);
        QList<int> sizes;
        Subscription listen =
            db.listen(eventsOf(QStringLiteral("u1")))
                .listen([&](const Documents& documents) { sizes.append(int(documents.size())); },
                        [](const std::exception_ptr&) {});
        QVERIFY(fullyChecked.wait(60000));
        QCOMPARE(sizes.first(), 19);
        QCOMPARE(notice.size(), 1);
        QVERIFY2(notice.first().first().toString().contains(QStringLiteral("rebuilt")),
                 qPrintable(notice.first().first().toString()));
        QCOMPARE(db.damage(), QString());
        QVERIFY(TestSupport::waitUntil([&] { return sizes.last() == 20; }));
        QCOMPARE(writeError(db), QStringLiteral("written"));
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(raw.execAndGet("PRAGMA integrity_check").getString(), std::string("ok"));
    }

    // A full disk is told as such, not as an I/O error.
    void fullDiskIsNamed() {
        const QString disk = m_dir->filePath(QStringLiteral("small-disk"));
        QVERIFY(QDir().mkpath(disk));
        if (::getuid() != 0 ||
            QProcess::execute(QStringLiteral("mount"),
                              {"-t", "tmpfs", "-o", "size=1m", "tmpfs", disk}) != 0)
            QSKIP("needs a small disk of its own (mount, as root)");
        const auto unmount =
            qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {disk}); });
        const QString path = QDir(disk).filePath(QStringLiteral("lumera.db"));
        {
            SqliteDocumentDatabase db(path);
            fill(db, 3);
        }
        QFile filler(QDir(disk).filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
        }
        filler.close();
        try {
            SqliteDocumentDatabase db(path);
            waitForCheck(db);
            QCOMPARE(writeError(db), QStringLiteral("resource-exhausted"));
        } catch (const DatabaseError& e) {
            QCOMPARE(e.code(), QStringLiteral("resource-exhausted"));
            QVERIFY2(e.message().startsWith(QStringLiteral("The disk is full")) &&
                         !e.message().contains(QStringLiteral("I/O")),
                     qPrintable(e.message()));
        }
    }

    void newFilesAreMarkedAsLumeras() {
        const QString path = m_dir->filePath(QStringLiteral("lumera.db"));
        { SqliteDocumentDatabase db(path); }
        SQLite::Database raw(path.toStdString());
        QCOMPARE(raw.execAndGet("PRAGMA application_id").getInt(), 0x4C756D72);
    }

    // What cannot be written is named, and its mode stays the user's choice.
    // A place that cannot be written opens read-only: the events are shown, every write is
    // refused with the place named, --export works and --import says why it cannot; nothing
    // beside the data is created or changed.
    void readOnlyPlacesOpenReadOnlyAndAreLeftAlone_data() {
        QTest::addColumn<QString>("readOnly"); // relative to the data folder; "." is the folder
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("pagesInLog"); // the imported events are only in the log
        QTest::newRow("file") << QStringLiteral("lumera.db") << 0400u
                              << QStringLiteral("file %1/lumera.db is read-only") << false;
        QTest::newRow("log beside the file")
            << QStringLiteral("lumera.db-wal") << 0400u
            << QStringLiteral("file %1/lumera.db-wal is read-only") << false;
        QTest::newRow("folder") << QStringLiteral(".") << 0500u
                                << QStringLiteral("data folder %1 is read-only") << false;
        QTest::newRow("folder, pages in the log")
            << QStringLiteral(".") << 0500u << QStringLiteral("data folder %1 is read-only")
            << true;
    }
    void readOnlyPlacesOpenReadOnlyAndAreLeftAlone() {
        QFETCH(QString, readOnly);
        QFETCH(uint, mode);
        QFETCH(QString, says);
        QFETCH(bool, pagesInLog);
        const QString folder = m_dir->filePath(QStringLiteral("data"));
        const QString path = QDir(folder).filePath(QStringLiteral("lumera.db"));
        const QString calendarFile = m_dir->filePath(QStringLiteral("trips.ics"));
        writeFile(calendarFile, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tests//EN\r\n"
                                "BEGIN:VEVENT\r\nUID:rome\r\nSUMMARY:Rome\r\n"
                                "DTSTART;VALUE=DATE:20250512\r\nEND:VEVENT\r\n"
                                "BEGIN:VEVENT\r\nUID:oslo\r\nSUMMARY:Oslo\r\n"
                                "DTSTART;VALUE=DATE:20250901\r\nEND:VEVENT\r\n"
                                "END:VCALENDAR\r\n");
        {
            PluginRegistry registry;
            Backend backend(folder, registry);
            TestSupport::await(
                registry.get<AuthService>(PluginRegistry::AuthName)
                    ->createUserWithEmailAndPassword(QStringLiteral("ada@example.com"),
                                                     QStringLiteral("Correct-horse-7")));
        }
        {
            // A reader's snapshot keeps every checkpoint from reaching the imported pages.
            std::optional<SQLite::Database> reader;
            if (pagesInLog) {
                reader.emplace(QFile::encodeName(path).toStdString());
                reader->exec("BEGIN");
                reader->execAndGet("SELECT count(*) FROM documents");
            }
            QCOMPARE(runTasks(folder, {QStringLiteral("--import"), calendarFile}), 0);
            if (pagesInLog) {
                const QByteArray main = fileBytes(path);
                const QByteArray log = fileBytes(path + QStringLiteral("-wal"));
                QVERIFY(log.size() > 32);
                reader.reset(); // the last connection folds the log in and removes it
                writeFile(path, main);
                writeFile(path + QStringLiteral("-wal"), log);
                QFile::remove(path + QStringLiteral("-shm"));
            }
        }
        if (readOnly.endsWith(QStringLiteral("-wal")))
            writeFile(QDir(folder).filePath(readOnly), QByteArray());
        const QStringList before =
            QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        const QByteArray bytes = fileBytes(path);
        const QString target = QDir(folder).filePath(readOnly);
        if (::getuid() == 0) { // the folder and its files belong to the user who opens them
            QVERIFY(::chown(QFile::encodeName(m_dir->path()).constData(), nobody, nobody) == 0);
            QVERIFY(::chown(QFile::encodeName(folder).constData(), nobody, nobody) == 0);
            for (const QString& file : before)
                QVERIFY(::chown(QFile::encodeName(QDir(folder).filePath(file)).constData(), nobody,
                                nobody) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode) == 0);
        const auto restoreMode = qScopeGuard([&] { // so the folder can be removed
            ::chmod(QFile::encodeName(folder).constData(), 0700);
        });
        const auto named = [&](const QString& text) {
            return text.contains(says.arg(QDir(folder).canonicalPath())) ||
                   text.contains(says.arg(folder));
        };

        const auto [opened, told] = runAsNobody({openArgument, folder});
        QVERIFY2(opened == 0, qPrintable(told));
        const QStringList lines = told.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 4, qPrintable(told));
        QVERIFY2(lines[0].isEmpty(), qPrintable(told));
        QVERIFY2(named(lines[1]) && lines[1].contains(QStringLiteral("cannot be saved")),
                 qPrintable(told));
        QCOMPARE(lines[2], QStringLiteral("2"));
        QVERIFY2(lines[3].startsWith(QStringLiteral("permission-denied: ")) && named(lines[3]),
                 qPrintable(told));

        const QString exported = m_dir->filePath(QStringLiteral("out.ics"));
        const auto [exportCode, exportSaid] =
            runAsNobody({tasksArgument, folder, QStringLiteral("--export"), exported});
        QVERIFY2(exportCode == 0, qPrintable(exportSaid));
        const QByteArray ics = fileBytes(exported);
        QCOMPARE(ics.count("BEGIN:VEVENT"), 2);
        QVERIFY(ics.contains("UID:rome"));

        const auto [importCode, importSaid] =
            runAsNobody({tasksArgument, folder, QStringLiteral("--import"), calendarFile});
        QCOMPARE(importCode, 1);
        QVERIFY2(importSaid.contains(QStringLiteral("Cannot import")) && named(importSaid),
                 qPrintable(importSaid));

        QCOMPARE(modeOf(target), mode_t(mode));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);
        QCOMPARE(fileBytes(path), bytes);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == openArgument)
        return openDataFolder(arguments[2]);
    if (arguments.size() > 3 && arguments[1] == tasksArgument)
        return runTasks(arguments[2], arguments.mid(3));
    TestDatabaseSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database_safety.moc"
