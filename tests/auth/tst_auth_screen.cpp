/*
 * Drives the sign-in screen with real clicks and keys and checks its form, its error banner, its
 * busy state and its logo. A submitted form goes through AuthProvider to ControlledAuthService,
 * which records the call, may hold or fail it, and otherwise passes it to a real accounts service
 * on a temporary database. The Google button goes to a scripted chooser first and then, if an
 * account was chosen, to the same controlled service. Holds and failures must be armed before the
 * click that they are meant for. The logo is fetched from a local server whose address must be in
 * the environment before a screen is built.
 */
#include <app/auth/auth_card.h>
#include <app/auth/auth_screen.h>
#include <app/auth/google_logo.h>
#include <app/providers/auth_provider.h>
#include <app/services/google_sign_in.h>
#include <app/services/plugin_registry.h>
#include <app/ui/busy_spinner.h>
#include <app/utils/errors.h>
#include <platform/accounts/local_auth_service.h>
#include <tests/support/forwarding_auth_service.h>
#include <tests/support/static_http_server.h>
#include <tests/support/test_support.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>

using TestSupport::waitUntil;

namespace {

// Opens every call it holds at once.
class Gate : public QObject {
    Q_OBJECT
signals:
    // The signal is not remembered. It resumes the calls waiting at that moment, and a call that
    // starts to wait afterwards needs another one.
    void opened();
};

// The real accounts service with a hand on chosen calls: an armed call waits until the
// test releases it and/or fails with the chosen error instead of reaching the service.
class ControlledAuthService : public ForwardingAuthService {
public:
    enum class Call { SignIn, SignUp, Credential };
    // What the screen asked for, kept before the service sees it. Credential calls leave both
    // texts empty, so there only the kind of call counts.
    struct Request {
        Call call;
        QString email;
        QString password;
    };

    using ForwardingAuthService::ForwardingAuthService;

    // Arms the next call of this kind. It can be combined with failWith() for the same kind, in
    // either order: the call then waits first and fails once released.
    void hold(Call call) { m_arms[call].hold = true; }
    void failWith(Call call, std::exception_ptr error) { m_arms[call].failure = std::move(error); }
    // Resumes the calls now waiting, whatever their kind, since they share one gate. It does not
    // disarm a hold whose call has not come yet.
    void release() { emit m_gate.opened(); }
    int waiting() const { return m_waiting; }
    // In order of arrival, including calls that are still held and calls that failed before
    // reaching the service.
    const QList<Request>& requests() const { return m_requests; }

    // The texts are taken by value because the coroutine may be suspended in intercept() long
    // after the caller's own strings are gone, and they are needed again for the inner call.
    QCoro::Task<> signInWithEmailAndPassword(QString email, QString password) override {
        const Request request{Call::SignIn, email, password};
        // An armed failure is thrown out of this line, so the inner call below is never reached.
        co_await intercept(request);
        co_await inner().signInWithEmailAndPassword(email, password);
    }
    QCoro::Task<> createUserWithEmailAndPassword(QString email, QString password) override {
        const Request request{Call::SignUp, email, password};
        co_await intercept(request);
        co_await inner().createUserWithEmailAndPassword(email, password);
    }
    QCoro::Task<> signInWithCredential(AuthCredential credential) override {
        const Request request{Call::Credential, {}, {}};
        co_await intercept(request);
        co_await inner().signInWithCredential(credential);
    }

private:
    // The default value means "do not interfere": no wait, and a null failure that is not thrown.
    struct Arm {
        bool hold = false;
        std::exception_ptr failure;
    };

    QCoro::Task<> intercept(Request request) {
        // Recorded before the possible wait, so a test can count a call while it is still being
        // held.
        m_requests.append(request);
        // For a kind that was not armed, take() returns a default Arm, and the call goes straight
        // through. The entry is removed before the wait, so arming again meanwhile applies to the
        // next call and not to this one.
        const Arm arm = m_arms.take(request.call); // one call per arming
        if (arm.hold) {
            // Counted before suspending. As a QCoro task runs at once up to its first suspension,
            // waiting() is already 1 when the starting call returns.
            ++m_waiting;
            co_await qCoro(&m_gate, &Gate::opened);
            --m_waiting;
        }
        // Checked after the hold, which lets a test look at the busy state first and then see the
        // failure arrive.
        if (arm.failure)
            std::rethrow_exception(arm.failure);
    }

    Gate m_gate;
    QHash<Call, Arm> m_arms;
    QList<Request> m_requests;
    int m_waiting = 0;
};

// Google's account chooser, played by the test: the user picks an account, closes the
// chooser, or the flow fails; optionally it stays open until the test releases it.
class ScriptedGoogleSignIn : public GoogleSignIn {
public:
    enum class Outcome { Choose, Close, Fail };

    // The outcome stays in force until it is scripted again, unlike hold(), which covers a single
    // sign-in. Outcome::Fail needs a real exception, because rethrowing a null pointer is
    // undefined.
    void script(Outcome outcome, std::exception_ptr failure = {}) {
        m_outcome = outcome;
        m_failure = std::move(failure);
    }
    void hold() { m_hold = true; }
    void release() { emit m_gate.opened(); }

