/*
 * Builds the ordered result of a query and works out the step that leads to it from the result
 * before. A search goes through the store and decodes only what it cannot take over from the
 * earlier result; a patch changes the entries in place from documents already read. Both describe
 * the step alike: `left` holds positions in the old result, `cameAt` positions in the new one, so
 * removals come before insertions. Entries keep ids, hashes and sort keys, while the documents
 * themselves go out with the change. A patch leaves the list of unreadable documents alone, so the
 * caller asks touchesUnreadable() first and searches anew if it says yes.
 */
#include "live_result.h"

#include <platform/documents/query_match.h>

#include <QHash>
#include <algorithm>

// Taken over the stored bytes, so the same content written with its fields in another order counts
// as changed.
quint64 LiveResult::hashOf(QByteArrayView json) {
    static_assert(sizeof(size_t) == sizeof(quint64), "a 64-bit hash tells changed texts apart");
    return quint64(qHash(json));
}

LiveResult::Entry LiveResult::entryOf(const QString& id, quint64 hash, ResultOrder::Key key) {
    return {id, qHash(id), hash, std::move(key)};
}

// `before` must come from a query with the same ordering, because its sort keys are reused without
// decoding.
LiveResult LiveResult::read(SqliteDocumentStore& store, const Query& query,
                            const LiveResult* before, ResultChange& change, qsizetype& rowsRead,
                            const Early& early) {
    QHash<QString, qsizetype> previous;
    std::vector<bool> kept;
    if (before) {
        previous.reserve(before->size());
        for (qsizetype i = 0; i < before->size(); ++i)
            previous.insert(before->m_entries[size_t(i)].id, i);
        kept.resize(before->m_entries.size());
    }
    change = ResultChange{};
    change.whole = !before;
    // Kept documents must follow each other as they did before, since a step can only remove and
    // insert. With A B C before and C A B now, C is kept at 2; A and B lie below that, so they
    // leave from 0 and 1 and come again at 1 and 2.
    qsizetype lastKept = -1;
    DocumentCodec::DecodeCache cache;
    LiveResult result;
    // A search anew of a long result (a moved window) mostly finds what it had: room for that
    // at once, instead of growing through copies of itself while the last result is held.
    if (before)
        result.m_entries.reserve(before->m_entries.size());
    store.scan(query, [&](qint64 doc, QByteArrayView storedId, QByteArrayView json) {
        ++rowsRead;
        const QString id = QString::fromUtf8(storedId);
        const quint64 hash = hashOf(json);
        // The same text in the same order among the kept ones: the same document, unmoved.
        const auto at = previous.constFind(id);
        if (at != previous.cend() && *at > lastKept &&
            before->m_entries[size_t(*at)].hash == hash) {
            const Entry& was = before->m_entries[size_t(*at)];
            // The same text gives the same sort values, but the document may now have another row
            // number, so that part is taken from this search.
            ResultOrder::Key key = was.key;
            key.doc = doc;
            result.m_entries.push_back({was.id, was.idHash, hash, std::move(key)});
            kept[size_t(*at)] = true;
            lastKept = *at;
            return;
        }
        std::optional<DocumentSnapshot> document;
        try {
            document = store.decode(query, storedId, json, cache);
        } catch (const DatabaseError& error) {
            // One unreadable document does not end the search. If the earlier result held it, it
            // stays unmarked in `kept` and so is reported as having left.
            result.leaveOut(before, id, hash, error);
            return;
        }
        if (!document)
            return;
        // The search reached the document through its lead field, so it has a key.
        std::optional<ResultOrder::Key> key = ResultOrder::keyOf(query, document->data, doc);
        if (!key)
            return;
        // A whole result needs no positions: its documents are already in order.
        if (!change.whole)
            change.cameAt.append(result.size());
        change.documents.append(std::move(*document));
        result.m_entries.push_back(entryOf(id, hash, std::move(*key)));
        if (!before && early && change.documents.size() == stepSize) {
            // What follows an early step is no longer whole, so from here each document gets its
            // position, the first one stepSize. The remainder stays in `change` for the caller as
            // the completing step, and may be empty.
            ResultChange step = std::exchange(change, ResultChange{false, {}, {}, {}});
            step.complete = false;
            early(std::move(step));
        }
    });
    for (size_t i = 0; i < kept.size(); ++i)
        if (!kept[i])
            change.left.append(qsizetype(i));
    change.unreadable = result.m_unreadable.size();
    return result;
}

void LiveResult::leaveOut(const LiveResult* before, const QString& id, quint64 hash,
                          const DatabaseError& error) {
    // Logged only when the earlier result did not already leave out this id with this same text,
    // so repeated searches do not repeat the message.
    const auto known = before ? before->m_unreadable.constFind(id) : m_unreadable.cend();
    if (!before || known == before->m_unreadable.cend() || *known != hash)
        SqliteDocumentStore::logUnreadable(error);
    m_unreadable.insert(id, hash);
}

