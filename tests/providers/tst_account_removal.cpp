#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/providers/auth_provider.h>
#include <app/services/document_database.h>
#include <app/services/google_sign_in.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/task_outcome.h>
#include <tests/support/test_support.h>

#include <QTest>

using TestSupport::waitForTask;
using TestSupport::waitUntil;

namespace {

// The account chooser closed without a choice, every time.
class CancelledGoogleSignIn : public GoogleSignIn {
public:
    QCoro::Task<std::optional<GoogleAccount>> signIn() override {
        calls.append("signIn");
        co_return std::nullopt;
    }
    QCoro::Task<> signOut() override {
        calls.append("signOut");
        co_return;
    }
    QStringList calls;
};

// The real accounts, with the signed-in user's linked sign-in methods replaced where a test
// needs another set: local accounts always have a password and no Google link. Records the
// kind of every re-authentication; can also lose the user right after one.
class LinkedAccounts : public AuthService {
public:
    explicit LinkedAccounts(AuthService& inner)
        : m_inner(inner) {}

    std::optional<QStringList> providerIds; // none: the real ones
    bool signOutAfterReauthentication = false;
    QStringList reauthentications; // "password" or "google"

    Stream<std::optional<AuthUser>> authStateChanges() override {
        return m_inner.authStateChanges();
    }
    std::optional<AuthUser> currentUser() const override {
        std::optional<AuthUser> user = m_inner.currentUser();
        if (user && providerIds)
            user->providerIds = *providerIds;
        return user;
    }
    QCoro::Task<> signInWithEmailAndPassword(QString email, QString password) override {
        return m_inner.signInWithEmailAndPassword(email, password);
    }
    QCoro::Task<> createUserWithEmailAndPassword(QString email, QString password) override {
        return m_inner.createUserWithEmailAndPassword(email, password);
    }
    QCoro::Task<> signInWithCredential(AuthCredential credential) override {
        return m_inner.signInWithCredential(credential);
    }
    QCoro::Task<> signOut() override { return m_inner.signOut(); }
    QCoro::Task<> reauthenticate(AuthCredential credential) override {
        reauthentications.append(credential.kind == AuthCredential::Kind::Google ? "google"
                                                                                 : "password");
        co_await m_inner.reauthenticate(credential);
        if (signOutAfterReauthentication)
            co_await m_inner.signOut();
    }
    QCoro::Task<> deleteCurrentUser() override { return m_inner.deleteCurrentUser(); }

private:
    AuthService& m_inner;
};

const QString myEmail = QStringLiteral("me@example.com");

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
    int storedCount(const QString& collection, const QString& field, const QString& user);
    QStringList loadingAtEachNotice(const std::function<void()>& run);

    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<LinkedAccounts> m_accounts;
    std::unique_ptr<CancelledGoogleSignIn> m_google;
    std::unique_ptr<AuthProvider> m_store;
    QString m_me;
    QString m_other;
};

void TestAccountRemoval::init() {
    m_backend = std::make_unique<BackendFixture>();
    m_accounts = std::make_unique<LinkedAccounts>(m_backend->auth());
    m_google = std::make_unique<CancelledGoogleSignIn>();
    m_backend->registry().registerPlugin(PluginRegistry::AuthName, m_accounts.get());
    m_backend->registry().registerPlugin(PluginRegistry::GoogleSignInName, m_google.get());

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
        QVERIFY(!waitForTask(m_backend->storage().add("calendars", calendar.toMap())).failed);
        QVERIFY(!waitForTask(m_backend->storage().add("events", event.toMap())).failed);
    }
    m_store = std::make_unique<AuthProvider>(m_backend->registry());
    QVERIFY(waitUntil([&] { return m_store->user().has_value(); }));
}

void TestAccountRemoval::cleanup() {
    m_store.reset();
    m_backend.reset();
    m_google.reset();
    m_accounts.reset();
}

int TestAccountRemoval::storedCount(const QString& collection, const QString& field,
                                    const QString& user) {
    return int(waitForTask(m_backend->storage().get(Query{collection, field, user})).value.size());
}

QStringList TestAccountRemoval::loadingAtEachNotice(const std::function<void()>& run) {
    QStringList seen;
    auto connection = connect(m_store.get(), &AuthProvider::changed, this,
                              [&] { seen.append(m_store->isLoading() ? "busy" : "idle"); });
    run();
    disconnect(connection);
    return seen;
}

