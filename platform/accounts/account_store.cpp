/*
 * Keeps accounts, the current session and failed sign-ins in one SQLite file. Opening it for
 * writing first makes the file private, then sets up the connection and creates the tables when
 * the file is new; opening it read-only changes nothing and demands the exact schema version.
 * Lookups by email, id or subject share one query, and emails are compared through emailKey()
 * wherever they are searched or counted. Changes that take several statements run in a
 * transaction, which rolls back if an exception leaves the method before its commit. The store
 * counts failures and records locks, but the decision to lock is the caller's.
 */
#include "account_store.h"

#include <platform/common/read_only_file.h>

#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace {

// Kept in the file as SQLite's user_version, which is 0 in a new database.
constexpr int SchemaVersion = 1;
// How long a statement waits for another connection's lock before it fails as busy.
constexpr int BusyTimeoutMs = 5000;

// The CHECK on slot allows a single session row. The two sign-in tables have no reference to
// accounts, so failures can be counted for an email that has no account; it also means that
// deleting an account does not clear them by itself.
const char* const Schema = R"sql(
CREATE TABLE accounts (
    uid TEXT PRIMARY KEY NOT NULL,
    email TEXT NOT NULL DEFAULT '',
    email_key TEXT UNIQUE,
    password_hash TEXT,
    display_name TEXT NOT NULL DEFAULT '',
    photo_url TEXT NOT NULL DEFAULT '',
    google_subject TEXT UNIQUE,
    disabled INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE account_providers (
    uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
    provider_id TEXT NOT NULL,
    PRIMARY KEY (uid, provider_id)
);
CREATE TABLE session (
    slot INTEGER PRIMARY KEY CHECK (slot = 1),
    uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
    signed_in_at INTEGER NOT NULL
);
CREATE TABLE failed_sign_ins (
    email_key TEXT NOT NULL,
    failed_at INTEGER NOT NULL
);
CREATE INDEX failed_sign_ins_by_email ON failed_sign_ins (email_key, failed_at);
CREATE TABLE sign_in_locks (
    email_key TEXT PRIMARY KEY NOT NULL,
    locked_until INTEGER NOT NULL
);
)sql";

std::string utf8(const QString& text) {
    return text.toStdString();
}

// A NULL column reads as an empty text, which undoes what bindOrNull() stores.
QString text(const SQLite::Column& column) {
    return QString::fromStdString(column.getString());
}

// Empty texts are stored as NULL, so that UNIQUE columns allow many accounts without one.
void bindOrNull(SQLite::Statement& statement, int index, const QString& value) {
    if (value.isEmpty())
        statement.bind(index);
    else
        statement.bind(index, utf8(value));
}

// The file holds password hashes: create it readable by its owner only (SQLite gives the
// -wal and -shm files the same mode).
void makePrivateFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        // NewOnly makes the open fail if the file has appeared since the check, so the permissions
        // given here are those of a file created by this call.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw AppError(QStringLiteral("The account file %1 could not be created: %2.")
                               .arg(path, file.errorString()));
        return;
    }
    // A file that already exists is tightened as well, but failing to do so is only logged and the
    // store still opens. Anything that is not a regular file keeps its permissions.
    if (QFileInfo(path).isFile() &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        qCWarning(lcAuth) << "could not make the account file private:" << file.errorString();
}

} // namespace

AccountStore::AccountStore(const QString& path, bool readOnly) {
    if (readOnly) {
        openReadOnly(path);
        return;
    }
    // This must come first: the database is opened without the flag that creates it, and SQLite
    // accepts the empty file made here as a new database.
    makePrivateFile(path);
    m_db = std::make_unique<SQLite::Database>(QFile::encodeName(path).toStdString(),
                                              SQLite::OPEN_READWRITE, BusyTimeoutMs);
    // The first statement reads the file: a file that is not a database fails here.
    const std::string journal = m_db->execAndGet("PRAGMA journal_mode = WAL").getString();
    if (journal != "wal")
        qCWarning(lcAuth) << "the account file stays in journal mode" << journal.c_str();
    // In WAL mode this syncs the log at each commit, so that a committed change survives a power
    // cut.
    m_db->exec("PRAGMA synchronous = FULL");
    // SQLite leaves foreign keys off by default and the setting belongs to the connection. Without
    // it, remove() would leave the account's providers and session behind.
    m_db->exec("PRAGMA foreign_keys = ON");
    migrate();
}

AccountStore::~AccountStore() = default;