bool LiveResult::touchesUnreadable(const QSet<QString>& ids,
                                   const std::vector<Written>& written) const {
    if (std::any_of(written.cbegin(), written.cend(),
                    [](const Written& document) { return !document.readable; }))
        return true;
    // Also catches an unreadable document that was deleted: it is among `ids` but not in
    // `written`.
    return std::any_of(m_unreadable.keyBegin(), m_unreadable.keyEnd(),
                       [&](const QString& id) { return ids.contains(id); });
}

std::optional<ResultChange> LiveResult::apply(const Query& query, const QSet<QString>& ids,
                                              const std::vector<Written>& written) {
    // Where the touched documents are now; each that stays exactly as it was is dropped.
    QHash<QString, qsizetype> leaving = positionsOf(ids);
    // Ids without a written document were deleted: they stay in `leaving`. A changed document that
    // still matches both leaves and arrives, even when its place stays the same.
    std::vector<Arrival> arriving;
    for (const Written& document : written) {
        std::optional<ResultOrder::Key> key;
        if (QueryMatch::matches(query, document.data))
            key = ResultOrder::keyOf(query, document.data, document.doc);
        const auto at = leaving.constFind(document.id);
        if (key && at != leaving.cend() && m_entries[size_t(*at)].hash == document.hash &&
            m_entries[size_t(*at)].key == *key) {
            leaving.erase(at);
            continue;
        }
        if (key)
            arriving.push_back({entryOf(document.id, document.hash, std::move(*key)),
                                {document.id, document.data}});
    }
    if (leaving.isEmpty() && arriving.empty())
        return std::nullopt;
    ResultChange change;
    change.whole = false;
    change.unreadable = m_unreadable.size();
    // These positions refer to the result before any removal. The hash yields them in no
    // particular order, and removeAt() needs them ascending.
    change.left = QList<qsizetype>(leaving.cbegin(), leaving.cend());
    std::sort(change.left.begin(), change.left.end());
    removeAt(change.left);
    std::sort(arriving.begin(), arriving.end(), [&](const Arrival& a, const Arrival& b) {
        return ResultOrder::before(query, a.entry.key, b.entry.key);
    });
    insertSorted(query, arriving, change);
    return change;
}

// The hash of each id first: a long result costs a pass over numbers, not over strings.
QHash<QString, qsizetype> LiveResult::positionsOf(const QSet<QString>& ids) const {
    std::vector<size_t> hashes;
    for (const QString& id : ids)
        hashes.push_back(qHash(id));
    std::sort(hashes.begin(), hashes.end());
    QHash<QString, qsizetype> positions;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        // Different ids can share a hash, so the set confirms each hit.
        if (std::binary_search(hashes.cbegin(), hashes.cend(), entry.idHash) &&
            ids.contains(entry.id))
            positions.insert(entry.id, qsizetype(i));
    }
    return positions;
}

// In place, in one pass: only what follows the first removed document moves.
void LiveResult::removeAt(const QList<qsizetype>& sortedPositions) {
    if (sortedPositions.isEmpty())
        return;
    auto next = sortedPositions.cbegin();
    size_t kept = size_t(*next);
    for (size_t i = kept; i < m_entries.size(); ++i) {
        if (next != sortedPositions.cend() && size_t(*next) == i) {
            ++next;
            continue;
        }
        // With positions 1 and 3 of five entries removed, 2 moves to 1 and 4 to 2, and three
        // remain.
        m_entries[kept++] = std::move(m_entries[i]);
    }
    m_entries.resize(kept);
}

// Merged from the back, in place: only what follows the first arrival's place moves. The
// arrivals' places go into `change`, in ascending order.
void LiveResult::insertSorted(const Query& query, std::vector<Arrival>& arriving,
                              ResultChange& change) {
    const qsizetype before = size();
    m_entries.resize(m_entries.size() + arriving.size());
    qsizetype from = before - 1;
    qsizetype to = size() - 1;
    change.cameAt.resize(qsizetype(arriving.size()));
    change.documents.resize(qsizetype(arriving.size()));
    qsizetype came = qsizetype(arriving.size()) - 1;
    // Entries 10 30 with arrivals 20 40: 40 goes to 3, 30 moves to 2, 20 goes to 1, giving
    // `cameAt` 1 and 3. The gap between `from` and `to` equals the arrivals still to place, so no
    // unmoved entry is overwritten, and once none is left the remaining entries are already in
    // place.
    for (auto next = arriving.rbegin(); next != arriving.rend(); --to) {
        if (from >= 0 && ResultOrder::before(query, next->entry.key, m_entries[size_t(from)].key)) {
            m_entries[size_t(to)] = std::move(m_entries[size_t(from)]);
            --from;
        } else {
            m_entries[size_t(to)] = std::move(next->entry);
            change.cameAt[came] = to;
            change.documents[came] = std::move(next->document);
            --came;
            ++next;
        }
    }
}
