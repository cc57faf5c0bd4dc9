/*
 * Turns the server's SQL account functions into the app's sign-in interface and holds the
 * signed-in user. Requests are coroutines that hand statements to PgConnection and, where the
 * answer matters, read its first row; an error code in it is thrown as an AuthError. The
 * constructor fills token and user from the saved session, and after that they change only in
 * setSession(), which updates connection, saved session and m_current before it tells anyone. The
 * service can be destroyed during a wait, so code that goes on to use it checks a QPointer first.
 */
#include "pg_auth_service.h"

#include "pg_connection.h"
#include "server_session_file.h"

#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QPointer>
#include <algorithm>

namespace {

// The texts of the codes the server's sign-in functions give.
AuthError authError(const QString& code) {
    static const QHash<QString, QString> messages{
        {"invalid-credential", "The e-mail address or the password is wrong."},
        {"invalid-email", "The e-mail address is not valid."},
        {"user-disabled", "This account has been disabled."},
        {"too-many-requests", "Too many failed sign-in attempts. Try again in 15 minutes."},
        {"try-again", "Another sign-in to this account is under way. Try again in a moment."},
        {"attempt-not-found", "The sign-in did not go through. Try again."},
        {"requires-recent-login", "Enter your password again to confirm."},
        {"email-already-in-use", "An account with this e-mail address already exists."},
        {"weak-password", "The password must be at least 6 characters long."},
        {"user-mismatch", "The credential belongs to a different user."},
        {"operation-not-allowed", "This server does not offer Google sign-in; sign in with "
                                  "e-mail and password."},
        {"no-current-user", "No user is signed in."},
        {"invalid-id-token", "The Google sign-in could not be verified by the server."},
        {"account-exists-with-different-credential",
         "An account with this e-mail address already exists; sign in with its password."},
    };
    // A code without a text here still reaches the caller unchanged, with the general message
    // beside it.
    return AuthError(code, messages.value(code, QStringLiteral("The server refused the sign-in.")));
}

// A server that cannot be reached, or does not answer in time, is a network failure to the
// sign-in screen.
AuthError asAuthError(const DatabaseError& error) {
    // Both codes become one, so the message is what still tells a timeout from a lost connection.
    if (error.code() == QLatin1String("unavailable") ||
        error.code() == QLatin1String("deadline-exceeded"))
        return AuthError(QStringLiteral("network-request-failed"), error.message());
    // The server refused the token, so the text for a missing user is used instead of the
    // database's own.
    if (error.code() == QLatin1String("unauthenticated"))
        return authError(QStringLiteral("no-current-user"));
    return AuthError(QStringLiteral("internal-error"), error.message());
}

// Lets DatabaseErrors come out as AuthErrors; other exceptions pass through as they are. The task
// is taken by value, so it lives in this coroutine's frame until the answer has come.
template <typename T> QCoro::Task<T> asAuth(QCoro::Task<T> task) {
    try {
        co_return co_await task;
    } catch (const DatabaseError& e) {
        throw asAuthError(e);
    }
}

// A null QString gives a null QByteArray, which PgConnection sends as SQL NULL; an empty QString
// is sent as an empty text.
QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

} // namespace

// The connection is held by reference and has to outlive the service.
PgAuthService::PgAuthService(PgConnection& connection, std::unique_ptr<ServerSessionFile> session,
                             QObject* parent)
    : AuthService(parent)
    , m_connection(connection)
    , m_session(std::move(session)) {
    // Set directly, not through setSession(): the data just came from the session store, so
    // nothing needs saving, and nobody is listening yet.
    if (const auto restored = m_session->load()) {
        m_connection.setToken(restored->token);
        m_current = restored->user;
    }
    // Several operations sent with the same ended token can each report it. The first report
    // clears m_current, and the later ones stop at the check.
    connect(&m_connection, &PgConnection::sessionEnded, this, [this] {
        if (!m_current)
            return;
        qCInfo(lcAuth) << "the server ended the session";
        setSession({}, std::nullopt);
    });
    // This comes with each reconnect too, so a changed profile or an ended session is noticed
    // after an outage as well.
    connect(&m_connection, &PgConnection::connected, this, [this] { confirmSession(); });
    qCInfo(lcAuth) << "server accounts; signed in:" << m_current.has_value();
}

PgAuthService::~PgAuthService() = default;

Stream<std::optional<AuthUser>> PgAuthService::authStateChanges() {
    return m_listeners.stream(this, [this] { return m_current; });
}

