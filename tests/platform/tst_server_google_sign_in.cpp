// Google sign-in on the server: the server trusts an ID token only when it is RS256, signed
// by a key the administrator loaded, from Google, for this server's client id, unexpired,
// and carries a nonce the server issued and nobody used before. Keys and tokens are made
// here; the keys are loaded the way the administrator's job loads Google's. Last, the
// program's own flow through a loopback identity provider.
#include "../support/blocking_pg.h"
#include "../support/failure_text.h"
#include "../support/server_machine.h"
#include "../support/test_browser.h"
#include "../support/test_identity_provider.h"
#include "../support/throwaway_server.h"

#include <platform/oidc/google_oidc_sign_in.h>
#include <platform/postgres/pg_google_sign_in.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The set-up registers this value as the server's audience, and it is also the loopback provider's
// client id. Hand-made tokens and the provider's tokens therefore pass the same audience check
// without a second set-up.
const QString Audience = TestIdentityProvider::ClientId;
// The tests that sign their own tokens rely on the server accepting this issuer without being
// told; no step here registers it.
const QString Issuer = QStringLiteral("https://accounts.google.com");

} // namespace

// Drives one throwaway server over two connections: m_client calls the functions a program may
// call, while m_admin looks into lumera_private to see what a sign-in left behind. Qt Test runs
// the slots in declaration order and they share the server's state, so the order matters:
// initTestCase loads the key google-1, the token tests use it, and
// keysAreReplacedAndBadFilesRefused then replaces it. A test that signs with google-1 has to stand
// before that one. The last test replaces the keys once more, with the provider's.
class TestServerGoogleSignIn : public QObject {
    Q_OBJECT

private:
    static QString tokenScript() {
        return QDir(LUMERA_SOURCE_DIR).filePath("tests/support/google_test_token.py");
    }
    // Blocks until the script ends and returns its output without the trailing newline, so the
    // result can go straight into a JSON text or serve as a token. A non-zero exit or a run beyond
    // 60 seconds aborts the whole test program, so callers need no error path.
    static QByteArray python(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("python3"), QStringList{tokenScript()} + arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            qFatal("google_test_token.py failed: %s", process.readAllStandardError().constData());
        return process.readAllStandardOutput().trimmed();
    }
    // Writes the key to a file named after its id, which is why token() takes the same name as
    // keyFile. The return value is a single JSON object, ready to be placed in the "keys" array of
    // a JWKS.
    QByteArray newKey(const QString& kid) {
        return python({QStringLiteral("new-key"), m_dir.filePath(kid), kid});
    }
    // The signing key and the header are independent arguments, so a test can sign with one key
    // and name another in "kid", or state an algorithm of its choice.
    QString token(const QString& keyFile, const QJsonObject& header, const QJsonObject& claims) {
        return QString::fromLatin1(
            python({QStringLiteral("sign"), m_dir.filePath(keyFile),
                    QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact)),
                    QString::fromUtf8(QJsonDocument(claims).toJson(QJsonDocument::Compact))}));
    }
    QJsonObject claims(const QString& subject, const QString& nonce) const {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        return {{"iss", Issuer},
                {"aud", Audience},
                {"sub", subject},
                {"email", subject + "@example.org"},
                {"email_verified", true},
                {"name", "Google User " + subject},
                {"iat", now},
                {"exp", now + 600},
                {"nonce", nonce}};
    }
    // Asks over the client connection, as a program would before it starts a sign-in. The value
    // has to go both into the token's claims and into signIn().
    QString nonce() {
        return m_client->exec(QStringLiteral("SELECT lumera.google_nonce()")).rows[0][0];
    }
    // error, token, uid, email, display_name of a Google sign-in.
    QStringList signIn(const QString& idToken, const QString& withNonce) {
        // The coalesce calls turn SQL nulls into empty strings, so an empty first field means
        // success. The sixth field holds the account's providers, joined by commas. If the
        // statement itself fails, the SQL state takes the first place, so such a failure cannot
        // pass for a sign-in.
        const auto result = m_client->exec(
            QStringLiteral("SELECT coalesce(error, ''), coalesce(token, ''), coalesce(uid, ''), "
                           "coalesce(email, ''), coalesce(display_name, ''), "
                           "array_to_string(providers, ',') "
                           "FROM lumera.sign_in_with_google($1, $2)"),
            {idToken, withNonce});
        return result.ok() ? result.rows.value(0) : QStringList{result.sqlState, result.error};
    }
    // The table name is joined into the text because SQL takes no bind parameter for an
    // identifier; the callers pass fixed names.
    int count(const QString& table) {
        return m_admin->exec(QStringLiteral("SELECT count(*) FROM lumera_private.") + table)
            .rows[0][0]
            .toInt();
    }
    // A nonce counts as live while its row exists; after it has been spent, the tests expect the
    // row to be gone.
    bool nonceIsLive(const QString& once) {
        return m_admin
                   ->exec(QStringLiteral("SELECT count(*) FROM lumera_private.google_nonces "
                                         "WHERE nonce = $1"),
                          {once})
                   .rows[0][0] == QStringLiteral("1");
    }
    // The connection string goes last on the command line and defaults to the throwaway server's
    // main database. Returns the script's exit code, or -1 if it has not finished within two
    // minutes. Both output channels land in m_setupOutput, which a finished run overwrites, so
    // check it before the next run.
    int runSetup(const QStringList& arguments, const QByteArray& connection = {}) {
        QProcess setup;
        setup.start(QDir(LUMERA_SOURCE_DIR).filePath("scripts/lumera-server-setup"),
                    arguments + QStringList{QString::fromUtf8(connection.isEmpty()
                                                                  ? m_server->adminConnection()
                                                                  : connection)});
        if (!setup.waitForFinished(120000))
            return -1;
        m_setupOutput = setup.readAllStandardOutput() + setup.readAllStandardError();
        return setup.exitCode();
    }
    // The path of a new file in the test's folder.
    QString write(const QString& name, const QByteArray& content) {
        // The file closes when this object leaves scope, which flushes the content before a caller
        // hands the path to the set-up script. A file of the same name is overwritten.
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }

    // Holds the key files and the JWKS files; Qt deletes the folder together with the test object.
    QTemporaryDir m_dir;
    // Declared before the two connections, so that they are destroyed first even if
    // cleanupTestCase does not get to reset them.
    std::unique_ptr<ThrowawayServer> m_server;
    std::unique_ptr<BlockingPg> m_admin;
    std::unique_ptr<BlockingPg> m_client;
    QByteArray m_setupOutput;

