#include "live_queries.h"

#include <app/utils/errors.h>

// The running listens catch up with another program's commits first: the new one reads the
// file as it is, and the next look for such commits must not search anew for it.
LiveQueries::Deliveries LiveQueries::start(SqliteDocumentStore& store, quint64 listener,
                                           Query query) {
    m_documentsRead = 0;
    if (takeWithdrawn(listener))
        return {};
    Deliveries deliveries = refreshIfChangedElsewhere(store);
    Listen& listen = m_listens[listener];
    listen.query = std::move(query);
    if (auto delivery = reread(store, listener, listen))
        deliveries.push_back(std::move(*delivery));
    return deliveries;
}

LiveQueries::Deliveries LiveQueries::move(SqliteDocumentStore& store, quint64 listener,
                                          Query query) {
    m_documentsRead = 0;
    const auto found = m_listens.find(listener);
    if (found == m_listens.end() || isWithdrawn(listener))
        return {};
    Deliveries deliveries = refreshIfChangedElsewhere(store);
    Listen& listen = found->second;
    if (ResultOrder::leadField(query) != ResultOrder::leadField(listen.query) ||
        query.orderBy != listen.query.orderBy || query.descending != listen.query.descending ||
        query.limit != 0 || listen.query.limit != 0)
        listen.last.reset(); // a whole result
    listen.query = std::move(query);
    if (auto delivery = reread(store, listener, listen))
        deliveries.push_back(std::move(*delivery));
    return deliveries;
}

void LiveQueries::stop(quint64 listener) {
    takeWithdrawn(listener);
    m_listens.erase(listener);
    if (m_listens.empty())
        m_written.clear();
}

void LiveQueries::withdraw(quint64 listener) {
    const QMutexLocker locker(&m_withdrawnLock);
    m_withdrawn.insert(listener);
}

bool LiveQueries::isWithdrawn(quint64 listener) {
    const QMutexLocker locker(&m_withdrawnLock);
    return m_withdrawn.contains(listener);
}

bool LiveQueries::takeWithdrawn(quint64 listener) {
    const QMutexLocker locker(&m_withdrawnLock);
    return m_withdrawn.remove(listener);
}

// A listen that starts later reads the file as it is then, so nothing is kept for it.
void LiveQueries::noteWrite(const Touched& touched) {
    if (m_listens.empty())
        return;
    for (auto it = touched.cbegin(); it != touched.cend(); ++it)
        m_written[it.key()].unite(it.value());
}

namespace {

// A large write's ids in parts of a step's size each.
QList<QSet<QString>> partsOf(const QSet<QString>& ids) {
    QList<QSet<QString>> parts;
    for (const QString& id : ids) {
        if (parts.isEmpty() || parts.last().size() == LiveResult::stepSize)
            parts.append(QSet<QString>());
        parts.last().insert(id);
    }
    return parts;
}

} // namespace

// Every write since the last refresh at once: what is handed on is the file as it is now,
// never a mix of a later write's documents with an earlier state.
LiveQueries::Deliveries LiveQueries::refreshWritten(SqliteDocumentStore& store) {
    const Touched touched = std::exchange(m_written, {});
    m_documentsRead = 0;
    Deliveries deliveries;
    std::map<quint64, Delivery> held;
    for (auto it = touched.cbegin(); it != touched.cend(); ++it) {
        std::vector<quint64> patched;
        for (auto& [listener, listen] : m_listens) {
            if (listen.query.collection != it.key())
                continue;
            // A limited result may need the documents after its last one: it searches anew.
            if (listen.query.limit == 0 && listen.last)
                patched.push_back(listener);
            else if (auto delivery = reread(store, listener, listen))
                deliveries.push_back(std::move(*delivery));
        }
        // The others are patched with the written documents, read in parts: only one part's
        // documents wait decoded at a time.
        if (!patched.empty())
            for (const QSet<QString>& part : partsOf(it.value()))
                patchAll(store, it.key(), part, patched, held, deliveries);
    }
    for (auto& [listener, delivery] : held)
        deliveries.push_back(std::move(delivery));
    return deliveries;
}

