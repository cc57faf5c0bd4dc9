/*
 * Runs Google sign-in end to end in one process: an AuthProvider reaches the sign-in client, the
 * account service and the document database through a registry, a test browser loads the
 * authorization page, and a test identity provider answers. init() makes the directory, identity
 * provider and browser; a test that signs in then calls open() to build the rest. Tests steer the
 * flow by changing fields of the identity provider or browser between steps, and judge it by
 * request counters, opened URLs and the accounts database. Task failures become strings, so
 * success compares equal to an empty one.
 */
#include <platform/accounts/local_auth_service.h>
#include <platform/oidc/google_oidc_sign_in.h>
#include <platform/oidc/google_settings.h>
#include <platform/oidc/id_token_verifier.h>
#include <platform/oidc/pkce.h>
#include <platform/sqlite/sqlite_document_database.h>

#include <app/account/browser_sign_in_dialog.h>
#include <app/models/calendar_model.h>
#include <app/providers/auth_provider.h>
#include <app/services/plugin_registry.h>
#include <app/ui/overlay_host.h>
#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <tests/support/named_child.h>
#include <tests/support/test_browser.h>
#include <tests/support/test_identity_provider.h>
#include <tests/support/test_support.h>

#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace std::chrono_literals;

namespace {

// The second Google user. Put into m_idp->user after a first sign-in, it makes the next one answer
// with somebody else.
const TestGoogleUser Grace{QStringLiteral("209348567120394857612"),
                           QStringLiteral("grace@example.com"), QStringLiteral("Grace Hopper"),
                           QStringLiteral("https://example.com/grace.png")};
const QString Password = QStringLiteral("correct horse");

// "code: message" of the AuthError the task fails with; empty when it succeeds.
QString failureOf(QCoro::Task<> task) {
    try {
        TestSupport::await(std::move(task));
    } catch (const AuthError& e) {
        return e.code() + QStringLiteral(": ") + e.message();
    } catch (const std::exception& e) {
        // The prefix keeps an exception of another type from matching a check for an expected code
        // at the start of the text.
        return QStringLiteral("not an AuthError: ") + errorText(e);
    }
    return {};
}

QString item(const QUrl& url, const char* name) {
    // Decoded fully, so that redirect_uri can be used as a URL again. A parameter that is absent
    // gives an empty string, which is how the tests see that no prompt or login_hint was sent.
    return QUrlQuery(url).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// A loopback address where nothing listens.
QString unreachableIssuer() {
    QTcpServer server;
    // Port 0 lets the system pick a free port. The server closes when the function returns, so the
    // address is well formed but a connection to it finds no listener.
    server.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
}

// The redirect back to the app that an authorization page would cause.
QUrl redirectOf(const QUrl& authorization, const QString& state, const QString& code) {
    // The address comes out of the authorization URL itself, because the port of the listener
    // differs from one sign-in to the next.
    QUrl url(item(authorization, "redirect_uri"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("code"), code);
    url.setQuery(query);
    return url;
}

QUrl withState(QUrl url, const QString& state) {
    QUrlQuery query(url);
    // The old state has to go first: addQueryItem() appends, and the URL would otherwise carry
    // two. Other items, such as the code, stay as they were.
    query.removeAllQueryItems(QStringLiteral("state"));
    query.addQueryItem(QStringLiteral("state"), state);
    url.setQuery(query);
    return url;
}

// The ways in which a sign-in ends without an account and without an error.
enum class Ending { CancelButton, EscapeKey, Timeout, DeclinedInBrowser };
// What idTokenChecks() does to the token. BadSignature and AlgNone are done through the signature
// mode of the identity provider, the others by editing one part of the header or the claims.
enum class Tamper {
    None,
    WrongAudience,
    WrongIssuer,
    ExpiredBeyondSkew,
    ExpiredWithinSkew,
    IssuedInFuture,
    BadSignature,
    AlgNone,
    AlgHs256,
    UnknownKey,
    WrongNonce,
};
// What is wrong in the settings. KeysUnreachable and AccountsNotConfigured change the copy given
// to the token verifier, the others the copy given to the sign-in client.
enum class Broken {
    SignInUnreachable,
    KeysUnreachable,
    SignInNotConfigured,
    AccountsNotConfigured,
    InsecureIssuer,
    WrongClientSecret,
};
// Who answers when a signed-in user has to prove their identity again. Two tests share it:
// PasswordUser occurs only in reauthenticateThroughTheFlow(), Cancelled only in the deletion test.
enum class Reauth { SameGoogleUser, OtherGoogleUser, PasswordUser, Cancelled };

} // namespace

// Needed for addColumn() and QFETCH to carry the enums. The macro specializes a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(Tamper)
Q_DECLARE_METATYPE(Broken)
Q_DECLARE_METATYPE(Reauth)

class TestGoogleSignIn : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pkceMatchesTheRfcExample();
    void settingsComeFromTheEnvironment();
    void firstSignInCreatesTheAccountAndTheNextFindsIt();
    void signOutForgetsTheChosenAccount();
    void noAccountWhenTheWaitEnds_data();
    void noAccountWhenTheWaitEnds();
    void redirectWithWrongStateIsIgnored();
    void idTokenChecks_data();
    void idTokenChecks();
    void rotatedKeyIsFetchedOnce();
    void emailOfPasswordAccountIsNotTakenOver();
    void reauthenticateThroughTheFlow_data();
    void reauthenticateThroughTheFlow();
    void deletingAGoogleAccountAsksGoogleAgain_data();
    void deletingAGoogleAccountAsksGoogleAgain();
    void clearErrorsWithoutNetworkOrConfiguration_data();
    void clearErrorsWithoutNetworkOrConfiguration();

private:
    void open() { open(m_idp->settings(), m_idp->settings()); }
    // The two settings go to different places: signIn to the client that opens the browser,
    // accounts to the verifier that checks the id token for the account service. Passing them
    // apart lets a test break one side while the other works.
    void open(const GoogleSettings& signIn, const GoogleSettings& accounts) {
        m_service =
            std::make_unique<LocalAuthService>(m_dir->filePath(QStringLiteral("accounts.db")));
        m_service->setIdTokenVerifier(std::make_unique<IdTokenVerifier>(accounts));
        m_google = std::make_unique<GoogleOidcSignIn>(signIn);
        // Must be set before the first sign-in, so that authorization URLs go to the test browser,
        // which records them in its opened list.
        m_google->setBrowserOpener(m_browser->opener());
        m_database =
            std::make_unique<SqliteDocumentDatabase>(m_dir->filePath(QStringLiteral("lumera.db")));
        m_registry = std::make_unique<PluginRegistry>();
        // The registry gets plain pointers and the fixture stays the owner, so the plugins have to
        // live longer than the registry and the provider built on it.
        m_registry->registerPlugin(PluginRegistry::DocumentDatabaseName, m_database.get());
        m_registry->registerPlugin(PluginRegistry::AuthName, m_service.get());
        m_registry->registerPlugin(PluginRegistry::GoogleSignInName, m_google.get());
        m_provider = std::make_unique<AuthProvider>(*m_registry);

        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 600);
        // The host is made with the window as its parent, and the fixture keeps only a plain
        // pointer, which must not be used once m_window is reset.
        m_overlay = new OverlayHost(m_window.get());
        BrowserSignInDialog::attach(*m_google, *m_overlay);
        m_window->show();
        // The dialog tests send real mouse and key events, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    BrowserSignInDialog* dialog() const {
        OverlayRoute* top = m_overlay->top();
        // Null both when no route is open and when the top route shows some other widget, so a
        // test can use it to ask whether the sign-in dialog is up.
        return top ? qobject_cast<BrowserSignInDialog*>(top->content()) : nullptr;
    }
    QString signInWithGoogle() { return failureOf(m_provider->signInWithGoogle()); }
    int calendarsOf(const QString& uid) {
        const Query query{QStringLiteral("calendars"), QStringLiteral("ownerId"), Value(uid)};
        return int(TestSupport::await(m_database->get(query)).size());
    }
    int accountCount() {
        // A connection of its own reads the file, so the count is what was really stored and not
        // what the service reports. open() must have run before.
        SQLite::Database db(m_dir->filePath(QStringLiteral("accounts.db")).toStdString());
        return db.execAndGet("SELECT count(*) FROM accounts").getInt();
    }
    // google_subject and whether the account has no password, of the account `uid`.
    std::pair<QString, bool> storedLink(const QString& uid) {
        SQLite::Database db(m_dir->filePath(QStringLiteral("accounts.db")).toStdString());
        SQLite::Statement query(db, "SELECT google_subject, password_hash IS NULL FROM accounts "
                                    "WHERE uid = ?");
        query.bind(1, uid.toStdString());
        if (!query.executeStep())
            return {};
        // A Google account gives its subject and true. A password account that was never linked
        // has a NULL subject, read as empty text, and gives an empty string and false.
        return {QString::fromStdString(query.getColumn(0).getString()),
                query.getColumn(1).getInt() == 1};
    }
    // Loads `url` in the browser and gives the status (0 when nothing answered).
    int visit(const QUrl& url) {
        const auto idle = [this] { return m_browser->loading == 0; };
        // Without this first wait, the status read below could belong to the earlier page. A
        // timeout gives -1, which stays apart from 0, the result when nothing answered.
        if (!TestSupport::waitUntil(idle)) // the page the app opened may still be loading
            return -1;
        m_browser->visit(url);
        if (!TestSupport::waitUntil(idle))
            return -1;
        return m_browser->lastStatus;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestIdentityProvider> m_idp;
    std::unique_ptr<TestBrowser> m_browser;
    std::unique_ptr<SqliteDocumentDatabase> m_database;
    std::unique_ptr<LocalAuthService> m_service;
    std::unique_ptr<GoogleOidcSignIn> m_google;
    std::unique_ptr<PluginRegistry> m_registry;
    std::unique_ptr<AuthProvider> m_provider;
    std::unique_ptr<QWidget> m_window;
    OverlayHost* m_overlay = nullptr;
};

void TestGoogleSignIn::init() {
    // The clock stands still during a test, so the token times that idTokenChecks() computes from
    // it do not drift while the sign-in runs.
    TestSupport::fixClock(2025, 3, 10, 9, 0);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_idp = std::make_unique<TestIdentityProvider>();
    m_browser = std::make_unique<TestBrowser>();
}

void TestGoogleSignIn::cleanup() {
    // Users go before what they use: the provider before the registry, the registry before the
    // plugins it points to, the window with the dialog before the Google client. The directory
    // goes last, after the databases in it are closed. Tests that never called open() get here
    // too; resetting an empty pointer does nothing.
    m_provider.reset();
    m_registry.reset();
    m_window.reset();
    m_google.reset();
    m_service.reset();
    m_database.reset();
    m_browser.reset();
    m_idp.reset();
    m_dir.reset();
    Clock::reset();
}

void TestGoogleSignIn::pkceMatchesTheRfcExample() {
    // The challenge is the SHA-256 of the verifier in base64url without padding, so a known pair
    // checks the hash and the encoding together.
    QCOMPARE(Pkce::challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
             QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));

