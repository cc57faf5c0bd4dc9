/*
 * Tests LocalAuthService, which keeps accounts, password hashes and the signed-in session in one
 * SQLite file, and the way Backend registers it. A test works on accounts.db in its own temporary
 * folder, starting empty or as a copy of a seed file with two accounts, under a clock that moves
 * only when the test advances it. Service calls return coroutine tasks; failureCode runs one to
 * its end and turns the outcome into a code to compare. A restart is played by destroying the
 * service and opening another on the same path. Some tests also open the file directly, to change
 * rows or inspect what was stored.
 */
#include <platform/accounts/local_auth_service.h>
#include <platform/backend.h>

#include <app/services/google_sign_in.h>
#include <app/services/plugin_registry.h>
#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <tests/support/test_support.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <qcoro/qcorotask.h>

// Lets a credential travel through QVariant, which addColumn and QFETCH use for the rows of
// reauthenticate_data. The macro has to stand outside any namespace and before the first use of
// the type as a column.
Q_DECLARE_METATYPE(AuthCredential)

namespace {

// Mixed case on purpose: tests check both that the address is kept as typed and that other
// spellings of it find the same account.
const QString Email = QStringLiteral("Ada.Lovelace@Example.com");
const QString OtherEmail = QStringLiteral("grace@example.com");
const QString Password = QStringLiteral("correct horse");
// In milliseconds, so that Clock::advance(14 * Minute - 1) stops one millisecond short of a limit.
constexpr qint64 Minute = 60 * 1000;

// Takes the task by value so that it lives in this coroutine's frame until it has finished. A
// failure becomes a return value here, so no exception reaches the test function.
QCoro::Task<QString> codeOf(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (const AuthError& e) {
        co_return e.code();
    } catch (const std::exception& e) {
        // The prefix keeps this text from matching any expected code, so the comparison fails and
        // prints the real error.
        co_return QStringLiteral("not an AuthError: ") + errorText(e);
    }
    co_return QString();
}

// The AuthError code the task fails with; empty when it succeeds.
QString failureCode(QCoro::Task<> task) {
    // waitFor spins an event loop until the task is done, so queued events, stream deliveries
    // among them, may run during the call.
    return QCoro::waitFor(codeOf(std::move(task)));
}

// Every state the stream delivers, in order.
struct StateRecorder {
    // The listener captures this, so a recorder must stay where it was built and must not be
    // copied or moved.
    explicit StateRecorder(AuthService& auth)
        : subscription(auth.authStateChanges().listen(
              [this](const std::optional<AuthUser>& user) { events.append(user); })) {}

    // Declared before subscription because members are built in this order and destroyed in
    // reverse: the list exists before the listener is registered and outlives the subscription.
    QList<std::optional<AuthUser>> events;
    Subscription subscription;
};

} // namespace

// Qt Test runs the private slots in declaration order and feeds a test the rows of the slot with
// the same name plus _data. init() and cleanup() run around each row, not just each function, so
// rows share no account file, failure count or clock setting. Only the seed file is shared, and
// tests copy it without writing to it.
class TestLocalAuthService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signUpSignsInAndSignInIgnoresLetterCase();
    void userIdsAreRandomAndWellFormed();
    void rejectedSignIn_data();
    void rejectedSignIn();
    void rejectedSignUp_data();
    void rejectedSignUp();
    void disabledAccountCannotSignInOrStaySignedIn();
    void fifthWrongPasswordLocksUntilWindowHasPassed();
    void lockCountsOnlyRecentFailures();
    void signedInUserIsRestoredAfterRestart();
    void stateStreamFollowsSignInSignOutAndDeletion();
    void reauthenticate_data();
    void reauthenticate();
    void reauthenticationFailuresCountTowardLock();
    void deleteRemovesAccountAndSession();
    void operationsWithoutUserFail();
    void googleCredentialNeedsAVerifier();
    void passwordIsStoredOnlyAsArgon2idHash();
    void unusableFileGivesClearError_data();
    void unusableFileGivesClearError();
    void backendRegistersAccountsOrReportsTheFile();