    QCoro::Task<std::optional<GoogleAccount>> signIn() override {
        // Reads the flag and clears it in one step, so the next sign-in is not held unless hold()
        // is called again.
        if (std::exchange(m_hold, false))
            co_await qCoro(&m_gate, &Gate::opened);
        if (m_outcome == Outcome::Fail)
            std::rethrow_exception(m_failure);
        // Closing the chooser is a normal result without an account, not an exception. The Fail
        // outcome covers flows that report a cancellation as an error.
        if (m_outcome == Outcome::Close)
            co_return std::nullopt;
        co_return GoogleAccount{QStringLiteral("ann@gmail.com"), QStringLiteral("access-token"),
                                QStringLiteral("id-token"), QStringLiteral("nonce")};
    }
    QCoro::Task<> signOut() override { co_return; }

private:
    // An unscripted chooser acts as if the user had closed it, so a stray click on the Google
    // button signs nobody in.
    Outcome m_outcome = Outcome::Close;
    std::exception_ptr m_failure;
    bool m_hold = false;
    Gate m_gate;
};

// How the logo's web address answers in a test.
enum class LogoMode { Svg, NotFound, NotSvg, Huge, Stall };

// Fills its whole view box with pure red, a colour that hasRedPixel() can find in a grab of the
// button once this picture is really shown there.
const QByteArray redSquare = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 20'>"
                             "<rect width='20' height='20' fill='#ff0000'/></svg>";

// Starts from an answer that should work and spoils one aspect per mode, so a rejected logo can be
// traced to that aspect. The server answers as long as the returned pointer lives.
std::unique_ptr<StaticHttpServer> logoServer(LogoMode mode) {
    StaticHttpServer::Response response{"200 OK", "image/svg+xml", redSquare};
    if (mode == LogoMode::NotFound)
        response = {"404 Not Found", "text/plain", "gone"};
    // The request itself succeeds here; it is the content that is not a picture.
    if (mode == LogoMode::NotSvg)
        response = {"200 OK", "text/html", "<html><body>Sign in</body></html>"};
    // Adds 2 * 1024 * 1024 = 2,097,152 spaces behind the closing tag. The drawing in front of them
    // stays the same as in the good answer, so size is what sets this case apart.
    if (mode == LogoMode::Huge)
        response.body += QByteArray(qsizetype{2} * 1024 * 1024, ' ');
    response.stall = mode == LogoMode::Stall;
    return std::make_unique<StaticHttpServer>(response);
}

// The limits are loose enough for slight colour changes in drawing, yet strict against mixtures:
// (255, 0, 0) counts, while red blended half with white, about (255, 128, 128), does not. An empty
// image gives false.
bool hasRedPixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    return false;
}

} // namespace

class TestAuthScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void validation_data();
    void validation();
    void errorMessages_data();
    void errorMessages();

    void bannerShowsForFiveSecondsAndCloses();
    void sameMessageTwiceClearsAfterFirstShowing();
    void newerMessageOutlivesOlderTimer();

    void emailFormOpensClosesAndKeepsText();
    void keysAndEyeToggle();
    void modeSwitchLinkLeavesBannerAlone();
    void outerMarginFollowsWidth();

    void signUpCreatesAccount();
    void unknownEmailSwitchesToSignUpKeepingFields();
    void wrongPasswordKeepsSignInMode();
    void busyStateDisablesButtonsAndShowsSpinner();
    void googleCancelShowsNothingAndReenables();
    void googleFailures_data();
    void googleFailures();
    void failureAfterScreenIsGoneChangesNothing();

    void googleLogo_data();
    void googleLogo();
    void logoLoaderGivesUpOnStalledServer();

private:
    void makeScreen();
    void openEmailForm();
    void typeCredentials(const QString& email, const QString& password);
    void createAccount(const QString& email, const QString& password);
    template <typename T> T* find(const QString& name) const;
    QString bannerText() const;

    // The members down to the provider are listed in the order in which they depend on each other,
    // and init() fills them in that order. cleanup() has to go the other way.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalAuthService> m_service;
    std::unique_ptr<ControlledAuthService> m_controlled;
    std::unique_ptr<ScriptedGoogleSignIn> m_google;
    std::unique_ptr<PluginRegistry> m_registry;
    std::unique_ptr<AuthProvider> m_auth;
    // Shared by the whole run: set once in initTestCase() and left alone by cleanup(), since the
    // environment keeps pointing at it.
    std::unique_ptr<StaticHttpServer> m_logoServer;
    std::unique_ptr<QWidget> m_window;
    // The window owns the screen. This pointer clears itself when the screen is deleted, whether
    // by a new window or by a test on purpose.
    QPointer<AuthScreen> m_screen;
};

void TestAuthScreen::initTestCase() {
    // The screen must never reach the internet from a test.
    m_logoServer = logoServer(LogoMode::NotFound);
    // Runs before the first init(), which already builds a screen. A later setting would miss that
    // first screen.
    qputenv("LUMERA_GOOGLE_LOGO_URL", m_logoServer->url().toEncoded());
}

void TestAuthScreen::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // A new directory for each run means an empty accounts database, so no account from an earlier
    // test can be found.
    m_service = std::make_unique<LocalAuthService>(m_dir->filePath(QStringLiteral("accounts.db")));
    m_controlled = std::make_unique<ControlledAuthService>(*m_service);
    m_google = std::make_unique<ScriptedGoogleSignIn>();
    m_registry = std::make_unique<PluginRegistry>();
    // Both services have to be in the registry before AuthProvider is built on it.
    m_registry->registerPlugin(PluginRegistry::AuthName, m_controlled.get());
    m_registry->registerPlugin(PluginRegistry::GoogleSignInName, m_google.get());
    m_auth = std::make_unique<AuthProvider>(*m_registry);
    makeScreen();
}