// Nothing is created or changed beside the file; query_only turns every write into an error.
void AccountStore::openReadOnly(const QString& path) {
    if (QFileInfo::exists(path)) {
        m_db = std::make_unique<SQLite::Database>(ReadOnlyFile::uri(path),
                                                  SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    } else {
        // With no file there, an empty database in memory takes its place, so lookups simply find
        // nothing.
        m_db = std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE);
        // The tables must be made before query_only is set below, because that would refuse them
        // too.
        migrate();
    }
    m_db->exec("PRAGMA query_only = ON");
    // A read-only file cannot be migrated, so an older version is refused here just like a newer
    // one.
    if (m_db->execAndGet("PRAGMA user_version").getInt() != SchemaVersion)
        throw AppError(QStringLiteral("The account file %1 is read-only and of another version "
                                      "of Lumera, so it cannot be read.")
                           .arg(path));
}

// Brings a new file to the current schema, leaves a current one alone and refuses a newer one,
// whose tables this code does not know.
void AccountStore::migrate() {
    const int version = m_db->execAndGet("PRAGMA user_version").getInt();
    if (version == SchemaVersion)
        return;
    if (version > SchemaVersion)
        throw AppError(QStringLiteral("The account file %1 was written by a newer version of "
                                      "Lumera (schema %2, this one reads %3).")
                           .arg(QString::fromStdString(m_db->getFilename()))
                           .arg(version)
                           .arg(SchemaVersion));
    // The tables and the version number are committed together. If creation stops halfway, the
    // file is still at version 0 with no tables, and the next opening starts afresh.
    SQLite::Transaction transaction(*m_db);
    m_db->exec(Schema);
    m_db->exec("PRAGMA user_version = " + std::to_string(SchemaVersion));
    transaction.commit();
}

QString AccountStore::emailKey(const QString& email) {
    return email.toLower();
}

std::optional<StoredAccount> AccountStore::findByEmail(const QString& email) {
    return findWhere("email_key = ?", emailKey(email));
}

std::optional<StoredAccount> AccountStore::findById(const QString& uid) {
    return findWhere("uid = ?", uid);
}

std::optional<StoredAccount> AccountStore::findByGoogleSubject(const QString& subject) {
    return findWhere("google_subject = ?", subject);
}

// The condition is pasted into the SQL, so it must be a fixed text with one placeholder, as its
// three callers pass; the value is bound. Each of those columns is unique, so one step is enough.
// An empty email or subject finds nobody, because insert() stores those as NULL.
std::optional<StoredAccount> AccountStore::findWhere(const char* condition, const QString& value) {
    SQLite::Statement query(*m_db, std::string("SELECT uid, email, password_hash, display_name, "
                                               "photo_url, google_subject, disabled "
                                               "FROM accounts WHERE ") +
                                       condition);
    query.bind(1, utf8(value));
    if (!query.executeStep())
        return std::nullopt;
    StoredAccount account;
    account.user.uid = text(query.getColumn(0));
    account.user.email = text(query.getColumn(1));
    account.passwordHash = QByteArray::fromStdString(query.getColumn(2).getString());
    account.user.displayName = text(query.getColumn(3));
    account.user.photoUrl = text(query.getColumn(4));
    account.googleSubject = text(query.getColumn(5));
    account.disabled = query.getColumn(6).getInt() != 0;

    // The row order is the order in which insert() added the providers, so the list comes back as
    // it was given.
    SQLite::Statement providers(
        *m_db, "SELECT provider_id FROM account_providers WHERE uid = ? ORDER BY rowid");
    providers.bind(1, utf8(account.user.uid));
    while (providers.executeStep())
        account.user.providerIds.append(text(providers.getColumn(0)));
    return account;
}

