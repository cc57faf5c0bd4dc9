// The outbox against a real throwaway PostgreSQL server: edits made while the server is away
// are kept across a restart and sent in order once it is back, an entry sent again after a
// crash between sending and removing changes nothing more, and a newer version on the
// server is told, with the edit's value, never silently overwritten.
#include "../support/blocking_pg.h"
#include "../support/server_machine.h"
#include "../support/throwaway_server.h"

#include <app/utils/errors.h>
#include <platform/common/outbox_sender.h>
#include <platform/outbox/outbox.h>
#include <platform/outbox/outbox_file.h>
#include <platform/outbox/queued_document_database.h>
#include <platform/postgres/pg_outbox_sender.h>
#include <tests/support/test_support.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sodium.h>

namespace {

using TestSupport::await;
using Documents = QList<DocumentSnapshot>;

const QString password = QStringLiteral("password-1");

// One program's outbox over its server connection; made again from the same file as a
// restarted program would.
struct Program {
    Program(ServerMachine& machine, const QString& file, bool sending = true)
        : sender(machine.server, machine.auth)
        , outbox(std::make_unique<OutboxFile>(file))
        , database(machine.database, outbox, sender) {
        if (sending)
            outbox.addSender(&sender);
    }
    PgOutboxSender sender;
    Outbox outbox;
    QueuedDocumentDatabase database;
};

Query titled(const QString& owner) {
    return Query{QStringLiteral("events"), QStringLiteral("owner"), owner};
}

} // namespace

class TestOutbox : public QObject {
    Q_OBJECT

    std::unique_ptr<ThrowawayServer> m_server;
    std::unique_ptr<BlockingPg> m_admin;
    std::unique_ptr<ServerMachine> m_first;
    std::unique_ptr<ServerMachine> m_second;
    QTemporaryDir m_files;
    int m_fileCount = 0;

