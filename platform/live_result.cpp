/*
 * Holds one query's result as two parallel lists, the documents and their entries of hash and
 * order key, and keeps it current in two ways. read() scans the store anew and reuses documents
 * whose hash is unchanged. apply() edits the result in place: it finds the touched documents,
 * drops those that stay as they were, removes the rest and merges the new ones in by key. Each
 * change must touch both lists alike, since a position found in one is used in the other.
 */
#include "live_result.h"

#include <QHash>
#include <algorithm>

quint64 LiveResult::hashOf(QByteArrayView json) {
    // qHash() returns a size_t, so on a 32-bit target the cast would only widen a 32-bit hash;
    // this stops such a build.
    static_assert(sizeof(size_t) == sizeof(quint64), "a 64-bit hash tells changed texts apart");
    return quint64(qHash(json));
}

LiveResult LiveResult::read(SqliteDocumentStore& store, const Query& query,
                            const LiveResult* before, qsizetype& rowsRead) {
    QHash<QString, qsizetype> previous;
    if (before) {
        previous.reserve(before->m_documents.size());
        for (qsizetype i = 0; i < before->m_documents.size(); ++i)
            previous.insert(before->m_documents.at(i).id, i);
    }
    DocumentCodec::DecodeCache cache;
    LiveResult result;
    store.scan(query, [&](qint64 doc, QByteArrayView storedId, QByteArrayView json) {
        // Counts on from the caller's value and includes rows that then turn out not to match.
        ++rowsRead;
        const QString id = QString::fromUtf8(storedId);
        const quint64 hash = hashOf(json);
        const auto kept = previous.constFind(id);
        std::optional<DocumentSnapshot> document;
        if (kept != previous.cend() && before->m_entries[size_t(*kept)].hash == hash)
            document = before->m_documents.at(*kept);
        else
            document = store.decode(query, id, json, cache);
        // A row that does not match leaves no entry, so the next read() decodes it again.
        if (!document)
            return;
        // The search reached the document through its lead field, so it has a key.
        if (std::optional<ResultOrder::Key> key = ResultOrder::keyOf(query, document->data, doc))
            result.append(std::move(*document), {hash, std::move(*key)});
    });
    return result;
}

// `ids` must include the id of every written document, or one already in the result would come in
// a second time. Example: with a, b, c in the result, b deleted, c rewritten unchanged and d a new
// match, `leaving` starts as b at 1 and c at 2. c is erased from it, position 1 is removed and d
// is merged in.
bool LiveResult::apply(const Query& query, const QSet<QString>& ids,
                       const std::vector<Written>& written) {
    // Where the touched documents are now; each that stays exactly as it was is dropped.
    QHash<QString, qsizetype> leaving = positionsOf(ids);
    std::vector<Arrival> arriving;
    for (const Written& document : written) {
        std::optional<ResultOrder::Key> key;
        if (SqliteDocumentStore::matches(query, document.data))
            key = ResultOrder::keyOf(query, document.data, document.doc);
        const auto at = leaving.constFind(document.id);
        // The key counts as well as the hash: the same text in another row has another place among
        // equal values.
        if (key && at != leaving.cend() && m_entries[size_t(*at)] == Entry{document.hash, *key}) {
            leaving.erase(at);
            continue;
        }
        if (key)
            arriving.push_back({{document.hash, std::move(*key)}, {document.id, document.data}});
    }
    if (leaving.isEmpty() && arriving.empty())
        return false;
    // The hash gives positions in no set order, while removeAt() needs them ascending. Removal
    // comes before insertion, which would shift the positions.
    std::vector<qsizetype> left(leaving.cbegin(), leaving.cend());
    std::sort(left.begin(), left.end());
    removeAt(left);
    std::sort(arriving.begin(), arriving.end(), [&](const Arrival& a, const Arrival& b) {
        return ResultOrder::before(query, a.entry.key, b.entry.key);
    });
    insertSorted(query, arriving);
    return true;
}

// A few ids are compared directly: cheaper than hashing every id of a long result.
QHash<QString, qsizetype> LiveResult::positionsOf(const QSet<QString>& ids) const {
    constexpr qsizetype fewIds = 8;
    // The list stays empty for more than eight ids, which sends the loop to the set instead. With
    // no ids at all the set is asked too and finds nothing.
    const QStringList few = ids.size() <= fewIds ? ids.values() : QStringList();
    QHash<QString, qsizetype> positions;
    for (qsizetype i = 0; i < m_documents.size(); ++i) {
        const QString& id = m_documents.at(i).id;
        const bool touched = few.isEmpty() ? ids.contains(id)
                                           : std::find(few.cbegin(), few.cend(), id) != few.cend();
        if (touched)
            positions.insert(id, i);
    }
    return positions;
}

// In place, in one pass: only what follows the first removed document moves.
void LiveResult::removeAt(const std::vector<qsizetype>& sortedPositions) {
    if (sortedPositions.empty())
        return;
    // data() detaches the list if it is shared, so copies already handed on keep their contents.
    DocumentSnapshot* documents = m_documents.data();
    auto next = sortedPositions.cbegin();
    qsizetype kept = *next;
    // Starts at a removed position, so `kept` is behind `i` at each move and nothing is moved onto
    // itself. Removing 1 and 3 of five moves 2 to 1 and 4 to 2, leaving three.
    for (qsizetype i = kept; i < m_documents.size(); ++i) {
        if (next != sortedPositions.cend() && *next == i) {
            ++next;
            continue;
        }
        documents[kept] = std::move(documents[i]);
        m_entries[size_t(kept)] = std::move(m_entries[size_t(i)]);
        ++kept;
    }
    m_documents.resize(kept);
    m_entries.resize(size_t(kept));
}

// Merged from the back, in place: only what follows the first arrival's place moves.
void LiveResult::insertSorted(const Query& query, std::vector<Arrival>& arriving) {
    const qsizetype before = m_documents.size();
    m_documents.resize(before + qsizetype(arriving.size()));
    m_entries.resize(size_t(m_documents.size()));
    // Taken after the resize, which may move the storage.
    DocumentSnapshot* documents = m_documents.data();
    qsizetype from = before - 1;
    qsizetype to = m_documents.size() - 1;
    // Both sides must be sorted by the query's order. Keys 1, 4, 6 with arrivals 3, 5 fill the
    // places from the back with 6, 5, 4, 3, and 1 stays put. `to` is ahead of `from` by the number
    // of arrivals left, so no unmoved document is overwritten.
    for (auto next = arriving.rbegin(); next != arriving.rend(); --to) {
        if (from >= 0 && ResultOrder::before(query, next->entry.key, m_entries[size_t(from)].key)) {
            documents[to] = std::move(documents[from]);
            m_entries[size_t(to)] = std::move(m_entries[size_t(from)]);
            --from;
        } else {
            documents[to] = std::move(next->document);
            m_entries[size_t(to)] = std::move(next->entry);
            ++next;
        }
    }
}

bool LiveResult::sameAs(const LiveResult& other) const {
    // Contents are compared by hash, not field by field; the ids are compared apart because
    // entries do not hold them.
    return m_entries == other.m_entries &&
           std::equal(m_documents.cbegin(), m_documents.cend(), other.m_documents.cbegin(),
                      other.m_documents.cend(),
                      [](const auto& a, const auto& b) { return a.id == b.id; });
}

void LiveResult::append(DocumentSnapshot document, Entry entry) {
    m_documents.append(std::move(document));
    m_entries.push_back(std::move(entry));
}