void TestAuthScreen::cleanup() {
    // The window goes first, as its screen refers to the provider. After that only calls still
    // under way can touch the objects below.
    m_window.reset();
    // A test that stopped early may have left a call held. Without the two releases such a call
    // would never end and the wait below would run out.
    m_controlled->release();
    m_google->release();
    // Suspended calls still use the provider and the services, so these may be destroyed only
    // after the loading state has ended.
    QVERIFY(waitUntil([&] { return !m_auth->isLoading(); }));
    m_auth.reset();
    m_registry.reset();
    m_google.reset();
    m_controlled.reset();
    m_service.reset();
    m_dir.reset();
}

void TestAuthScreen::makeScreen() {
    // May be called again within a test: the assignment destroys the old window together with its
    // screen, and m_screen is then set to the new one.
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    // Without margins the screen is exactly as wide as the window, which the test of the outer
    // margin relies on.
    layout->setContentsMargins(0, 0, 0, 0);
    m_screen = new AuthScreen(*m_auth, m_window.get());
    layout->addWidget(m_screen);
    m_window->resize(1200, 800);
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    // Keyboard focus exists only in an active window, and several tests check hasFocus().
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

template <typename T> T* TestAuthScreen::find(const QString& name) const {
    T* widget = m_screen->findChild<T*>(name);
    // Callers use the result without checking it. The warning names the missing widget before a
    // null pointer ends the test. A widget of that name but of another type counts as missing too.
    if (!widget)
        qWarning() << "no widget" << name;
    return widget;
}

QString TestAuthScreen::bannerText() const {
    auto* banner = m_screen->findChild<QWidget*>(QStringLiteral("errorBanner"));
    // A hidden banner may still hold its last text, so visibility decides. An empty result means
    // that the user sees no message.
    if (!banner->isVisible())
        return {};
    return banner->findChild<QLabel*>(QStringLiteral("errorBannerMessage"))->text();
}

void TestAuthScreen::openEmailForm() {
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("emailButton")), Qt::LeftButton);
    QVERIFY(m_screen->showEmailForm());
    QVERIFY(find<QWidget>(QStringLiteral("emailForm"))->isVisible());
}

// Types real keys at the cursor, so the text is added to what a field already holds. The form must
// be open.
void TestAuthScreen::typeCredentials(const QString& email, const QString& password) {
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("emailField")), email);
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("passwordField")), password);
}

void TestAuthScreen::createAccount(const QString& email, const QString& password) {
    // Goes to the real service directly, past the controlled one, so that neither requests() nor
    // an armed hold is affected by this preparation.
    TestSupport::await(m_service->createUserWithEmailAndPassword(email, password));
    TestSupport::await(m_service->signOut());
    // Creating an account also signs it in. The provider has to have noticed the sign-out, or the
    // test would begin with a user already present.
    QVERIFY(waitUntil([&] { return !m_auth->user(); }));
}

// ---- validation and messages ----

void TestAuthScreen::validation_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("emailError");
    QTest::addColumn<QString>("passwordError");
    QTest::addColumn<QString>("sentEmail"); // empty: the store is not called

    QTest::newRow("both empty") << ""
                                << ""
                                << "Please enter your email"
                                << "Please enter your password"
                                << "";
    // Spaces are removed before the check, so this counts as an empty address and not as an
    // invalid one.
    QTest::newRow("e-mail of spaces only") << "    "
                                           << "secret1"
                                           << "Please enter your email"
                                           << ""
                                           << "";
    QTest::newRow("no @") << "ann.example.com"
                          << "secret1"
                          << "Please enter a valid email"
                          << ""
                          << "";
    // Five characters are one short of the minimum of six. The row after the next shows that
    // exactly six are enough, even if they are all spaces.
    QTest::newRow("5-char password") << "ann@example.com"
                                     << "12345"
                                     << ""
                                     << "Password must be at least 6 characters"
                                     << "";
    QTest::newRow("surrounding spaces are trimmed") << "  ann@example.com  "
                                                    << "secret1"
                                                    << ""
                                                    << ""
                                                    << "ann@example.com";
    QTest::newRow("six spaces are a password") << "ann@example.com"
                                               << "      "
                                               << ""
                                               << ""
                                               << "ann@example.com";
}

void TestAuthScreen::validation() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, emailError);
    QFETCH(QString, passwordError);
    QFETCH(QString, sentEmail);

    openEmailForm();
    typeCredentials(email, password);
    auto* emailErrorLabel = find<QLabel>(QStringLiteral("emailError"));
    auto* passwordErrorLabel = find<QLabel>(QStringLiteral("passwordError"));
    // Nothing is checked while typing.
    QVERIFY(!emailErrorLabel->isVisible());
    QVERIFY(!passwordErrorLabel->isVisible());

    QTest::mouseClick(find<QPushButton>(QStringLiteral("submitButton")), Qt::LeftButton);
    // A label that is not visible is read as "no error", whatever text it may still hold.
    QCOMPARE(emailErrorLabel->isVisible() ? emailErrorLabel->text() : QString(), emailError);
    QCOMPARE(passwordErrorLabel->isVisible() ? passwordErrorLabel->text() : QString(),
             passwordError);
    if (sentEmail.isEmpty()) {
        // A field error has to stop the form before the provider is asked. The list would already
        // hold the call if one had started.
        QVERIFY(m_controlled->requests().isEmpty());
        return;
    }
    QCOMPARE(m_controlled->requests().size(), 1);
    QCOMPARE(m_controlled->requests()[0].email, sentEmail);
    QCOMPARE(m_controlled->requests()[0].password, password); // never trimmed
    // The real service knows no such account.
    QVERIFY(waitUntil([&] { return m_screen->errorMessage().has_value(); }));
    QCOMPARE(bannerText(),
             QStringLiteral("No account found with this email. Would you like to sign up?"));
}