void TestAccountRemoval::nothingWithoutUser() {
    m_backend->signOut();
    QVERIFY(waitUntil([&] { return !m_store->user(); }));

    TaskOutcome<void> outcome;
    const QStringList notices = loadingAtEachNotice(
        [&] { outcome = waitForTask(m_store->deleteAccount(BackendFixture::password)); });
    QCOMPARE(outcome.error, "No user signed in");
    QCOMPARE(notices, QStringList({"busy", "idle"}));
    QCOMPARE(waitForTask(m_store->reauthenticateWithPassword(BackendFixture::password)).error,
             "No user signed in");
    QCOMPARE(waitForTask(m_store->reauthenticateWithGoogle()).error, "No user signed in");
    QVERIFY(m_google->calls.isEmpty());
    QCOMPARE(storedCount("events", "userId", m_me), 1);
}

void TestAccountRemoval::deleteAccount_data() {
    QTest::addColumn<QStringList>("providers"); // ["real"]: the account's own
    QTest::addColumn<QString>("password");      // "-": none passed
    QTest::addColumn<QStringList>("reauthentications");
    QTest::addColumn<QString>("error"); // the start of the error's text; empty: success

    const QStringList real{"real"};
    const QStringList both{"password", "google.com"};
    const QString right = BackendFixture::password;
    QTest::newRow("password user, password") << real << right << QStringList{"password"} << "";
    QTest::newRow("password user, wrong password")
        << real << "wrong" << QStringList{"password"} << "[auth/";
    QTest::newRow("password user, no password") << real << "-" << QStringList{} << "";
    QTest::newRow("no provider") << QStringList{} << right << QStringList{} << "";
    QTest::newRow("both, no password: Google, cancelled")
        << both << "-" << QStringList{} << "Re-authentication cancelled";
    QTest::newRow("both, password: the password only")
        << both << right << QStringList{"password"} << "";
    QTest::newRow("Google only, password: Google, cancelled")
        << QStringList{"google.com"} << right << QStringList{} << "Re-authentication cancelled";
}

void TestAccountRemoval::deleteAccount() {
    QFETCH(QStringList, providers);
    QFETCH(QString, password);
    QFETCH(QStringList, reauthentications);
    QFETCH(QString, error);
    if (providers != QStringList{"real"})
        m_accounts->providerIds = providers;
    const bool viaGoogle = error == "Re-authentication cancelled";

    TaskOutcome<void> outcome;
    const QStringList notices = loadingAtEachNotice([&] {
        outcome = waitForTask(m_store->deleteAccount(
            password == "-" ? std::nullopt : std::optional<QString>(password)));
    });

    QCOMPARE(m_accounts->reauthentications, reauthentications);
    QCOMPARE(notices.first(), "busy");
    QCOMPARE(notices.last(), "idle");
    QVERIFY(!m_store->isLoading());
    QCOMPARE(storedCount("events", "userId", m_other), 1);
    QCOMPARE(storedCount("calendars", "ownerId", m_other), 1);
    if (!error.isEmpty()) {
        QVERIFY2(outcome.error.startsWith(error), qPrintable(outcome.error));
        QCOMPARE(m_google->calls, viaGoogle ? QStringList({"signOut", "signIn"}) : QStringList{});
        QCOMPARE(storedCount("events", "userId", m_me), 1);
        QCOMPARE(storedCount("calendars", "ownerId", m_me), 1);
        QCOMPARE(m_backend->auth().currentUser()->uid, m_me);
        return;
    }
    QVERIFY2(!outcome.failed, qPrintable(outcome.error));
    QCOMPARE(m_google->calls, QStringList{"signOut"}); // forgets the Google choice at the end
    QCOMPARE(storedCount("events", "userId", m_me), 0);
    QCOMPARE(storedCount("calendars", "ownerId", m_me), 0);
    QVERIFY(!m_backend->auth().currentUser());
    QVERIFY(waitUntil([&] { return !m_store->user(); }));
    QVERIFY(
        waitForTask(m_backend->auth().signInWithEmailAndPassword(myEmail, BackendFixture::password))
            .failed);
}

void TestAccountRemoval::userLostAfterReauthentication() {
    m_accounts->signOutAfterReauthentication = true;
    const TaskOutcome<void> outcome = waitForTask(m_store->deleteAccount(BackendFixture::password));
    QCOMPARE(outcome.error, "User lost after re-authentication");
    QVERIFY(!m_store->isLoading());
    QCOMPARE(storedCount("events", "userId", m_me), 1);
    QCOMPARE(storedCount("calendars", "ownerId", m_me), 1);
}

QTEST_GUILESS_MAIN(TestAccountRemoval)
#include "tst_account_removal.moc"