private:
    // Backend puts its accounts file under the same name in the folder it is given, which the last
    // test relies on.
    QString path() const { return m_dir->filePath(QStringLiteral("accounts.db")); }
    std::unique_ptr<LocalAuthService> open() { return std::make_unique<LocalAuthService>(path()); }
    // Uses a connection of its own. Callers run it while no service is open, so the change is what
    // the next service reads at start. OPEN_READWRITE without the create flag makes a wrong path
    // throw instead of producing a new empty database.
    void execInFile(const char* sql) {
        SQLite::Database db(path().toStdString(), SQLite::OPEN_READWRITE);
        db.exec(sql);
    }
    // Works while a service has the file open too, and then sees only what that service has
    // committed.
    int accountCount() {
        SQLite::Database db(path().toStdString(), SQLite::OPEN_READWRITE);
        return db.execAndGet("SELECT count(*) FROM accounts").getInt();
    }
    // Joins the hashes into one string, so a single comparison before and after an operation shows
    // whether any hash was changed, added or removed.
    QString passwordHashes() {
        SQLite::Database db(path().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement query(db, "SELECT group_concat(password_hash) FROM accounts");
        query.executeStep();
        return QString::fromStdString(query.getColumn(0).getString());
    }
    // The accounts of Email and OtherEmail (both with Password), Email's signed in or not.
    // Copied from one file made once, to keep the number of slow hashes down.
    std::unique_ptr<LocalAuthService> openWithAccounts(bool signedIn) {
        // QFile::copy does not overwrite, so this must run before anything else creates
        // accounts.db in the test's folder.
        QFile::copy(m_seedDir.filePath(QStringLiteral("accounts.db")), path());
        // The seed file still holds the session of its last sign-up. Removing that row before the
        // service opens gives a signed-out start without a signOut() call.
        if (!signedIn)
            execInFile("DELETE FROM session");
        return open();
    }

    // Lives as long as the test object, since the seed file is copied again and again.
    QTemporaryDir m_seedDir;
    // Replaced for each test. Destroying it deletes the folder, database included.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The order matters: each sign-up also signs in, so creating Email last leaves Email, not
// OtherEmail, in the stored session. The service is destroyed on return, which closes the
// database; SQLite then moves the write-ahead log into the main file, the only one
// openWithAccounts copies.
void TestLocalAuthService::initTestCase() {
    LocalAuthService seed(m_seedDir.filePath(QStringLiteral("accounts.db")));
    QCOMPARE(failureCode(seed.createUserWithEmailAndPassword(OtherEmail, Password)), QString());
    QCOMPARE(failureCode(seed.createUserWithEmailAndPassword(Email, Password)), QString());
}

void TestLocalAuthService::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The clock stands still from here on, so the age of a wrong attempt depends only on the
    // advances a test makes and not on how long the slow hashing takes.
    TestSupport::fixClock(2025, 3, 10, 9, 0);
}

void TestLocalAuthService::cleanup() {
    // The clock is global; resetting it keeps a test's advances from reaching the next one.
    Clock::reset();
    m_dir.reset();
}

void TestLocalAuthService::signUpSignsInAndSignInIgnoresLetterCase() {
    auto auth = open();
    QCOMPARE(failureCode(auth->createUserWithEmailAndPassword(Email, Password)), QString());
    const std::optional<AuthUser> created = auth->currentUser();
    QVERIFY(created);
    QCOMPARE(created->email, Email); // as typed
    QCOMPARE(created->providerIds, QStringList{QStringLiteral("password")});

    QCOMPARE(failureCode(auth->signOut()), QString());
    QCOMPARE(auth->currentUser(), std::nullopt);

    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(
                 QStringLiteral("ada.lovelace@EXAMPLE.COM"), Password)),
             QString());
    // Compares the whole user, so the sign-in has to give back the same account with the e-mail as
    // first typed, not as typed now.
    QCOMPARE(auth->currentUser(), created);
}

