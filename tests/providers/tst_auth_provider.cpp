/*
 * Checks how AuthProvider reports its busy state and the current user while it passes sign-in,
 * sign-up and sign-out on to a real LocalAuthService. A seed account database is built once, and
 * each test row works on its own copy. Tests that need an earlier session write it into the copy
 * before open() builds the service, registry and provider over the file. From then on changed()
 * fills a trail of loading flags, which tests compare with the outcome of the awaited task. User
 * state arrives through the event loop, so checks for a new user wait for it.
 */
#include <app/providers/auth_provider.h>
#include <app/services/google_sign_in.h>
#include <app/services/plugin_registry.h>
#include <app/utils/errors.h>
#include <platform/accounts/local_auth_service.h>
#include <tests/support/test_support.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

namespace {

const QString Email = QStringLiteral("ada@example.com");
const QString Password = QStringLiteral("correct horse");

// Turns success or failure into one string a test can compare. Another std::exception gets a
// prefix, so it matches neither the empty string nor a text expected to start with "[auth/". The
// task is taken by value and so lives in this coroutine's frame while it is awaited.
QCoro::Task<QString> textOf(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (const AuthError& e) {
        co_return e.text();
    } catch (const std::exception& e) {
        co_return QStringLiteral("not an AuthError: ") + errorText(e);
    }
    co_return QString();
}

// The text form of the AuthError the task fails with; empty when it succeeds.
QString failureText(QCoro::Task<> task) {
    return QCoro::waitFor(textOf(std::move(task)));
}

// A Google account chooser the user closes without choosing, one event-loop turn later.
class CancelledChooser : public GoogleSignIn {
public:
    int signIns = 0;
    int signOuts = 0;

    QCoro::Task<std::optional<GoogleAccount>> signIn() override {
        ++signIns;
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        // Suspends until the event loop runs the zero timer. Without this turn the sign-in could
        // finish before the call returned, and isLoading() could not be seen as true in between.
        co_await turn;
        co_return std::nullopt;
    }
    QCoro::Task<> signOut() override {
        ++signOuts;
        co_return;
    }
};

} // namespace

class TestAuthProvider : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void isLoadingCoversEmailOperations_data();
    void isLoadingCoversEmailOperations();
    void userFollowsTheStateStream();
    void providerTests_data();
    void providerTests();
    void googleSignInWithoutClientFails();
    void cancelledGoogleSignInIsNotAnError_data();
    void cancelledGoogleSignInIsNotAnError();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("accounts.db")); }
    // The service over a copy of the seed file (Email with Password, signed out), and
    // a provider over it.
    void open(bool withGoogle = false) {
        m_service = std::make_unique<LocalAuthService>(path());
        m_registry = std::make_unique<PluginRegistry>();
        // The registry gets a plain pointer; ownership stays with the members here.
        m_registry->registerPlugin(PluginRegistry::AuthName, m_service.get());
        if (withGoogle) {
            m_google = std::make_unique<CancelledChooser>();
            m_registry->registerPlugin(PluginRegistry::GoogleSignInName, m_google.get());
        }
        m_provider = std::make_unique<AuthProvider>(*m_registry);
        connect(m_provider.get(), &AuthProvider::changed, this,
                [this] { m_loadingTrail.append(m_provider->isLoading()); });
        // The first state arrives on a later turn.
        QVERIFY(TestSupport::waitUntil([this] { return !m_loadingTrail.isEmpty(); }));
        QCOMPARE(m_provider->user(), m_service->currentUser());
        // Drops the notice of the first state, so the trail of a Google sign-in reads exactly
        // {true, false}, without an extra entry in front.
        m_loadingTrail.clear();
    }
    // Destroys users before what they use: the provider is built on the registry, and the registry
    // points to the chooser and the service. A test may also call it midway to reopen the same
    // file; the later call from cleanup() then does no harm.
    void close() {
        m_provider.reset();
        m_registry.reset();
        m_google.reset();
        m_service.reset();
    }
    // The seeded account signed in, as if it had been when the program last ran.
    void signInInFile() {
        // Called while no service has the file open. Read-write mode without the create flag makes
        // a missing file an error instead of a new, empty database.
        SQLite::Database db(path().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("INSERT OR REPLACE INTO session (slot, uid, signed_in_at) "
                "SELECT 1, uid, 0 FROM accounts");
    }

    QTemporaryDir m_seedDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalAuthService> m_service;
    std::unique_ptr<PluginRegistry> m_registry;
    std::unique_ptr<CancelledChooser> m_google;
    std::unique_ptr<AuthProvider> m_provider;
    QList<bool> m_loadingTrail; // isLoading at each changed()
};

