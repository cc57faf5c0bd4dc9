#include "event_conversion.h"

#include <app/utils/errors.h>
#include <app/utils/log.h>

EventConversion::Result EventConversion::operator()(const ResultChange& change) {
    applyChange(m_records, change,
                [this](const DocumentSnapshot& document) { return convert(document); });
    Result result;
    result.events.reserve(qsizetype(m_records.size()));
    for (const EventList::Item& record : m_records) {
        if (record)
            result.events.append(record);
        else
            ++result.unreadable;
    }
    if (result.unreadable == 0)
        m_unreadable.clear();
    return result;
}

EventList::Item EventConversion::convert(const DocumentSnapshot& document) {
    const auto known = m_unreadable.constFind(document.id);
    if (known != m_unreadable.cend() && *known == document.data)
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
