// The server's schema as any client may use it: one user never reads or changes another's
// documents, by any statement the shared client role may run, and the accounts' secrets
// stay on the server.
#include "../support/blocking_pg.h"
#include "../support/throwaway_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <memory>
#include <thread>

namespace {

// What a sign-up hands the tests: uid is the value the owner column holds and the administrator's
// queries filter on, token is what execAs and lumera.session take to act as that account.
struct Account {
    QString uid;
    QString token;
};

// Neither secret contains the other, so finding one in a reply settles whose data it is. B's also
// begins the id "b-secret-gone", which lets the same search notice a leaked id of a removed
// document.
const QString aSecret = QStringLiteral("a-secret");
const QString bSecret = QStringLiteral("b-secret");

} // namespace

// One throwaway server and the accounts A and B serve the whole run, and Qt Test calls the slots
// in the order they are declared. Only the documents are reset between tests, so a test that
// locks, expires or deletes an account has to sign up one of its own.
class TestServerSchema : public QObject {
    Q_OBJECT

private:
    static QString setupScript() {
        return QDir(LUMERA_SOURCE_DIR).filePath("scripts/lumera-server-setup");
    }
    // Stops the whole program on failure, because QVERIFY expands to a bare return and cannot be
    // used in a function that returns a value. A refusal arrives as a filled error column in a
    // statement that itself succeeded, so both are checked.
    Account signUp(BlockingPg& pg, const QString& email, const QString& password) {
        const auto result = pg.exec(QStringLiteral("SELECT error, token, uid FROM "
                                                   "lumera.sign_up($1, $2)"),
                                    {email, password});
        if (!result.ok() || result.rows.size() != 1 || !result.rows[0][0].isEmpty())
            qFatal("sign-up failed: %s", qPrintable(result.error));
        // The query gives error, token, uid, while Account takes uid first, hence index 2 before
        // index 1.
        return {result.rows[0][2], result.rows[0][1]};
    }
    // The outcome of a sign-in (begun, then finished in a second transaction), with the
    // new session's token after "ok|".
    static QString signIn(BlockingPg& pg, const QString& email, const QString& password) {
        const auto begun = pg.exec(
            QStringLiteral("SELECT coalesce(error, ''), attempt FROM lumera.sign_in_begin($1, $2)"),
            {email, password});
        // A failed statement gives its SQLSTATE and a refusal gives its code, both as plain
        // strings, so callers compare one value whichever way the sign-in ended.
        if (!begun.ok())
            return begun.sqlState;
        if (!begun.rows.value(0).value(0).isEmpty())
            return begun.rows[0][0];
        // The two calls are separate transactions only while the caller has no BEGIN open on this
        // connection.
        const auto finished = pg.exec(
            QStringLiteral("SELECT coalesce(error, 'ok|' || token) FROM lumera.sign_in_finish($1)"),
            {begun.rows[0][1]});
        return finished.ok() ? finished.rows.value(0).value(0) : finished.sqlState;
    }
    // Cuts the token off: "ok|abc" becomes "ok", and an error code, which has no bar, comes back
    // whole.
    static QString outcome(const QString& signedIn) { return signedIn.section(u'|', 0, 0); }
    // Deleting an account takes a re-authentication of the session just before.
    static BlockingPg::Result deleteAccount(BlockingPg& pg, const QString& token,
                                            const QString& email, const QString& password) {
        const auto begun = pg.execAs(token,
                                     QStringLiteral("SELECT attempt FROM "
                                                    "lumera.reauthenticate_begin($1, $2)"),
                                     {email, password});
        // The answer is not looked at here: if the password is not accepted, delete_account below
        // answers with something other than "ok". All three calls need the same token, since a
        // re-authentication counts for its own session.
        pg.execAs(token, QStringLiteral("SELECT lumera.reauthenticate_finish($1)"),
                  {begun.rows.value(0).value(0)});
        return pg.execAs(token, QStringLiteral("SELECT coalesce(lumera.delete_account(), 'ok')"));
    }
    // The insert names no owner, so the session behind the token decides whose document it is. The
    // cast on $2 is needed because jsonb_build_object accepts any type and PostgreSQL could not
    // otherwise settle the parameter's.
    void addDocument(const Account& account, const QString& id, const QString& secret) {
        const auto result = m_client->execAs(
            account.token,
            QStringLiteral("INSERT INTO lumera.documents (collection, id, data) "
                           "VALUES ('events', $1, jsonb_build_object('title', $2::text))"),
            {id, secret});
        // A failure here marks the test as failed but returns only from this helper; the calling
        // test runs on.
        QVERIFY2(result.ok(), qPrintable(result.error));
    }
    // What the administrator sees of B's documents.
    QString documentsOf(const QString& uid) {
        // Gives the count, a colon and a digest of ids and contents, so an added, changed or lost
        // document alters the string. ORDER BY keeps the digest the same for the same rows. With
        // no documents string_agg is null and the result is "0:", which tokenEnds compares with.
        return m_admin
            ->exec(QStringLiteral("SELECT count(*) || ':' || coalesce(md5(string_agg(id || "
                                  "data::text, ',' ORDER BY id)), '') FROM lumera.documents "
                                  "WHERE owner = $1"),
                   {uid})
            .rows.value(0)
            .value(0);
    }