void TestAuthProvider::initTestCase() {
    // A local object, so the database is closed before init() copies its file.
    LocalAuthService seed(m_seedDir.filePath(QStringLiteral("accounts.db")));
    QCOMPARE(failureText(seed.createUserWithEmailAndPassword(Email, Password)), QString());
    QCOMPARE(failureText(seed.signOut()), QString());
}

void TestAuthProvider::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // Qt runs init() before each data row. QFile::copy() refuses an existing target, which the new
    // directory rules out.
    QVERIFY(QFile::copy(m_seedDir.filePath(QStringLiteral("accounts.db")), path()));
    // open() waits for this list to fill, so entries left from an earlier row would end that wait
    // too soon.
    m_loadingTrail.clear();
}

void TestAuthProvider::cleanup() {
    close();
    m_dir.reset();
}

void TestAuthProvider::isLoadingCoversEmailOperations_data() {
    QTest::addColumn<bool>("signUp");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code"); // empty: succeeds
    QTest::newRow("sign-in") << false << Email << Password << "";
    QTest::newRow("sign-in, wrong password") << false << Email << "guess"
                                             << "wrong-password";
    QTest::newRow("sign-in, unknown e-mail")
        << false << "grace@example.com" << Password << "user-not-found";
    QTest::newRow("sign-up") << true << "grace@example.com" << Password << "";
    // Differs from the seeded address in letter case, so the row passes only if the lookup ignores
    // case.
    QTest::newRow("sign-up, taken e-mail")
        << true << "ADA@example.com" << Password << "email-already-in-use";
    QTest::newRow("sign-up, weak password") << true << "grace@example.com"
                                            << "12345"
                                            << "weak-password";
}

void TestAuthProvider::isLoadingCoversEmailOperations() {
    QFETCH(bool, signUp);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, code);
    open();

    // Waiting for the result runs the whole operation before the trail is read. The first and last
    // entries are compared, not the full list, because a successful sign-in also changes the user
    // and can add notices in between.
    const QString failure =
        failureText(signUp ? m_provider->signUpWithEmailAndPassword(email, password)
                           : m_provider->signInWithEmailAndPassword(email, password));
    // Set before the service was asked, cleared after it answered.
    QCOMPARE(m_loadingTrail.first(), true);
    QCOMPARE(m_loadingTrail.last(), false);
    QVERIFY(!m_provider->isLoading());

    if (code.isEmpty()) {
        QCOMPARE(failure, QString());
        // The end of the task and the arrival of the user are separate events: the user comes
        // through the state stream, perhaps a turn later.
        QVERIFY(TestSupport::waitUntil([&] { return m_provider->user().has_value(); }));
        QCOMPARE(m_provider->user()->email, email);
    } else {
        // The service's own error, not a wrapped one.
        QVERIFY2(failure.startsWith(QStringLiteral("[auth/%1] ").arg(code)), qPrintable(failure));
        QCOMPARE(m_provider->user(), std::nullopt);
    }
}