    // 32 random bytes: 43 characters of the base64url alphabet, never the same twice.
    const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const QByteArray first = Pkce::randomToken();
    const QByteArray second = Pkce::randomToken();
    QVERIFY2(form.match(QString::fromLatin1(first)).hasMatch(), first.constData());
    QVERIFY(first != second);
}

void TestGoogleSignIn::settingsComeFromTheEnvironment() {
    // Cleared first, since values from the shell that runs the tests would hide the built-in ones.
    qunsetenv("LUMERA_GOOGLE_ISSUER");
    qunsetenv("LUMERA_GOOGLE_CLIENT_ID");
    qunsetenv("LUMERA_GOOGLE_CLIENT_SECRET");
    const GoogleSettings builtIn = GoogleSettings::fromEnvironment();
    QCOMPARE(builtIn.issuer, QStringLiteral(LUMERA_GOOGLE_ISSUER));
    QCOMPARE(builtIn.clientId, QStringLiteral(LUMERA_GOOGLE_CLIENT_ID));
    QCOMPARE(builtIn.clientSecret, QString()); // never built in

    qputenv("LUMERA_GOOGLE_ISSUER", "https://login.example.com/");
    qputenv("LUMERA_GOOGLE_CLIENT_ID", "desktop.apps.example");
    qputenv("LUMERA_GOOGLE_CLIENT_SECRET", "from-the-environment");
    const GoogleSettings overridden = GoogleSettings::fromEnvironment();
    // Cleared before the checks and not after them: a failing QCOMPARE leaves the function, and
    // the values would then reach the tests that follow.
    qunsetenv("LUMERA_GOOGLE_ISSUER");
    qunsetenv("LUMERA_GOOGLE_CLIENT_ID");
    qunsetenv("LUMERA_GOOGLE_CLIENT_SECRET");
    // The slash at the end of the variable's value is dropped.
    QCOMPARE(overridden.issuer, QStringLiteral("https://login.example.com"));
    QCOMPARE(overridden.clientId, QStringLiteral("desktop.apps.example"));
    QCOMPARE(overridden.clientSecret, QStringLiteral("from-the-environment"));
    QCOMPARE(overridden.acceptedIssuers(), QStringList{overridden.issuer});

    // Google's own issuer is accepted in two spellings, with and without the scheme. Any other
    // issuer, like the overridden one above, is accepted only as it is written.
    const GoogleSettings google{QStringLiteral("https://accounts.google.com"), {}, {}};
    QCOMPARE(google.acceptedIssuers(),
             (QStringList{google.issuer, QStringLiteral("accounts.google.com")}));
}