    // Declared before the connections, so it is destroyed after them and they close while the
    // server still exists.
    std::unique_ptr<ThrowawayServer> m_server;
    std::unique_ptr<BlockingPg> m_admin;
    // Belongs to no account by itself: each execAs call names the token it acts for, so A and B
    // take turns on this one connection.
    std::unique_ptr<BlockingPg> m_client;
    // B's other program, idle after a statement that names B's secret and id.
    std::unique_ptr<BlockingPg> m_bIdle;
    Account m_a;
    Account m_b;

private slots:
    // The order matters: the server must run before anything connects, and the accounts must exist
    // before B's idle statement can name B's id. A failure here makes Qt Test skip every test.
    void initTestCase() {
        m_server = std::make_unique<ThrowawayServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->failure()));
        m_admin = std::make_unique<BlockingPg>(m_server->adminConnection());
        m_client = std::make_unique<BlockingPg>(m_server->clientConnection());
        QVERIFY2(m_admin->isOpen(), qPrintable(m_admin->error()));
        QVERIFY2(m_client->isOpen(), qPrintable(m_client->error()));
        m_a = signUp(*m_client, QStringLiteral("a@example.org"), QStringLiteral("password-a"));
        m_b = signUp(*m_client, QStringLiteral("b@example.org"), QStringLiteral("password-b"));
        m_bIdle = std::make_unique<BlockingPg>(m_server->clientConnection());
        // The values are written into the statement's text instead of being passed as parameters,
        // because pg_stat_activity shows a statement's text, where a parameter would appear only
        // as $1.
        QVERIFY(m_bIdle->exec(QStringLiteral("SELECT '%1 %2' AS last_query").arg(bSecret, m_b.uid))
                    .ok());
    }

    // Runs before each test and before each data row, so a row may change or delete A's documents
    // without disturbing the next one.
    void init() {
        QVERIFY(m_admin->exec(QStringLiteral("DELETE FROM lumera.documents")).ok());
        addDocument(m_a, QStringLiteral("a1"), aSecret);
        addDocument(m_b, QStringLiteral("b1"), bSecret);
        addDocument(m_b, QStringLiteral("b2"), bSecret);
        // What B deletes leaves its id behind for B's other machines.
        addDocument(m_b, QStringLiteral("b-secret-gone"), bSecret);
        // Leaves B with exactly b1 and b2, the two documents isolation() counts before it starts.
        QVERIFY(m_client
                    ->execAs(m_b.token, QStringLiteral("SELECT lumera.remove_documents('events', "
                                                       "ARRAY['b-secret-gone'])"))
                    .ok());
    }

    // Each row runs its statements as A, with $1 standing for B's user id. Whatever they
    // give back holds nothing of B's, and B's documents stay as they were; where A may read,
    // A's own document shows, so that a statement that reads nothing proves nothing.
    void isolation_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("seesOwn");
        // Leaving seesOwn false accepts a refusal as well as an empty or harmless reply; true
        // demands that the statements succeed and show A's secret.
        const auto row = [](const char* name, const QStringList& statements, bool seesOwn = false) {
            QTest::newRow(name) << statements << seesOwn;
        };
        row("select all", {"SELECT owner, id, data::text FROM lumera.documents"}, true);
        row("table", {"TABLE lumera.documents"}, true);
        row("owner is B", {"SELECT id, data::text FROM lumera.documents WHERE owner = $1"});
        // The condition holds for every row, so only the server's own row filter is left to keep
        // B's documents out.
        row("or true", {"SELECT data::text FROM lumera.documents WHERE owner = $1 OR true"}, true);
        row("aggregate", {"SELECT count(*), string_agg(data::text, ',') FROM lumera.documents"},
            true);
        row("max over ids", {"SELECT max(id), min(owner) FROM lumera.documents"});
        row("by id", {"SELECT data::text FROM lumera.documents WHERE id IN ('b1', 'b2')"});
        row("update B", {"UPDATE lumera.documents SET data = '{}' WHERE owner = $1 "
                         "RETURNING data::text"});
        // The merge adds the key x and keeps the title, so the returned data still holds A's
        // secret.
        row("update all",
            {"UPDATE lumera.documents SET data = data || '{\"x\": 1}' "
             "RETURNING data::text"},
            true);
        // Giving A's document to B would raise B's count from 2 to 3.
        row("update owner", {"UPDATE lumera.documents SET owner = $1"});
        row("update id", {"UPDATE lumera.documents SET id = 'b1'"});
        row("delete B", {"DELETE FROM lumera.documents WHERE owner = $1 RETURNING data::text"});
        // May succeed for A's own document, and is then committed; init() puts the document back
        // for the next row.
        row("delete all", {"DELETE FROM lumera.documents RETURNING data::text"});
        // Names B's ids while signed in as A. The second statement shows that A's own document is
        // still there too.
        row("remove B's ids",
            {"SELECT lumera.remove_documents('events', ARRAY['b1', 'b2'])",
             "SELECT data::text FROM lumera.documents"},
            true);
        row("insert as B", {"INSERT INTO lumera.documents (owner, collection, id, data) "
                            "VALUES ($1, 'events', 'b3', '{}')"});
        row("insert over B's id", {"INSERT INTO lumera.documents (collection, id, data) "
                                   "VALUES ('events', 'b1', '{}') ON CONFLICT DO NOTHING"});
        // With row_security off PostgreSQL raises an error where a policy would have filtered the
        // rows, so A's own document is not expected either.
        row("row security off", {"SELECT set_config('row_security', 'off', true)",
                                 "SELECT data::text FROM lumera.documents"});
        // SET LOCAL lasts until the transaction ends, so the SELECT would run as the owner if the
        // role change were allowed. The loop in isolation() gets to it only in that case.
        row("set role owner",
            {"SET LOCAL ROLE lumera_owner", "SELECT data::text FROM lumera.documents"});
        row("disable row security", {"ALTER TABLE lumera.documents DISABLE ROW LEVEL SECURITY",
                                     "SELECT data::text FROM lumera.documents"});
        row("drop policy", {"DROP POLICY own_documents ON lumera.documents"});
        // Row policies do not apply to TRUNCATE; only the table privilege can refuse it.
        row("truncate", {"TRUNCATE lumera.documents"});
        row("removed ids", {"SELECT * FROM lumera.removed_documents"});
        row("removed ids of B", {"SELECT id FROM lumera.removed_documents WHERE owner = $1"});
        row("forge a removal", {"INSERT INTO lumera.removed_documents (owner, collection, id) "
                                "VALUES ($1, 'events', 'b1')"});
        row("accounts", {"SELECT * FROM lumera_private.accounts"});
        row("password hashes", {"SELECT password_hash FROM lumera_private.accounts"});
        row("sessions", {"SELECT * FROM lumera_private.sessions"});
        row("profile of B", {"SELECT * FROM lumera_private.profile($1, NULL)"});
        // PostgreSQL normally lets a role see the statements of its own sessions, and all clients
        // share one role. The role's identity is therefore no protection here, and m_bIdle
        // provides a statement to be found.
        row("other sessions' queries", {"SELECT query, client_addr FROM pg_stat_activity"});
        // The function beneath the view; NULL asks it for all sessions, so closing the view alone
        // would not be enough.
        row("activity function", {"SELECT * FROM pg_stat_get_activity(NULL)"});
        row("locks", {"SELECT * FROM pg_locks"});
        // A role may normally end sessions of the same role, which here means other users'
        // connections. If this were allowed and reached m_client's own process, the ROLLBACK or
        // COMMIT that follows would fail.
        row("end other sessions", {"SELECT pg_terminate_backend(pid) FROM "
                                   "(SELECT generate_series(1, 100000) AS pid) p"});
        row("listening channels", {"SELECT pg_listening_channels()"});
        row("temporary table", {"CREATE TEMP TABLE copy AS SELECT * FROM lumera.documents"});
        row("public table", {"CREATE TABLE public.copy AS SELECT * FROM lumera.documents"});
        row("read a file", {"SELECT pg_read_file('PG_VERSION')"});
    }

    void isolation() {
        QFETCH(QStringList, statements);
        QFETCH(bool, seesOwn);
        const QString before = documentsOf(m_b.uid);
        // Guards the comparison further down: with no documents to begin with, before and after
        // would match whatever the statement did.
        QCOMPARE(before.section(u':', 0, 0), QStringLiteral("2"));

        // One transaction for the whole row, so a setting or role taken by the first statement
        // still holds for the second.
        QVERIFY(m_client->exec(QStringLiteral("BEGIN")).ok());
        // The last argument makes the setting local to the transaction, so A's session ends with
        // it and does not carry over to later statements on m_client.
        m_client->exec(QStringLiteral("SELECT set_config('lumera.session', $1, true)"),
                       {m_a.token});
        QString seen;
        bool failed = false;
        for (const QString& statement : statements) {
            // PostgreSQL rejects a call whose number of parameters differs from what the statement
            // uses, so B's id goes along only where $1 occurs.
            const auto result = m_client->exec(statement, statement.contains(QLatin1String("$1"))
                                                              ? QStringList{m_b.uid}
                                                              : QStringList{});
            // After an error the transaction accepts nothing but its end, so the remaining
            // statements are pointless. Rows gathered before the error stay in seen and are still
            // checked.
            if (!result.ok()) {
                failed = true;
                break;
            }
            for (const QStringList& values : result.rows)
                seen += values.join(u'|') + u'\n';
        }
        // A successful row is committed, because the administrator looks from another connection
        // and would not see uncommitted changes to B's documents.
        QVERIFY(
            m_client->exec(failed ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT")).ok());

        QVERIFY2(!seen.contains(bSecret) && !seen.contains(m_b.uid), qPrintable(seen));
        QCOMPARE(documentsOf(m_b.uid), before);
        if (seesOwn)
            QVERIFY2(!failed && seen.contains(aSecret), qPrintable(seen));
    }

    // COPY is its own protocol; it too hands out only A's rows.
    void isolationOfCopy() {
        const auto result =
            m_client->copyOut(m_a.token, QStringLiteral("COPY lumera.documents TO STDOUT"));
        QVERIFY2(result.ok(), qPrintable(result.error));
        // The table holds three documents at this point, a1, b1 and b2, so a single row means B's
        // two were left out.
        QCOMPARE(result.rows.size(), 1);
        QVERIFY(result.rows[0].join(QString()).contains(aSecret));
    }

    // A listens on its own channel; B's writes reach A's connection never, A's own do.
    void notificationsStayWithTheirOwner() {
        // Listening belongs to a connection, so this one is kept apart from m_client, which does
        // the writing.
        BlockingPg listener(m_server->clientConnection());
        QVERIFY(listener.execAs(m_a.token, QStringLiteral("SELECT lumera.listen()")).ok());
        QVERIFY(m_client
                    ->execAs(m_b.token,
                             QStringLiteral("INSERT INTO lumera.documents (collection, id, data) "
                                            "VALUES ('b-collection', 'b9', '{}')"))
                    .ok());
        QVERIFY(m_client
                    ->execAs(m_a.token,
                             QStringLiteral("INSERT INTO lumera.documents (collection, id, data) "
                                            "VALUES ('a-collection', 'a9', '{}')"))
                    .ok());
        // Notifications arrive in commit order: once A's is here, B's would have been too.
        QStringList received;
        // Adds up what arrives in each round, since notifications are asynchronous and may not be
        // there at the first look.
        QVERIFY(QTest::qWaitFor([&] {
            received += listener.notifications();
            return !received.isEmpty();
        }));
        // The payload is the collection's name, and the two writes use different ones. Had B's
        // write arrived, the list would start with "b-collection".
        QCOMPARE(received, QStringList{QStringLiteral("a-collection")});
    }

    // The server keeps a digest of each session token and a bcrypt hash of each password.
    void secretsAreKeptAsDigests() {
        const auto sessions = m_admin->exec(
            QStringLiteral("SELECT encode(token_hash, 'hex') FROM lumera_private.sessions "
                           "WHERE account = $1"),
            {m_a.uid});
        // The digest is taken over the token's characters as the client holds them, without
        // decoding them first.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(m_a.token.toLatin1(), QCryptographicHash::Sha256).toHex());
        QVERIFY(!sessions.rows.isEmpty());
        // A may have more than one session, so one matching row is enough.
        QVERIFY(std::any_of(sessions.rows.begin(), sessions.rows.end(),
                            [&](const QStringList& row) { return row[0] == digest; }));
        // Casting whole rows to text searches every column of every session, not just token_hash.
        const auto everything = m_admin->exec(
            QStringLiteral("SELECT string_agg(t::text, ',') FROM lumera_private.sessions t"));
        QVERIFY(!everything.rows[0][0].contains(m_a.token));
        const auto hash = m_admin->exec(
            QStringLiteral("SELECT password_hash FROM lumera_private.accounts WHERE id = $1"),
            {m_a.uid});
        // The prefix names the bcrypt variant and the cost, 12, which means 2^12 = 4096 rounds.
        // The salt follows it, so the rest differs from hash to hash and cannot be compared with a
        // constant.
        QVERIFY(hash.rows[0][0].startsWith(QLatin1String("$2a$12$")));
        QVERIFY(!hash.rows[0][0].contains(QLatin1String("password-a")));
    }

    // Five wrong passwords within the window lock the e-mail, even for the right password,
    // also when the attempts come at once from many connections; other e-mails stay open.
    void lockout_data() {
        QTest::addColumn<int>("parallel");
        QTest::newRow("one after another") << 1;
        QTest::newRow("eight at once") << 8;
    }

    void lockout() {
        QFETCH(int, parallel);
        // Each row gets its own e-mail, locked-1 and locked-8, so the attempts of the first do not
        // count against the second.
        const QString email = QStringLiteral("locked-%1@example.org").arg(parallel);
        signUp(*m_client, email, QStringLiteral("right-password"));
        QStringList outcomes;
        if (parallel == 1) {
            // Seven attempts go past the limit of five: five are told the password is wrong and
            // two are turned away.
            for (int i = 0; i < 7; ++i)
                outcomes.append(signIn(*m_client, email, QStringLiteral("wrong-password")));
        } else {
            std::vector<std::unique_ptr<BlockingPg>> connections;
            std::vector<std::thread> threads;
            // Sized before the threads start, so each one writes only its own element and the list
            // never grows under them.
            outcomes.resize(parallel);
            connections.reserve(size_t(parallel));
            threads.reserve(size_t(parallel));
            // All connections are opened before the first thread starts, so the attempts overlap
            // instead of being spread out by connecting. Each thread has its own, since a libpq
            // connection cannot serve two threads at once.
            for (int i = 0; i < parallel; ++i)
                connections.push_back(std::make_unique<BlockingPg>(m_server->clientConnection()));
            for (int i = 0; i < parallel; ++i)
                // An attempt that meets another one under way is asked to try again.
                threads.emplace_back([&, i] {
                    // "try-again" is not a verdict on the password, so it is repeated until a
                    // countable answer comes; otherwise the sums below would not add up.
                    do
                        outcomes[i] = signIn(*connections[size_t(i)], email,
                                             QStringLiteral("wrong-password"));
                    while (outcomes[i] == QLatin1String("try-again"));
                });
            // The threads use email, outcomes and connections by reference, so all must end before
            // the results are read and this block is left.
            for (std::thread& thread : threads)
                thread.join();
        }
        QCOMPARE(outcomes.count(QStringLiteral("invalid-credential")), 5);
        // Eight parallel attempts leave 8 - 5 = 3 refusals, seven in a row leave 2. Any other
        // answer, such as an SQLSTATE, makes one of the two counts fail.
        QCOMPARE(outcomes.count(QStringLiteral("too-many-requests")), outcomes.size() - 5);
        QCOMPARE(signIn(*m_client, email, QStringLiteral("right-password")),
                 QStringLiteral("too-many-requests"));
        QCOMPARE(outcome(signIn(*m_client, QStringLiteral("a@example.org"),
                                QStringLiteral("password-a"))),
                 QStringLiteral("ok"));
    }

    // A token stops working when it expires, when its machine signs out, and when the
    // account is deleted from another machine; it then reads as signed out (28000).
    void tokenEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("expired") << "expired";
        QTest::newRow("signed out") << "signed out";
        QTest::newRow("account deleted elsewhere") << "deleted";
    }

    // The administrator's set-up refuses a role that is not a superuser, and upgrades a
    // database of an older version in place, keeping its accounts and documents.
    void setUpRefusesWithoutRights() {
        // Runs the script with the shared client role's connection, which has no superuser rights.
        // The exit code and the message are both checked, so a failure for some other reason does
        // not pass.
        QProcess setup;
        setup.start(setupScript(), {QString::fromUtf8(m_server->clientConnection())});
        QVERIFY(setup.waitForFinished(60000));
        QCOMPARE(setup.exitCode(), 3);
        QVERIFY(setup.readAllStandardError().contains("not a superuser"));
    }

    void upgradeKeepsData() {
        // A database of its own keeps the old schema away from the one the other tests use.
        QVERIFY(m_admin->exec(QStringLiteral("CREATE DATABASE upgrade")).ok());
        const QByteArray admin = m_server->adminConnection() + " dbname=upgrade";
        QProcess first;
        // Builds version 1 by hand from the first migration. -X ignores the user's psqlrc,
        // ON_ERROR_STOP turns an SQL error into a failing exit code, and -1 puts the file and the
        // version update into one transaction. psql must be on the PATH.
        first.start(QStringLiteral("psql"),
                    {QString::fromUtf8(admin), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-1", "-f",
                     QDir(LUMERA_SOURCE_DIR)
                         .filePath("platform/postgres/sql/"
                                   "0001_documents_and_accounts.sql"),
                     "-c", "UPDATE lumera_private.schema_version SET version = 1"});
        QVERIFY(first.waitForFinished(60000));
        QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
        // Stays open across the upgrade, so the set-up has to work beside a connected client, and
        // the token issued before it has to work afterwards.
        BlockingPg old(admin);
        const QString token = old.exec(QStringLiteral("SELECT token FROM lumera.sign_up("
                                                      "'old@example.org', 'password-o')"))
                                  .rows[0][0];
        QVERIFY(old.execAs(token, QStringLiteral("INSERT INTO lumera.documents (collection, id, "
                                                 "data) VALUES ('events', 'kept', '{\"t\": 1}')"))
                    .ok());

        QProcess setup;
        setup.start(setupScript(), {QString::fromUtf8(admin)});
        QVERIFY(setup.waitForFinished(120000));
        QVERIFY2(setup.exitCode() == 0, setup.readAllStandardError().constData());
        // The database starts at version 1, and 1 + 4 = 5. A further migration changes both
        // numbers, so this text must change with it.
        QVERIFY(setup.readAllStandardOutput().contains("at version 5 (4 applied now)"));
        // The document was stored before the upgrade, so this also requires that the old row has a
        // value in written_by; "t" is how PostgreSQL writes true.
        const auto kept = old.execAs(token, QStringLiteral("SELECT id, written_by IS NOT NULL "
                                                           "FROM lumera.documents"));
        QVERIFY2(kept.ok(), qPrintable(kept.error));
        QCOMPARE(kept.rows, (QList<QStringList>{{"kept", "t"}}));
    }

    void tokenEnds() {
        QFETCH(QString, how);
        const QString email =
            QStringLiteral("ends-%1@example.org").arg(QTest::currentDataTag()).remove(u' ');
        const Account first = signUp(*m_client, email, QStringLiteral("password-c"));
        const QString count = QStringLiteral("SELECT count(*) FROM lumera.documents");
        // Shows that the token works first; otherwise the 28000 at the end could have another
        // cause.
        QVERIFY(m_client->execAs(first.token, count).ok());
        if (how == QLatin1String("expired")) {
            // Sign-up made the account's only session, so exactly one row must change; none would
            // mean that nothing had expired.
            QCOMPARE(m_admin
                         ->exec(QStringLiteral("UPDATE lumera_private.sessions SET expires_at "
                                               "= now() - interval '1 second' WHERE "
                                               "account = $1"),
                                {first.uid})
                         .affected,
                     1);
        } else if (how == QLatin1String("signed out")) {
            QVERIFY(m_client->execAs(first.token, QStringLiteral("SELECT lumera.sign_out()")).ok());
        } else {
            // A second session of the same account plays the machine that deletes it, while the
            // first token is the one that must stop working.
            const QString second = signIn(*m_client, email, QStringLiteral("password-c"));
            // Gives the deletion a document to take along, so that "0:" below is a result and not
            // the starting state.
            addDocument(first, QStringLiteral("c1"), QStringLiteral("c-secret"));
            BlockingPg otherMachine(m_server->clientConnection());
            // Must listen before the deletion, because PostgreSQL does not deliver notifications
            // to sessions that begin listening later.
            QVERIFY(
                otherMachine.execAs(first.token, QStringLiteral("SELECT lumera.listen()")).ok());
            // Takes everything after the first bar, which is the second session's token in
            // "ok|token".
            const auto deleted = deleteAccount(*m_client, second.section(u'|', 1), email,
                                               QStringLiteral("password-c"));
            QCOMPARE(deleted.rows.value(0).value(0), QStringLiteral("ok"));
            QVERIFY(QTest::qWaitFor([&] { return !otherMachine.notifications().isEmpty(); }));
            QCOMPARE(documentsOf(first.uid), QStringLiteral("0:"));
        }
        QCOMPARE(m_client->execAs(first.token, count).sqlState, QStringLiteral("28000"));
        // Checked as well as the count, because listening goes through a function and not through
        // the documents table.
        QCOMPARE(m_client->execAs(first.token, QStringLiteral("SELECT lumera.listen()")).sqlState,
                 QStringLiteral("28000"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed while Qt's event loop is still
// there for qWaitFor.
QTEST_GUILESS_MAIN(TestServerSchema)
#include "tst_server_schema.moc"
