/*
 * Keeps one libpq connection going and runs transactions over it from the event loop. run() wraps
 * its statements in an Operation, which waits in m_waiting while a connection is being made and
 * moves to m_sent when send() hands it to libpq. Answers carry no label, so readResults() gives
 * them to the front of m_sent, which has to stay in sending order. Socket notifiers drive
 * connecting, reading and writing. A connection failure ends in lose(), which closes the
 * connection, starts the retry timer and fails both queues.
 */
#include "pg_connection.h"

#include "pg_error.h"

#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QHostAddress>
#include <QNetworkInformation>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <libpq-fe.h>
#include <qcoro/qcorosignal.h>
#include <vector>

namespace {

// Shorter than the default limit of an operation (15000 ms), so one queued during a stuck attempt
// normally fails with that attempt, not by its own limit.
constexpr int connectTimeoutMs = 10000;
constexpr int firstRetryMs = 200;
constexpr int longestRetryMs = 1600;

// Doubling pauses up to the cap, each between half and all of its length.
int retryPause(int failedAttempts) {
    // Failures 0, 1, 2 and 3 give 200, 400, 800 and 1600 ms; from 4 on, 3200 is cut to 1600.
    // Limiting the shift keeps a long outage from overflowing the int.
    const int pause = std::min(longestRetryMs, firstRetryMs << std::min(failedAttempts, 4));
    // bounded() leaves out its upper end, hence the + 1: a pause of 400 becomes 200 to 400 ms.
    return pause / 2 + int(QRandomGenerator::global()->bounded(pause / 2 + 1));
}

bool isThisMachine(const QByteArray& host) {
    // An empty host means libpq's default, a leading slash a socket directory, and a leading @ an
    // abstract socket.
    if (host.isEmpty() || host.startsWith('/') || host.startsWith('@') || host == "localhost")
        return true;
    // Names are not looked up. Apart from localhost only a literal loopback address counts, so any
    // other name is treated as another machine.
    const QHostAddress address(QString::fromLatin1(host));
    return !address.isNull() && address.isLoopback();
}

// Every host of a comma-separated list is on this machine.
bool allOnThisMachine(const QByteArray& hosts) {
    // Splitting an empty text gives one empty entry, so having no host at all counts as local.
    const QList<QByteArray> list = hosts.split(',');
    return std::all_of(list.begin(), list.end(),
                       [](const QByteArray& host) { return isThisMachine(host.trimmed()); });
}

DatabaseError badConnection(const QString& why) {
    return DatabaseError(QStringLiteral("invalid-argument"),
                         QStringLiteral("The server connection cannot be used: %1").arg(why));
}

} // namespace

// One transaction: the statements, their results as they come, and who waits for them.
struct PgConnection::Operation : QObject {
    Q_OBJECT
public:
    // These stay with the operation until it ends, as it may have to wait for the connection
    // before they are sent.
    QList<Statement> statements;
    QList<Result> results;
    QTimer limit;
    // Raised by one at the end of each statement's results, so it becomes 0 when the token
    // statement is through.
    int current = -1; // -1: the statement that sets the token
    // The first failure is kept here and thrown in run() after the wait.
    std::exception_ptr error;
    bool sessionEnded = false;
    // Set once by finish(). run() looks at it before waiting, because a signal already emitted
    // would never wake it.
    bool done = false;
signals:
    void finished();
};

