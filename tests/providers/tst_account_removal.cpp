/*
 * Runs the account deletion of AuthProvider against a backend fixture and checks what is left of
 * the user's data, account and session. Each test starts from two users with one calendar and one
 * event each, then calls open() to put a watched accounts service and a Google chooser that always
 * cancels into the plugin registry before the store is built from it. The tests then compare the
 * error text, the recorded re-authentications and chooser calls, the store's busy and idle
 * notices, and the stored document counts. The second user's documents show whether a deletion
 * reaches too far.
 */
#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/providers/auth_provider.h>
#include <app/services/document_database.h>
#include <app/services/google_sign_in.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/failure_text.h>
#include <tests/support/forwarding_auth_service.h>
#include <tests/support/test_support.h>

#include <QTest>

using TestSupport::await;
using TestSupport::failureText;
using TestSupport::waitUntil;

namespace {

const QString myEmail = QStringLiteral("me@example.com");

// The account chooser closed without a choice, every time.
class CancelledGoogleSignIn : public GoogleSignIn {
public:
    QCoro::Task<std::optional<GoogleAccount>> signIn() override {
        calls.append("signIn");
        // An empty result stands for a cancelled choice, so a deletion that needs Google stops
        // here with "Re-authentication cancelled".
        co_return std::nullopt;
    }
    QCoro::Task<> signOut() override {
        calls.append("signOut");
        co_return;
    }
    // Kept in call order, because the tests tell signing out before the chooser from signing out
    // after a deletion.
    QStringList calls;
};

// The real accounts service, watched: records the kind of every re-authentication, and can
// sign the user out right after one.
class WatchedAccounts : public ForwardingAuthService {
public:
    using ForwardingAuthService::ForwardingAuthService;

    QStringList reauthentications; // "password" or "google"
    // Set by a test after open(), since open() builds a new object with this off.
    bool signOutAfterReauthentication = false;

    QCoro::Task<> reauthenticate(AuthCredential credential) override {
        const bool google = credential.kind == AuthCredential::Kind::Google;
        // Recorded before the real service is asked, so a rejected attempt counts too: the
        // wrong-password row expects one "password" entry.
        reauthentications.append(google ? "google" : "password");
        auto reauthenticate = inner().reauthenticate(credential);
        co_await reauthenticate;
        // Reached only when the real service accepted the credential; an exception from the await
        // above skips it.
        if (signOutAfterReauthentication) {
            auto signOut = inner().signOut();
            co_await signOut;
        }
    }
};

} // namespace

class TestAccountRemoval : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nothingWithoutUser();
    void deleteAccount_data();
    void deleteAccount();
    void userLostAfterReauthentication();

private:
    // The store over the accounts, the signed-in user linked to `providers` (none: as made).
    void open(const std::optional<QStringList>& providers = std::nullopt);
    // Counts the documents in the collection whose field equals the given user id.
    int stored(const QString& collection, const QString& field, const QString& user);
    // Runs the action and returns "busy" or "idle" for each changed signal the store sent
    // meanwhile.
    QStringList loadingAtEachNotice(const std::function<void()>& run);

    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<WatchedAccounts> m_accounts;
    std::unique_ptr<CancelledGoogleSignIn> m_google;
    std::unique_ptr<AuthProvider> m_store;
    QString m_me;
    QString m_other;
};

// Qt Test calls this before every test function and every data row, so a deletion in one row can't
// affect the next. The user under test signs up last and is therefore the one signed in when the
// test begins.
void TestAccountRemoval::init() {
    m_backend = std::make_unique<BackendFixture>();
    m_other = m_backend->signUp("other@example.com");
    m_backend->signOut();
    m_me = m_backend->signUp(myEmail);
    for (const QString& user : {m_me, m_other}) {
        CalendarModel calendar;
        calendar.ownerId = user;
        calendar.name = "Work";
        EventModel event;
        event.userId = user;
        event.title = "Meeting";
        await(m_backend->storage().add("calendars", calendar.toMap()));
        await(m_backend->storage().add("events", event.toMap()));
    }
}

void TestAccountRemoval::open(const std::optional<QStringList>& providers) {
    if (providers) {
        // Must come before the store is built, so that the store meets the user with these
        // providers already linked.
        m_backend->setProviders(m_me, *providers);
        QCOMPARE(m_backend->auth().currentUser()->providerIds, *providers);
    }
    m_accounts = std::make_unique<WatchedAccounts>(m_backend->auth());
    m_google = std::make_unique<CancelledGoogleSignIn>();
    // The registry is handed raw pointers; this fixture keeps ownership and must keep both objects
    // alive as long as the store uses them.
    m_backend->registry().registerPlugin(PluginRegistry::AuthName, m_accounts.get());
    m_backend->registry().registerPlugin(PluginRegistry::GoogleSignInName, m_google.get());
    m_store = std::make_unique<AuthProvider>(m_backend->registry());
    // The store learns of the user asynchronously. Without this wait a test could call it while it
    // still has no user.
    QVERIFY(waitUntil([&] { return m_store->user().has_value(); }));
}

void TestAccountRemoval::cleanup() {
    // Users go before what they use: the store first, then the two plugins, and the backend last
    // because m_accounts forwards to its accounts service.
    m_store.reset();
    m_google.reset();
    m_accounts.reset();
    m_backend.reset();
}

int TestAccountRemoval::stored(const QString& collection, const QString& field,
                               const QString& user) {
    return int(await(m_backend->storage().get(Query{collection, field, user})).size());
}

