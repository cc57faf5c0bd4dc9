#pragma once

#include <platform/common/outbox_entry.h>

#include <app/services/document_database.h>

#include <QHash>
#include <optional>

class Outbox;
class OutboxSender;

// A document database whose writes go through the outbox: each write is queued on disk
// first, shows at once in every listen and read (over what the database last gave), and is
// acknowledged once the sender wrote it or, when the database cannot be reached, once it is
// queued. A write the database refuses while its caller waits fails as before. While the
// database cannot be reached, listens keep their last result (or show the queued edits
// alone) instead of an error, and reads answer from the documents the listens hold.
class QueuedDocumentDatabase : public DocumentDatabase {
    Q_OBJECT
public:
    QueuedDocumentDatabase(DocumentDatabase& inner, Outbox& outbox, OutboxSender& sender,
                           QObject* parent = nullptr);

    QCoro::Task<QList<DocumentSnapshot>> get(Query query) override;
    QCoro::Task<std::optional<DocumentSnapshot>> getDocument(QString collection,
                                                             QString id) override;
    Stream<QList<DocumentSnapshot>> listen(Query query) override;
    QCoro::Task<QString> add(QString collection, ValueMap data) override;
    QCoro::Task<> update(QString collection, QString id, ValueMap data) override;
    QCoro::Task<> remove(QString collection, QString id) override;
    QCoro::Task<> commit(WriteBatch batch) override;

    // `documents` (the database's answer to `query`) with the queued changes of `entries`
    // applied in order; server-timestamp markers are left in when `keepMarkers`, otherwise
    // they become the time now, as a store that applied the write would show them.
    static QList<DocumentSnapshot> withQueued(const Query& query, QList<DocumentSnapshot> documents,
                                              const QList<OutboxEntry>& entries,
                                              bool keepMarkers = false);

private:
    using Sink = Stream<QList<DocumentSnapshot>>::Sink;
    struct Listen {
        Query query;
        Sink sink;
        std::optional<QList<DocumentSnapshot>> result; // the database's last
        std::shared_ptr<Subscription> subscription;
    };

    QCoro::Task<> enqueue(QList<OutboxEntry::Change> changes);
    void deliver(Listen& listen);
    void deliverTouched(const OutboxEntry& entry);
    // The document as this program shows it now, markers kept: the version an edit starts
    // from. Empty when no listen holds it.
    std::optional<ValueMap> known(const QString& collection, const QString& id) const;
    QList<DocumentSnapshot> knownMatching(const Query& query) const;
    QList<OutboxEntry> queued() const;
    static bool waitsForConnection(const DatabaseError& error);

    DocumentDatabase& m_inner;
    Outbox& m_outbox;
    OutboxSender& m_sender;
    QHash<quint64, Listen> m_listens;
    quint64 m_nextListener = 1;
};