// Reading the options may throw, and this happens before any timer or connection exists.
PgConnection::PgConnection(const QByteArray& connection, QObject* parent)
    : QObject(parent)
    , m_options(connectionOptions(connection)) {
    QStringList where;
    QByteArray host, database;
    // The first filled host or hostaddr is the one shown, followed by the database name.
    for (const auto& [key, value] : m_options) {
        if (key == "host" || key == "hostaddr")
            host = host.isEmpty() ? value : host;
        else if (key == "dbname")
            database = value;
    }
    m_serverName = QStringLiteral("%1/%2").arg(host.isEmpty() ? QStringLiteral("local socket")
                                                              : QString::fromUtf8(host),
                                               QString::fromUtf8(database));
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &PgConnection::connectNow);
    m_connectTimeout.setSingleShot(true);
    m_connectTimeout.setInterval(connectTimeoutMs);
    connect(&m_connectTimeout, &QTimer::timeout, this,
            [this] { lose(QStringLiteral("the server did not answer in time")); });
    // Where the system tells when the network comes back, try then rather than wait.
    if (QNetworkInformation::loadDefaultBackend())
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability reachability) {
                    if (reachability == QNetworkInformation::Reachability::Online)
                        retryNow();
                });
    // Comes last, because an attempt that fails right here already uses the retry timer.
    connectNow();
}

void PgConnection::retryNow() {
    // In the other states a connection is being made or is already up, and connectNow() would
    // close it.
    if (m_state != State::Waiting)
        return;
    m_retry.stop();
    connectNow();
}

PgConnection::~PgConnection() {
    // Every caller still waiting goes on (with the failure) once the event loop turns again,
    // rather than waiting for an answer that can no longer come.
    failAll(m_sent, QStringLiteral("the connection was closed"));
    failAll(m_waiting, QStringLiteral("the connection was closed"));
    // The notifiers go before PQfinish(), which closes the socket they watch.
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_conn)
        PQfinish(m_conn);
}

QList<std::pair<QByteArray, QByteArray>>
PgConnection::connectionOptions(const QByteArray& connection) {
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(connection.constData(), &error);
    if (!parsed) {
        const QString why =
            error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        // The message was allocated by libpq, so it is copied into a QString before it is
        // released.
        PQfreemem(error);
        throw badConnection(why);
    }
    QList<std::pair<QByteArray, QByteArray>> options;
    QByteArray hosts, sslMode;
    for (PQconninfoOption* option = parsed; option->keyword; ++option) {
        // The parser lists every option it knows; those the string did not set have no value and
        // stay with libpq's defaults.
        if (!option->val)
            continue;
        const QByteArray key(option->keyword), value(option->val);
        // Both spellings are collected, so a local host beside a remote hostaddr does not pass as
        // local.
        if (key == "host" || key == "hostaddr")
            hosts += (hosts.isEmpty() ? "" : ",") + value;
        // Held back until it is known where the server is.
        if (key == "sslmode")
            sslMode = value;
        else
            options.append({key, value});
    }
    PQconninfoFree(parsed);
    // Without a host in the string libpq falls back to PGHOST, so that is what is judged.
    const bool local = allOnThisMachine(hosts.isEmpty() ? qgetenv("PGHOST") : hosts);
    // A weaker mode for another machine is refused, not silently raised: "require" throws there,
    // while no mode at all becomes verify-full below. A local server keeps the mode it was given.
    if (!local && !sslMode.isEmpty() && sslMode != "verify-full")
        throw badConnection(QStringLiteral("a server on another machine is reached only with TLS "
                                           "and certificate checks (sslmode=verify-full), not "
                                           "with sslmode=%1.")
                                .arg(QString::fromUtf8(sslMode)));
    if (!local)
        options.append(std::pair<QByteArray, QByteArray>("sslmode", "verify-full"));
    else if (!sslMode.isEmpty())
        options.append(std::pair<QByteArray, QByteArray>("sslmode", sslMode));
    const auto has = [&](const char* key) {
        return std::any_of(options.begin(), options.end(),
                           [&](const auto& option) { return option.first == key; });
    };
    // An option given explicitly beats the environment in libpq, so the defaults are added only
    // when the variable is empty too.
    if (!has("user") && qEnvironmentVariableIsEmpty("PGUSER"))
        options.append(std::pair<QByteArray, QByteArray>("user", "lumera_client"));
    if (!has("dbname") && qEnvironmentVariableIsEmpty("PGDATABASE"))
        options.append(std::pair<QByteArray, QByteArray>("dbname", "lumera"));
    // Added last: libpq uses the last of repeated keywords, so this name wins over one in the
    // string.
    options.append(std::pair<QByteArray, QByteArray>("application_name", "lumera"));
    return options;
}

