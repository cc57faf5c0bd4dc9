#pragma once

#include <QByteArray>
#include <QString>
#include <SQLiteCpp/Database.h>

// Notices a write-ahead log that SQLite could read only in part. SQLite recovers a log (after
// a crash, or a log copied in) up to its first damaged frame and drops every later commit
// without an error; it only says how many frames it recovered, in its error log. Made before
// the file is opened, this counts the frames up to the log's last commit; asked after, it
// compares them with what SQLite recovered.
class LogRecovery {
public:
    explicit LogRecovery(const QString& databasePath);

    // What the log lost, for the damage message ("its write-ahead log ..."); empty when SQLite
    // recovered every committed frame, or there was nothing to recover.
    QString lostFrames() const;

private:
    QString m_log;
    QByteArray m_salts; // which log was counted
    qint64 m_committedFrames = 0;
};

// Copies the log into the file and empties it, without waiting for readers (it does what they
// allow, the rest waits for the next time): keeps the log small at rest, so that little
// depends on it. The connection waits `busyTimeoutMs` for others again afterwards.
void checkpointAtRest(SQLite::Database& db, int busyTimeoutMs);

// Leaves the log as it is when the connection closes: a partly recovered log is kept for the
// next start (and for whoever tries to save the rest), never folded into the file.
void keepLogAtClose(SQLite::Database& db);