void TestLocalAuthService::userIdsAreRandomAndWellFormed() {
    auto auth = open();
    const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{28}$"));
    QSet<QString> ids;
    // The second sign-up happens without a sign-out and replaces the first user, so currentUser()
    // gives a new uid each time round.
    for (const char* email : {"one@example.com", "two@example.com"}) {
        QCOMPARE(
            failureCode(auth->createUserWithEmailAndPassword(QString::fromLatin1(email), Password)),
            QString());
        const QString uid = auth->currentUser()->uid;
        QVERIFY2(form.match(uid).hasMatch(), qPrintable(uid));
        ids.insert(uid);
    }
    QCOMPARE(ids.size(), 2);
}

// E-mail letter case is ignored but password case is not: "correct horsE" differs from Password in
// one letter and is refused. Spaces are trimmed from neither, so a trailing one makes the password
// wrong and surrounding ones make the e-mail invalid.
void TestLocalAuthService::rejectedSignIn_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::newRow("unknown e-mail") << "hopper@example.com" << Password << "user-not-found";
    QTest::newRow("wrong password") << Email << "correct horsE"
                                    << "wrong-password";
    QTest::newRow("password with a trailing space")
        << Email << Password + QLatin1Char(' ') << "wrong-password";
    // Sign-in reports an empty password as wrong, while sign-up reports it as weak; the length
    // rule belongs to sign-up.
    QTest::newRow("empty password") << Email << ""
                                    << "wrong-password";
    QTest::newRow("no @") << "ada.example.com" << Password << "invalid-email";
    QTest::newRow("two @") << "ada@lovelace@example.com" << Password << "invalid-email";
    QTest::newRow("empty local part") << "@example.com" << Password << "invalid-email";
    QTest::newRow("domain without dot") << "ada@localhost" << Password << "invalid-email";
    QTest::newRow("empty domain label") << "ada@example..com" << Password << "invalid-email";
    QTest::newRow("space inside") << "ada lovelace@example.com" << Password << "invalid-email";
    QTest::newRow("surrounding spaces") << " " + Email + " " << Password << "invalid-email";
    QTest::newRow("empty") << "" << Password << "invalid-email";
}

void TestLocalAuthService::rejectedSignIn() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, code);
    auto auth = openWithAccounts(false);
    StateRecorder states(*auth);
    // Takes in the initial state first, so that a second event could only come from the sign-in.
    QVERIFY(TestSupport::waitUntil([&] { return states.events.size() == 1; }));

    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(email, password)), code);
    QCOMPARE(auth->currentUser(), std::nullopt);
    // States are delivered through the event loop, so a wrongly sent one might still be queued;
    // this lets it arrive before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(states.events.size(), 1); // a refused sign-in is no state change
}

void TestLocalAuthService::rejectedSignUp_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::newRow("taken, other letter case")
        << "ADA.LOVELACE@example.COM" << Password << "email-already-in-use";
    // A different password shows that a second sign-up neither signs in to the existing account
    // nor replaces its password.
    QTest::newRow("taken, same spelling") << Email << "another secret"
                                          << "email-already-in-use";
    QTest::newRow("five characters") << "hopper@example.com"
                                     << "12345"
                                     << "weak-password";
    // Spaces count like other characters: five of them are refused for their number, as "12345"
    // is.
    QTest::newRow("five spaces") << "hopper@example.com"
                                 << "     "
                                 << "weak-password";
    // Five characters that take ten UTF-16 units.
    QTest::newRow("five emoji") << "hopper@example.com"
                                << QString::fromUtf8("\U0001F600\U0001F600\U0001F600\U0001F600"
                                                     "\U0001F600")
                                << "weak-password";
    QTest::newRow("empty password") << "hopper@example.com"
                                    << ""
                                    << "weak-password";
    QTest::newRow("no domain dot") << "hopper@example" << Password << "invalid-email";
    QTest::newRow("domain ends in dot") << "hopper@example." << Password << "invalid-email";
    QTest::newRow("tab inside") << "hopper\t@example.com" << Password << "invalid-email";
}

