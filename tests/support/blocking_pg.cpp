/*
 * Runs SQL on a PostgreSQL server through libpq and waits for each answer. Every answer passes
 * through take, which copies it into a Result and frees it. execAs and copyOut wrap a statement in
 * a transaction that carries a session token.
 */
#include "blocking_pg.h"

#include <vector>

// PQconnectdb gives an object even when connecting fails, so ask isOpen before use.
BlockingPg::BlockingPg(const QByteArray& connection)
    : m_conn(PQconnectdb(connection.constData()), PQfinish) {}

bool BlockingPg::isOpen() const {
    return PQstatus(m_conn.get()) == CONNECTION_OK;
}

QString BlockingPg::error() const {
    return QString::fromUtf8(PQerrorMessage(m_conn.get()));
}

// Takes ownership of `result` and clears it.
BlockingPg::Result BlockingPg::take(PGresult* result) {
    Result out;
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR ||
        status == PGRES_BAD_RESPONSE) {
        // Errors raised by libpq itself, such as a lost connection, carry no SQLSTATE.
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        out.sqlState = state ? QString::fromLatin1(state) : QStringLiteral("?????");
        out.error = QString::fromUtf8(PQresultErrorMessage(result));
    }
    for (int row = 0; row < PQntuples(result); ++row) {
        QStringList values;
        // PQgetvalue gives an empty text for NULL, so the two look alike here.
        for (int column = 0; column < PQnfields(result); ++column)
            values.append(QString::fromUtf8(PQgetvalue(result, row, column)));
        out.rows.append(values);
    }
    out.affected = QByteArray(PQcmdTuples(result)).toInt();
    PQclear(result);
    return out;
}

BlockingPg::Result BlockingPg::exec(const QString& sql, const QStringList& parameters) {
    // `values` only points into these bytes, so they must outlive the call.
    std::vector<QByteArray> utf8;
    utf8.reserve(parameters.size());
    for (const QString& parameter : parameters)
        utf8.push_back(parameter.toUtf8());
    std::vector<const char*> values;
    values.reserve(utf8.size());
    for (const QByteArray& value : utf8)
        values.push_back(value.constData());
    return take(PQexecParams(m_conn.get(), sql.toUtf8().constData(), int(values.size()), nullptr,
                             values.data(), nullptr, nullptr, 0));
}

BlockingPg::Result BlockingPg::execAs(const QString& token, const QString& sql,
                                      const QStringList& parameters) {
    exec(QStringLiteral("BEGIN"));
    // The last argument limits the setting to this transaction, so the token is gone after it.
    exec(QStringLiteral("SELECT set_config('lumera.session', $1, true)"), {token});
    Result result = exec(sql, parameters);
    exec(result.ok() ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    return result;
}

BlockingPg::Result BlockingPg::copyOut(const QString& token, const QString& sql) {
    exec(QStringLiteral("BEGIN"));
    exec(QStringLiteral("SELECT set_config('lumera.session', $1, true)"), {token});
    PGresult* started = PQexec(m_conn.get(), sql.toUtf8().constData());
    if (PQresultStatus(started) != PGRES_COPY_OUT) {
        Result failed = take(started);
        exec(QStringLiteral("ROLLBACK"));
        return failed;
    }
    PQclear(started);
    Result out;
    char* line = nullptr;
    // Ends at the end of the data and on an error alike; the result read next tells which.
    while (PQgetCopyData(m_conn.get(), &line, 0) > 0) {
        out.rows.append(QStringList{QString::fromUtf8(line).trimmed()});
        PQfreemem(line);
    }
    Result end = take(PQgetResult(m_conn.get()));
    // libpq accepts no new command until the results are read to the end.
    while (PGresult* rest = PQgetResult(m_conn.get()))
        PQclear(rest);
    exec(QStringLiteral("COMMIT"));
    end.rows = out.rows;
    return end;
}

QStringList BlockingPg::notifications() {
    // Reads what has arrived without waiting for more.
    PQconsumeInput(m_conn.get());
    QStringList payloads;
    while (PGnotify* notify = PQnotifies(m_conn.get())) {
        payloads.append(QString::fromUtf8(notify->extra));
        PQfreemem(notify);
    }
    return payloads;
}
