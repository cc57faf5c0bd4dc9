#include "live_queries.h"

#include <app/utils/errors.h>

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

LiveQueries::Deliveries LiveQueries::refreshIfChangedElsewhere(SqliteDocumentStore& store) {
    if (m_listens.empty())
        return {};
    bool changed = false;
    try {
        changed = store.changedElsewhere();
    } catch (...) {
        Deliveries deliveries;
        for (auto& [listener, listen] : m_listens) {
            if (auto delivery = failure(listener, listen, std::current_exception()))
                deliveries.push_back(std::move(*delivery));
        }
        return deliveries;
    }
    if (!changed)
        return {};
    return refreshWhere(store, [](const Listen&) { return true; });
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
        listen.lastFound.reset();
        return failure(listener, listen, std::current_exception());
    }
    if (listen.lastFound == found)
        return std::nullopt;
    listen.lastFound = std::move(found);
    try {
        Delivery delivery{listener, store.decode(listen.query, *listen.lastFound), {}};
        listen.lastError.clear();
        return delivery;
    } catch (...) {
        return failure(listener, listen, std::current_exception());
    }
}

// The same failure again (a file that stays locked, a document that stays damaged) is not
// handed on a second time.
std::optional<LiveQueries::Delivery> LiveQueries::failure(quint64 listener, Listen& listen,
                                                          std::exception_ptr error) {
    const QString text = errorText(error);
    if (text == listen.lastError)
        return std::nullopt;
    listen.lastError = text;
    return Delivery{listener, {}, error};
}
