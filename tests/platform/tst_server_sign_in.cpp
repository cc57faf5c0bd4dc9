// The server's accounts against a client that holds the shared role's password and runs
// whatever SQL it likes: however it wraps its calls (rolled back, pipelined, REPEATABLE
// READ, in parallel), no more than five passwords per e-mail are told per window; no lock
// it can take keeps another user waiting; a stolen token alone deletes nothing; e-mails
// cannot be told apart by the answer; and what the server keeps (session lifetime, channel
// names, its log) gives nothing away.
#include "../support/blocking_pg.h"
#include "../support/throwaway_server.h"

#include <QFile>
#include <QTest>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString rightPassword = QStringLiteral("right-password");

// How a client wraps a batch of attempts that all begin with a wrong password.
enum class Wrapping { RolledBack, FinishedInTheSameTransaction, PipelineThatFails };

} // namespace

Q_DECLARE_METATYPE(Wrapping)

class TestServerSignIn : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ThrowawayServer> m_server;
    std::unique_ptr<BlockingPg> m_admin;
    std::unique_ptr<BlockingPg> m_client;

    std::unique_ptr<BlockingPg> connection() {
        return std::make_unique<BlockingPg>(m_server->clientConnection());
    }
    QString signUp(const QString& email) {
        const auto made = m_client->exec(
            QStringLiteral("SELECT coalesce(error, token) FROM lumera.sign_up($1, $2)"),
            {email, rightPassword});
        return made.rows.value(0).value(0);
    }
    // What telling the attempt gives: an error code, or "ok".
    static QString finish(BlockingPg& pg, const QString& attempt) {
        const auto told =
            pg.exec(QStringLiteral("SELECT coalesce(error, 'ok') FROM lumera.sign_in_finish($1)"),
                    {attempt});
        return told.ok() ? told.rows.value(0).value(0) : told.sqlState;
    }
    // A new session's token, signed in as the program does.
    static QString tokenOf(BlockingPg& pg, const QString& email) {
        const auto begun =
            pg.exec(QStringLiteral("SELECT attempt FROM lumera.sign_in_begin($1, $2)"),
                    {email, rightPassword});
        return pg
            .exec(QStringLiteral("SELECT token FROM lumera.sign_in_finish($1)"),
                  {begun.rows.value(0).value(0)})
            .rows.value(0)
            .value(0);
    }
    // A whole sign-in as the program makes it: an error code, or "ok".
    static QString signIn(BlockingPg& pg, const QString& email, const QString& password) {
        const auto begun = pg.exec(
            QStringLiteral("SELECT coalesce(error, ''), attempt FROM lumera.sign_in_begin($1, $2)"),
            {email, password});
        if (!begun.ok())
            return begun.sqlState;
        if (!begun.rows[0][0].isEmpty())
            return begun.rows[0][0];
        return finish(pg, begun.rows[0][1]);
    }
    // Everything a client learnt about the password from one begun attempt: the begin's
    // own answer, and what telling the attempt gives afterwards.
    static QStringList told(const BlockingPg::Result& begun, BlockingPg& pg) {
        if (!begun.ok() || begun.rows.isEmpty())
            return {begun.sqlState};
        QStringList answers{begun.rows[0][0]};
        if (!begun.rows[0][1].isEmpty())
            answers.append(finish(pg, begun.rows[0][1]));
        return answers;
    }
    static int passwordsTold(const QList<QStringList>& answers) {
        int told = 0;
        for (const QStringList& answer : answers)
            told += answer.contains(QStringLiteral("invalid-credential")) ? 1 : 0;
        return told;
    }