void TestAuthScreen::errorMessages_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QList<std::pair<const char*, const char*>> table = {
        {"user-not-found", "No account found with this email. Would you like to sign up?"},
        {"wrong-password", "Incorrect password. Please try again."},
        {"invalid-credential", "Invalid email or password. Please check and try again."},
        {"invalid-email", "Please enter a valid email address."},
        {"user-disabled", "This account has been disabled. Please contact support."},
        {"too-many-requests", "Too many attempts. Please try again later."},
        {"email-already-in-use",
         "An account already exists with this email. Try signing in instead."},
        {"weak-password", "Password is too weak. Use at least 6 characters."},
        {"operation-not-allowed", "Email/password sign-in is not enabled."},
        {"network-request-failed", "Network error. Please check your connection."},
        {"account-exists-with-different-credential",
         "An account already exists with this email using a different sign-in method."},
        {"popup-closed-by-user", "Sign-in was cancelled."},
        {"cancelled-popup-request", "Sign-in was cancelled."},
    };
    // The listed codes come with a text that must not appear, which shows that the fixed message
    // wins over the service's own words.
    for (const auto& [code, message] : table)
        QTest::newRow(code) << "auth" << code << "the service's own words" << message;

    // Without a fixed message for the code, the service's own text is shown, and the general
    // sentence is used only when that text is empty.
    QTest::newRow("unlisted code with message") << "auth"
                                                << "internal-error"
                                                << "The accounts file is busy."
                                                << "The accounts file is busy.";
    QTest::newRow("unlisted code without message") << "auth"
                                                   << "internal-error"
                                                   << ""
                                                   << "An error occurred. Please try again.";
    // An authentication error is not searched for the word "network". That search is for the other
    // kinds of error in the rows below.
    QTest::newRow("unlisted code, network in message: own message") << "auth"
                                                                    << "quota-exceeded"
                                                                    << "network quota"
                                                                    << "network quota";
    QTest::newRow("other error with Network") << "app"
                                              << ""
                                              << "Network is unreachable"
                                              << "Network error. Please check your connection.";
    // The search ignores case and looks for the stem, so "CANCELED" with one L matches as well as
    // "cancelled".
    QTest::newRow("other error with cancel in capitals") << "std"
                                                         << ""
                                                         << "Flow CANCELED by the user"
                                                         << "Sign-in was cancelled.";
    // Both words occur here, so the row fixes the order of the tests: network is looked for before
    // cancel.
    QTest::newRow("network wins over cancel") << "std"
                                              << ""
                                              << "Request cancelled: NETWORK down"
                                              << "Network error. Please check your connection.";
    // The text of a database error is not shown even though it is readable; this differs from an
    // authentication error with an unlisted code.
    QTest::newRow("database error, other text") << "database"
                                                << "unavailable"
                                                << "The service is down"
                                                << "Something went wrong. Please try again.";
    QTest::newRow("other error, other text") << "app"
                                             << ""
                                             << "No user signed in"
                                             << "Something went wrong. Please try again.";
}

void TestAuthScreen::errorMessages() {
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    std::exception_ptr error;
    if (kind == QLatin1String("auth"))
        error = std::make_exception_ptr(AuthError(code, text));
    else if (kind == QLatin1String("database"))
        error = std::make_exception_ptr(DatabaseError(code, text));
    else if (kind == QLatin1String("app"))
        error = std::make_exception_ptr(AppError(text));
    else
        error = std::make_exception_ptr(std::runtime_error(text.toStdString()));
    // Needs no screen state: the message depends on the exception's type, code and text alone.
    QCOMPARE(AuthScreen::authErrorMessage(error), expected);
}

// ---- the banner ----

void TestAuthScreen::bannerShowsForFiveSecondsAndCloses() {
    m_screen->showError(QStringLiteral("Incorrect password. Please try again."));
    QCOMPARE(bannerText(), QStringLiteral("Incorrect password. Please try again."));
    // Each showing makes a timer of its own under this shared name, so one showing has to leave
    // exactly one. The tests below tell the showings apart in the same way.
    auto timers = m_screen->findChildren<QTimer*>(QStringLiteral("errorTimer"));
    QCOMPARE(timers.size(), 1);
    // Checks the time that is set instead of waiting five real seconds; the tests after this one
    // let shortened timers run out.
    QCOMPARE(timers[0]->interval(), 5000);
    QVERIFY(timers[0]->isActive());

    // The banner sits above the card, no wider than it.
    auto* banner = find<QWidget>(QStringLiteral("errorBanner"));
    auto* card = find<QWidget>(QStringLiteral("authCard"));
    // The two widgets have different parents, so both edges are converted to screen coordinates.
    // The banner's lower edge has to end above the card's upper edge.
    QVERIFY(banner->mapTo(m_screen, QPoint(0, banner->height())).y() <
            card->mapTo(m_screen, QPoint()).y());
    QVERIFY(banner->width() <= 380);

    QTest::mouseClick(find<QToolButton>(QStringLiteral("errorBannerClose")), Qt::LeftButton);
    QVERIFY(!m_screen->errorMessage());
    QVERIFY(!banner->isVisible());
}