void TestGoogleSignIn::firstSignInCreatesTheAccountAndTheNextFindsIt() {
    open();
    QCOMPARE(signInWithGoogle(), QString());
    const std::optional<AuthUser> created = m_service->currentUser();
    QVERIFY(created);
    QCOMPARE(created->email, m_idp->user.email);
    QCOMPARE(created->displayName, m_idp->user.name);
    QCOMPARE(created->photoUrl, m_idp->user.picture);
    QCOMPARE(created->providerIds, QStringList{QStringLiteral("google.com")});
    // The account is linked by the subject of the Google user and has no password.
    QCOMPARE(storedLink(created->uid), std::make_pair(m_idp->user.subject, true));
    // Waited for, because the provider may take over the user of the service a little after the
    // sign-in task has ended.
    QVERIFY(TestSupport::waitUntil([&] { return m_provider->user() == created; }));
    QVERIFY(!m_provider->isLoading());
    QVERIFY(m_provider->isGoogleUser());
    QVERIFY(!m_provider->isEmailPasswordUser());

    // What went to the provider: PKCE S256 with a 43-character verifier, our loopback
    // redirect on a port the system chose, a state and a nonce, the standard scopes.
    const QUrl first = m_browser->opened.value(0);
    QCOMPARE(item(first, "code_challenge_method"), QStringLiteral("S256"));
    // (The provider checked the verifier against the challenge itself.)
    QCOMPARE(m_idp->lastTokenRequest.queryItemValue(QStringLiteral("code_verifier")).size(), 43);
    const QUrl redirect(item(first, "redirect_uri"));
    QCOMPARE(redirect.scheme() + redirect.host(), QStringLiteral("http127.0.0.1"));
    QVERIFY(redirect.port() > 0);
    QCOMPARE(item(first, "scope"), QStringLiteral("openid email profile"));
    QVERIFY(!item(first, "state").isEmpty());
    QVERIFY(!item(first, "nonce").isEmpty());
    QCOMPARE(m_idp->tokenRequests, 1);

    // The listener took its one redirect and is gone.
    QCOMPARE(visit(redirectOf(first, item(first, "state"), QStringLiteral("again"))), 0);
    QCOMPARE(m_idp->tokenRequests, 1);

    QCOMPARE(failureOf(m_provider->signOut()), QString());
    QVERIFY(TestSupport::waitUntil([&] { return !m_provider->user(); }));
    QCOMPARE(signInWithGoogle(), QString());
    // The second sign-in must come back to the user created by the first; the count below shows
    // that no second row was added on the way.
    QCOMPARE(m_service->currentUser(), created);
    QCOMPARE(accountCount(), 1);
    QCOMPARE(m_idp->jwksRequests, 1); // the keys are kept between sign-ins

    // Every sign-in asks with fresh values.
    const QUrl second = m_browser->opened.value(1);
    // The redirect address belongs in this list because each sign-in opens a listener of its own.
    for (const char* name : {"state", "nonce", "code_challenge", "redirect_uri"})
        QVERIFY2(item(first, name) != item(second, name), name);
}

