#pragma once

#include "result_order.h"
#include "sqlite_document_store.h"

#include <QHash>
#include <QSet>
#include <vector>

// One listen's last result: the documents as they were handed on, each with a hash of its
// stored text (to tell a changed document without keeping the text) and its place in the
// query's order (to put a changed document where a new search would put it).
class LiveResult {
public:
    // A document as a write left it, read by its id.
    struct Written {
        QString id;
        qint64 doc = 0;
        quint64 hash = 0;
        ValueMap data;
    };

    static quint64 hashOf(QByteArrayView json);

    // The query's result searched anew, counting the rows read into `rowsRead`. A document
    // whose stored text is the same as in `before` is taken from it, not decoded again.
    static LiveResult read(SqliteDocumentStore& store, const Query& query, const LiveResult* before,
                           qsizetype& rowsRead);

    // Applies what writes did to the documents `ids`, of which `written` are those that
    // still exist: one that is gone or no longer matches leaves, one that changed moves to
    // its place, a new match comes in. False when the result stays as it was.
    bool apply(const Query& query, const QSet<QString>& ids, const std::vector<Written>& written);

    // Shares its documents with every copy handed on.
    const QList<DocumentSnapshot>& documents() const { return m_documents; }
    bool sameAs(const LiveResult& other) const;

private:
    struct Entry {
        quint64 hash = 0;
        ResultOrder::Key key;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    struct Arrival {
        Entry entry;
        DocumentSnapshot document;
    };

    void append(DocumentSnapshot document, Entry entry);
    QHash<QString, qsizetype> positionsOf(const QSet<QString>& ids) const;
    void removeAt(const std::vector<qsizetype>& sortedPositions);
    void insertSorted(const Query& query, std::vector<Arrival>& arriving);

    QList<DocumentSnapshot> m_documents;
    std::vector<Entry> m_entries; // one for each document, at the same place
};
