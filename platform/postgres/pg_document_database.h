#pragma once

#include <app/services/document_database.h>

#include <QHash>
#include <QSet>
#include <optional>

class PgConnection;

// The document database on the server: the signed-in user's documents, as JSONB rows that
// row security keeps to their owner. Listens re-read when the server announces a change to
// their collection (on the user's own channel), after this program's own writes, and all of
// them after a reconnect or a new sign-in.
class PgDocumentDatabase : public DocumentDatabase {
    Q_OBJECT
public:
    explicit PgDocumentDatabase(PgConnection& connection, QObject* parent = nullptr);

    QCoro::Task<QList<DocumentSnapshot>> get(Query query) override;
    Stream<QList<DocumentSnapshot>> listen(Query query) override;
    QCoro::Task<QString> add(QString collection, ValueMap data) override;
    QCoro::Task<> update(QString collection, QString id, ValueMap data) override;
    QCoro::Task<> remove(QString collection, QString id) override;
    QCoro::Task<> commit(WriteBatch batch) override;

    // Starts (or, signed out, stops) the notifications for the session's user and re-reads
    // every listen; called when the session changes.
    QCoro::Task<> resubscribe();

private:
    using Sink = Stream<QList<DocumentSnapshot>>::Sink;
    struct Listen {
        Query query;
        Sink sink;
        std::optional<QList<QByteArray>> last; // ids and stored texts last handed on
        QString lastError;
        bool reading = false;
        bool again = false;
    };

    QCoro::Task<> write(QString collection, QByteArray sql, QList<QByteArray> parameters,
                        bool mustTouch, QString id);
    QCoro::Task<> refresh(quint64 listener);
    void refreshCollection(const QString& collection);
    void refreshAll();

    PgConnection& m_connection;
    QHash<quint64, Listen> m_listens;
    quint64 m_nextListener = 1;
};
