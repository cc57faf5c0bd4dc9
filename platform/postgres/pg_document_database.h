#pragma once

#include <app/services/document_database.h>

#include <QHash>
#include <map>
#include <optional>

class PgConnection;

// The document database on the server: the signed-in user's documents, as JSONB rows that
// row security keeps to their owner. Listens re-read when the server announces a change to
// their collection (on the user's own channel) and after this program's own writes; they
// read only the documents written or deleted since their last read, so that a change costs
// the same with ten or ten thousand documents (a listen with a limit reads its few again).
// After a reconnect each listen reads what changed while away; after a new sign-in, all.
class PgDocumentDatabase : public DocumentDatabase {
    Q_OBJECT
public:
    explicit PgDocumentDatabase(PgConnection& connection, QObject* parent = nullptr);

    QCoro::Task<QList<DocumentSnapshot>> get(Query query) override;
    QCoro::Task<std::optional<DocumentSnapshot>> getDocument(QString collection,
                                                             QString id) override;
    Stream<QList<DocumentSnapshot>> listen(Query query) override;
    QCoro::Task<QString> add(QString collection, ValueMap data) override;
    QCoro::Task<> update(QString collection, QString id, ValueMap data) override;
    QCoro::Task<> remove(QString collection, QString id) override;
    QCoro::Task<> commit(WriteBatch batch) override;

    // Starts (or, signed out, stops) the notifications for the session's user and reads
    // every listen anew; called when the session changes.
    QCoro::Task<> resubscribe();

private:
    using Sink = Stream<QList<DocumentSnapshot>>::Sink;
    struct Stored {
        QByteArray json;
        DocumentSnapshot document;
    };
    struct Listen {
        Query query;
        Sink sink;
        std::map<QString, Stored> documents; // the matching ones, by id
        QList<QByteArray> order;             // a limited listen: ids as the server ordered them
        QByteArray since; // read changes from this transaction on; empty: read everything
        bool delivered = false;
        QString lastError;
        bool reading = false;
        bool again = false;
    };
    using Results = QList<QList<QList<QByteArray>>>;

    QCoro::Task<> write(QString collection, QByteArray sql, QList<QByteArray> parameters,
                        bool mustTouch, QString id);
    QCoro::Task<> refresh(quint64 listener);
    // Applies what a read gave; true when the result changed.
    static bool applyFull(Listen& listen, const QList<QList<QByteArray>>& rows);
    static bool applyChanges(Listen& listen, const QList<QList<QByteArray>>& written,
                             const QList<QList<QByteArray>>& removed);
    static QList<DocumentSnapshot> result(const Listen& listen);
    void refreshCollection(const QString& collection);
    void refreshAll();
    QCoro::Task<> listenAgain();

    PgConnection& m_connection;
    QHash<quint64, Listen> m_listens;
    quint64 m_nextListener = 1;
    quint64 m_generation = 0; // counts sessions and reconnects
};