void TestGoogleSignIn::signOutForgetsTheChosenAccount() {
    open();
    m_google->setTimeout(3s);
    const auto hintOf = [](const QUrl& url) {
        return std::make_pair(item(url, "prompt"), item(url, "login_hint"));
    };
    // Calls the Google client directly, without the provider or the account service, so only what
    // the client itself remembers can change the parameters.
    QVERIFY(TestSupport::await(m_google->signIn()));
    QCOMPARE(hintOf(m_browser->opened.last()),
             std::make_pair(QStringLiteral("select_account"), QString()));

    QVERIFY(TestSupport::await(m_google->signIn()));
    // The client now remembers the account: it sends the email as login_hint and no longer asks
    // for the chooser. Signing out has to bring back the pair seen first, select_account with no
    // hint.
    QCOMPARE(hintOf(m_browser->opened.last()), std::make_pair(QString(), m_idp->user.email));

    TestSupport::await(m_google->signOut());
    QVERIFY(TestSupport::await(m_google->signIn()));
    QCOMPARE(hintOf(m_browser->opened.last()),
             std::make_pair(QStringLiteral("select_account"), QString()));
}

void TestGoogleSignIn::noAccountWhenTheWaitEnds_data() {
    QTest::addColumn<Ending>("ending");
    QTest::newRow("Cancel in the dialog") << Ending::CancelButton;
    QTest::newRow("Escape in the dialog") << Ending::EscapeKey;
    QTest::newRow("no answer in time") << Ending::Timeout;
    QTest::newRow("declined in the browser") << Ending::DeclinedInBrowser;
}