    QString newFile() {
        return m_files.filePath(QStringLiteral("outbox-%1.db").arg(++m_fileCount));
    }
    QString owner() const { return m_first->auth.currentUser()->uid; }
    // The stored title of a document as the administrator sees it; "(none)" without one.
    QString serverTitle(const QString& id) {
        const auto result = m_admin->exec(
            QStringLiteral("SELECT data->>'title' FROM lumera.documents WHERE id = $1"), {id});
        return result.rows.isEmpty() ? QStringLiteral("(none)") : result.rows[0][0];
    }
    QString serverUpdated(const QString& id) {
        return m_admin
            ->exec(QStringLiteral("SELECT updated_at::text FROM lumera.documents WHERE id = $1"),
                   {id})
            .rows.value(0)
            .value(0);
    }
    ValueMap eventTitled(const QString& title) {
        return ValueMap{{QStringLiteral("owner"), owner()},
                        {QStringLiteral("title"), title},
                        {QStringLiteral("color"), QStringLiteral("#112233")}};
    }
    // A live result of the program's own events, to give edits the version they start from.
    Documents shown(Program& program, Subscription& subscription) {
        auto last = std::make_shared<Documents>();
        auto seen = std::make_shared<bool>(false);
        subscription = program.database.listen(titled(owner()))
                           .listen([last, seen](const Documents& documents) {
                               *last = documents;
                               *seen = true;
                           });
        [&] { QVERIFY(TestSupport::waitUntil([&] { return *seen; }, 10000)); }();
        return *last;
    }

private slots:
    void initTestCase() {
        QVERIFY(sodium_init() >= 0);
        QVERIFY(m_files.isValid());
        m_server = std::make_unique<ThrowawayServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->failure()));
        m_admin = std::make_unique<BlockingPg>(m_server->adminConnection());
        m_first = std::make_unique<ServerMachine>(m_server->clientConnection());
        m_second = std::make_unique<ServerMachine>(m_server->clientConnection());
        await(m_first->auth.createUserWithEmailAndPassword(QStringLiteral("one@example.org"),
                                                           password));
        await(
            m_second->auth.signInWithEmailAndPassword(QStringLiteral("one@example.org"), password));
    }

    void init() { QVERIFY(m_admin->exec(QStringLiteral("DELETE FROM lumera.documents")).ok()); }

    // Made while the server is away, kept across a restart, sent in their order when it is
    // back: a create, its change and a second create's deletion end as made.
    void offlineEditsSurviveRestartAndGoOutInOrder() {
        const QString file = newFile();
        QString kept, dropped;
        {
            Program program(*m_first, file);
            Subscription live;
            shown(program, live);
            QVERIFY(m_server->halt());
            QVERIFY(TestSupport::waitUntil([&] { return !program.sender.isReachable(); }, 10000));
            kept = await(program.database.add(QStringLiteral("events"), eventTitled("first")));
            await(program.database.update(QStringLiteral("events"), kept,
                                          ValueMap{{QStringLiteral("title"), "first, changed"}}));
            dropped = await(program.database.add(QStringLiteral("events"), eventTitled("second")));
            await(program.database.remove(QStringLiteral("events"), dropped));
            QCOMPARE(program.outbox.pending(PgOutboxSender::senderName).size(), 4);
            // Shown at once, as the edits left it.
            const Documents now = await(program.database.get(titled(owner())));
            QCOMPARE(now.size(), 1);
            QCOMPARE(now[0].data.value("title"), Value("first, changed"));
        }
        Program restarted(*m_first, file);
        QCOMPARE(restarted.outbox.pending(PgOutboxSender::senderName).size(), 4);
        QVERIFY(m_server->resume());
        // The administrator's connection ended with the server.
        m_admin = std::make_unique<BlockingPg>(m_server->adminConnection());
        QVERIFY(TestSupport::waitUntil(
            [&] { return restarted.outbox.pending(PgOutboxSender::senderName).isEmpty(); }, 15000));
        QCOMPARE(serverTitle(kept), QStringLiteral("first, changed"));
        QCOMPARE(serverTitle(dropped), QStringLiteral("(none)"));
        QCOMPARE(m_admin->exec(QStringLiteral("SELECT count(*) FROM lumera.applied_writes"))
                     .rows.value(0)
                     .value(0)
                     .toInt(),
                 4);
    }

    // The program stopped after the server wrote an entry and before the entry left the
    // file: sent again, it writes nothing, even over a change made since on another machine.
    void entrySentAgainAppliesOnce_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("create") << int(OutboxEntry::Change::Kind::Set);
        QTest::newRow("change from a version") << int(OutboxEntry::Change::Kind::Patch);
        QTest::newRow("delete from a version") << int(OutboxEntry::Change::Kind::Delete);
    }
    void entrySentAgainAppliesOnce() {
        QFETCH(int, kind);
        const QString id = documentId();
        if (kind != int(OutboxEntry::Change::Kind::Set))
            await(m_first->database.commit([&] {
                WriteBatch batch;
                batch.setDocument(QStringLiteral("events"), id, eventTitled("base"));
                return batch;
            }()));
        OutboxEntry entry{documentId(), PgOutboxSender::senderName, owner(), {}};
        OutboxEntry::Change change{
            OutboxEntry::Change::Kind(kind), QStringLiteral("events"), id, {}, std::nullopt};
        if (kind == int(OutboxEntry::Change::Kind::Set))
            change.data = eventTitled("mine");
        else
            change.base = await(m_first->database.getDocument(QStringLiteral("events"), id))->data;
        if (kind == int(OutboxEntry::Change::Kind::Patch))
            change.data = ValueMap{{QStringLiteral("title"), "mine"}};
        entry.changes = {change};
        PgOutboxSender sender(m_first->server, m_first->auth);
        QCOMPARE(int(await(sender.send(entry)).result), int(OutboxOutcome::Result::Sent));
        // Another machine writes the document (again) after the first send.
        await(m_second->database.commit([&] {
            WriteBatch batch;
            batch.setDocument(QStringLiteral("events"), id, eventTitled("theirs"));
            return batch;
        }()));
        const QString updated = serverUpdated(id);
        // The same entry, still in the file at the next start.
        const QString file = newFile();
        OutboxFile(file).add(entry);
        Program restarted(*m_first, file);
        QVERIFY(TestSupport::waitUntil(
            [&] { return restarted.outbox.pending(PgOutboxSender::senderName).isEmpty(); }, 10000));
        QCOMPARE(serverTitle(id), QStringLiteral("theirs"));
        QCOMPARE(serverUpdated(id), updated);
    }

    // Changed on another machine after the version the edit started from: where both
    // changed a field the server's value stays and the user hears it, with the edit's value;
    // a field only the edit changed is written; a changed document is not deleted.
    void newerServerVersionIsTold_data() {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("change") << false;
        QTest::newRow("delete") << true;
    }
    void newerServerVersionIsTold() {
        QFETCH(bool, deleting);
        const QString id = documentId();
        await(m_first->database.commit([&] {
            WriteBatch batch;
            batch.setDocument(QStringLiteral("events"), id, eventTitled("base"));
            return batch;
        }()));
        // Not sending yet: the edit waits while the other machine writes.
        Program program(*m_first, newFile(), false);
        Subscription live;
        QCOMPARE(shown(program, live).size(), 1);
        QSignalSpy notices(&program.outbox, &Outbox::notice);
        if (deleting)
            await(program.database.remove(QStringLiteral("events"), id));
        else
            await(program.database.update(
                QStringLiteral("events"), id,
                ValueMap{{QStringLiteral("title"), "mine"}, {QStringLiteral("color"), "#445566"}}));
        await(m_second->database.update(QStringLiteral("events"), id,
                                        ValueMap{{QStringLiteral("title"), "theirs"}}));
        program.outbox.addSender(&program.sender);
        QVERIFY(TestSupport::waitUntil([&] { return notices.size() == 1; }, 10000));
        const QString told = notices[0][1].toString();
        QCOMPARE(serverTitle(id), QStringLiteral("theirs"));
        QVERIFY2(told.contains(QStringLiteral("theirs")), qPrintable(told));
        if (!deleting) {
            QVERIFY2(told.contains(QStringLiteral("mine")), qPrintable(told));
            QCOMPARE(m_admin
                         ->exec(QStringLiteral("SELECT data->>'color' FROM lumera.documents "
                                               "WHERE id = $1"),
                                {id})
                         .rows.value(0)
                         .value(0),
                     QStringLiteral("#445566"));
        }
        QVERIFY(program.outbox.pending(PgOutboxSender::senderName).isEmpty());
    }

private:
    static QString documentId() {
        static int next = 0;
        return QStringLiteral("outbox-test-%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(++next);
    }
};

QTEST_GUILESS_MAIN(TestOutbox)
#include "tst_outbox.moc"