void LiveQueries::patchAll(SqliteDocumentStore& store, const QString& collection,
                           const QSet<QString>& ids, const std::vector<quint64>& listeners,
                           std::map<quint64, Delivery>& held, Deliveries& deliveries) {
    Written written;
    std::exception_ptr unread;
    try {
        written = readWritten(store, collection, ids);
    } catch (...) {
        unread = std::current_exception();
    }
    for (const quint64 listener : listeners) {
        Listen& listen = m_listens.at(listener);
        if (!listen.last)
            continue; // failed with an earlier part
        std::optional<Delivery> delivery;
        if (unread) {
            listen.last.reset();
            delivery = failure(listener, listen, unread);
        } else if (listen.last->touchesUnreadable(ids, written)) {
            delivery = reread(store, listener, listen);
        } else {
            delivery = patch(listener, listen, ids, written);
        }
        if (delivery)
            holdBack(std::move(*delivery), held, deliveries);
    }
}

// Only the last step of each listen completes its result: the one held before goes on at
// once, as an incomplete step.
void LiveQueries::holdBack(Delivery delivery, std::map<quint64, Delivery>& held,
                           Deliveries& deliveries) {
    const auto it = held.find(delivery.listener);
    if (it == held.end()) {
        held.emplace(delivery.listener, std::move(delivery));
        return;
    }
    Delivery before = std::exchange(it->second, std::move(delivery));
    if (!before.error)
        before.change.complete = false;
    if (m_early)
        m_early({std::move(before)});
    else
        deliveries.push_back(std::move(before));
}

LiveQueries::Deliveries LiveQueries::refreshAll(SqliteDocumentStore& store) {
    m_written.clear();
    m_documentsRead = 0;
    Deliveries deliveries;
    for (auto& [listener, listen] : m_listens) {
        if (auto delivery = reread(store, listener, listen))
            deliveries.push_back(std::move(*delivery));
    }
    return deliveries;
}

LiveQueries::Deliveries LiveQueries::refreshIfChangedElsewhere(SqliteDocumentStore& store) {
    m_documentsRead = 0;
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
    return refreshAll(store);
}

std::optional<LiveQueries::Delivery> LiveQueries::reread(SqliteDocumentStore& store,
                                                         quint64 listener, Listen& listen) {
    ResultChange change;
    bool handedOn = false;
    const auto early = [&](ResultChange step) {
        handedOn = true;
        m_early({Delivery{listener, std::move(step), {}}});
    };
    try {
        listen.last = LiveResult::read(store, listen.query, listen.last ? &*listen.last : nullptr,
                                       change, m_documentsRead,
                                       m_early ? LiveResult::Early(early) : LiveResult::Early());
    } catch (...) {
        listen.last.reset();
        return failure(listener, listen, std::current_exception());
    }
    // The step that completes what was handed on early goes, however little it holds.
    if (change.isEmpty() && !handedOn)
        return std::nullopt;
    return result(listener, listen, std::move(change));
}

std::optional<LiveQueries::Delivery> LiveQueries::patch(quint64 listener, Listen& listen,
                                                        const QSet<QString>& ids,
                                                        const Written& written) {
    std::optional<ResultChange> change;
    try {
        change = listen.last->apply(listen.query, ids, written);
    } catch (...) {
        listen.last.reset();
        return failure(listener, listen, std::current_exception());
    }
    if (!change)
        return std::nullopt;
    return result(listener, listen, std::move(*change));
}

// One statement for all of them; each decoded once for every listen on the collection.
LiveQueries::Written LiveQueries::readWritten(SqliteDocumentStore& store, const QString& collection,
                                              const QSet<QString>& ids) {
    DocumentCodec::DecodeCache cache;
    Written written;
    store.scanDocuments(
        collection, ids.values(), [&](qint64 doc, QByteArrayView storedId, QByteArrayView json) {
            ++m_documentsRead;
            LiveResult::Written document;
            document.id = QString::fromUtf8(storedId);
            document.doc = doc;
            document.hash = LiveResult::hashOf(json);
            try {
                document.id = store.readId(collection, storedId);
                document.data = store.decodeDocument(collection, document.id, json, &cache);
            } catch (const DatabaseError&) {
                document.readable = false; // the listens search for it anew
            }
            written.push_back(std::move(document));
        });
    return written;
}

LiveQueries::Delivery LiveQueries::result(quint64 listener, Listen& listen, ResultChange change) {
    listen.lastError.clear();
    return Delivery{listener, std::move(change), {}};
}

// The same failure again (a file that stays locked, a document that stays damaged) is not
// handed on a second time.
std::optional<LiveQueries::Delivery> LiveQueries::failure(quint64 listener, Listen& listen,
                                                          const std::exception_ptr& error) {
    const QString text = errorText(error);
    if (text == listen.lastError)
        return std::nullopt;
    listen.lastError = text;
    return Delivery{listener, {}, error};
}
