#pragma once

#include "sqlite_document_store.h"

#include <QSet>
#include <exception>
#include <map>
#include <optional>

// The running listens and what each one last received, so that a re-run hands on only a
// changed result, decodes only the documents that changed, and hands on an error only once
// until the next result. Used on the database's worker thread only.
class LiveQueries {
public:
    // A new result for one listener, or (when `error` is set) a failure.
    struct Delivery {
        quint64 listener = 0;
        QList<DocumentSnapshot> documents;
        std::exception_ptr error;
    };
    using Deliveries = std::vector<Delivery>;

    // Starts a listen and gives its first result.
    Deliveries start(SqliteDocumentStore& store, quint64 listener, Query query);
    void stop(quint64 listener);

    // After a write of ours to these collections.
    Deliveries refreshCollections(SqliteDocumentStore& store, const QSet<QString>& collections);
    // After the file was replaced (a restore).
    Deliveries refreshAll(SqliteDocumentStore& store);
    // When another connection has committed to the file since the last look.
    Deliveries refreshIfChangedElsewhere(SqliteDocumentStore& store);

private:
    // One document that the index found, and its decoded form when it truly matches.
    struct Found {
        SqliteDocumentStore::StoredDocument stored;
        std::optional<DocumentSnapshot> document;
    };
    struct Listen {
        Query query;
        std::optional<std::vector<Found>> last;
        QString lastError;
    };

    template <typename Pick> Deliveries refreshWhere(SqliteDocumentStore& store, Pick pick);
    std::optional<Delivery> refresh(SqliteDocumentStore& store, quint64 listener, Listen& listen);
    std::vector<Found> decode(SqliteDocumentStore& store, const Listen& listen,
                              std::vector<SqliteDocumentStore::StoredDocument> found) const;
    std::optional<Delivery> failure(quint64 listener, Listen& listen, std::exception_ptr error);

    std::map<quint64, Listen> m_listens;
};
