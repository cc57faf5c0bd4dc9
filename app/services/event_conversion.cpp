#include "event_conversion.h"

#include <app/utils/errors.h>
#include <app/utils/log.h>

EventConversion::Result EventConversion::operator()(const QList<DocumentSnapshot>& documents) {
    Result result;
    result.events.reserve(documents.size());
    QHash<QString, Converted> byId;
    byId.reserve(documents.size());
    for (const DocumentSnapshot& document : documents) {
        const auto before = m_byId.constFind(document.id);
        const Converted& converted = *byId.insert(
            document.id, before != m_byId.cend() && before->data.isSharedWith(document.data)
                             ? *before
                             : convert(document));
        if (converted.event)
            result.events.append(*converted.event);
        else
            ++result.unreadable;
    }
    m_byId = std::move(byId);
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
