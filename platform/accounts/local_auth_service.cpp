/*
 * Signs users in by e-mail and password or by a Google ID token, and keeps accounts and the
 * session in one file. The public coroutines check their input first, then pass a lambda to
 * onStore, which runs it on the worker with the AccountStore; the free functions hold the rules
 * those lambdas apply. signInOnStore leads the result back: the lambda saves the session, then
 * setCurrentUser updates m_current and tells the listeners. The file is thus written before memory
 * changes, and a refused or failed call leaves the current user as it was.
 */
#include "local_auth_service.h"

#include "account_store.h"
#include "password_hash.h"

#include <platform/common/google_sign_in_errors.h>
#include <platform/common/id_token_check.h>

#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QPointer>
#include <SQLiteCpp/Exception.h>
#include <algorithm>
#include <sodium.h>

namespace {

// The text of the weak-password error repeats this number, so change both together.
constexpr int MinPasswordLength = 6;
constexpr int UserIdLength = 28;
// Brute-force limit: this many wrong passwords for one e-mail within the window lock
// sign-in for that e-mail for one more window after the last of them.
constexpr int MaxFailedAttempts = 5;
// 15 min * 60 s * 1000 ms * 1000 us = 900,000,000 microseconds, the unit of the store's times. The
// too-many-requests text also says 15 minutes.
constexpr qint64 FailureWindowMicros = 15LL * 60 * 1000 * 1000;

const QString PasswordProvider = QStringLiteral("password");
const QString GoogleProvider = QStringLiteral("google.com");

// Both texts are read as Latin-1, so keep them to ASCII; other characters in a UTF-8 source would
// come out garbled.
AuthError authError(const char* code, const char* message) {
    return AuthError(QString::fromLatin1(code), QString::fromLatin1(message));
}

void initSodium() {
    // sodium_init() gives 0 the first time, 1 when already initialised and -1 on failure, hence
    // ">= 0". The static keeps the result, so after a failure each further call throws as well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw AppError(QStringLiteral("The cryptography library could not be initialised."));
}

// One "@", a non-empty local part, a domain of at least two non-empty labels, no spaces.
bool isValidEmail(const QString& email) {
    if (email.count(u'@') != 1)
        return false;
    // Control characters are tested apart from spaces, since most of them do not count as spaces.
    if (std::any_of(email.begin(), email.end(),
                    [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }))
        return false;
    const qsizetype at = email.indexOf(u'@');
    const QStringView domain = QStringView(email).mid(at + 1);
    const auto labels = domain.split(u'.');
    return at > 0 && labels.size() >= 2 &&
           std::none_of(labels.begin(), labels.end(), [](QStringView l) { return l.isEmpty(); });
}

void requireValidEmail(const QString& email) {
    if (!isValidEmail(email))
        throw authError("invalid-email", "The e-mail address is not valid.");
}

// Counted in characters (code points), not UTF-16 units.
void requireStrongPassword(const QString& password) {
    // An emoji outside the basic plane takes two UTF-16 units but counts once here: three of them
    // have a QString size of 6, yet are refused as 3 characters.
    if (QStringView(password).toUcs4().size() < MinPasswordLength)
        throw authError("weak-password", "The password must be at least 6 characters long.");
}

// Random ids are not checked against the store: 28 characters out of 62 give about 166 bits, so a
// repeat is not to be expected.
QString newUserId() {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The characters start out undefined; the loop writes each of them.
    QString id(UserIdLength, Qt::Uninitialized);
    for (QChar& c : id)
        c = QLatin1Char(alphabet[randombytes_uniform(sizeof(alphabet) - 1)]);
    return id;
}

// Example: wrong passwords at 12:00, 12:01, 12:02, 12:03 and 12:04 make addFailure return 5, which
// locks the e-mail until 12:19. The fifth attempt itself is still answered with wrong-password;
// the next one gets too-many-requests.
void recordFailure(AccountStore& store, const QString& email, qint64 now) {
    if (store.addFailure(email, now, now - FailureWindowMicros) < MaxFailedAttempts)
        return;
    store.lock(email, now + FailureWindowMicros);
    qCWarning(lcAuth) << "sign-in locked after" << MaxFailedAttempts << "wrong passwords";
}

// The account behind an e-mail and password, or the AuthError that refuses it. Wrong
// passwords count toward the lock; the right one clears the count.
StoredAccount checkPassword(AccountStore& store, const QString& email, const QString& password,
                            qint64 now) {
    // Tested before the password, so during a lock even the right one is refused and no slow hash
    // is computed. An e-mail never locked gives 0, which is not above the current time.
    if (store.lockedUntil(email) > now)
        throw authError("too-many-requests",
                        "Too many failed sign-in attempts. Try again in 15 minutes.");
    std::optional<StoredAccount> account = store.findByEmail(email);
    if (!account)
        throw authError("user-not-found", "There is no account with this e-mail address.");
    // An account made through Google has an empty hash, which matches no password, so the attempt
    // ends here and counts as a failure.
    if (!PasswordHash::matches(account->passwordHash, password)) {
        recordFailure(store, email, now);
        throw authError("wrong-password", "The password is wrong.");
    }
    // Reported only after the right password. The failure count is left as it is in this case.
    if (account->disabled)
        throw authError("user-disabled", "This account has been disabled.");
    store.clearFailures(email);
    return *account;
}

// The user signed in when the program last ran; a disabled account stays signed out.
std::optional<AuthUser> restoreSession(AccountStore& store) {
    const std::optional<QString> uid = store.sessionUid();
    if (!uid)
        return std::nullopt;
    const std::optional<StoredAccount> account = store.findById(*uid);
    // The session can outlast its account's right to sign in. Clearing it means that an account
    // enabled again later still has to sign in anew.
    if (!account || account->disabled) {
        store.clearSession();
        return std::nullopt;
    }
    return account->user;
}

AuthError noCurrentUser() {
    return authError("no-current-user", "No user is signed in.");
}

AuthError userMismatch() {
    return authError("user-mismatch", "The credential belongs to a different user.");
}

// The account linked to the Google user, made on first use from the token's profile. An
// e-mail that already has an account is not linked silently: whoever holds the Google
// account need not be the one who chose that password.
StoredAccount googleAccount(AccountStore& store, const IdTokenClaims& claims, qint64 now) {
    // The subject decides, not the e-mail, so a Google user whose address has changed still finds
    // the same account. The stored profile is not updated from the token. A disabled account is
    // returned too; the caller has to test for that.
    if (std::optional<StoredAccount> linked = store.findByGoogleSubject(claims.subject))
        return *linked;
    // A token without an e-mail skips this test and gets an account with an empty address.
    if (!claims.email.isEmpty() && store.findByEmail(claims.email))
        throw authError("account-exists-with-different-credential",
                        "An account with this e-mail address already exists; sign in with "
                        "its password.");
    // passwordHash stays empty, so this account cannot be entered with a password.
    StoredAccount account;
    account.user.uid = newUserId();
    account.user.email = claims.email;
    account.user.displayName = claims.displayName;
    account.user.photoUrl = claims.photoUrl;
    account.user.providerIds = {GoogleProvider};
    account.googleSubject = claims.subject;
    store.insert(account, now);
    qCInfo(lcAuth) << "account created for a Google user" << account.user.uid;
    return account;
}

} // namespace

