#include "event_conversion.h"

#include <app/utils/errors.h>
#include <app/utils/log.h>

EventConversion::Result EventConversion::operator()(const QList<DocumentSnapshot>& documents) {
    const quint64 current = ++m_results;
    Result result;
    result.events.reserve(documents.size());
    for (const DocumentSnapshot& document : documents) {
        auto entry = m_byId.find(document.id);
        if (entry == m_byId.end())
            entry = m_byId.insert(document.id, convert(document));
        else if (!entry->data.isSharedWith(document.data))
            *entry = convert(document);
        entry->result = current;
        if (entry->event)
            result.events.append(*entry->event);
        else
            ++result.unreadable;
    }
    if (m_byId.size() != documents.size())
        m_byId.removeIf([current](const auto& entry) { return entry.value().result != current; });
    return result;
}

EventConversion::Converted EventConversion::convert(const DocumentSnapshot& document) {
    try {
        return {document.data, EventModel::fromDocument(document)};
    } catch (const std::exception& e) {
        qCWarning(lcStores).noquote()
            << QStringLiteral("Event %1 could not be read: %2").arg(document.id, errorText(e));
        return {document.data, std::nullopt};
    }
}
