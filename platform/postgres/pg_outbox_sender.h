#pragma once

#include <platform/common/outbox_sender.h>

class PgAuthService;
class PgConnection;

// Sends the outbox's document edits to the server as the signed-in user. Each entry is one
// transaction that also records the entry's id (lumera.applied_writes), so that an entry
// sent again finds it there and writes nothing. A patch or a deletion that knows the version
// it started from is written only over that version's fields: where the server's document
// changed a field meanwhile and the edit changed it too, the server's value stays and the
// user is told, with the edit's value; a document changed meanwhile is not deleted.
class PgOutboxSender : public OutboxSender {
    Q_OBJECT
public:
    static inline const QString senderName = QStringLiteral("server");

    PgOutboxSender(PgConnection& connection, PgAuthService& auth, QObject* parent = nullptr);

    QString name() const override { return senderName; }
    bool isReachable() const override { return m_reachable; }
    QString account() const override;
    QCoro::Task<OutboxOutcome> send(OutboxEntry entry) override;

private:
    QCoro::Task<OutboxOutcome> sendAll(OutboxEntry entry);
    QCoro::Task<OutboxOutcome> sendOverVersion(OutboxEntry entry);
    void setReachable(bool reachable);

    PgConnection& m_connection;
    PgAuthService& m_auth;
    bool m_reachable = true; // until a try finds it away
};