void TestAuthScreen::sameMessageTwiceClearsAfterFirstShowing() {
    // Shortened so that the test can wait for real timeouts. It has to be set before showError(),
    // which starts the timer.
    m_screen->setErrorDisplayMs(600);
    const QString message = QStringLiteral("Too many attempts. Please try again later.");
    m_screen->showError(message);
    QPointer<QTimer> first = m_screen->findChild<QTimer*>(QStringLiteral("errorTimer"));
    // Puts the showings about 300 ms apart: the first timer is due at 600 ms and the second at
    // about 900 ms. The gap leaves room to look at the state between them.
    QVERIFY(waitUntil([&] { return first->remainingTime() < 300; }));
    m_screen->showError(message);
    QPointer<QTimer> second;
    // Both timers have the same name, so the second is found by leaving out the first.
    for (QTimer* t : m_screen->findChildren<QTimer*>(QStringLiteral("errorTimer")))
        if (t != first)
            second = t;
    QVERIFY(second);

    // An old timer clears the message when its text is still the one shown. As both texts are
    // equal here, the banner goes at about 600 ms and not at 900.
    QVERIFY(waitUntil([&] { return !m_screen->errorMessage(); }));
    // Cleared by the first showing's timer: the second one has not fired yet.
    QVERIFY(second && second->isActive());
    QVERIFY(!bannerText().size());
}

void TestAuthScreen::newerMessageOutlivesOlderTimer() {
    m_screen->setErrorDisplayMs(400);
    m_screen->showError(QStringLiteral("first"));
    QPointer<QTimer> first = m_screen->findChild<QTimer*>(QStringLiteral("errorTimer"));
    // The second message starts at about 200 ms and is due at 600, while the first timer fires at
    // 400, in the middle of the second showing.
    QVERIFY(waitUntil([&] { return first->remainingTime() < 200; }));
    m_screen->showError(QStringLiteral("second"));
    QSignalSpy fired(first.data(), &QTimer::timeout);
    // Waits for the first timer's real timeout, so the check after it sees what that timeout did
    // to a message with a different text.
    QVERIFY(fired.wait(2000));
    QCOMPARE(bannerText(), QStringLiteral("second"));
    QVERIFY(waitUntil([&] { return !m_screen->errorMessage(); }));
}

// ---- the card and its form ----

void TestAuthScreen::emailFormOpensClosesAndKeepsText() {
    auto* card = find<AuthCard>(QStringLiteral("authCard"));
    // Taken before the form opens. It is the lower bound for the growing card and the exact height
    // to which it must return.
    const int buttonsHeight = card->height();
    QCOMPARE(find<QAbstractButton>(QStringLiteral("googleButton"))->text(),
             QStringLiteral("Continue with Google"));
    QVERIFY(!find<QWidget>(QStringLiteral("emailForm"))->isVisible());

    openEmailForm();
    QVERIFY(!find<QWidget>(QStringLiteral("emailButton"))->isVisible());
    QCOMPARE(find<QLabel>(QStringLiteral("emailFormTitle"))->text(),
             QStringLiteral("Sign in with email"));
    QCOMPARE(find<QPushButton>(QStringLiteral("submitButton"))->text(), QStringLiteral("Sign In"));
    QCOMPARE(find<QPushButton>(QStringLiteral("modeSwitchLink"))->text(),
             QStringLiteral("Need an account? Sign Up"));
    QCOMPARE(find<QLineEdit>(QStringLiteral("emailField"))->placeholderText(),
             QStringLiteral("you@example.com"));
    QVERIFY(find<QLineEdit>(QStringLiteral("emailField"))->hasFocus());
    // The card grows over 200 ms rather than jumping.
    QVERIFY(waitUntil([&] { return card->isAnimating(); }));
    QList<int> heights;
    // The condition has a second job: each poll records the height, which gives samples of the
    // animation for the check further down.
    QVERIFY(waitUntil([&] {
        heights.append(card->height());
        return !card->isAnimating();
    }));
    QVERIFY(waitUntil([&] { return card->height() == card->sizeHint().height(); }));
    const int formHeight = card->height();
    QVERIFY(formHeight > buttonsHeight + 150);
    // At least one sample strictly between the two heights is needed. A card that jumped would
    // yield only the start or the end height.
    QVERIFY(std::any_of(heights.begin(), heights.end(),
                        [&](int h) { return h > buttonsHeight && h < formHeight; }));

    typeCredentials(QStringLiteral("ann@example.com"), QStringLiteral("secret1"));
    // Mode and text are both changed before closing, so reopening can show that neither goes back
    // to its initial state.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("modeSwitchLink")), Qt::LeftButton);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("emailFormClose")), Qt::LeftButton);
    QVERIFY(!m_screen->showEmailForm());
    QVERIFY(find<QWidget>(QStringLiteral("emailButton"))->isVisible());
    QVERIFY(waitUntil([&] { return card->height() == buttonsHeight; }));

    // Reopening shows the same mode and the typed text.
    openEmailForm();
    QVERIFY(m_screen->isSignUp());
    QCOMPARE(find<QLineEdit>(QStringLiteral("emailField"))->text(),
             QStringLiteral("ann@example.com"));
    QCOMPARE(find<QLineEdit>(QStringLiteral("passwordField"))->text(), QStringLiteral("secret1"));
    QCOMPARE(find<QPushButton>(QStringLiteral("submitButton"))->text(),
             QStringLiteral("Create Account"));
}