QStringList TestAccountRemoval::loadingAtEachNotice(const std::function<void()>& run) {
    QStringList seen;
    auto connection = connect(m_store.get(), &AuthProvider::changed, this,
                              [&] { seen.append(m_store->isLoading() ? "busy" : "idle"); });
    run();
    // The lambda refers to the local list, so the connection must end before this function
    // returns.
    disconnect(connection);
    return seen;
}

void TestAccountRemoval::nothingWithoutUser() {
    open();
    // Signs out behind the store's back, hence the wait for the store to notice.
    m_backend->signOut();
    QVERIFY(waitUntil([&] { return !m_store->user(); }));

    QString failure;
    const QStringList notices = loadingAtEachNotice(
        [&] { failure = failureText(m_store->deleteAccount(BackendFixture::password)); });
    QCOMPARE(failure, "No user signed in");
    // Even a call refused at once goes busy and returns to idle, with no other notice.
    QCOMPARE(notices, QStringList({"busy", "idle"}));
    QCOMPARE(failureText(m_store->reauthenticateWithPassword(BackendFixture::password)),
             "No user signed in");
    QCOMPARE(failureText(m_store->reauthenticateWithGoogle()), "No user signed in");
    QVERIFY(m_google->calls.isEmpty());
    QVERIFY(m_accounts->reauthentications.isEmpty());
    QCOMPARE(stored("events", "userId", m_me), 1);
}

void TestAccountRemoval::deleteAccount_data() {
    QTest::addColumn<QStringList>("providers");
    QTest::addColumn<QString>("password"); // "-": none passed
    QTest::addColumn<QStringList>("reauthentications");
    QTest::addColumn<QStringList>("googleCalls");
    QTest::addColumn<QString>("error"); // the start of the error's text; empty: deleted

    const QStringList password{"password"};
    const QStringList both{"password", "google.com"};
    const QString right = BackendFixture::password;
    const QStringList chooser{"signOut", "signIn"}; // asks again, never the remembered choice
    const QStringList forget{"signOut"};            // after the deletion
    QTest::newRow("password user, password") << password << right << password << forget << "";
    QTest::newRow("password user, wrong password")
        << password << "wrong" << password << QStringList{} << "[auth/wrong-password]";
    QTest::newRow("password user, no password: no re-authentication")
        << password << "-" << QStringList{} << forget << "";
    // A password is passed but no password provider is linked, so it is ignored and the deletion
    // goes ahead.
    QTest::newRow("no provider: no re-authentication")
        << QStringList{} << right << QStringList{} << forget << "";
    // The chooser list has no closing "signOut", as nothing was deleted.
    QTest::newRow("both, no password: Google, cancelled")
        << both << "-" << QStringList{} << chooser << "Re-authentication cancelled";
    QTest::newRow("both, password: the password only") << both << right << password << forget << "";
    QTest::newRow("Google only, password: Google, cancelled")
        << QStringList{"google.com"} << right << QStringList{} << chooser
        << "Re-authentication cancelled";
}

void TestAccountRemoval::deleteAccount() {
    QFETCH(QStringList, providers);
    QFETCH(QString, password);
    QFETCH(QStringList, reauthentications);
    QFETCH(QStringList, googleCalls);
    QFETCH(QString, error);
    open(providers);

    QString failure;
    const QStringList notices = loadingAtEachNotice([&] {
        failure = failureText(m_store->deleteAccount(
            password == "-" ? std::nullopt : std::optional<QString>(password)));
    });

    QCOMPARE(m_accounts->reauthentications, reauthentications);
    QCOMPARE(m_google->calls, googleCalls);
    // Only the ends are compared, which leaves room for further notices while the deletion runs.
    QCOMPARE(notices.first(), "busy");
    QCOMPARE(notices.last(), "idle");
    QVERIFY(!m_store->isLoading());
    QCOMPARE(stored("events", "userId", m_other), 1);
    QCOMPARE(stored("calendars", "ownerId", m_other), 1);
    if (!error.isEmpty()) {
        QVERIFY2(failure.startsWith(error), qPrintable(failure));
        QCOMPARE(stored("events", "userId", m_me), 1);
        QCOMPARE(stored("calendars", "ownerId", m_me), 1);
        // A failed deletion must leave the user signed in as well as the documents in place.
        QCOMPARE(m_backend->auth().currentUser()->uid, m_me);
        return;
    }
    QCOMPARE(failure, QString());
    QCOMPARE(stored("events", "userId", m_me), 0);
    QCOMPARE(stored("calendars", "ownerId", m_me), 0);
    QVERIFY(!m_backend->auth().currentUser());
    QVERIFY(waitUntil([&] { return !m_store->user(); }));
    // Uses the correct password, so "user-not-found" proves that the account itself is gone and
    // not just the session.
    const QString signIn = failureText(
        m_backend->auth().signInWithEmailAndPassword(myEmail, BackendFixture::password));
    QVERIFY2(signIn.startsWith("[auth/user-not-found]"), qPrintable(signIn));
}

void TestAccountRemoval::userLostAfterReauthentication() {
    open();
    m_accounts->signOutAfterReauthentication = true;
    QCOMPARE(failureText(m_store->deleteAccount(BackendFixture::password)),
             "User lost after re-authentication");
    QVERIFY(!m_store->isLoading());
    // The documents survive, which shows that the store checks for the user again after
    // re-authentication and before it deletes any data.
    QCOMPARE(stored("events", "userId", m_me), 1);
    QCOMPARE(stored("calendars", "ownerId", m_me), 1);
}

// Supplies main() with a QCoreApplication, which gives the asynchronous calls an event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestAccountRemoval)
#include "tst_account_removal.moc"
