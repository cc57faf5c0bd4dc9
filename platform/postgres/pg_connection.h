#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <memory>
#include <qcoro/qcorotask.h>

class QSocketNotifier;
struct pg_conn;

// The program's one connection to the server, driven by libpq's asynchronous API from
// socket notifiers: nothing here blocks the UI thread. Each operation is one transaction
// that first sets the session token, sent in pipeline mode so that it costs one round
// trip; operations queue behind each other. A dropped connection is made again by itself:
// at once, then with short pauses (capped well under two seconds, with jitter, so that
// many programs do not knock together) while the server stays away, and at once when the
// network comes back; `connected()` then tells the users to listen and re-read. Each
// operation has a time limit. Failures are DatabaseErrors: "unavailable" when the server
// cannot be reached, "deadline-exceeded" when it did not answer in time, "unauthenticated"
// when the session token is unknown or has expired.
class PgConnection : public QObject {
    Q_OBJECT
public:
    struct Statement {
        QByteArray sql;
        QList<QByteArray> parameters; // a null QByteArray is SQL NULL
    };
    using Row = QList<QByteArray>;
    using Rows = QList<Row>;
    struct Result {
        Rows rows;
        int affected = 0;
    };

    // Starts connecting. Throws a DatabaseError "invalid-argument" when the connection string
    // cannot be read, or names a server on another machine without certificate checks.
    explicit PgConnection(const QByteArray& connection, QObject* parent = nullptr);
    ~PgConnection() override;

    // What the connection string becomes: the client role by default, and TLS with
    // certificate checks (sslmode=verify-full) unless every host is this machine.
    static QList<std::pair<QByteArray, QByteArray>> connectionOptions(const QByteArray& connection);
    // The server as a user may be shown it (no password).
    QString serverName() const { return m_serverName; }

    bool isConnected() const { return m_state == State::Connected; }
    QString token() const { return m_token; }
    void setToken(const QString& token);

    // Runs the statements in one transaction and gives each one's result.
    QCoro::Task<QList<Result>> run(QList<Statement> statements);
    // How long an operation may wait for its answer; an operation already sent that
    // overruns it takes the connection down (a pipeline cannot skip it), and it is made
    // again at once.
    void setTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }

signals:
    // Connected, first or again: listen again and re-read what is shown.
    void connected();
    // The server cannot be reached (now or any more); a new attempt follows by itself.
    void disconnected(const QString& reason);
    void notified(const QString& payload);
    // The server no longer knows the session token (expired, signed out, account deleted).
    void sessionEnded();

private:
    enum class State { Connecting, Connected, Waiting };
    struct Operation;

    void connectNow();
    void pollConnect();
    void watchSocket();
    void onReadable();
    void onWritable();
    void send(const std::shared_ptr<Operation>& operation);
    void flush();
    void readResults();
    void finish(const std::shared_ptr<Operation>& operation);
    void lose(const QString& reason);
    void overrun(const std::shared_ptr<Operation>& operation);
    void retryNow();
    void failAll(std::deque<std::shared_ptr<Operation>>& operations, const QString& reason);

    QList<std::pair<QByteArray, QByteArray>> m_options;
    QString m_serverName;
    pg_conn* m_conn = nullptr;
    State m_state = State::Waiting;
    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QTimer m_retry;
    QTimer m_connectTimeout;
    int m_failedAttempts = 0;
    int m_timeLimitMs = 15000;
    QString m_token;
    std::deque<std::shared_ptr<Operation>> m_waiting; // not sent yet
    std::deque<std::shared_ptr<Operation>> m_sent;    // results still to come
};