void TestAuthScreen::keysAndEyeToggle() {
    openEmailForm();
    auto* email = find<QLineEdit>(QStringLiteral("emailField"));
    auto* password = find<QLineEdit>(QStringLiteral("passwordField"));
    QTest::keyClicks(email, QStringLiteral("ann@example.com"));
    QTest::keyClick(email, Qt::Key_Return);
    // Enter in the e-mail field moves on to the password and, as the empty request list confirms,
    // does not submit the half-filled form.
    QVERIFY(password->hasFocus());
    QVERIFY(m_controlled->requests().isEmpty());

    QCOMPARE(password->echoMode(), QLineEdit::Password);
    auto* eye = find<QToolButton>(QStringLiteral("passwordToggle"));
    // Kept as a reference picture: the icon has to differ after one click and be the same again
    // after two.
    const QImage openEye = eye->grab().toImage();
    QTest::mouseClick(eye, Qt::LeftButton);
    QVERIFY(!m_screen->obscurePassword());
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QVERIFY(eye->grab().toImage() != openEye); // now the struck-through eye
    QTest::mouseClick(eye, Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(eye->grab().toImage(), openEye);

    // Enter in the password field submits.
    QTest::keyClicks(password, QStringLiteral("secret1"));
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(m_controlled->requests().size(), 1);
    // The submitted call is still under way. It is left to finish here so that its result does not
    // arrive during cleanup.
    QVERIFY(waitUntil([&] { return !m_auth->isLoading(); }));
}

void TestAuthScreen::modeSwitchLinkLeavesBannerAlone() {
    openEmailForm();
    m_screen->showError(QStringLiteral("Sign-in failed"));
    auto* link = find<QPushButton>(QStringLiteral("modeSwitchLink"));
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(m_screen->isSignUp());
    QCOMPARE(link->text(), QStringLiteral("Already have an account? Sign In"));
    QCOMPARE(find<QLabel>(QStringLiteral("emailFormTitle"))->text(),
             QStringLiteral("Create account with email"));
    // The banner was set before the link was clicked. Changing the mode is no new attempt, so the
    // message has to stay, whereas submitting clears it.
    QCOMPARE(bannerText(), QStringLiteral("Sign-in failed"));
    QTest::mouseClick(link, Qt::LeftButton);
    QVERIFY(!m_screen->isSignUp());
    QCOMPARE(find<QPushButton>(QStringLiteral("submitButton"))->text(), QStringLiteral("Sign In"));
}

void TestAuthScreen::outerMarginFollowsWidth() {
    auto* page = find<QScrollArea>(QStringLiteral("authScroll"))->widget();
    // One pixel on either side of the limit: a width of 601 gives margins of 48, and 600 already
    // gives 24.
    m_window->resize(601, 700);
    // The new size reaches the screen through the layout, so the margin is read only once the
    // screen itself has that width.
    QVERIFY(waitUntil([&] { return m_screen->width() == 601; }));
    QCOMPARE(page->layout()->contentsMargins().left(), 48);
    m_window->resize(600, 700);
    QVERIFY(waitUntil([&] { return m_screen->width() == 600; }));
    QCOMPARE(page->layout()->contentsMargins().left(), 24);
    // The column stays centred and no wider than 380.
    auto* card = find<QWidget>(QStringLiteral("authCard"));
    const QRect onScreen(card->mapTo(m_screen, QPoint()), card->size());
    // At 600 wide with margins of 24 there would be 552 to fill, so the result of 380 comes from
    // the cap and not from lack of room.
    QCOMPARE(onScreen.width(), 380);
    // Centres are whole numbers, so a rounding difference of one pixel is accepted.
    QVERIFY(qAbs(onScreen.center().x() - m_screen->rect().center().x()) <= 1);
}

// ---- talking to the store ----

void TestAuthScreen::signUpCreatesAccount() {
    openEmailForm();
    QTest::mouseClick(find<QPushButton>(QStringLiteral("modeSwitchLink")), Qt::LeftButton);
    typeCredentials(QStringLiteral(" new@example.com "), QStringLiteral("a good secret"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("submitButton")), Qt::LeftButton);
    // The account is really created here, so the limit is far longer than the default wait. The
    // same limit is used where a real password is checked.
    QVERIFY(waitUntil([&] { return m_auth->user().has_value(); }, 20000));
    // The address was typed with a space on either side, so this also shows that signing up trims
    // it.
    QCOMPARE(m_auth->user()->email, QStringLiteral("new@example.com"));
    QCOMPARE(m_controlled->requests()[0].call, ControlledAuthService::Call::SignUp);
    QVERIFY(!m_screen->errorMessage());
}

void TestAuthScreen::unknownEmailSwitchesToSignUpKeepingFields() {
    openEmailForm();
    typeCredentials(QStringLiteral("nobody@example.com"), QStringLiteral("secret1"));
    // The keypad's Enter is a key of its own in Qt and has to submit just as Return does.
    QTest::keyClick(find<QLineEdit>(QStringLiteral("passwordField")), Qt::Key_Enter);
    QVERIFY(waitUntil([&] { return m_screen->errorMessage().has_value(); }));
    QCOMPARE(bannerText(),
             QStringLiteral("No account found with this email. Would you like to sign up?"));
    // An unknown address is the failure that also changes the mode, so that the next press creates
    // the account with the text already typed.
    QVERIFY(m_screen->isSignUp());
    QCOMPARE(find<QPushButton>(QStringLiteral("submitButton"))->text(),
             QStringLiteral("Create Account"));
    QCOMPARE(find<QLineEdit>(QStringLiteral("emailField"))->text(),
             QStringLiteral("nobody@example.com"));
    QCOMPARE(find<QLineEdit>(QStringLiteral("passwordField"))->text(), QStringLiteral("secret1"));
}

void TestAuthScreen::wrongPasswordKeepsSignInMode() {
    createAccount(QStringLiteral("ann@example.com"), QStringLiteral("right-password"));
    openEmailForm();
    typeCredentials(QStringLiteral("ann@example.com"), QStringLiteral("wrong-password"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("submitButton")), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return m_screen->errorMessage().has_value(); }, 20000));
    QCOMPARE(bannerText(), QStringLiteral("Incorrect password. Please try again."));
    // The account exists, so offering to create one would mislead. The form stays in sign-in mode.
    QVERIFY(!m_screen->isSignUp());
    QVERIFY(!m_auth->user());

    // A second try clears the banner first, then shows the new outcome.
    m_controlled->hold(ControlledAuthService::Call::SignIn);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("submitButton")), Qt::LeftButton);
    QVERIFY(!m_screen->errorMessage());
    m_controlled->release();
    // The hold carried no failure, so after the release the real service turns the password down
    // again.
    QVERIFY(waitUntil([&] { return m_screen->errorMessage().has_value(); }, 20000));
}

