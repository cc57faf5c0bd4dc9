#include "event_conversion.h"

#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <optional>

namespace {

bool sameDocument(const DocumentSnapshot& a, const DocumentSnapshot& b) {
    // Two empty maps share nothing to compare by: their ids tell.
    return a.data.isSharedWith(b.data) && (!a.data.isEmpty() || a.id == b.id);
}

} // namespace

class EventConversion::Walk {
public:
    explicit Walk(const QList<DocumentSnapshot>& before)
        : m_before(before) {}

    // The place of `document` in the last result, if it was there unchanged.
    std::optional<qsizetype> find(const DocumentSnapshot& document) {
        for (qsizetype i = m_next; i < m_before.size() && i <= m_next + lookAhead; ++i)
            if (sameDocument(m_before.at(i), document))
                return m_next = i + 1, i;
        if (++m_misses > lookAhead)
            return lookUp(document);
        return std::nullopt;
    }

private:
    static constexpr qsizetype lookAhead = 8;

    std::optional<qsizetype> lookUp(const DocumentSnapshot& document) {
        if (m_byData.isEmpty())
            for (qsizetype i = 0; i < m_before.size(); ++i)
                m_byData.insert(m_before.at(i).data.identity(), i);
        const auto at = m_byData.constFind(document.data.identity());
        if (at == m_byData.cend() || !sameDocument(m_before.at(*at), document))
            return std::nullopt;
        m_next = *at + 1;
        return *at;
    }

    const QList<DocumentSnapshot>& m_before;
    qsizetype m_next = 0;
    qsizetype m_misses = 0;
    QHash<const void*, qsizetype> m_byData;
};

EventConversion::Result EventConversion::operator()(const QList<DocumentSnapshot>& documents) {
    Result result;
    result.events.reserve(documents.size());
    std::vector<EventList::Item> records;
    records.reserve(size_t(documents.size()));
    Walk walk(m_documents);
    for (const DocumentSnapshot& document : documents) {
        const std::optional<qsizetype> before = walk.find(document);
        EventList::Item record = before ? m_records[size_t(*before)] : convert(document);
        if (record)
            result.events.append(record);
        else
            ++result.unreadable;
        records.push_back(std::move(record));
    }
    m_documents = documents;
    m_records = std::move(records);
    if (!m_unreadable.isEmpty() && result.unreadable == 0)
        m_unreadable.clear();
    return result;
}

EventList::Item EventConversion::convert(const DocumentSnapshot& document) {
    const auto known = m_unreadable.constFind(document.id);
    if (known != m_unreadable.cend() && known->isSharedWith(document.data))
        return nullptr;
    try {
        auto record = std::make_shared<const EventModel>(EventModel::fromDocument(document));
        m_unreadable.remove(document.id);
        return record;
    } catch (const std::exception& e) {
        qCWarning(lcStores).noquote()
            << QStringLiteral("Event %1 could not be read: %2").arg(document.id, errorText(e));
        m_unreadable.insert(document.id, document.data);
        return nullptr;
    }
}