LocalAuthService::LocalAuthService(const QString& path, QObject* parent)
    : LocalAuthService(path, false, parent) {}

LocalAuthService::LocalAuthService(const QString& path, bool readOnly, QObject* parent)
    : AuthService(parent) {
    // Must come before the first password hash or user id is made.
    initSodium();
    // Carries an exception from the worker to this thread. The lambda may hold it by reference
    // because runBlocking() returns only after the lambda has ended.
    std::exception_ptr failure;
    // Start-up: the first screen depends on the restored user, so wait for it.
    m_worker.runBlocking([this, path, readOnly, &failure] {
        try {
            m_store = std::make_unique<AccountStore>(path, readOnly);
            m_current = restoreSession(*m_store);
        } catch (const SQLite::Exception& e) {
            // When a constructor throws, its destructor does not run, so a store that was already
            // open is closed here, still on the worker.
            m_store.reset();
            failure = std::make_exception_ptr(
                AppError(QStringLiteral("The account file %1 could not be opened: %2.")
                             .arg(path, QString::fromUtf8(e.what()))));
        } catch (...) {
            // Other errors, such as the AppError for a file of a newer version, go on unchanged.
            m_store.reset();
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
    qCInfo(lcAuth) << "accounts opened; signed in:" << m_current.has_value();
}

// Takes ownership and destroys the previous verifier, so set it before a Google sign-in starts.
// Until then verifyGoogle() refuses.
void LocalAuthService::setIdTokenVerifier(std::unique_ptr<IdTokenCheck> verifier) {
    m_verifier = std::move(verifier);
}

LocalAuthService::~LocalAuthService() {
    // Close the file on the worker, after the work already queued there.
    m_worker.runBlocking([this] { m_store.reset(); });
}

// Runs fn(AccountStore&) on the worker; a failing file becomes an AuthError. Callers keep
// the task in a variable before co_await: GCC 12 destroys the temporaries of a co_await
// expression (here the lambda's captured texts) twice.
template <typename F> auto LocalAuthService::onStore(F fn) {
    // The job holds the plain store pointer and not the service, so it touches no member. The
    // pointer stays valid for queued jobs because the destructor closes the store behind them.
    return m_worker.run([store = m_store.get(), fn = std::move(fn)]() {
        try {
            // An AuthError thrown by fn passes through as it is; only errors of the file are
            // translated below.
            return fn(*store);
        } catch (const SQLite::Exception& e) {
            qCWarning(lcAuth) << "account file failed:" << e.what();
            throw AuthError(QStringLiteral("internal-error"),
                            QStringLiteral("The account file could not be used: %1.")
                                .arg(QString::fromUtf8(e.what())));
        }
    });
}

// fn must save the session itself and return the user. `done` is kept as a bare pointer while the
// coroutine is suspended, so pass a string literal.
template <typename F> QCoro::Task<> LocalAuthService::signInOnStore(F fn, const char* done) {
    QPointer self(this);
    auto signIn = onStore(std::move(fn));
    const AuthUser user = co_await signIn;
    // The service may have been deleted during the wait. The session is already in the file, so
    // the next start restores it.
    if (!self)
        co_return;
    qCInfo(lcAuth) << done << user.uid;
    setCurrentUser(user);
}

Stream<std::optional<AuthUser>> LocalAuthService::authStateChanges() {
    return m_listeners.stream(this, [this] { return m_current; });
}

void LocalAuthService::setCurrentUser(std::optional<AuthUser> user) {
    // Set before publishing, so that a listener asking currentUser() sees the new state.
    m_current = std::move(user);
    m_listeners.publish(m_current);
}

QCoro::Task<> LocalAuthService::signInWithEmailAndPassword(QString email, QString password) {
    // A malformed address is refused before it reaches the store and so adds no failed attempt.
    requireValidEmail(email);
    const qint64 now = Clock::nowMicros();
    auto signIn = signInOnStore(
        [email, password, now](AccountStore& store) {
            // A refusal throws here, before setSession(), so an earlier session stays in the file.
            const StoredAccount account = checkPassword(store, email, password, now);
            store.setSession(account.user.uid, now);
            return account.user;
        },
        "signed in");
    co_await signIn;
}

QCoro::Task<> LocalAuthService::createUserWithEmailAndPassword(QString email, QString password) {
    requireValidEmail(email);
    requireStrongPassword(password);
    const qint64 now = Clock::nowMicros();
    auto create = signInOnStore(
        [email, password, now](AccountStore& store) {
            // The test and the insert are one job on the worker, so no other job can take the
            // address in between. A taken address is also refused before the slow hashing.
            if (store.findByEmail(email))
                throw authError("email-already-in-use",
                                "An account with this e-mail address already exists.");
            StoredAccount account;
            account.user.uid = newUserId();
            account.user.email = email;
            account.user.providerIds = {PasswordProvider};
            account.passwordHash = PasswordHash::make(password);
            store.insert(account, now);
            store.setSession(account.user.uid, now);
            return account.user;
        },
        "account created and signed in");
    co_await create;
}

QCoro::Task<> LocalAuthService::signInWithCredential(AuthCredential credential) {
    switch (credential.kind) {
    case AuthCredential::Kind::EmailPassword: {
        auto signIn = signInWithEmailAndPassword(credential.email, credential.password);
        co_await signIn;
        co_return;
    }
    case AuthCredential::Kind::Google: {
        auto signIn = signInWithGoogle(std::move(credential));
        co_await signIn;
        co_return;
    }
    }
}

QCoro::Task<IdTokenClaims> LocalAuthService::verifyGoogle(AuthCredential credential) {
    // Google sign-in and Google re-authentication both come through here, so both are refused
    // without a verifier.
    if (!m_verifier)
        throw googleSignInNotConfigured();
    auto verify = m_verifier->verify(credential.idToken, credential.nonce);
    co_return co_await verify;
}

QCoro::Task<> LocalAuthService::signInWithGoogle(AuthCredential credential) {
    QPointer self(this);
    auto verify = verifyGoogle(std::move(credential));
    const IdTokenClaims claims = co_await verify;
    // Nothing has been written yet: without the service, the verified token has no effect.
    if (!self)
        co_return;
    // Read after the verification, so that the wait for it does not make the stored times too old.
    const qint64 now = Clock::nowMicros();
    auto signIn = signInOnStore(
        [claims, now](AccountStore& store) {
            const StoredAccount account = googleAccount(store, claims, now);
            // googleAccount() does not look at this flag, so it is tested here, before a session
            // is saved.
            if (account.disabled)
                throw authError("user-disabled", "This account has been disabled.");
            store.setSession(account.user.uid, now);
            return account.user;
        },
        "signed in with Google");
    co_await signIn;
}

QCoro::Task<> LocalAuthService::signOut() {
    QPointer self(this);
    auto clear = onStore([](AccountStore& store) { store.clearSession(); });
    // If the file cannot be written, this throws and the user stays signed in, in memory as in the
    // file.
    co_await clear;
    if (!self)
        co_return;
    qCInfo(lcAuth) << "signed out";
    setCurrentUser(std::nullopt);
}

// Confirms the identity of the current user without changing the session or m_current.
QCoro::Task<> LocalAuthService::reauthenticate(AuthCredential credential) {
    if (!m_current)
        throw noCurrentUser();
    // A copy, since m_current may change while the checks are awaited.
    const AuthUser current = *m_current;
    if (credential.kind == AuthCredential::Kind::Google) {
        auto check = reauthenticateWithGoogle(current, std::move(credential));
        co_await check;
        co_return;
    }
    // Compared by key, so letter case does not matter. Another user's address is refused here,
    // before checkPassword() could count a failure against it.
    if (AccountStore::emailKey(credential.email) != AccountStore::emailKey(current.email))
        throw userMismatch();
    const qint64 now = Clock::nowMicros();
    auto check = onStore([current, password = credential.password, now](AccountStore& store) {
        // The same lock and failure count apply as at sign-in. The uid is compared as well,
        // because the address may meanwhile belong to a newer account.
        if (checkPassword(store, current.email, password, now).user.uid != current.uid)
            throw userMismatch();
    });
    co_await check;
    qCInfo(lcAuth) << "re-authenticated" << current.uid;
}

QCoro::Task<> LocalAuthService::reauthenticateWithGoogle(AuthUser current,
                                                         AuthCredential credential) {
    QPointer self(this);
    auto verify = verifyGoogle(std::move(credential));
    const IdTokenClaims claims = co_await verify;
    // Throws where the sign-in methods just return: a normal end would tell the caller that the
    // user was confirmed.
    if (!self)
        throw noCurrentUser();
    // Compares the subject stored for this uid; the token's e-mail plays no part.
    auto check = onStore([uid = current.uid, subject = claims.subject](AccountStore& store) {
        const std::optional<StoredAccount> account = store.findById(uid);
        if (!account || account->googleSubject != subject)
            throw userMismatch();
    });
    co_await check;
    qCInfo(lcAuth) << "re-authenticated with Google" << current.uid;
}

QCoro::Task<> LocalAuthService::deleteCurrentUser() {
    if (!m_current)
        throw noCurrentUser();
    QPointer self(this);
    const QString uid = m_current->uid;
    auto remove = onStore([uid](AccountStore& store) { store.remove(uid); });
    co_await remove;
    if (!self)
        co_return;
    qCInfo(lcAuth) << "account deleted" << uid;
    // Someone else may have signed in while the removal was waiting; that user stays.
    if (m_current && m_current->uid == uid)
        setCurrentUser(std::nullopt);
}