void PgConnection::setToken(const QString& token) {
    // Takes effect with the next operation sent. One still in m_waiting goes out with the token
    // set by then.
    m_token = token;
}

void PgConnection::connectNow() {
    if (m_conn)
        PQfinish(m_conn);
    // The arrays only borrow the bytes held in m_options and end with a null entry, as libpq
    // expects.
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : m_options) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // With 0 the dbname is taken as a plain name. It cannot unfold into a second connection string
    // whose settings connectionOptions() has not looked at.
    m_conn = PQconnectStartParams(keys.data(), values.data(), 0);
    // Set before the check, so a failure here counts as a failed attempt in lose() and gets a
    // pause.
    m_state = State::Connecting;
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD) {
        lose(m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()
                    : QStringLiteral("out of memory"));
        return;
    }
    m_connectTimeout.start();
    pollConnect();
}

// Takes one step of the handshake and enables only the notifier libpq asks for; that notifier's
// slot comes back here until the connection is made or fails.
void PgConnection::pollConnect() {
    switch (PQconnectPoll(m_conn)) {
    case PGRES_POLLING_FAILED:
        lose(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        return;
    case PGRES_POLLING_READING:
        watchSocket();
        m_readNotifier->setEnabled(true);
        m_writeNotifier->setEnabled(false);
        return;
    case PGRES_POLLING_WRITING:
        watchSocket();
        m_readNotifier->setEnabled(false);
        m_writeNotifier->setEnabled(true);
        return;
    case PGRES_POLLING_OK:
    default:
        break;
    }
    m_connectTimeout.stop();
    watchSocket();
    // Without non-blocking mode a full send buffer would hold up the event loop, and send() relies
    // on pipeline mode to queue several statements. The state is still Connecting, so a failure
    // here is retried after a pause.
    if (PQsetnonblocking(m_conn, 1) != 0 || PQenterPipelineMode(m_conn) != 1) {
        lose(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        return;
    }
    m_state = State::Connected;
    // Reset only now, so the pauses keep growing until a connection is really usable.
    m_failedAttempts = 0;
    m_readNotifier->setEnabled(true);
    m_writeNotifier->setEnabled(false);
    qCInfo(lcApp) << "connected to the server" << m_serverName;
    // Queued operations go out in their order and before connected() is emitted, so they are ahead
    // of whatever its slots start.
    while (!m_waiting.empty()) {
        auto operation = m_waiting.front();
        m_waiting.pop_front();
        send(operation);
    }
    emit connected();
}

// The socket can change while connecting (another host, another address).
void PgConnection::watchSocket() {
    const int socket = PQsocket(m_conn);
    // lose() clears both values, so a new connection that happens to get the same descriptor
    // number still gets new notifiers.
    if (socket == m_socket && m_readNotifier)
        return;
    m_socket = socket;
    // Notifiers start out enabled; pollConnect() sets both right after this returns.
    m_readNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    m_writeNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &PgConnection::onReadable);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &PgConnection::onWritable);
}

