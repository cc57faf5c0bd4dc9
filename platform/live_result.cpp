#include "live_result.h"

#include <QHash>
#include <algorithm>

quint64 LiveResult::hashOf(QByteArrayView json) {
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
        ++rowsRead;
        const QString id = QString::fromUtf8(storedId);
        const quint64 hash = hashOf(json);
        const auto kept = previous.constFind(id);
        std::optional<DocumentSnapshot> document;
        if (kept != previous.cend() && before->m_entries[size_t(*kept)].hash == hash)
            document = before->m_documents.at(*kept);
        else
            document = store.decode(query, id, json, cache);
        if (!document)
            return;
        // The search reached the document through its lead field, so it has a key.
        if (std::optional<ResultOrder::Key> key = ResultOrder::keyOf(query, document->data, doc))
            result.append(std::move(*document), {hash, std::move(*key)});
    });
    return result;
}

bool LiveResult::apply(const Query& query, const QSet<QString>& ids,
                       const std::vector<Written>& written) {
    // Where the touched documents are now; each that stays exactly as it was is dropped.
    QHash<QString, qsizetype> leaving;
    for (qsizetype i = 0; i < m_documents.size(); ++i) {
        if (ids.contains(m_documents.at(i).id))
            leaving.insert(m_documents.at(i).id, i);
    }
    std::vector<std::pair<Entry, DocumentSnapshot>> arriving;
    for (const Written& document : written) {
        std::optional<ResultOrder::Key> key;
        if (SqliteDocumentStore::matches(query, document.data))
            key = ResultOrder::keyOf(query, document.data, document.doc);
        const auto at = leaving.constFind(document.id);
        if (key && at != leaving.cend() && m_entries[size_t(*at)] == Entry{document.hash, *key}) {
            leaving.erase(at);
            continue;
        }
        if (key)
            arriving.push_back({{document.hash, std::move(*key)}, {document.id, document.data}});
    }
    if (leaving.isEmpty() && arriving.empty())
        return false;

    std::vector<qsizetype> left(leaving.cbegin(), leaving.cend());
    std::sort(left.begin(), left.end());
    std::sort(arriving.begin(), arriving.end(), [&](const auto& a, const auto& b) {
        return ResultOrder::before(query, a.first.key, b.first.key);
    });
    const QList<DocumentSnapshot> documents = std::exchange(m_documents, {});
    std::vector<Entry> entries = std::exchange(m_entries, {});
    m_documents.reserve(documents.size() - qsizetype(left.size()) + qsizetype(arriving.size()));
    m_entries.reserve(size_t(m_documents.capacity()));
    auto next = arriving.begin();
    auto skipped = left.cbegin();
    for (qsizetype i = 0; i < documents.size(); ++i) {
        if (skipped != left.cend() && *skipped == i) {
            ++skipped;
            continue;
        }
        Entry& entry = entries[size_t(i)];
        for (; next != arriving.end() && ResultOrder::before(query, next->first.key, entry.key);
             ++next)
            append(std::move(next->second), std::move(next->first));
        append(documents.at(i), std::move(entry));
    }
    for (; next != arriving.end(); ++next)
        append(std::move(next->second), std::move(next->first));
    return true;
}

bool LiveResult::sameAs(const LiveResult& other) const {
    return m_entries == other.m_entries &&
           std::equal(m_documents.cbegin(), m_documents.cend(), other.m_documents.cbegin(),
                      other.m_documents.cend(),
                      [](const auto& a, const auto& b) { return a.id == b.id; });
}

void LiveResult::append(DocumentSnapshot document, Entry entry) {
    m_documents.append(std::move(document));
    m_entries.push_back(std::move(entry));
}
