#pragma once

#include "sqlite_document_store.h"

#include <platform/documents/result_order.h>

#include <app/services/result_change.h>

#include <QHash>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

// One listen's last result, without its documents: for each, its id, a hash of its stored text
// (to tell a changed document without keeping it) and its place in the query's order (to put
// a changed document where a new search would put it). What is handed on is the step from
// the last result to the new one, with only the documents that came decoded.
class LiveResult {
public:
    // A document as a write left it, read by its id.
    struct Written {
        QString id;
        qint64 doc = 0;
        quint64 hash = 0;
        ValueMap data;
        bool readable = true; // otherwise `data` is empty
    };

    static quint64 hashOf(QByteArrayView json);

    // The query's result searched anew, counting the rows read into `rowsRead`; `change` gets
    // the step from `before` (the whole result without it). A document whose stored text is
    // the same as in `before`, and that keeps its place among the others, is not decoded.
    // A document that cannot be read is left out and counted in the change (logged once, while
    // its text stays the same).
    // A whole result is handed to `early` in incomplete steps of `stepSize` documents as the
    // search goes on, so that only one step's documents wait decoded at a time.
    using Early = std::function<void(ResultChange)>;
    static constexpr qsizetype stepSize = 2000;
    static LiveResult read(SqliteDocumentStore& store, const Query& query, const LiveResult* before,
                           ResultChange& change, qsizetype& rowsRead, const Early& early = {});

    // Applies what writes did to the documents `ids`, of which `written` are those that
    // still exist: one that is gone or no longer matches leaves, one that changed moves to
    // its place, a new match comes in. Nothing when the result stays as it was.
    std::optional<ResultChange> apply(const Query& query, const QSet<QString>& ids,
                                      const std::vector<Written>& written);
    // Whether the writes touched a document that could not be read (before or now): only a
    // search tells whether it still belongs to the result.
    bool touchesUnreadable(const QSet<QString>& ids, const std::vector<Written>& written) const;

    qsizetype size() const { return qsizetype(m_entries.size()); }

private:
    struct Entry {
        QString id;
        size_t idHash = 0; // looked at before the id
        quint64 hash = 0;
        ResultOrder::Key key;
    };

    struct Arrival {
        Entry entry;
        DocumentSnapshot document;
    };

    static Entry entryOf(const QString& id, quint64 hash, ResultOrder::Key key);
    QHash<QString, qsizetype> positionsOf(const QSet<QString>& ids) const;
    void removeAt(const QList<qsizetype>& sortedPositions);
    void insertSorted(const Query& query, std::vector<Arrival>& arriving, ResultChange& change);

    void leaveOut(const LiveResult* before, const QString& id, quint64 hash,
                  const DatabaseError& error);

    std::vector<Entry> m_entries;
    QHash<QString, quint64> m_unreadable; // found but left out: the hash of each one's text
};