void TestGoogleSignIn::noAccountWhenTheWaitEnds() {
    QFETCH(Ending, ending);
    open();
    // The page is loaded only when the user declines in it. In the other rows nobody answers, so
    // the sign-in keeps waiting until the button, the key or the timeout ends it.
    m_browser->autoVisit = ending == Ending::DeclinedInBrowser;
    m_idp->denyAccess = ending == Ending::DeclinedInBrowser;
    if (ending == Ending::Timeout)
        m_google->setTimeout(50ms);
    // The spy has to exist before the sign-in starts, or it could miss the signal.
    QSignalSpy waiting(m_google.get(), &GoogleSignIn::waitingForBrowser);

    // Started but not awaited yet: the task is kept, so that the test can act while it waits, and
    // is handed to failureOf() further down.
    auto signIn = m_provider->signInWithGoogle();
    QVERIFY(TestSupport::waitUntil([&] { return waiting.count() == 1; }));
    if (ending == Ending::CancelButton || ending == Ending::EscapeKey) {
        QVERIFY(m_provider->isLoading());
        BrowserSignInDialog* shown = dialog();
        QVERIFY(shown);
        // The route cannot be dismissed by the overlay, yet Escape has to work; the key is
        // therefore sent to the dialog itself.
        QVERIFY(!m_overlay->top()->isDismissible());
        if (ending == Ending::CancelButton)
            QTest::mouseClick(TestSupport::namedChild<QPushButton>(shown, "BrowserSignInCancel"),
                              Qt::LeftButton);
        else
            QTest::keyClick(shown, Qt::Key_Escape);
    }
    // Giving up is not an error: the task succeeds, and only the missing user shows that nothing
    // happened.
    QCOMPARE(failureOf(std::move(signIn)), QString());
    QCOMPARE(m_provider->user(), std::nullopt);
    QVERIFY(!m_provider->isLoading());
    QCOMPARE(accountCount(), 0);
    QCOMPARE(m_idp->tokenRequests, 0);
    // The route may be removed a little after the task has ended, so this waits instead of
    // checking once.
    QVERIFY(TestSupport::waitUntil([&] { return m_overlay->routes().isEmpty(); }));

    // The listener is closed: a late redirect with the right state finds nobody.
    const QUrl page = m_browser->opened.value(0);
    // With the right state, a listener still open would have answered. A result of 0 therefore
    // means that it is gone, while a refusal would give a status such as 400.
    QCOMPARE(visit(redirectOf(page, item(page, "state"), QStringLiteral("late"))), 0);
}

void TestGoogleSignIn::redirectWithWrongStateIsIgnored() {
    open();
    m_idp->redirectWithWrongState = true;
    QSignalSpy loaded(m_browser.get(), &TestBrowser::loaded);
    auto signIn = m_provider->signInWithGoogle();
    QVERIFY(TestSupport::waitUntil([&] { return loaded.count() == 1; }));
    // The listener answers the foreign redirect with 400 and keeps waiting. No code is exchanged,
    // and the dialog stays open.
    QCOMPARE(m_browser->lastStatus, 400);
    QCOMPARE(m_idp->tokenRequests, 0);
    QVERIFY(m_provider->isLoading());
    QVERIFY(dialog());

    // The redirect of this sign-in still counts, and completes it.
    const QString state = item(m_browser->opened.value(0), "state");
    // lastUrl is the redirect that was just refused. Only its state is replaced, by the one from
    // the authorization request, so the same code now leads to a token.
    QCOMPARE(visit(withState(m_browser->lastUrl, state)), 200);
    QCOMPARE(failureOf(std::move(signIn)), QString());
    QVERIFY(m_service->currentUser());
    QCOMPARE(m_idp->tokenRequests, 1);
}

void TestGoogleSignIn::idTokenChecks_data() {
    QTest::addColumn<Tamper>("tamper");
    QTest::addColumn<QString>("rejection"); // empty: accepted
    // Counts the key requests of both sign-ins in the test. 1 means that the keys from the first
    // were reused; 2 means that the tampered token caused one more.
    QTest::addColumn<int>("keyFetches");
    QTest::newRow("as issued") << Tamper::None << QString() << 1;
    QTest::newRow("another audience") << Tamper::WrongAudience << "another audience" << 1;
    QTest::newRow("another issuer") << Tamper::WrongIssuer << "another issuer" << 1;
    QTest::newRow("expired 6 minutes ago") << Tamper::ExpiredBeyondSkew << "expired" << 1;
    // Together with the row above, this sets bounds for the allowed clock difference: 4 minutes
    // after expiry still passes, 6 minutes does not.
    QTest::newRow("expired 4 minutes ago (skew)") << Tamper::ExpiredWithinSkew << QString() << 1;
    QTest::newRow("issued 6 minutes ahead") << Tamper::IssuedInFuture << "in the future" << 1;
    QTest::newRow("bad signature") << Tamper::BadSignature << "signature is not valid" << 1;
    QTest::newRow("alg none") << Tamper::AlgNone << "not signed with RS256" << 1;
    QTest::newRow("alg HS256") << Tamper::AlgHs256 << "not signed with RS256" << 1;
    // A key id that is not among the kept keys makes the verifier fetch them once more, 1 + 1 = 2,
    // before it rejects the token.
    QTest::newRow("unknown key id") << Tamper::UnknownKey << "unknown key" << 2;
    QTest::newRow("another nonce") << Tamper::WrongNonce << "nonce" << 1;
}