void TestLocalAuthService::rejectedSignUp() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, code);
    auto auth = openWithAccounts(false);
    const QString hashesBefore = passwordHashes();

    QCOMPARE(failureCode(auth->createUserWithEmailAndPassword(email, password)), code);
    QCOMPARE(auth->currentUser(), std::nullopt);
    // Still the two seed accounts, so the refused sign-up left no row behind.
    QCOMPARE(accountCount(), 2);
    QCOMPARE(passwordHashes(), hashesBefore); // the existing accounts are untouched
}

void TestLocalAuthService::disabledAccountCannotSignInOrStaySignedIn() {
    auto auth = openWithAccounts(true);
    QVERIFY(auth->currentUser());
    // Closes the service before the file is changed from outside, as a restart would.
    auth.reset();
    execInFile("UPDATE accounts SET disabled = 1");

    auth = open();
    // The session row is still in the file, but opening must not restore a user whose account is
    // disabled.
    QCOMPARE(auth->currentUser(), std::nullopt);
    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, Password)), "user-disabled");
    QCOMPARE(auth->currentUser(), std::nullopt);
}

void TestLocalAuthService::fifthWrongPasswordLocksUntilWindowHasPassed() {
    auto auth = openWithAccounts(false);
    // Failures fall at minutes 0, 1, 2, 3 and 4, and the loop leaves the clock at minute 5. The
    // fifth attempt is still answered with wrong-password; the lock shows from the next one on.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, QStringLiteral("guess"))),
                 "wrong-password");
        Clock::advance(Minute);
    }
    // The 5th failure was one minute ago: locked for 14 more minutes, in any letter case,
    // also with the right password.
    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, Password)), "too-many-requests");
    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email.toUpper(), Password)),
             "too-many-requests");

    auth.reset(); // the lock is kept in the file
    auth = open();
    // From minute 5 to one millisecond before minute 19, which is 15 minutes after the fifth
    // failure.
    Clock::advance(14 * Minute - 1);
    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, Password)), "too-many-requests");
    QCOMPARE(auth->currentUser(), std::nullopt);

    // Exactly 15 minutes after the fifth failure the lock is gone. The refused attempts in between
    // did not prolong it, or this sign-in would fail too.
    Clock::advance(1);
    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, Password)), QString());
    QVERIFY(auth->currentUser());
}

void TestLocalAuthService::lockCountsOnlyRecentFailures() {
    auto auth = openWithAccounts(false);
    // A failed QCOMPARE in here leaves only the lambda. The failure is still recorded, but the
    // test function goes on.
    const auto wrongAttempts = [&](int count) {
        for (int i = 0; i < count; ++i)
            QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, QStringLiteral("guess"))),
                     "wrong-password");
    };
    wrongAttempts(4);
    // Exactly the window's length: a failure that is 15 minutes old no longer counts.
    Clock::advance(15 * Minute);
    wrongAttempts(1); // the first four have left the window: not the fifth
    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, Password)), QString());

    // Without the clearing, the one failure before the sign-in and these four would make five
    // within the window and lock the account.
    wrongAttempts(4); // the sign-in cleared the count: not the fifth either
    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, Password)), QString());
}

void TestLocalAuthService::signedInUserIsRestoredAfterRestart() {
    auto auth = openWithAccounts(true); // signed in by its sign-up
    const std::optional<AuthUser> user = auth->currentUser();
    QVERIFY(user);
    QCOMPARE(user->email, Email);
    auth.reset();

    auth = open();
    QCOMPARE(auth->currentUser(), user); // at once, without waiting
    StateRecorder states(*auth);
    QVERIFY(states.events.isEmpty()); // never inside listen()
    QVERIFY(TestSupport::waitUntil([&] { return !states.events.isEmpty(); }));
    QCOMPARE(states.events, QList<std::optional<AuthUser>>{user});

    QCOMPARE(failureCode(auth->signOut()), QString());
    // The recorder outlives this service and is not attached to the next one.
    auth.reset();
    auth = open();
    QCOMPARE(auth->currentUser(), std::nullopt);
}