private slots:
    void initTestCase() {
        m_server = std::make_unique<ThrowawayServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->failure()));
        m_admin = std::make_unique<BlockingPg>(m_server->adminConnection());
        m_client = connection();
        QVERIFY2(m_client->isOpen(), qPrintable(m_client->error()));
    }

    // An attempt whose transaction does not commit tells nothing and counts for nothing:
    // not when rolled back, not when told inside its own transaction, not in a pipeline
    // that fails at its end. The right password afterwards signs in.
    void uncommittedAttemptsTellNothing_data() {
        QTest::addColumn<Wrapping>("wrapping");
        QTest::newRow("rolled back") << Wrapping::RolledBack;
        QTest::newRow("told in the same transaction") << Wrapping::FinishedInTheSameTransaction;
        QTest::newRow("pipeline that fails") << Wrapping::PipelineThatFails;
    }

    void uncommittedAttemptsTellNothing() {
        QFETCH(Wrapping, wrapping);
        const QString email = QStringLiteral("rollback-%1@example.org").arg(int(wrapping));
        signUp(email);
        const QString begin =
            QStringLiteral("SELECT coalesce(error, ''), coalesce(attempt, '') FROM "
                           "lumera.sign_in_begin($1, 'wrong-password')");
        QList<QStringList> answers;
        if (wrapping == Wrapping::PipelineThatFails) {
            PGconn* pg = m_client->handle();
            QVERIFY(PQenterPipelineMode(pg) == 1);
            const QByteArray key = email.toUtf8();
            const char* values[] = {key.constData()};
            for (int i = 0; i < 10; ++i)
                QVERIFY(PQsendQueryParams(pg, begin.toUtf8().constData(), 1, nullptr, values,
                                          nullptr, nullptr, 0) == 1);
            QVERIFY(PQsendQueryParams(pg, "SELECT 1 / 0", 0, nullptr, nullptr, nullptr, nullptr,
                                      0) == 1);
            QVERIFY(PQpipelineSync(pg) == 1);
            QStringList attempts;
            for (int i = 0; i < 11; ++i) {
                while (PGresult* result = PQgetResult(pg)) {
                    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
                        answers.append({QString::fromUtf8(PQgetvalue(result, 0, 0))});
                        attempts.append(QString::fromUtf8(PQgetvalue(result, 0, 1)));
                    }
                    PQclear(result);
                }
            }
            PGresult* sync = PQgetResult(pg);
            QCOMPARE(PQresultStatus(sync), PGRES_PIPELINE_SYNC);
            PQclear(sync);
            QVERIFY(PQexitPipelineMode(pg) == 1);
            QCOMPARE(attempts.size(), 10);
            for (const QString& attempt : attempts)
                answers.append({finish(*m_client, attempt)});
        } else {
            for (int i = 0; i < 10; ++i) {
                QVERIFY(m_client->exec(QStringLiteral("BEGIN")).ok());
                const auto begun = m_client->exec(begin, {email});
                QStringList answer{begun.rows.value(0).value(0)};
                if (wrapping == Wrapping::FinishedInTheSameTransaction)
                    answer.append(finish(*m_client, begun.rows.value(0).value(1)));
                QVERIFY(m_client->exec(QStringLiteral("ROLLBACK")).ok());
                answer.append(finish(*m_client, begun.rows.value(0).value(1)));
                answers.append(answer);
            }
        }
        QCOMPARE(passwordsTold(answers), 0);
        QCOMPARE(signIn(*m_client, email, rightPassword), QStringLiteral("ok"));
    }

    // Twenty attempts at once, each committed, in any isolation level or one pipeline:
    // five at most are told, and then the e-mail is locked, even for the right password.
    void parallelAttemptsAreCounted_data() {
        QTest::addColumn<QString>("isolation"); // empty: one pipelined transaction
        QTest::newRow("read committed") << "READ COMMITTED";
        QTest::newRow("repeatable read") << "REPEATABLE READ";
        QTest::newRow("serializable") << "SERIALIZABLE";
        QTest::newRow("one pipeline") << "";
    }

    void parallelAttemptsAreCounted() {
        QFETCH(QString, isolation);
        const QString email = QStringLiteral("parallel-%1@example.org")
                                  .arg(QString::fromLatin1(QTest::currentDataTag()))
                                  .remove(u' ');
        signUp(email);
        // The gate exists before the race, as it does after any first attempt.
        QCOMPARE(signIn(*m_client, email, rightPassword), QStringLiteral("ok"));
        const QString begin = QStringLiteral("SELECT coalesce(error, ''), coalesce(attempt, '') "
                                             "FROM lumera.sign_in_begin($1, $2)");
        QList<QStringList> answers;
        if (isolation.isEmpty()) {
            QVERIFY(m_client->exec(QStringLiteral("BEGIN")).ok());
            QList<BlockingPg::Result> begun;
            for (int i = 0; i < 20; ++i)
                begun.append(m_client->exec(begin, {email, QStringLiteral("guess-%1").arg(i)}));
            QVERIFY(m_client->exec(QStringLiteral("COMMIT")).ok());
            for (const auto& one : begun)
                answers.append(told(one, *m_client));
        } else {
            std::vector<std::unique_ptr<BlockingPg>> connections;
            for (int i = 0; i < 20; ++i) {
                connections.push_back(connection());
                // Each takes its snapshot before any of them begins.
                QVERIFY(connections.back()->exec("BEGIN ISOLATION LEVEL " + isolation).ok());
                QVERIFY(connections.back()->exec(QStringLiteral("SELECT 1")).ok());
            }
            std::vector<BlockingPg::Result> begun(connections.size());
            std::vector<std::thread> threads;
            for (size_t i = 0; i < connections.size(); ++i)
                threads.emplace_back([&, i] {
                    begun[i] =
                        connections[i]->exec(begin, {email, QStringLiteral("guess-%1").arg(i)});
                    connections[i]->exec(begun[i].ok() ? QStringLiteral("COMMIT")
                                                       : QStringLiteral("ROLLBACK"));
                });
            for (std::thread& thread : threads)
                thread.join();
            for (size_t i = 0; i < connections.size(); ++i)
                answers.append(told(begun[i], *connections[i]));
        }
        const int toldPasswords = passwordsTold(answers);
        QVERIFY2(toldPasswords <= 5, qPrintable(QString::number(toldPasswords)));
        // Top up to five, one after another; then the e-mail is locked.
        for (int i = toldPasswords; i < 5; ++i) {
            QString answer;
            do
                answer = signIn(*m_client, email, QStringLiteral("wrong-%1").arg(i));
            while (answer == QLatin1String("try-again"));
            QCOMPARE(answer, QStringLiteral("invalid-credential"));
        }
        QCOMPARE(signIn(*m_client, email, rightPassword), QStringLiteral("too-many-requests"));
    }

    // Nothing a client can lock keeps another user waiting: advisory locks and table locks
    // are not the client's to take, and a sign-in held open is answered "try-again" at once
    // and then ended, so that the e-mail's owner signs in.
    void noLockKeepsAnotherUserWaiting_data() {
        QTest::addColumn<QString>("statement");
        QTest::newRow("advisory lock") << "SELECT pg_advisory_lock(1)";
        QTest::newRow("advisory transaction lock") << "SELECT pg_advisory_xact_lock(1)";
        QTest::newRow("try advisory lock") << "SELECT pg_try_advisory_lock(1)";
        QTest::newRow("lock documents") << "LOCK TABLE lumera.documents IN ACCESS EXCLUSIVE MODE";
        QTest::newRow("share-lock documents") << "LOCK TABLE lumera.documents IN SHARE MODE";
        QTest::newRow("lock removed ids")
            << "LOCK TABLE lumera.removed_documents IN ACCESS EXCLUSIVE MODE";
    }

    void noLockKeepsAnotherUserWaiting() {
        QFETCH(QString, statement);
        QVERIFY(m_client->exec(QStringLiteral("BEGIN")).ok());
        const auto locked = m_client->exec(statement);
        m_client->exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(locked.sqlState, QStringLiteral("42501"));
    }

    void aHeldSignInIsEnded() {
        const QString email = QStringLiteral("held@example.org");
        signUp(email);
        auto attacker = connection();
        // It lifts its own time limits: the gate must not depend on them.
        for (const char* setting :
             {"statement_timeout", "lock_timeout", "idle_in_transaction_session_timeout"})
            QVERIFY(attacker->exec(QStringLiteral("SET %1 = 0").arg(QLatin1String(setting))).ok());
        QVERIFY(attacker->exec(QStringLiteral("BEGIN")).ok());
        QVERIFY(
            attacker
                ->exec(QStringLiteral("SELECT * FROM lumera.sign_in_begin($1, 'guess')"), {email})
                .ok());
        auto victim = connection();
        QCOMPARE(signIn(*victim, email, rightPassword), QStringLiteral("try-again"));
        // Held for longer than a sign-in takes, it is ended by the next attempt.
        QVERIFY(QTest::qWaitFor(
            [&] { return signIn(*victim, email, rightPassword) == QLatin1String("ok"); }, 20000));
        QVERIFY(!attacker->exec(QStringLiteral("SELECT 1")).ok());
    }

    // The shared role's sessions have time limits and their number a limit.
    void clientSessionsAreLimited_data() {
        QTest::addColumn<QString>("setting");
        QTest::newRow("statement") << "statement_timeout";
        QTest::newRow("lock") << "lock_timeout";
        QTest::newRow("idle in transaction") << "idle_in_transaction_session_timeout";
    }

    void clientSessionsAreLimited() {
        QFETCH(QString, setting);
        const auto shown = m_client->exec(QStringLiteral("SHOW ") + setting);
        QVERIFY(shown.ok());
        QVERIFY2(shown.rows[0][0] != QLatin1String("0"), qPrintable(shown.rows[0][0]));
        const auto limit = m_admin->exec(
            QStringLiteral("SELECT rolconnlimit FROM pg_roles WHERE rolname = 'lumera_client'"));
        QVERIFY(limit.rows.value(0).value(0).toInt() > 0);
    }

    // A stolen session token alone deletes nothing: the session must have re-entered the
    // password in the last minutes, which the server checked itself.
    void deletingNeedsARecentReauthentication() {
        const QString email = QStringLiteral("deleted@example.org");
        const QString token = signUp(email);
        const auto reauthenticate = [&](const QString& password, const QString& as) {
            const auto begun =
                m_client->execAs(as,
                                 QStringLiteral("SELECT coalesce(error, ''), "
                                                "coalesce(attempt, '') FROM "
                                                "lumera.reauthenticate_begin($1, $2)"),
                                 {email, password});
            if (!begun.rows.value(0).value(0).isEmpty())
                return begun.rows[0][0];
            return m_client
                ->execAs(as,
                         QStringLiteral("SELECT coalesce(lumera.reauthenticate_finish($1), "
                                        "'ok')"),
                         {begun.rows.value(0).value(1)})
                .rows.value(0)
                .value(0);
        };
        const auto remove = [&](const QString& as) {
            return m_client
                ->execAs(as, QStringLiteral("SELECT coalesce(lumera.delete_account(), 'ok')"))
                .rows.value(0)
                .value(0);
        };
        const QString exists =
            QStringLiteral("SELECT count(*) FROM lumera_private.accounts WHERE email = $1");
        QCOMPARE(remove(token), QStringLiteral("requires-recent-login"));
        QCOMPARE(reauthenticate(QStringLiteral("wrong"), token),
                 QStringLiteral("invalid-credential"));
        QCOMPARE(remove(token), QStringLiteral("requires-recent-login"));
        // A session re-authenticates only itself, and only for a few minutes.
        const QString other = tokenOf(*m_client, email);
        QCOMPARE(reauthenticate(rightPassword, token), QStringLiteral("ok"));
        QCOMPARE(remove(other), QStringLiteral("requires-recent-login"));
        QVERIFY(m_admin
                    ->exec(QStringLiteral("UPDATE lumera_private.sessions SET reauthenticated_at "
                                          "= reauthenticated_at - interval '6 minutes'"))
                    .ok());
        QCOMPARE(remove(token), QStringLiteral("requires-recent-login"));
        QCOMPARE(m_admin->exec(exists, {email}).rows[0][0], QStringLiteral("1"));
        QCOMPARE(reauthenticate(rightPassword, token), QStringLiteral("ok"));
        QCOMPARE(remove(token), QStringLiteral("ok"));
        QCOMPARE(m_admin->exec(exists, {email}).rows[0][0], QStringLiteral("0"));
    }

    // An unknown e-mail and a wrong password give the same answer, and both are counted.
    void unknownAndWrongAreAlike() {
        signUp(QStringLiteral("known@example.org"));
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(signIn(*m_client, QStringLiteral("known@example.org"), QStringLiteral("x")),
                     QStringLiteral("invalid-credential"));
            QCOMPARE(signIn(*m_client, QStringLiteral("unknown@example.org"), QStringLiteral("x")),
                     QStringLiteral("invalid-credential"));
        }
        QCOMPARE(signIn(*m_client, QStringLiteral("known@example.org"), QStringLiteral("x")),
                 QStringLiteral("too-many-requests"));
        QCOMPARE(signIn(*m_client, QStringLiteral("unknown@example.org"), QStringLiteral("x")),
                 QStringLiteral("too-many-requests"));
    }

    // A session lasts thirty days at most, as the settings say and as each token is stored.
    void sessionsEndWithinThirtyDays() {
        signUp(QStringLiteral("lifetime@example.org"));
        const auto lifetime = m_admin->exec(QStringLiteral(
            "SELECT value::interval <= interval '30 days' FROM lumera_private.settings "
            "WHERE name = 'session_lifetime'"));
        QCOMPARE(lifetime.rows.value(0).value(0), QStringLiteral("t"));
        const auto longest = m_admin->exec(
            QStringLiteral("SELECT bool_and(expires_at - created_at <= interval '30 days' AND "
                           "expires_at > now()), count(*) FROM lumera_private.sessions"));
        QCOMPARE(longest.rows.value(0).value(0), QStringLiteral("t"));
        QVERIFY(longest.rows[0][1].toInt() > 0);
    }

    // The channel an account's changes are announced on is random: nothing of it follows
    // from the e-mail, so a new account of the same e-mail gets another one, and another
    // user cannot name it to listen.
    void channelsAreRandom() {
        const QString email = QStringLiteral("channel@example.org");
        const QString channel =
            QStringLiteral("SELECT channel, id FROM lumera_private.accounts WHERE email = $1");
        const QString token = signUp(email);
        const auto first = m_admin->exec(channel, {email}).rows.value(0);
        QVERIFY(first.value(0).size() >= 32);
        QVERIFY(!first[0].contains(QStringLiteral("channel")) && !first[0].contains(first[1]));
        const auto reauthenticated = m_client->execAs(
            token, QStringLiteral("SELECT attempt FROM lumera.reauthenticate_begin($1, $2)"),
            {email, rightPassword});
        m_client->execAs(token, QStringLiteral("SELECT lumera.reauthenticate_finish($1)"),
                         {reauthenticated.rows.value(0).value(0)});
        QCOMPARE(m_client
                     ->execAs(token, QStringLiteral("SELECT coalesce(lumera.delete_account(), "
                                                    "'ok')"))
                     .rows.value(0)
                     .value(0),
                 QStringLiteral("ok"));
        signUp(email);
        const auto second = m_admin->exec(channel, {email}).rows.value(0);
        QVERIFY(second.value(0).size() >= 32);
        QVERIFY(second[0] != first[0]);
    }

    // Oversized input gets the program's error codes, not the server's raw failures.
    void oversizedInputIsRefusedWithACode() {
        QString email;
        for (int i = 0; i < 3000; ++i)
            email += QChar(u'a' + (i * 7919) % 26);
        email += QStringLiteral("@example.org");
        QCOMPARE(m_client
                     ->exec(QStringLiteral("SELECT error FROM lumera.sign_up($1, 'password-x')"),
                            {email})
                     .rows.value(0)
                     .value(0),
                 QStringLiteral("invalid-email"));
        QCOMPARE(signIn(*m_client, email, rightPassword), QStringLiteral("invalid-email"));
        const QString token = signUp(QStringLiteral("big@example.org"));
        const auto insert =
            m_client->execAs(token,
                             QStringLiteral("INSERT INTO lumera.documents (collection, id, data) "
                                            "VALUES ($1, 'x', '{}')"),
                             {QString(9000, u'c')});
        QCOMPARE(insert.sqlState, QStringLiteral("23514"));
    }

    // A rejected document is not kept in the server's log, not even its start.
    void theLogKeepsNoRejectedDocument() {
        const QString token = signUp(QStringLiteral("logged@example.org"));
        const QString marker = QStringLiteral("start-of-a-private-note");
        const auto refused =
            m_client->execAs(token,
                             QStringLiteral("INSERT INTO lumera.documents (collection, id, data) "
                                            "VALUES ('events', 'x', $1::jsonb)"),
                             {QStringLiteral("{\"title\": \"%1 \\u0000\"}").arg(marker)});
        QCOMPARE(refused.sqlState, QStringLiteral("22P05"));
        QFile log(m_server->logFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("unsupported Unicode escape sequence"));
        QVERIFY(!text.contains(marker.toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TestServerSignIn)
#include "tst_server_sign_in.moc"