void TestGoogleSignIn::idTokenChecks() {
    QFETCH(Tamper, tamper);
    QFETCH(QString, rejection);
    QFETCH(int, keyFetches);
    open();
    // A first sign-in, so that the keys are known when the tampered token arrives.
    QCOMPARE(signInWithGoogle(), QString());
    QCOMPARE(failureOf(m_provider->signOut()), QString());
    QCOMPARE(m_idp->jwksRequests, 1);

    // Another user than in the first sign-in, so the account count tells the outcome: 2 when the
    // token is accepted, 1 when it is refused.
    m_idp->user = Grace;
    // Token times are in whole seconds, while the clock gives microseconds.
    const qint64 now = Clock::nowMicros() / 1'000'000;
    const qint64 minute = 60;
    // Apart from the two signature cases the mode stays Valid, so that a changed claim has to be
    // caught by its own check and not by the signature.
    m_idp->signature = tamper == Tamper::BadSignature ? TestIdentityProvider::Signature::Corrupted
                       : tamper == Tamper::AlgNone    ? TestIdentityProvider::Signature::None
                                                      : TestIdentityProvider::Signature::Valid;
    // Captures by value, because the provider calls this later, while it makes the token during
    // the sign-in below.
    m_idp->tweakIdToken = [=](QJsonObject& header, QJsonObject& claims) {
        switch (tamper) {
        case Tamper::WrongAudience:
            claims[QStringLiteral("aud")] = QStringLiteral("another-client");
            break;
        case Tamper::WrongIssuer:
            claims[QStringLiteral("iss")] = QStringLiteral("https://issuer.example");
            break;
        case Tamper::ExpiredBeyondSkew:
            // The issue time moves along with the expiry, so the token keeps a lifetime of 66 - 6
            // = 60 minutes and only its age is wrong.
            claims[QStringLiteral("iat")] = now - 66 * minute;
            claims[QStringLiteral("exp")] = now - 6 * minute;
            break;
        case Tamper::ExpiredWithinSkew:
            claims[QStringLiteral("iat")] = now - 64 * minute;
            claims[QStringLiteral("exp")] = now - 4 * minute;
            break;
        case Tamper::IssuedInFuture:
            claims[QStringLiteral("iat")] = now + 6 * minute;
            break;
        case Tamper::AlgHs256:
            header[QStringLiteral("alg")] = QStringLiteral("HS256");
            break;
        case Tamper::UnknownKey:
            header[QStringLiteral("kid")] = QStringLiteral("retired-key");
            break;
        case Tamper::WrongNonce:
            claims[QStringLiteral("nonce")] = QStringLiteral("replayed");
            break;
        // None, BadSignature and AlgNone change nothing here; the last two work through the
        // signature mode set above.
        default:
            break;
        }
    };

    const QString failure = signInWithGoogle();
    QCOMPARE(m_idp->jwksRequests, keyFetches);
    QVERIFY(!m_provider->isLoading());
    if (rejection.isEmpty()) {
        QCOMPARE(failure, QString());
        QCOMPARE(m_service->currentUser()->email, Grace.email);
        QCOMPARE(accountCount(), 2);
        return;
    }
    // The code is the same for all rejections, so the text is checked as well: it shows that the
    // intended check refused the token and not another one.
    QVERIFY2(failure.startsWith(QStringLiteral("invalid-id-token: ")) &&
                 failure.contains(rejection),
             qPrintable(failure));
    QCOMPARE(m_service->currentUser(), std::nullopt);
    QCOMPARE(accountCount(), 1);
}

void TestGoogleSignIn::rotatedKeyIsFetchedOnce() {
    open();
    QCOMPARE(signInWithGoogle(), QString());
    QCOMPARE(failureOf(m_provider->signOut()), QString());
    m_idp->rotateKey();
    QCOMPARE(signInWithGoogle(), QString());
    // The new key was not among the kept ones, so the keys were fetched a second time. The third
    // sign-in must find it there and leave the count at 2.
    QCOMPARE(m_idp->jwksRequests, 2);
    QCOMPARE(failureOf(m_provider->signOut()), QString());
    QCOMPARE(signInWithGoogle(), QString());
    QCOMPARE(m_idp->jwksRequests, 2);
}