private slots:
    // A failed check here makes Qt Test skip the test functions, which could not work without the
    // server and the loaded key.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_server = std::make_unique<ThrowawayServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->failure()));
        m_admin = std::make_unique<BlockingPg>(m_server->adminConnection());
        m_client = std::make_unique<BlockingPg>(m_server->clientConnection());
        // The token "x.y.z" is not a real one, yet the answer is operation-not-allowed and not
        // invalid-id-token: whether Google sign-in is offered is decided before the token is
        // judged.
        QVERIFY2(m_client->isOpen(), qPrintable(m_client->error()));
        // Not offered until the administrator has named the audience and loaded keys.
        QCOMPARE(signIn(QStringLiteral("x.y.z"), nonce()).value(0),
                 QStringLiteral("operation-not-allowed"));

        // "other" is a well-formed key of someone else: never loaded.
        const QByteArray loaded = newKey(QStringLiteral("google-1"));
        // The returned JWK is dropped on purpose. The key file stays in the folder for signing,
        // but the key is in no JWKS the server gets.
        newKey(QStringLiteral("other"));
        const QString jwks = write(QStringLiteral("certs.json"), "{\"keys\": [" + loaded + "]}");
        QCOMPARE(runSetup({"--google-audience", Audience, "--google-keys", jwks}), 0);
        QVERIFY2(m_setupOutput.contains("Loaded 1 Google signing keys."),
                 m_setupOutput.constData());
        // PostgreSQL writes a true boolean as "t" in text form.
        QCOMPARE(
            m_client->exec(QStringLiteral("SELECT lumera.google_sign_in_offered()")).rows[0][0],
            QStringLiteral("t"));
    }
    // The connections close before the server they lead to goes away.
    void cleanupTestCase() {
        m_client.reset();
        m_admin.reset();
        m_server.reset();
    }

    void validTokenSignsInToItsOwnAccount() {
        const QJsonObject header{{"alg", "RS256"}, {"kid", "google-1"}, {"typ", "JWT"}};
        QString first = nonce();
        // The same nonce goes into the claims and beside the token, since the server compares the
        // two.
        const QStringList created = signIn(token("google-1", header, claims("1001", first)), first);
        QCOMPARE(created.value(0), QString());
        // Fields 3 to 5 are email, display name and providers; the token and uid before them
        // differ from run to run and are checked separately.
        QCOMPARE(created.mid(3),
                 (QStringList{"1001@example.org", "Google User 1001", "google.com"}));
        // The session is a real one: it names the new account, and its documents are its own.
        const auto owner =
            m_client->execAs(created[1], QStringLiteral("SELECT lumera.session_owner()"));
        QVERIFY2(owner.ok(), qPrintable(owner.error));
        QCOMPARE(owner.rows[0][0], created[2]);

        // The next sign-in of the same Google user finds the same account.
        const QString second = nonce();
        const QStringList again = signIn(token("google-1", header, claims("1001", second)), second);
        QCOMPARE(again.value(0), QString());
        // Same uid but a different session token: the account is found again, while the session is
        // new.
        QCOMPARE(again[2], created[2]);
        QVERIFY(again[1] != created[1]);
    }

    void emailOfPasswordAccountIsNotTakenOver() {
        const auto signUp = m_client->exec(
            QStringLiteral("SELECT error FROM lumera.sign_up('2002@EXAMPLE.org', 'password-p')"));
        QVERIFY(signUp.ok() && signUp.rows[0][0].isEmpty());
        // Counted after the sign-up, so the comparison at the end would notice an account added by
        // the refused Google sign-in.
        const int accounts = count(QStringLiteral("accounts"));
        const QString once = nonce();
        const QStringList result = signIn(
            token("google-1", {{"alg", "RS256"}, {"kid", "google-1"}}, claims("2002", once)), once);
        QCOMPARE(result.value(0), QStringLiteral("account-exists-with-different-credential"));
        QCOMPARE(count(QStringLiteral("accounts")), accounts);
    }

    // A row describes how its token departs from a valid one. An empty claim leaves the claims as
    // they are, and an empty kid leaves the key id out of the header.
    void refusedTokens_data() {
        QTest::addColumn<QString>("keyFile");
        QTest::addColumn<QString>("alg");
        QTest::addColumn<QString>("kid");
        QTest::addColumn<QString>("claim");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("reuseNonce");

        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The header names google-1, so the server finds a loaded key; the signature made with
        // "other" then fails against it.
        QTest::newRow("wrong signature") << "other"
                                         << "RS256"
                                         << "google-1" << QString() << QJsonValue() << false;
        // Here signature and key id agree, and the refusal comes from the id being unknown to the
        // server.
        QTest::newRow("key not loaded") << "other"
                                        << "RS256"
                                        << "other" << QString() << QJsonValue() << false;
        // The signature is good, but nothing tells the server which key to check it with.
        QTest::newRow("no key id") << "google-1"
                                   << "RS256" << QString() << QString() << QJsonValue() << false;
        QTest::newRow("other issuer")
            << "google-1"
            << "RS256"
            << "google-1"
            << "iss" << QJsonValue("https://accounts.example.org") << false;
        QTest::newRow("other audience")
            << "google-1"
            << "RS256"
            << "google-1"
            << "aud" << QJsonValue("someone-else.apps.example.org") << false;
        // The time is taken when the table is built, before the rows run, so the token can only be
        // further past its end by then. The row also limits any tolerance for clock differences to
        // less than a minute.
        QTest::newRow("expired") << "google-1"
                                 << "RS256"
                                 << "google-1"
                                 << "exp" << QJsonValue(now - 60) << false;
        // The nonce passed beside the token is live and correct; the one inside the token differs
        // from it.
        QTest::newRow("nonce of another sign-in") << "google-1"
                                                  << "RS256"
                                                  << "google-1"
                                                  << "nonce" << QJsonValue("not-issued") << false;
        QTest::newRow("reused nonce") << "google-1"
                                      << "RS256"
                                      << "google-1" << QString() << QJsonValue() << true;
        QTest::newRow("alg none") << "google-1"
                                  << "none"
                                  << "google-1" << QString() << QJsonValue() << false;
        // A public key is no secret, so a MAC keyed with it proves nothing about the sender. The
        // server has to hold to RS256 whatever algorithm the header names.
        QTest::newRow("HS256 keyed with the public key")
            << "google-1"
            << "HS256"
            << "google-1" << QString() << QJsonValue() << false;
    }
    void refusedTokens() {
        QFETCH(QString, keyFile);
        QFETCH(QString, alg);
        QFETCH(QString, kid);
        QFETCH(QString, claim);
        QFETCH(QJsonValue, value);
        QFETCH(bool, reuseNonce);

        const QString once = nonce();
        QJsonObject body = claims(QStringLiteral("3003"), once);
        // Replaces one claim of the valid set, for example "exp" with a time a minute ago, and
        // leaves the others intact.
        if (!claim.isEmpty())
            body[claim] = value;
        QJsonObject header{{"alg", alg}};
        // Without an id the field is absent from the header, not present and empty.
        if (!kid.isEmpty())
            header[QStringLiteral("kid")] = kid;
        const QString idToken = token(keyFile, header, body);
        if (reuseNonce) {
            // The same token worked once; a second use of its nonce is a replay.
            QCOMPARE(signIn(idToken, once).value(0), QString());
        }
        // Counted after the successful first use in the "reused nonce" row; otherwise that
        // sign-in's own session and account would look like traces of the refused one.
        const int sessions = count(QStringLiteral("sessions"));
        const int accounts = count(QStringLiteral("accounts"));

        // All rows expect the same error code, so the answer does not reveal which check failed.
        QCOMPARE(signIn(idToken, once).value(0), QStringLiteral("invalid-id-token"));
        QCOMPARE(count(QStringLiteral("sessions")), sessions);
        QCOMPARE(count(QStringLiteral("accounts")), accounts);
        // A refused attempt spends its nonce too.
        QVERIFY(!nonceIsLive(once));
    }

    void keysAreReplacedAndBadFilesRefused() {
        // The file is valid JSON but has no "keys" array.
        QVERIFY(runSetup({"--google-keys",
                          write(QStringLiteral("not-jwks.json"), "{\"kid\": \"x\"}")}) != 0);
        QVERIFY2(m_setupOutput.contains("not a JWKS document"), m_setupOutput.constData());
        QCOMPARE(count(QStringLiteral("google_keys")), 1); // the loaded keys are kept

        // Google rotated its keys: the old key no longer signs anyone in.
        const QString rotated = write(QStringLiteral("rotated.json"),
                                      "{\"keys\": [" + newKey(QStringLiteral("google-2")) + "]}");
        // A load replaces the whole key set and does not add to it. The audience is not named
        // again; the one set in initTestCase stays in force, as the sign-in with google-2 below
        // shows.
        QCOMPARE(runSetup({"--google-keys", rotated}), 0);
        const QJsonObject oldHeader{{"alg", "RS256"}, {"kid", "google-1"}};
        QString once = nonce();
        QCOMPARE(signIn(token("google-1", oldHeader, claims("1001", once)), once).value(0),
                 QStringLiteral("invalid-id-token"));
        // The refused attempt spent its nonce, so the next one needs a new one.
        once = nonce();
        // The same user gets in with the new key, which leaves the replaced key as the reason for
        // the refusal above.
        QCOMPARE(
            signIn(token("google-2", {{"alg", "RS256"}, {"kid", "google-2"}}, claims("1001", once)),
                   once)
                .value(0),
            QString());
    }

    // A server without PL/Python has no token check (the set-up leaves it out): Google
    // sign-in is refused before the browser opens, with the message that says why.
    void withoutTheTokenCheckGoogleIsNotOffered() {
        QVERIFY(m_admin->exec(QStringLiteral("CREATE DATABASE plain")).ok());
        const QByteArray admin = m_server->adminConnection() + " dbname=plain";
        // Audience and keys are set up in full here, so that the missing token check is the one
        // thing that can make the server refuse.
        QCOMPARE(runSetup({"--google-audience", Audience, "--google-keys",
                           m_dir.filePath(QStringLiteral("certs.json"))},
                          admin),
                 0);
        // Dropping the function puts the database in the state of a server without PL/Python, even
        // where the set-up was able to install the check.
        QVERIFY(BlockingPg(admin)
                    .exec(QStringLiteral(
                        "DROP FUNCTION lumera_private.google_claims(text, jsonb, text)"))
                    .ok());

        TestIdentityProvider provider;
        TestBrowser browser;
        ServerMachine machine(m_server->clientConnection() + " dbname=plain");
        QVERIFY(TestSupport::waitUntil([&] { return machine.server.isConnected(); }));
        auto chooser = std::make_unique<GoogleOidcSignIn>(provider.settings());
        // The opener has to be set before the chooser is moved into PgGoogleSignIn, because this
        // pointer is empty afterwards. It leads to the test browser, whose "opened" list shows
        // whether a page was requested.
        chooser->setBrowserOpener(browser.opener());
        PgGoogleSignIn google(machine.server, std::move(chooser));
        const QString refused = TestSupport::failureText(google.signIn());
        QVERIFY2(refused.contains(QStringLiteral("operation-not-allowed")) &&
                     refused.contains(QStringLiteral("does not offer Google sign-in")),
                 qPrintable(refused));
        QVERIFY(browser.opened.isEmpty());
        // Hands a credential directly to the server's sign-in, without PgGoogleSignIn, to show
        // that the server refuses as well and does not depend on the program asking first.
        QVERIFY(TestSupport::failureText(machine.auth.signInWithCredential(AuthCredential::google(
                                             {}, QStringLiteral("x.y.z"), QStringLiteral("n"))))
                    .contains(QStringLiteral("operation-not-allowed")));
    }

    void programSignsInWithTheServersNonce() {
        TestIdentityProvider provider;
        TestBrowser browser;
        // The administrator trusts this provider like Google: its issuer and its keys.
        QNetworkAccessManager network;
        // The keys come from the provider over HTTP, and its reply is written to a file for the
        // set-up script unchanged.
        std::unique_ptr<QNetworkReply> keys(
            network.get(QNetworkRequest(QUrl(provider.issuer() + "/jwks"))));
        QVERIFY(TestSupport::waitUntil([&] { return keys->isFinished(); }));
        QCOMPARE(
            runSetup({"--google-keys", write(QStringLiteral("provider.json"), keys->readAll())}),
            0);
        // The setting holds the accepted issuers separated by spaces; this appends the provider's
        // address and keeps the ones already there.
        QVERIFY(m_admin
                    ->exec(QStringLiteral("UPDATE lumera_private.settings SET value = value || "
                                          "' ' || $1 WHERE name = 'google_issuers'"),
                           {provider.issuer()})
                    .ok());

        ServerMachine machine(m_server->clientConnection());
        QVERIFY(TestSupport::waitUntil([&] { return machine.server.isConnected(); }));
        auto chooser = std::make_unique<GoogleOidcSignIn>(provider.settings());
        chooser->setBrowserOpener(browser.opener());
        PgGoogleSignIn google(machine.server, std::move(chooser));
        // Runs the browser flow and yields the tokens together with the nonce. This step does not
        // sign in to the server yet; the credential below does.
        const std::optional<GoogleAccount> account = TestSupport::await(google.signIn());
        QVERIFY(account);
        // The nonce sent to the provider was issued by the server and is not spent yet.
        QCOMPARE(provider.lastAuthorization.queryItemValue(QStringLiteral("nonce")),
                 account->nonce);
        QVERIFY(nonceIsLive(account->nonce));

        const auto credential =
            AuthCredential::google(account->accessToken, account->idToken, account->nonce);
        // An empty failure text means that the sign-in succeeded.
        QCOMPARE(TestSupport::failureText(machine.auth.signInWithCredential(credential)),
                 QString());
        QCOMPARE(machine.auth.currentUser()->email, provider.user.email);
        QCOMPARE(machine.auth.currentUser()->providerIds,
                 QStringList{QStringLiteral("google.com")});
        // The successful sign-in spent the nonce that was still live a few lines above.
        QVERIFY(!nonceIsLive(account->nonce));
        // The same token and nonce again is a replay.
        QVERIFY(TestSupport::failureText(machine.auth.signInWithCredential(credential))
                    .contains(QStringLiteral("invalid-id-token")));
    }
};

// Needs no display but still provides the application object and event loop for the network
// replies and process calls above. The moc file is included because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(TestServerGoogleSignIn)
#include "tst_server_google_sign_in.moc"
