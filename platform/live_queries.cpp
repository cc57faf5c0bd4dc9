/*
 * Keeps the last stored rows of each listen and turns a new search into a delivery only when
 * something differs. The refresh calls choose listens and pass them to refresh(), which searches,
 * compares the rows with the kept ones, decodes what changed and builds the delivery. Errors do
 * not leave through exceptions there: failure() turns them into deliveries, so one failing listen
 * does not keep the others from their results.
 */
#include "live_queries.h"

#include <app/utils/errors.h>

#include <QHash>
#include <algorithm>

LiveQueries::Deliveries LiveQueries::start(SqliteDocumentStore& store, quint64 listener,
                                           Query query) {
    Listen& listen = m_listens[listener];
    listen.query = std::move(query);
    Deliveries deliveries;
    if (auto delivery = refresh(store, listener, listen))
        deliveries.push_back(std::move(*delivery));
    return deliveries;
}

void LiveQueries::stop(quint64 listener) {
    m_listens.erase(listener);
}

LiveQueries::Deliveries LiveQueries::refreshCollections(SqliteDocumentStore& store,
                                                        const QSet<QString>& collections) {
    return refreshWhere(
        store, [&](const Listen& listen) { return collections.contains(listen.query.collection); });
}

LiveQueries::Deliveries LiveQueries::refreshAll(SqliteDocumentStore& store) {
    return refreshWhere(store, [](const Listen&) { return true; });
}

LiveQueries::Deliveries LiveQueries::refreshIfChangedElsewhere(SqliteDocumentStore& store) {
    if (m_listens.empty())
        return {};
    bool changed = false;
    try {
        changed = store.changedElsewhere();
    } catch (...) {
        // A failed look concerns all listens, so each gets the error unless it was already the
        // last one it received. Their kept results stay.
        Deliveries deliveries;
        for (auto& [listener, listen] : m_listens) {
            if (auto delivery = failure(listener, listen, std::current_exception()))
                deliveries.push_back(std::move(*delivery));
        }
        return deliveries;
    }
    if (!changed)
        return {};
    return refreshAll(store);
}

template <typename Pick>
LiveQueries::Deliveries LiveQueries::refreshWhere(SqliteDocumentStore& store, Pick pick) {
    Deliveries deliveries;
    for (auto& [listener, listen] : m_listens) {
        if (!pick(listen))
            continue;
        if (auto delivery = refresh(store, listener, listen))
            deliveries.push_back(std::move(*delivery));
    }
    return deliveries;
}

std::optional<LiveQueries::Delivery> LiveQueries::refresh(SqliteDocumentStore& store,
                                                          quint64 listener, Listen& listen) {
    std::vector<SqliteDocumentStore::StoredDocument> found;
    try {
        found = store.find(listen.query);
    } catch (...) {
        // Without a kept result the next successful search counts as new, even if its rows equal
        // those from before the failure. The listener thus gets documents again after an error.
        listen.last.reset();
        return failure(listener, listen, std::current_exception());
    }
    // Compares row by row in order, so the same documents in another order count as a change. It
    // reads `listen.last` and `found`, so it may run only when a last result exists and before
    // `found` is moved away. An empty first result is still delivered, because no last result
    // differs from an empty one.
    const auto unchanged = [&] {
        return std::equal(
            found.begin(), found.end(), listen.last->begin(), listen.last->end(),
            [](const auto& now, const Found& before) { return now == before.stored; });
    };
    if (listen.last && unchanged())
        return std::nullopt;
    try {
        // decode() reads the old result while it builds the new one; the assignment replaces the
        // old one only after it returns. If one document throws, the whole new result is given up.
        listen.last = decode(store, listen, std::move(found));
    } catch (...) {
        listen.last.reset();
        return failure(listener, listen, std::current_exception());
    }
    listen.lastError.clear();
    Delivery delivery{listener, {}, {}};
    delivery.documents.reserve(qsizetype(listen.last->size()));
    // Rows that decoded to no document stay in the kept result, so they are compared and reused
    // next time, but they are not delivered.
    for (const Found& entry : *listen.last) {
        if (entry.document)
            delivery.documents.append(*entry.document);
    }
    return delivery;
}

// Documents whose stored text is the same as in the last result are taken from it.
std::vector<LiveQueries::Found>
LiveQueries::decode(SqliteDocumentStore& store, const Listen& listen,
                    std::vector<SqliteDocumentStore::StoredDocument> found) const {
    // The pointers lead into `listen.last`, which must not change while this map is in use.
    QHash<QString, const Found*> before;
    if (listen.last) {
        before.reserve(qsizetype(listen.last->size()));
        for (const Found& entry : *listen.last)
            before.insert(entry.stored.id, &entry);
    }
    DocumentCodec::DecodeCache cache;
    std::vector<Found> decoded;
    decoded.reserve(found.size());
    for (auto& stored : found) {
        const Found* previous = before.value(stored.id);
        if (previous && previous->stored.json == stored.json) {
            decoded.push_back(*previous);
            continue;
        }
        auto document = store.decode(listen.query, stored.id, stored.json, cache);
        decoded.push_back({std::move(stored), std::move(document)});
    }
    return decoded;
}

// The same failure again (a file that stays locked, a document that stays damaged) is not
// handed on a second time.
std::optional<LiveQueries::Delivery> LiveQueries::failure(quint64 listener, Listen& listen,
                                                          std::exception_ptr error) {
    const QString text = errorText(error);
    // Only the latest text is remembered: errors A, A, B, A give three deliveries, the second A
    // being dropped.
    if (text == listen.lastError)
        return std::nullopt;
    listen.lastError = text;
    return Delivery{listener, {}, error};
}