void TestGoogleSignIn::emailOfPasswordAccountIsNotTakenOver() {
    open();
    QCOMPARE(
        failureOf(m_service->createUserWithEmailAndPassword(m_idp->user.email.toUpper(), Password)),
        QString());
    const AuthUser owner = *m_service->currentUser();
    QCOMPARE(failureOf(m_service->signOut()), QString());

    const QString failure = signInWithGoogle();
    QVERIFY2(failure.startsWith(QStringLiteral("account-exists-with-different-credential: ")),
             qPrintable(failure));
    QCOMPARE(m_service->currentUser(), std::nullopt);
    QCOMPARE(accountCount(), 1);
    QCOMPARE(storedLink(owner.uid), std::make_pair(QString(), false)); // not linked
}

void TestGoogleSignIn::reauthenticateThroughTheFlow_data() {
    QTest::addColumn<Reauth>("who");
    QTest::addColumn<QString>("failure");
    QTest::newRow("the signed-in Google user") << Reauth::SameGoogleUser << QString();
    QTest::newRow("another Google user") << Reauth::OtherGoogleUser << "user-mismatch";
    QTest::newRow("a password user") << Reauth::PasswordUser << "user-mismatch";
}

// Account deletion re-authenticates a Google user this way: sign the Google client out
// so that the chooser shows again, choose, and re-authenticate with the new credential.
void TestGoogleSignIn::reauthenticateThroughTheFlow() {
    QFETCH(Reauth, who);
    QFETCH(QString, failure);
    open();
    // In the password row, Grace holds the password account while Google goes on answering with
    // the default user, so the credential belongs to somebody else.
    if (who == Reauth::PasswordUser)
        QCOMPARE(failureOf(m_service->createUserWithEmailAndPassword(Grace.email, Password)),
                 QString());
    else
        QCOMPARE(signInWithGoogle(), QString());
    // Changed only after the first sign-in: the account belongs to the default user, and Grace is
    // the one who answers next time.
    if (who == Reauth::OtherGoogleUser)
        m_idp->user = Grace;
    const AuthUser signedIn = *m_service->currentUser();
    const int accounts = accountCount();

    TestSupport::await(m_google->signOut());
    const std::optional<GoogleAccount> chosen = TestSupport::await(m_google->signIn());
    QVERIFY(chosen);
    QCOMPARE(item(m_browser->opened.last(), "prompt"), QStringLiteral("select_account"));
    // The nonce goes along with the tokens, since the check of the id token compares it with the
    // one inside.
    const QString result = failureOf(m_service->reauthenticate(
        AuthCredential::google(chosen->accessToken, chosen->idToken, chosen->nonce)));
    // Takes the part before the first colon: "user-mismatch: some text" gives "user-mismatch", and
    // the empty result of a success stays empty.
    QVERIFY2(result.section(u':', 0, 0) == failure, qPrintable(result));
    // Success or failure, re-authentication must neither switch the user nor add an account.
    QCOMPARE(m_service->currentUser(), signedIn);
    QCOMPARE(accountCount(), accounts);
    if (!failure.isEmpty())
        return;
    // Only the row that succeeded gets here, and the deletion must then go through.
    QCOMPARE(failureOf(m_service->deleteCurrentUser()), QString());
    QCOMPARE(m_service->currentUser(), std::nullopt);
    QCOMPARE(accountCount(), 0);
}

void TestGoogleSignIn::clearErrorsWithoutNetworkOrConfiguration_data() {
    QTest::addColumn<Broken>("broken");
    QTest::addColumn<QString>("code");
    // Tells how far the sign-in gets. Errors in finding the issuer or in the client's own settings
    // come before the browser opens; the keys, the accounts settings and the client secret matter
    // only after the redirect.
    QTest::addColumn<bool>("browserOpened");
    QTest::newRow("issuer unreachable")
        << Broken::SignInUnreachable << "network-request-failed" << false;
    QTest::newRow("keys unreachable")
        << Broken::KeysUnreachable << "network-request-failed" << true;
    QTest::newRow("no client id") << Broken::SignInNotConfigured << "google-sign-in-unavailable"
                                  << false;
    QTest::newRow("accounts without client id")
        << Broken::AccountsNotConfigured << "google-sign-in-unavailable" << true;
    QTest::newRow("issuer not HTTPS") << Broken::InsecureIssuer << "internal-error" << false;
    QTest::newRow("client secret refused")
        << Broken::WrongClientSecret << "google-sign-in-failed" << true;
}