void TestLocalAuthService::stateStreamFollowsSignInSignOutAndDeletion() {
    auto auth = open();
    StateRecorder states(*auth);
    // A new listener first gets the current state, here no user. Waiting for it fixes the start of
    // the sequence compared below.
    QVERIFY(TestSupport::waitUntil([&] { return states.events.size() == 1; }));
    QCOMPARE(states.events.first(), std::nullopt);

    QCOMPARE(failureCode(auth->createUserWithEmailAndPassword(Email, Password)), QString());
    const std::optional<AuthUser> user = auth->currentUser();
    QCOMPARE(failureCode(auth->signOut()), QString());
    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, Password)), QString());

    StateRecorder late(*auth); // a later listener starts from the current state
    QVERIFY(TestSupport::waitUntil([&] { return late.events.size() == 1; }));
    QCOMPARE(late.events.first(), user);

    QCOMPARE(failureCode(auth->deleteCurrentUser()), QString());
    // The initial state plus sign-up, sign-out, sign-in and deletion make five events. The late
    // listener joined after the sign-in and so has only that user and the deletion.
    QVERIFY(TestSupport::waitUntil([&] { return states.events.size() == 5; }));
    using States = QList<std::optional<AuthUser>>;
    QCOMPARE(states.events, (States{std::nullopt, user, std::nullopt, user, std::nullopt}));
    QCOMPARE(late.events, (States{user, std::nullopt}));

    states.subscription.cancel();
    QCOMPARE(failureCode(auth->createUserWithEmailAndPassword(Email, Password)), QString());
    // The remaining listener getting its third event proves that the new sign-up was delivered, so
    // the unchanged count of the cancelled one means something.
    QVERIFY(TestSupport::waitUntil([&] { return late.events.size() == 3; }));
    QCOMPARE(states.events.size(), 5); // nothing after cancel
}

void TestLocalAuthService::reauthenticate_data() {
    QTest::addColumn<AuthCredential>("credential");
    QTest::addColumn<QString>("code");
    // An empty code stands for success; QString compares an empty and a null string as equal.
    QTest::newRow("own e-mail and password")
        << AuthCredential::emailPassword(Email, Password) << "";
    QTest::newRow("own e-mail in other case")
        << AuthCredential::emailPassword(Email.toLower(), Password) << "";
    QTest::newRow("wrong password")
        << AuthCredential::emailPassword(Email, QStringLiteral("guess")) << "wrong-password";
    // Both accounts share the same password, so the refusal can only come from the e-mail not
    // being the signed-in user's.
    QTest::newRow("another user's credential")
        << AuthCredential::emailPassword(OtherEmail, Password) << "user-mismatch";
    // Gives the same code as another existing account, not user-not-found as a sign-in would.
    QTest::newRow("unknown e-mail")
        << AuthCredential::emailPassword(QStringLiteral("nobody@example.com"), Password)
        << "user-mismatch";
}

void TestLocalAuthService::reauthenticate() {
    QFETCH(AuthCredential, credential);
    QFETCH(QString, code);
    auto auth = openWithAccounts(true);
    const std::optional<AuthUser> user = auth->currentUser();
    QCOMPARE(user->email, Email);

    QCOMPARE(failureCode(auth->reauthenticate(credential)), code);
    QCOMPARE(auth->currentUser(), user); // re-authentication never changes the user
}

void TestLocalAuthService::reauthenticationFailuresCountTowardLock() {
    auto auth = openWithAccounts(true);
    const auto wrong = AuthCredential::emailPassword(Email, QStringLiteral("guess"));
    // The clock stands still, so all five failures fall in one instant and within the window.
    for (int attempt = 1; attempt <= 5; ++attempt)
        QCOMPARE(failureCode(auth->reauthenticate(wrong)), "wrong-password");
    QCOMPARE(failureCode(auth->reauthenticate(AuthCredential::emailPassword(Email, Password))),
             "too-many-requests");
    // The lock does not stop the user from signing out, and signing out does not lift it: sign-in
    // shares the same failure count.
    QCOMPARE(failureCode(auth->signOut()), QString());
    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, Password)), "too-many-requests");
}