// A uid, email or subject that is already taken breaks a constraint and throws. The transaction
// then takes everything back, so no account is left with only some of its providers.
void AccountStore::insert(const StoredAccount& account, qint64 createdAtMicros) {
    SQLite::Transaction transaction(*m_db);
    SQLite::Statement row(*m_db, "INSERT INTO accounts (uid, email, email_key, password_hash, "
                                 "display_name, photo_url, google_subject, disabled, created_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString& email = account.user.email;
    row.bind(1, utf8(account.user.uid));
    row.bind(2, utf8(email));
    // The email is stored twice: as it was written, for display, and as its key, for lookup and
    // uniqueness.
    bindOrNull(row, 3, emailKey(email));
    bindOrNull(row, 4, QString::fromLatin1(account.passwordHash));
    row.bind(5, utf8(account.user.displayName));
    row.bind(6, utf8(account.user.photoUrl));
    bindOrNull(row, 7, account.googleSubject);
    row.bind(8, account.disabled ? 1 : 0);
    row.bind(9, static_cast<int64_t>(createdAtMicros));
    row.exec();
    for (const QString& providerId : account.user.providerIds) {
        SQLite::Statement provider(
            *m_db, "INSERT INTO account_providers (uid, provider_id) VALUES (?, ?)");
        provider.bind(1, utf8(account.user.uid));
        provider.bind(2, utf8(providerId));
        provider.exec();
    }
    transaction.commit();
}

// Removing an unknown uid does nothing. The account is read before it is deleted, because its
// email is needed afterwards.
void AccountStore::remove(const QString& uid) {
    const std::optional<StoredAccount> account = findById(uid);
    if (!account)
        return;
    SQLite::Transaction transaction(*m_db);
    SQLite::Statement row(*m_db, "DELETE FROM accounts WHERE uid = ?");
    row.bind(1, utf8(uid));
    row.exec(); // providers and session go with it (ON DELETE CASCADE)
    // The cascade does not reach the tables keyed by email. clearFailures() opens no transaction
    // of its own, so it can run inside this one.
    if (!account->user.email.isEmpty())
        clearFailures(account->user.email);
    transaction.commit();
}

// Nothing is returned when nobody is signed in.
std::optional<QString> AccountStore::sessionUid() {
    SQLite::Statement query(*m_db, "SELECT uid FROM session WHERE slot = 1");
    if (!query.executeStep())
        return std::nullopt;
    return text(query.getColumn(0));
}

// The slot is always 1, so a new session replaces the one before. The uid must belong to a stored
// account, or the foreign key makes this throw.
void AccountStore::setSession(const QString& uid, qint64 atMicros) {
    SQLite::Statement row(*m_db, "INSERT OR REPLACE INTO session (slot, uid, signed_in_at) "
                                 "VALUES (1, ?, ?)");
    row.bind(1, utf8(uid));
    row.bind(2, static_cast<int64_t>(atMicros));
    row.exec();
}

void AccountStore::clearSession() {
    m_db->exec("DELETE FROM session");
}

// Gives 0 when there is no lock. A lock that has run out stays in the table and is returned as it
// is, so the caller must compare the time with its own clock.
qint64 AccountStore::lockedUntil(const QString& email) {
    SQLite::Statement query(*m_db, "SELECT locked_until FROM sign_in_locks WHERE email_key = ?");
    query.bind(1, utf8(emailKey(email)));
    return query.executeStep() ? query.getColumn(0).getInt64() : 0;
}

// Adds one failure and returns how many now count, this one included. With a window starting at
// 100, failures at 90 and 100 are deleted and one at 130 stays; adding one at 160 returns 2.
int AccountStore::addFailure(const QString& email, qint64 atMicros, qint64 windowStartMicros) {
    const std::string key = utf8(emailKey(email));
    // Pruning, adding and counting share a transaction, so another connection cannot change the
    // rows in between.
    SQLite::Transaction transaction(*m_db);
    SQLite::Statement prune(*m_db,
                            "DELETE FROM failed_sign_ins WHERE email_key = ? AND failed_at <= ?");
    prune.bind(1, key);
    prune.bind(2, static_cast<int64_t>(windowStartMicros));
    prune.exec();
    SQLite::Statement row(*m_db,
                          "INSERT INTO failed_sign_ins (email_key, failed_at) VALUES (?, ?)");
    row.bind(1, key);
    row.bind(2, static_cast<int64_t>(atMicros));
    row.exec();
    SQLite::Statement count(*m_db, "SELECT count(*) FROM failed_sign_ins WHERE email_key = ?");
    count.bind(1, key);
    count.executeStep();
    const int failures = count.getColumn(0).getInt();
    transaction.commit();
    return failures;
}

// A new lock replaces the earlier one, even if that would have lasted longer. The counted failures
// are dropped with it, so that counting starts again from zero after the lock.
void AccountStore::lock(const QString& email, qint64 untilMicros) {
    const std::string key = utf8(emailKey(email));
    SQLite::Transaction transaction(*m_db);
    SQLite::Statement row(*m_db, "INSERT OR REPLACE INTO sign_in_locks (email_key, locked_until) "
                                 "VALUES (?, ?)");
    row.bind(1, key);
    row.bind(2, static_cast<int64_t>(untilMicros));
    row.exec();
    SQLite::Statement forget(*m_db, "DELETE FROM failed_sign_ins WHERE email_key = ?");
    forget.bind(1, key);
    forget.exec();
    transaction.commit();
}

// Drops both the count and any lock for the email. Called on its own, each deletion commits
// separately; within remove(), both belong to its transaction.
void AccountStore::clearFailures(const QString& email) {
    const std::string key = utf8(emailKey(email));
    for (const char* sql : {"DELETE FROM failed_sign_ins WHERE email_key = ?",
                            "DELETE FROM sign_in_locks WHERE email_key = ?"}) {
        SQLite::Statement forget(*m_db, sql);
        forget.bind(1, key);
        forget.exec();
    }
}