void TestAuthProvider::userFollowsTheStateStream() {
    signInInFile();
    open(true);
    const std::optional<AuthUser> restored = m_service->currentUser();
    QVERIFY(restored);
    QCOMPARE(m_provider->user(), restored);

    QCOMPARE(failureText(m_provider->signOut()), QString());
    QVERIFY(TestSupport::waitUntil([&] { return !m_provider->user(); }));
    QCOMPARE(m_google->signOuts, 1); // the Google client forgets its account too
    QVERIFY(!m_provider->isLoading());

    // Changes made by others reach the provider through the stream as well.
    QCOMPARE(failureText(m_service->signInWithEmailAndPassword(Email, Password)), QString());
    QVERIFY(TestSupport::waitUntil([&] { return m_provider->user() == restored; }));
    QCOMPARE(failureText(m_service->deleteCurrentUser()), QString());
    QVERIFY(TestSupport::waitUntil([&] { return !m_provider->user(); }));
    QVERIFY(!m_loadingTrail.contains(true)); // none of these is a busy operation
}

void TestAuthProvider::providerTests_data() {
    QTest::addColumn<QStringList>("providerIds");
    QTest::addColumn<bool>("google");
    QTest::addColumn<bool>("password");
    QTest::newRow("password") << QStringList{"password"} << false << true;
    QTest::newRow("google") << QStringList{"google.com"} << true << false;
    QTest::newRow("both") << QStringList{"google.com", "password"} << true << true;
    QTest::newRow("neither") << QStringList{} << false << false;
}

void TestAuthProvider::providerTests() {
    QFETCH(QStringList, providerIds);
    QFETCH(bool, google);
    QFETCH(bool, password);
    {
        // The inner scope closes this connection before open() gives the file to the service.
        SQLite::Database db(path().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DELETE FROM account_providers");
        for (const QString& id : providerIds) {
            // The uid comes from the table, so the test need not know it. Binding a std::string
            // copies the text, so the temporary may be gone before exec().
            SQLite::Statement row(db, "INSERT INTO account_providers (uid, provider_id) "
                                      "SELECT uid, ? FROM accounts");
            row.bind(1, id.toStdString());
            row.exec();
        }
    }
    open();
    QVERIFY(!m_provider->isGoogleUser()); // nobody signed in
    QVERIFY(!m_provider->isEmailPasswordUser());
    close();

    signInInFile();
    open();
    // Checks the input first: a wrong list from the service would otherwise look like a mistake in
    // the two flags.
    QCOMPARE(m_service->currentUser()->providerIds, providerIds);
    QCOMPARE(m_provider->isGoogleUser(), google);
    QCOMPARE(m_provider->isEmailPasswordUser(), password);
}

void TestAuthProvider::googleSignInWithoutClientFails() {
    open();
    const QString failure = failureText(m_provider->signInWithGoogle());
    QVERIFY2(failure.startsWith(QStringLiteral("[auth/")), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("Google sign-in is not available")),
             qPrintable(failure));
    QVERIFY(!m_provider->isLoading());
    // The exact list, since no user change adds notices: the busy flag is raised and lowered again
    // although the sign-in fails.
    QCOMPARE(m_loadingTrail, (QList<bool>{true, false}));
    QCOMPARE(m_provider->user(), std::nullopt);
}

void TestAuthProvider::cancelledGoogleSignInIsNotAnError_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("signed out") << false;
    QTest::newRow("signed in") << true;
}

void TestAuthProvider::cancelledGoogleSignInIsNotAnError() {
    QFETCH(bool, signedIn);
    if (signedIn)
        signInInFile();
    open(true);
    const std::optional<AuthUser> before = m_provider->user();
    QCOMPARE(before.has_value(), signedIn);

    // The task is held instead of awaited at once. It has already started and is suspended in the
    // chooser's timer, so the busy flag can be seen before the event loop runs.
    QCoro::Task<> task = m_provider->signInWithGoogle();
    QVERIFY(m_provider->isLoading());
    QCOMPARE(failureText(std::move(task)), QString());
    QCOMPARE(m_google->signIns, 1);
    QVERIFY(!m_provider->isLoading());
    QCOMPARE(m_loadingTrail, (QList<bool>{true, false}));
    QCOMPARE(m_provider->user(), before);
    QCOMPARE(m_service->currentUser(), before);
}

// Supplies main() and the application object whose event loop the tasks need. The .moc include
// follows because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestAuthProvider)
#include "tst_auth_provider.moc"