void TestAuthScreen::busyStateDisablesButtonsAndShowsSpinner() {
    openEmailForm();
    typeCredentials(QStringLiteral("ann@example.com"), QStringLiteral("secret1"));
    auto* submit = find<QPushButton>(QStringLiteral("submitButton"));
    auto* google = find<QAbstractButton>(QStringLiteral("googleButton"));
    auto* spinner = find<BusySpinner>(QStringLiteral("submitSpinner"));
    auto* password = find<QLineEdit>(QStringLiteral("passwordField"));
    m_controlled->hold(ControlledAuthService::Call::SignIn);
    // Joined with the hold above: the call waits at the gate, then fails with this code and never
    // reaches the real service. That makes the end of the busy state predictable.
    m_controlled->failWith(ControlledAuthService::Call::SignIn,
                           std::make_exception_ptr(AuthError("too-many-requests")));
    QTest::mouseClick(submit, Qt::LeftButton);

    // The call is already waiting at the gate when the click returns, so the busy state can be
    // read without polling.
    QVERIFY(m_auth->isLoading());
    QVERIFY(!submit->isEnabled());
    QVERIFY(!google->isEnabled());
    // The label is emptied to make room for the spinner in the middle of the button, and it has to
    // come back when the call ends.
    QVERIFY(submit->text().isEmpty());
    QVERIFY(spinner->isVisible() && spinner->isSpinning());
    QCOMPARE(spinner->size(), QSize(20, 20));
    QVERIFY(qAbs(spinner->geometry().center().x() - submit->rect().center().x()) <= 1);
    // Neither Enter nor another click starts a second call.
    QTest::keyClick(password, Qt::Key_Return);
    QTest::mouseClick(submit, Qt::LeftButton);
    QTest::mouseClick(google, Qt::LeftButton);
    // Held calls are recorded on arrival, so a second submission would show up here even though
    // the first has not finished.
    QCOMPARE(m_controlled->requests().size(), 1);

    m_controlled->release();
    QVERIFY(waitUntil([&] { return !m_auth->isLoading(); }));
    QVERIFY(submit->isEnabled());
    QVERIFY(google->isEnabled());
    QVERIFY(!spinner->isVisible());
    QCOMPARE(submit->text(), QStringLiteral("Sign In"));
    QCOMPARE(bannerText(), QStringLiteral("Too many attempts. Please try again later."));
}

void TestAuthScreen::googleCancelShowsNothingAndReenables() {
    openEmailForm();
    m_screen->showError(QStringLiteral("an earlier failure"));
    // The number of timers reveals a banner that was shown only briefly. Each showing adds one, so
    // an unchanged number at the end means that nothing was shown.
    const int timersBefore = m_screen->findChildren<QTimer*>(QStringLiteral("errorTimer")).size();
    auto* google = find<QAbstractButton>(QStringLiteral("googleButton"));
    auto* submit = find<QPushButton>(QStringLiteral("submitButton"));
    m_google->script(ScriptedGoogleSignIn::Outcome::Close);
    m_google->hold();
    QTest::mouseClick(google, Qt::LeftButton);
    // The hold keeps the chooser open, so the earlier banner is seen to go at the start and not
    // because of the result.
    QVERIFY(!m_screen->errorMessage()); // cleared as the sign-in starts
    QVERIFY(!google->isEnabled());
    QVERIFY(!submit->isEnabled());
    QVERIFY(find<QWidget>(QStringLiteral("submitSpinner"))->isVisible());

    m_google->release();
    QVERIFY(waitUntil([&] { return !m_auth->isLoading(); }));
    QVERIFY(google->isEnabled());
    QVERIFY(submit->isEnabled());
    QVERIFY(!m_screen->errorMessage());
    QCOMPARE(m_screen->findChildren<QTimer*>(QStringLiteral("errorTimer")).size(), timersBefore);
    // A closed chooser hands over no account, so the loading state has to end with nobody signed
    // in.
    QVERIFY(!m_auth->user());
}

void TestAuthScreen::googleFailures_data() {
    QTest::addColumn<bool>("inChooser"); // else when the account is signed in
    QTest::addColumn<QString>("code");   // empty: not an authentication error
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // empty: nothing shown

    // authErrorMessage() does have a sentence for this code, but the Google button keeps quiet
    // about it, because closing the chooser was the user's own choice.
    QTest::newRow("popup closed") << true << "popup-closed-by-user"
                                  << ""
                                  << "";
    QTest::newRow("cancelled request") << true << "cancelled-popup-request"
                                       << ""
                                       << "";
    QTest::newRow("other error saying Cancel") << true << ""
                                               << "User Cancel in browser"
                                               << "";
    // The code is not listed, so the message text decides: it speaks of cancelling, and nothing is
    // shown.
    QTest::newRow("unlisted code, cancelled message") << true << "aborted"
                                                      << "The user cancelled the flow"
                                                      << "";
    // Network trouble is reported even when the text also says "cancel", in the same order as for
    // the other messages.
    QTest::newRow("network and cancel") << true << ""
                                        << "cancel: network unreachable"
                                        << "Network error. Please check your connection.";
    QTest::newRow("other error") << true << ""
                                 << "token endpoint said no"
                                 << "Something went wrong. Please try again.";
    QTest::newRow("account exists") << false << "account-exists-with-different-credential"
                                    << ""
                                    << "An account already exists with this email using a "
                                       "different sign-in method.";
}