// Both comparisons are made before the old value is overwritten, and both signals go out after
// everything is stored, so a listener that asks for the user or the token gets the new one.
// Signing out is an empty token with no user.
void PgAuthService::setSession(const QString& token, std::optional<AuthUser> user) {
    const bool tokenChanged = token != m_connection.token();
    m_connection.setToken(token);
    m_session->save(user ? std::optional(ServerSessionFile::Session{token, *user}) : std::nullopt);
    const bool userChanged = user != m_current;
    m_current = std::move(user);
    // A slot of sessionChanged() may destroy the service, so m_listeners is touched only if it is
    // still there.
    QPointer self(this);
    if (tokenChanged)
        emit sessionChanged();
    if (self && userChanged)
        m_listeners.publish(m_current);
}

// Reads the account behind the token and stores it under that same token, so sessionChanged()
// stays quiet and listeners hear of it only when the user's data differ.
QCoro::Task<> PgAuthService::confirmSession() {
    if (!m_current)
        co_return;
    QPointer self(this);
    // The call may stand outside the try block: a failure inside the coroutine is kept in the task
    // and thrown at the co_await.
    auto read = m_connection.run({{"SELECT uid, email, display_name, photo_url, "
                                   "array_to_string(providers, ',') FROM lumera.current_account()",
                                   {}}});
    try {
        const auto results = co_await read;
        const PgConnection::Row row = results.value(0).rows.value(0);
        // The user may have signed out during the wait, and storing the answer would bring them
        // back. An answer without a full row leaves the restored user as it is.
        if (!self || !self->m_current || row.size() < 5)
            co_return;
        AuthUser user{QString::fromUtf8(row[0]), QString::fromUtf8(row[1]),
                      QString::fromUtf8(row[2]), QString::fromUtf8(row[3]),
                      QString::fromUtf8(row[4]).split(u',', Qt::SkipEmptyParts)};
        self->setSession(self->m_connection.token(), user);
    } catch (const DatabaseError&) {
        // An ended session signs out through sessionEnded; a lost connection retries.
    }
}

// Expects the seven columns of signInColumns in their order: 0 is the error, 1 the token, 2 to 6
// the user. Every throw comes before setSession(), so a failed sign-in leaves an earlier session
// in place.
QCoro::Task<> PgAuthService::signInWith(QByteArray sql, QList<QByteArray> parameters) {
    QPointer self(this);
    auto run = asAuth(m_connection.run({{std::move(sql), std::move(parameters)}}));
    const QList<PgConnection::Result> results = co_await run;
    const PgConnection::Row row = results.value(0).rows.value(0);
    // value(0) of an empty list gives an empty row, so a missing result, a missing row and a short
    // row all end here.
    if (row.size() < 7)
        throw AuthError(QStringLiteral("internal-error"),
                        QStringLiteral("The server gave no sign-in result."));
    if (!row[0].isNull())
        throw authError(QString::fromUtf8(row[0]));
    if (!self)
        co_return;
    // The providers arrive as one text: "a,b" becomes two entries, and an empty text becomes none
    // instead of one empty entry.
    AuthUser user{QString::fromUtf8(row[2]), QString::fromUtf8(row[3]), QString::fromUtf8(row[4]),
                  QString::fromUtf8(row[5]),
                  QString::fromUtf8(row[6]).split(u',', Qt::SkipEmptyParts)};
    qCInfo(lcAuth) << "signed in on the server" << user.uid;
    self->setSession(QString::fromUtf8(row[1]), std::move(user));
}

// The server checks a password in one transaction and tells the outcome in the next, so
// that only a check that was recorded is ever told: this gives the attempt's id.
QCoro::Task<QByteArray> PgAuthService::beginAttempt(QByteArray function, QString email,
                                                    QString password) {
    // A function name cannot be a bound parameter, so it is joined into the SQL and must come from
    // a literal, as it does in both callers. E-mail and password are bound.
    auto run = asAuth(m_connection.run(
        {{"SELECT error, attempt FROM " + function + "($1, $2)", {utf8(email), utf8(password)}}}));
    const QList<PgConnection::Result> results = co_await run;
    const PgConnection::Row row = results.value(0).rows.value(0);
    // One of the two columns has to be filled: an error code, or the id to fetch the outcome with.
    if (row.size() < 2 || (row[0].isNull() && row[1].isNull()))
        throw AuthError(QStringLiteral("internal-error"),
                        QStringLiteral("The server gave no sign-in attempt."));
    if (!row[0].isNull())
        throw authError(QString::fromUtf8(row[0]));
    co_return row[1];
}

