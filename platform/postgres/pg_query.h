#pragma once

#include <app/models/document_snapshot.h>
#include <app/services/document_database.h>

#include <QByteArray>
#include <QList>

// The SQL of a query against the server's documents, with its bound values.
struct PgQuery {
    QByteArray sql; // gives (id, data text) rows
    QList<QByteArray> parameters;

    // Throws DatabaseError "invalid-argument" for what QueryMatch refuses.
    static PgQuery of(const Query& query);
    // What the server changed in the query's collection since the transaction `since`:
    // (id, data text) rows of the documents it wrote, then the ids of those it deleted.
    static PgQuery changedSince(const Query& query, const QByteArray& since);
    static PgQuery removedSince(const Query& query, const QByteArray& since);
};

namespace PgDocuments {

// A document (with server-timestamp markers) as JSON for a JSONB column. Throws a
// DatabaseError "invalid-argument" for text JSONB cannot hold: a NUL character or an
// unpaired surrogate.
QByteArray encode(const ValueMap& document);
// A stored row's data; throws "data-loss" naming the document when it cannot be read.
DocumentSnapshot decode(const QString& collection, const QByteArray& id, const QByteArray& json);

} // namespace PgDocuments