void TestLocalAuthService::deleteRemovesAccountAndSession() {
    auto auth = open();
    QCOMPARE(failureCode(auth->createUserWithEmailAndPassword(Email, Password)), QString());
    const QString deletedUid = auth->currentUser()->uid;
    QCOMPARE(failureCode(auth->deleteCurrentUser()), QString());
    QCOMPARE(auth->currentUser(), std::nullopt);
    QCOMPARE(accountCount(), 0);

    auth.reset();
    auth = open();
    QCOMPARE(auth->currentUser(), std::nullopt);
    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, Password)), "user-not-found");
    // The e-mail is free again, for a new account.
    QCOMPARE(failureCode(auth->createUserWithEmailAndPassword(Email, Password)), QString());
    // The new account gets a new uid, so data kept under the old one is not taken over with the
    // e-mail.
    QVERIFY(auth->currentUser()->uid != deletedUid);
}

void TestLocalAuthService::operationsWithoutUserFail() {
    auto auth = open();
    QCOMPARE(failureCode(auth->deleteCurrentUser()), "no-current-user");
    QCOMPARE(failureCode(auth->reauthenticate(AuthCredential::emailPassword(Email, Password))),
             "no-current-user");
    QCOMPARE(failureCode(auth->signOut()), QString()); // signing out twice is harmless
}

// The service is opened with a path only, so it has nothing to check a Google credential with and
// refuses it both for re-authentication and for sign-in.
void TestLocalAuthService::googleCredentialNeedsAVerifier() {
    auto auth = openWithAccounts(true);
    const auto google = AuthCredential::google(QStringLiteral("access"), QStringLiteral("id"));
    QCOMPARE(failureCode(auth->reauthenticate(google)), "google-sign-in-unavailable");

    QCOMPARE(failureCode(auth->signOut()), QString());
    QCOMPARE(failureCode(auth->signInWithCredential(google)), "google-sign-in-unavailable");
    QCOMPARE(auth->currentUser(), std::nullopt);
    // An e-mail credential goes the e-mail way.
    QCOMPARE(
        failureCode(auth->signInWithCredential(AuthCredential::emailPassword(Email, Password))),
        QString());
}

void TestLocalAuthService::passwordIsStoredOnlyAsArgon2idHash() {
    // Long, unusual strings with capitals: a match in the file could hardly be chance, and the
    // lower-case form searched for below differs from the original.
    const QString secret = QStringLiteral("Tr0ub4dor&3-xyzzy");
    const QString wrongGuess = QStringLiteral("plugh-Wr0ngGuess");
    auto auth = open();
    QCOMPARE(failureCode(auth->createUserWithEmailAndPassword(Email, secret)), QString());
    QCOMPARE(failureCode(auth->signOut()), QString());
    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, wrongGuess)), "wrong-password");
    QCOMPARE(failureCode(auth->signInWithEmailAndPassword(Email, secret)), QString());

    const QFileDevice::Permissions OthersMayAccess =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QByteArray bytes;
    // The service is still open, so recent writes may be only in the write-ahead log. Closing it
    // first would let SQLite fold the log into the main file and remove it, and opening "-wal"
    // here would fail.
    for (const QString& name : {path(), path() + QStringLiteral("-wal")}) {
        QFile file(name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        // Neither file may give the group or others any access, since the log holds the same data
        // as the database.
        QCOMPARE(file.permissions() & OthersMayAccess, QFileDevice::Permissions());
        bytes += file.readAll();
    }
    QVERIFY(bytes.contains("$argon2id$"));
    for (const QString& password : {secret, wrongGuess}) {
        const QByteArray utf8 = password.toUtf8();
        // Plain and easily reversed encodings. The secret has 17 bytes, so it is searched for as
        // 34 bytes of UTF-16, 34 hex digits, and Base64 of 24 characters or 23 without the closing
        // "=". The unpadded form also catches Base64 stored without padding.
        const QByteArray forms[] = {
            utf8,
            QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2),
            utf8.toHex(),
            utf8.toHex().toUpper(),
            utf8.toBase64(),
            utf8.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals),
            password.toLower().toUtf8(),
        };
        for (const QByteArray& form : forms)
            QVERIFY2(!bytes.contains(form), form.constData());
    }
}