void TestGoogleSignIn::clearErrorsWithoutNetworkOrConfiguration() {
    QFETCH(Broken, broken);
    QFETCH(QString, code);
    QFETCH(bool, browserOpened);
    GoogleSettings signIn = m_idp->settings();
    GoogleSettings accounts = m_idp->settings();
    switch (broken) {
    case Broken::SignInUnreachable:
        signIn.issuer = unreachableIssuer();
        break;
    case Broken::KeysUnreachable:
        accounts.issuer = unreachableIssuer();
        break;
    case Broken::SignInNotConfigured:
        signIn.clientId.clear();
        break;
    case Broken::AccountsNotConfigured:
        accounts.clientId.clear();
        break;
    case Broken::InsecureIssuer:
        signIn.issuer = QStringLiteral("http://accounts.example.com");
        break;
    case Broken::WrongClientSecret:
        signIn.clientSecret = QStringLiteral("guessed");
        break;
    }
    open(signIn, accounts);
    const QString failure = signInWithGoogle();
    QVERIFY2(failure.startsWith(code + QStringLiteral(": ")), qPrintable(failure));
    QCOMPARE(!m_browser->opened.isEmpty(), browserOpened);
    QCOMPARE(m_service->currentUser(), std::nullopt);
    QVERIFY(!m_provider->isLoading());
    QCOMPARE(accountCount(), 0);
    QVERIFY(m_overlay->routes().isEmpty());
}

void TestGoogleSignIn::deletingAGoogleAccountAsksGoogleAgain_data() {
    QTest::addColumn<Reauth>("who");
    QTest::addColumn<QString>("failure");
    QTest::newRow("the same Google user") << Reauth::SameGoogleUser << QString();
    // The provider passes the code on in brackets with an auth/ prefix, unlike the "code: message"
    // form that failureOf() builds.
    QTest::newRow("another Google user") << Reauth::OtherGoogleUser << "[auth/user-mismatch]";
    QTest::newRow("cancelled in the dialog") << Reauth::Cancelled << "Re-authentication cancelled";
}

void TestGoogleSignIn::deletingAGoogleAccountAsksGoogleAgain() {
    QFETCH(Reauth, who);
    QFETCH(QString, failure);
    open();
    QCOMPARE(signInWithGoogle(), QString());
    const QString uid = m_service->currentUser()->uid;
    CalendarModel calendar;
    calendar.ownerId = uid;
    calendar.name = QStringLiteral("Work");
    // A calendar owned by the user shows later whether the deletion touched the stored data.
    TestSupport::await(m_database->add(QStringLiteral("calendars"), calendar.toMap()));
    if (who == Reauth::OtherGoogleUser)
        m_idp->user = Grace;
    // Set only after the first sign-in, which needs the page to load. In the cancelled row the
    // page stays unloaded from here on, so the dialog remains open for the click.
    m_browser->autoVisit = who != Reauth::Cancelled;
    QSignalSpy waiting(m_google.get(), &GoogleSignIn::waitingForBrowser);

    auto deletion = m_provider->deleteAccount();
    if (who == Reauth::Cancelled) {
        QVERIFY(TestSupport::waitUntil([&] { return dialog() != nullptr; }));
        QTest::mouseClick(TestSupport::namedChild<QPushButton>(dialog(), "BrowserSignInCancel"),
                          Qt::LeftButton);
    }
    QString result;
    // failureOf() is not used here: the expected text is looked for in the message, whatever type
    // of exception carries it.
    try {
        TestSupport::await(std::move(deletion));
    } catch (const std::exception& e) {
        result = errorText(e);
    }
    // An empty text is contained in any string, so the success row needs a check of its own that
    // there was no error.
    QVERIFY2(failure.isEmpty() ? result.isEmpty() : result.contains(failure), qPrintable(result));
    QCOMPARE(waiting.count(), 1);
    // The chooser was shown again, not skipped with the remembered account.
    QCOMPARE(item(m_browser->opened.last(), "prompt"), QStringLiteral("select_account"));
    QVERIFY(!m_provider->isLoading());
    if (!failure.isEmpty()) {
        // A refused or cancelled re-authentication must leave everything in place: the session,
        // the calendar and the account. Nothing may therefore be deleted before Google has
        // confirmed the user.
        QCOMPARE(m_service->currentUser()->uid, uid);
        QCOMPARE(calendarsOf(uid), 1);
        QCOMPARE(accountCount(), 1);
        return;
    }
    QCOMPARE(m_service->currentUser(), std::nullopt);
    // The calendar must be gone along with the account, so the deletion covers both databases.
    QCOMPARE(calendarsOf(uid), 0);
    QCOMPARE(accountCount(), 0);
}

// These tests show widgets, so they need the main function that creates a full application object.
QTEST_MAIN(TestGoogleSignIn)
#include "tst_google_sign_in.moc"