void TestAuthScreen::googleFailures() {
    QFETCH(bool, inChooser);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const std::exception_ptr error = code.isEmpty()
                                         ? std::make_exception_ptr(AppError(text))
                                         : std::make_exception_ptr(AuthError(code, text));
    if (inChooser) {
        m_google->script(ScriptedGoogleSignIn::Outcome::Fail, error);
    } else {
        m_google->script(ScriptedGoogleSignIn::Outcome::Choose);
        // The chooser succeeds and the accounts service then refuses the credential. The error has
        // to take the same way to the banner as one thrown in the chooser.
        m_controlled->failWith(ControlledAuthService::Call::Credential, error);
    }
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("googleButton")), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !m_auth->isLoading(); }));
    // Lets events that are still pending run before the banner is read, so a message that appears
    // late is not missed in the rows that expect none.
    QCoreApplication::processEvents();
    QCOMPARE(bannerText(), shown);
    QCOMPARE(m_screen->errorMessage().has_value(), !shown.isEmpty());
    QVERIFY(find<QAbstractButton>(QStringLiteral("googleButton"))->isEnabled());
}

void TestAuthScreen::failureAfterScreenIsGoneChangesNothing() {
    openEmailForm();
    typeCredentials(QStringLiteral("nobody@example.com"), QStringLiteral("secret1"));
    m_controlled->hold(ControlledAuthService::Call::SignIn);
    // This error would normally do the most to the screen: switch the mode, set the message and
    // start a timer. That makes it a strong check for a screen that no longer exists.
    m_controlled->failWith(ControlledAuthService::Call::SignIn,
                           std::make_exception_ptr(AuthError("user-not-found")));
    // Calls submit() directly instead of clicking, because the test needs the task in order to
    // wait for its end after the screen is gone.
    QCoro::Task<> pending = m_screen->submit();
    QCOMPARE(m_controlled->waiting(), 1);

    // The root replaces the screen while the call is still out.
    delete m_screen.data();
    QVERIFY(!m_screen);
    m_controlled->release();
    // The task has to run to its end without its screen and without throwing. Waiting for it here
    // makes the checks below final.
    TestSupport::await(std::move(pending));
    QVERIFY(!m_auth->isLoading());
    // The window is still there, so a banner or timer created too late under it would be found.
    QVERIFY(m_window->findChildren<QWidget*>(QStringLiteral("errorBanner")).isEmpty());
    QVERIFY(m_window->findChildren<QTimer*>().isEmpty());
}

// ---- the Google logo ----

void TestAuthScreen::googleLogo_data() {
    // The mode travels as an int, since a test column needs a type known to Qt's meta-type system;
    // the test casts it back.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("svg") << int(LogoMode::Svg) << true;
    QTest::newRow("not found") << int(LogoMode::NotFound) << false;
    QTest::newRow("not an svg") << int(LogoMode::NotSvg) << false;
    QTest::newRow("over the size cap") << int(LogoMode::Huge) << false;
}

void TestAuthScreen::googleLogo() {
    QFETCH(int, mode);
    QFETCH(bool, loaded);
    const auto server = logoServer(LogoMode(mode));
    // The shared address is put back as soon as the screen has been built, so later tests again
    // reach the server from initTestCase().
    const QByteArray previous = qgetenv("LUMERA_GOOGLE_LOGO_URL");
    qputenv("LUMERA_GOOGLE_LOGO_URL", server->url().toEncoded());
    // Replaces the screen made by init(), which was built with the shared address and cannot show
    // this server's answer.
    makeScreen();
    qputenv("LUMERA_GOOGLE_LOGO_URL", previous);

    auto* google = find<QAbstractButton>(QStringLiteral("googleButton"));
    // The screen is up at once with the stand-in "G".
    QVERIFY(google->isVisible());
    QCOMPARE(google->iconSize(), QSize(24, 24));
    QVERIFY(!hasRedPixel(google->grab().toImage()));

    auto* logo = m_screen->findChild<GoogleLogo*>();
    QSignalSpy finished(logo, &GoogleLogo::finished);
    // The spy sees only signals sent after it was made, so it depends on the load not having ended
    // while the window was being shown.
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().toBool(), loaded);
    // Compares the button itself and not just the signal: red must appear exactly when the load
    // succeeded.
    QCOMPARE(hasRedPixel(google->grab().toImage()), loaded);
    QCOMPARE(google->iconSize(), loaded ? QSize(20, 20) : QSize(24, 24));
}

void TestAuthScreen::logoLoaderGivesUpOnStalledServer() {
    const auto server = logoServer(LogoMode::Stall);
    GoogleLogo logo;
    QSignalSpy finished(&logo, &GoogleLogo::finished);
    // The loader gets 300 ms while the spy waits up to 5000, so the signal that arrives is the
    // loader's own decision to give up.
    logo.load(server->url(), 300);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().toBool(), false);
    // After giving up there is no picture at all, neither a partial nor a substitute one; the "G"
    // on the button does not come from here.
    QVERIFY(logo.icon().isNull());
}

QTEST_MAIN(TestAuthScreen)
#include "tst_auth_screen.moc"
