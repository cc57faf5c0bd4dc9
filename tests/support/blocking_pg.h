#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <libpq-fe.h>
#include <memory>

// A plain, blocking libpq connection for tests that act as a client or an administrator
// by hand, outside the program.
class BlockingPg {
public:
    struct Result {
        QString sqlState; // empty when the statement succeeded
        QString error;
        QList<QStringList> rows;
        int affected = 0;
        bool ok() const { return sqlState.isEmpty(); }
    };

    explicit BlockingPg(const QByteArray& connection);
    bool isOpen() const;
    QString error() const;

    Result exec(const QString& sql, const QStringList& parameters = {});
    // Runs `sql` in one transaction that first sets the session token, as the program does.
    Result execAs(const QString& token, const QString& sql, const QStringList& parameters = {});
    // A COPY ... TO STDOUT, its lines.
    Result copyOut(const QString& token, const QString& sql);
    // The notifications received so far, as "payload" strings.
    QStringList notifications();
    PGconn* handle() const { return m_conn.get(); }

private:
    Result take(PGresult* result);
    std::unique_ptr<PGconn, void (*)(PGconn*)> m_conn;
};