void PgConnection::onReadable() {
    if (m_state == State::Connecting) {
        pollConnect();
        return;
    }
    if (m_state != State::Connected)
        return;
    // Takes in whatever has arrived without waiting. Results and notifications are then read from
    // libpq's buffer.
    if (PQconsumeInput(m_conn) == 0) {
        lose(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        return;
    }
    readResults();
    if (m_state != State::Connected)
        return;
    // The payloads are copied out first, because a slot of notified() may close the connection or
    // destroy this object.
    QStringList payloads;
    while (PGnotify* notify = PQnotifies(m_conn)) {
        payloads.append(QString::fromUtf8(notify->extra));
        PQfreemem(notify);
    }
    QPointer self(this);
    for (const QString& payload : payloads) {
        if (!self)
            return;
        emit notified(payload);
    }
}

void PgConnection::onWritable() {
    if (m_state == State::Connecting)
        pollConnect();
    else if (m_state == State::Connected)
        flush();
}

// A QCoro task starts at the call, so the operation is sent or queued before the caller awaits it,
// and calls keep their order.
QCoro::Task<QList<PgConnection::Result>> PgConnection::run(QList<Statement> statements) {
    auto operation = std::make_shared<Operation>();
    operation->statements = std::move(statements);
    operation->limit.setSingleShot(true);
    connect(&operation->limit, &QTimer::timeout, this,
            [this, weak = std::weak_ptr<Operation>(operation)] {
                if (const auto late = weak.lock())
                    overrun(late);
            });
    switch (m_state) {
    case State::Waiting:
        // Fails at once, not after the retry, so callers can show the outage. connected() tells
        // them when to ask again.
        throw unavailable(m_serverName, QStringLiteral("not connected"));
    case State::Connecting:
        m_waiting.push_back(operation);
        break;
    case State::Connected:
        send(operation);
        break;
    }
    QPointer self(this);
    // If sending failed, lose() has already finished the operation, and waiting for the signal
    // would never end.
    if (!operation->done) {
        // Time spent queued behind a connection attempt or behind other operations counts as well.
        operation->limit.start(m_timeLimitMs);
        co_await qCoro(operation.get(), &Operation::finished);
    }
    // Emitted before the error is thrown, so the user is already signed out when the caller
    // handles it.
    if (operation->sessionEnded && self)
        emit self->sessionEnded();
    if (operation->error)
        std::rethrow_exception(operation->error);
    co_return operation->results;
}

void PgConnection::send(const std::shared_ptr<Operation>& operation) {
    const QByteArray token = m_token.toUtf8();
    const char* tokenValue = token.constData();
    // The third argument limits the setting to this transaction, so a token never carries over to
    // the next operation. It is sent even when it is empty.
    bool sent = PQsendQueryParams(m_conn, "SELECT set_config('lumera.session', $1, true)", 1,
                                  nullptr, &tokenValue, nullptr, nullptr, 0) == 1;
    for (const Statement& statement : operation->statements) {
        std::vector<const char*> values;
        // Values go as text ending in a zero byte, and a null pointer stands for SQL NULL. libpq
        // copies them during the call, so the array may go afterwards.
        for (const QByteArray& parameter : statement.parameters)
            values.push_back(parameter.isNull() ? nullptr : parameter.constData());
        sent = sent && PQsendQueryParams(m_conn, statement.sql.constData(), int(values.size()),
                                         nullptr, values.data(), nullptr, nullptr, 0) == 1;
    }
    // The sync point ends the transaction: the statements before it take effect together or not at
    // all.
    sent = sent && PQpipelineSync(m_conn) == 1;
    // Queued even when sending failed, so that lose() finds the operation and fails it.
    m_sent.push_back(operation);
    if (!sent) {
        lose(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        return;
    }
    flush();
}

void PgConnection::flush() {
    const int pending = PQflush(m_conn);
    if (pending < 0) {
        lose(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        return;
    }
    // 1 means that some data did not fit into the socket. With nothing left the notifier has to be
    // off, as a writable socket would fire it without pause.
    m_writeNotifier->setEnabled(pending == 1);
}

// In pipeline mode each statement's results end with a null result, and each operation
// with its sync point; after a failure the rest of the operation reports "aborted".
void PgConnection::readResults() {
    // PQgetResult() would block while libpq is busy, so the loop stops there and goes on when more
    // data arrive.
    while (!m_sent.empty() && PQisBusy(m_conn) == 0) {
        const std::shared_ptr<Operation> operation = m_sent.front();
        PGresult* result = PQgetResult(m_conn);
        if (!result) {
            // For two statements the null results move this from -1 to 0, 1 and 2, and then the
            // sync point follows.
            ++operation->current;
            continue;
        }
        switch (PQresultStatus(result)) {
        case PGRES_PIPELINE_SYNC: {
            PQclear(result);
            // Taken off before finish(), so the front is again the operation whose answer comes
            // next.
            m_sent.pop_front();
            // The waiting coroutine resumes here and may close the connection.
            QPointer self(this);
            finish(operation);
            if (!self)
                return;
            continue;
        }
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK:
            // The token statement's result is dropped, so results[0] belongs to the caller's first
            // statement.
            if (operation->current >= 0) {
                Result out;
                // The count comes as text: "3" after an update of three rows, and an empty text,
                // read as 0, for commands without a count.
                out.affected = QByteArray(PQcmdTuples(result)).toInt();
                const int columns = PQnfields(result);
                for (int row = 0; row < PQntuples(result); ++row) {
                    Row values;
                    // SQL NULL becomes a null QByteArray and an empty text a non-null one; callers
                    // tell them apart with isNull().
                    for (int column = 0; column < columns; ++column)
                        values.append(PQgetisnull(result, row, column)
                                          ? QByteArray()
                                          : QByteArray(PQgetvalue(result, row, column),
                                                       PQgetlength(result, row, column)));
                    out.rows.append(std::move(values));
                }
                operation->results.append(std::move(out));
            }
            break;
        case PGRES_PIPELINE_ABORTED:
            break;
        default:
            if (!operation->error) {
                const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
                // SQLSTATE 28000 is taken as the refusal of the session token. The field is null
                // for errors that did not come from the server.
                operation->sessionEnded = state && QByteArray(state) == "28000";
                operation->error = std::make_exception_ptr(serverError(
                    state, QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))));
            }
            break;
        }
        PQclear(result);
    }
}

void PgConnection::finish(const std::shared_ptr<Operation>& operation) {
    // An operation can be ended by its answer, its time limit or a lost connection; only the first
    // of them counts.
    if (operation->done)
        return;
    operation->done = true;
    operation->limit.stop();
    emit operation->finished();
}

// One still waiting to be sent is simply given up; one sent holds up the pipeline.
void PgConnection::overrun(const std::shared_ptr<Operation>& operation) {
    if (operation->done)
        return;
    // Set before lose(), which keeps an error already there: this caller gets "deadline-exceeded",
    // and the others in the queue get "unavailable".
    operation->error = std::make_exception_ptr(deadlineExceeded(m_timeLimitMs / 1000));
    const auto waiting = std::find(m_waiting.begin(), m_waiting.end(), operation);
    if (waiting != m_waiting.end()) {
        m_waiting.erase(waiting);
        finish(operation);
        return;
    }
    qCWarning(lcApp) << "the server did not answer within" << m_timeLimitMs << "ms";
    lose(QStringLiteral("the server did not answer in time"));
}

void PgConnection::lose(const QString& reason) {
    // Read before the state changes. A connection that was up is tried again at once, while a
    // failed attempt waits for retryPause().
    const bool wasConnected = m_state == State::Connected;
    m_connectTimeout.stop();
    m_readNotifier.reset();
    m_writeNotifier.reset();
    m_socket = -1;
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    // Set before any caller is told, so one that tries again straight away is refused in run() and
    // not sent to a closed connection.
    m_state = State::Waiting;
    const int pause = wasConnected ? 0 : retryPause(m_failedAttempts);
    // After a drop the first retry has no pause and this becomes 1, so the next failure waits 200
    // to 400 ms.
    ++m_failedAttempts;
    m_retry.start(pause);
    qCWarning(lcApp) << "server connection lost:" << reason;
    QPointer self(this);
    failAll(m_sent, reason);
    if (self)
        failAll(m_waiting, reason);
    if (self)
        emit disconnected(unavailable(m_serverName, reason).text());
}

void PgConnection::failAll(std::deque<std::shared_ptr<Operation>>& operations,
                           const QString& reason) {
    // The queue is emptied first, so the loop runs over a list that nothing a finished caller
    // starts can change.
    std::deque<std::shared_ptr<Operation>> failing;
    failing.swap(operations);
    for (const auto& operation : failing) {
        if (!operation->error)
            operation->error = std::make_exception_ptr(unavailable(m_serverName, reason));
        finish(operation);
    }
}

#include "pg_connection.moc"
