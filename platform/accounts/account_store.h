#pragma once

#include <app/services/auth_service.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace SQLite {
class Database;
}

// One account as the file keeps it.
struct StoredAccount {
    AuthUser user;
    QByteArray passwordHash; // empty for an account without a password
    QString googleSubject;   // empty for an account not linked to Google
    bool disabled = false;
};

// The accounts file: accounts with their sign-in providers, the signed-in session and the
// failed sign-in attempts. E-mails are matched without regard to letter case. Blocking:
// used only on the auth service's worker thread. Failures are SQLite::Exceptions.
class AccountStore {
public:
    // Opens or creates the file (owner-only), WAL, full sync, current schema. Throws
    // SQLite::Exception, or AppError when the file is of a newer version. `readOnly` (the
    // data folder cannot be written) reads the file as it is and refuses every write; a
    // missing file reads as one without accounts.
    explicit AccountStore(const QString& path, bool readOnly = false);
    ~AccountStore();

    static QString emailKey(const QString& email);

    std::optional<StoredAccount> findByEmail(const QString& email);
    std::optional<StoredAccount> findById(const QString& uid);
    std::optional<StoredAccount> findByGoogleSubject(const QString& subject);
    void insert(const StoredAccount& account, qint64 createdAtMicros);
    // Removes the account, its providers, its session and its failed attempts.
    void remove(const QString& uid);

    std::optional<QString> sessionUid();
    void setSession(const QString& uid, qint64 atMicros);
    void clearSession();

    // Microseconds since the epoch until which sign-in for the e-mail is refused; 0 if never.
    qint64 lockedUntil(const QString& email);
    // Records a failed password and returns the failures since `windowStartMicros`.
    int addFailure(const QString& email, qint64 atMicros, qint64 windowStartMicros);
    // Refuses sign-in until `untilMicros`; counting starts anew afterwards.
    void lock(const QString& email, qint64 untilMicros);
    void clearFailures(const QString& email);

private:
    void openReadOnly(const QString& path);
    void migrate();
    std::optional<StoredAccount> findWhere(const char* condition, const QString& value);

    std::unique_ptr<SQLite::Database> m_db;
};
