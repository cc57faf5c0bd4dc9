#pragma once

#include "sqlite_document_store.h"

#include <exception>
#include <map>
#include <optional>

// The running listens and what each one last received, so that a re-run hands on only a
// changed result, and an error only once until the next result. Used on the database's
// worker thread only.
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
    // When another connection has committed to the file since the last look.
    Deliveries refreshIfChangedElsewhere(SqliteDocumentStore& store);

private:
    struct Listen {
        Query query;
        std::optional<std::vector<SqliteDocumentStore::StoredDocument>> lastFound;
        QString lastError;
    };

    template <typename Pick> Deliveries refreshWhere(SqliteDocumentStore& store, Pick pick);
    std::optional<Delivery> refresh(SqliteDocumentStore& store, quint64 listener, Listen& listen);
    std::optional<Delivery> failure(quint64 listener, Listen& listen, std::exception_ptr error);

    std::map<quint64, Listen> m_listens;
};