void TestLocalAuthService::unusableFileGivesClearError_data() {
    QTest::addColumn<QByteArray>("content"); // written to the file; empty: make a folder
    QTest::addColumn<QString>("cause");
    // 39 bytes repeated 64 times make 2496, well past SQLite's 100-byte header, so the content is
    // judged as a database and refused. An empty file would be accepted as a new database.
    QTest::newRow("text file")
        << QByteArray("BEGIN:VCALENDAR\nthis is not a database\n").repeated(64)
        << "file is not a database";
    QTest::newRow("a folder") << QByteArray() << "unable to open database file";
}

void TestLocalAuthService::unusableFileGivesClearError() {
    QFETCH(QByteArray, content);
    QFETCH(QString, cause);
    if (content.isEmpty()) {
        QVERIFY(QDir().mkpath(path()));
    } else {
        // Going out of scope closes the file, so the content is on disk before open() reads it.
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QString message;
    // If open() does not throw, message stays empty and the checks below fail.
    try {
        open();
    } catch (const AppError& e) {
        message = e.text();
    }
    // The message has to name the file as well as the cause, so that a user can tell which file to
    // look at.
    QVERIFY2(message.contains(path()), qPrintable(message));
    QVERIFY2(message.contains(cause), qPrintable(message));
    if (!content.isEmpty()) { // nothing written to someone else's file
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
}

// The block lets the first Backend go out of scope before its files are replaced; it is declared
// after the registry and so destroyed before it.
void TestLocalAuthService::backendRegistersAccountsOrReportsTheFile() {
    {
        PluginRegistry registry;
        Backend backend(m_dir->path(), registry);
        QCOMPARE(registry.startupError(), QString());
        QVERIFY(registry.get<AuthService>(PluginRegistry::AuthName));
        QVERIFY(registry.get<GoogleSignIn>(PluginRegistry::GoogleSignInName));
        // Compares the order as well as the names, so a service added to Backend or registered
        // elsewhere in the sequence has to be entered here.
        QCOMPARE(
            registry.names(),
            (QStringList{PluginRegistry::DocumentDatabaseName, PluginRegistry::AuthName,
                         PluginRegistry::BackendCoreName, PluginRegistry::GoogleSignInName,
                         PluginRegistry::AppInfoName, PluginRegistry::AppFoldersName,
                         PluginRegistry::PreferencesName, PluginRegistry::DesktopAppearanceName}));
        QVERIFY(QFile::exists(path()));
    }
    QFile::remove(path());
    // A log left from the old database must not be picked up beside the new file. The results are
    // ignored because SQLite may already have removed both files.
    QFile::remove(path() + QStringLiteral("-wal"));
    QFile::remove(path() + QStringLiteral("-shm"));
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    // The variable stays in scope to the end of the test, so the buffered bytes have to be written
    // out before Backend opens the file.
    file.close();

    PluginRegistry registry;
    // Unlike opening the service directly, this must not throw: the accounts service stays
    // unregistered and the reason goes to startupError().
    Backend backend(m_dir->path(), registry);
    QVERIFY(!registry.get<AuthService>(PluginRegistry::AuthName));
    QVERIFY2(registry.startupError().contains(path()), qPrintable(registry.startupError()));
    QVERIFY2(registry.startupError().contains(QStringLiteral("file is not a database")),
             qPrintable(registry.startupError()));
}

// Supplies main() with the application object that the event loops in waitFor and waitUntil need.
// The .moc file is included because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestLocalAuthService)
#include "tst_local_auth_service.moc"