// signInWith() reads these columns by position, so a change here has to be made there too.
constexpr const char* signInColumns =
    "SELECT error, token, uid, email, display_name, photo_url, array_to_string(providers, ',') ";

// Each run() is a transaction of its own, so the first call is complete before its attempt id goes
// into the second.
QCoro::Task<> PgAuthService::signInWithEmailAndPassword(QString email, QString password) {
    QPointer self(this);
    auto begin = beginAttempt("lumera.sign_in_begin", email, password);
    const QByteArray attempt = co_await begin;
    if (!self)
        co_return;
    auto finish =
        signInWith(QByteArray(signInColumns) + "FROM lumera.sign_in_finish($1)", {attempt});
    co_await finish;
}

// Signing up answers with the same columns as signing in, so the new user is signed in at once, in
// one call.
QCoro::Task<> PgAuthService::createUserWithEmailAndPassword(QString email, QString password) {
    auto signUp = signInWith(QByteArray(signInColumns) + "FROM lumera.sign_up($1, $2)",
                             {utf8(email), utf8(password)});
    co_await signUp;
}

QCoro::Task<> PgAuthService::signInWithCredential(AuthCredential credential) {
    if (credential.kind == AuthCredential::Kind::EmailPassword) {
        auto signIn = signInWithEmailAndPassword(credential.email, credential.password);
        co_await signIn;
        co_return;
    }
    // Any kind other than e-mail and password is taken as a Google credential. The server verifies
    // the ID token and gives a session of its own.
    auto signIn = signInWith(QByteArray(signInColumns) + "FROM lumera.sign_in_with_google($1, $2)",
                             {utf8(credential.idToken), utf8(credential.nonce)});
    co_await signIn;
}

// Signed out here even when the server cannot be told; the token is then forgotten.
QCoro::Task<> PgAuthService::signOut() {
    QPointer self(this);
    // The token is cleared only after the wait, because send() passes on the token that is set at
    // that moment and the server needs it to know which session to end.
    auto run = m_connection.run({{"SELECT lumera.sign_out()", {}}});
    try {
        co_await run;
    } catch (const DatabaseError& e) {
        qCWarning(lcAuth) << "the server was not told of the sign-out:" << e.code();
    }
    if (!self)
        co_return;
    qCInfo(lcAuth) << "signed out";
    self->setSession({}, std::nullopt);
}

// Confirms the password without touching token or user. The checks at the top throw inside a
// coroutine, so the caller meets them at its co_await like the server's errors.
QCoro::Task<> PgAuthService::reauthenticate(AuthCredential credential) {
    if (!m_current)
        throw authError(QStringLiteral("no-current-user"));
    if (credential.kind == AuthCredential::Kind::Google)
        throw authError(QStringLiteral("operation-not-allowed"));
    QPointer self(this);
    auto begin = beginAttempt("lumera.reauthenticate_begin", credential.email, credential.password);
    const QByteArray attempt = co_await begin;
    if (!self)
        co_return;
    auto run = asAuth(m_connection.run({{"SELECT lumera.reauthenticate_finish($1)", {attempt}}}));
    const QList<PgConnection::Result> results = co_await run;
    // The single column holds an error code, and SQL NULL means success.
    const QByteArray code = results.value(0).rows.value(0).value(0);
    if (!code.isNull())
        throw authError(QString::fromUtf8(code));
}

QCoro::Task<> PgAuthService::deleteCurrentUser() {
    if (!m_current)
        throw authError(QStringLiteral("no-current-user"));
    QPointer self(this);
    // Copied before the wait, since m_current can change or be cleared while the server works.
    const QString uid = m_current->uid;
    // The server deletes only for a session that re-authenticated a moment ago.
    auto run = asAuth(m_connection.run({{"SELECT lumera.delete_account()", {}}}));
    const QList<PgConnection::Result> results = co_await run;
    const QByteArray code = results.value(0).rows.value(0).value(0);
    if (!code.isNull())
        throw authError(QString::fromUtf8(code));
    if (!self)
        co_return;
    qCInfo(lcAuth) << "account deleted" << uid;
    // If another user has signed in before the answer comes, their session is kept.
    if (self->m_current && self->m_current->uid == uid)
        self->setSession({}, std::nullopt);
}
