/*
 * Turns the steps of a live result into full event lists while keeping unchanged events as the
 * same shared items. Each step updates m_records, one slot per document, and a complete step
 * copies the readable slots into the result. The state carries over from call to call, so one
 * object must see the steps of one listen in their order.
 */
#include "event_conversion.h"

#include <app/utils/errors.h>
#include <app/utils/log.h>

EventConversion::EventConversion(EventList earlier)
    : m_earlier(std::move(earlier)) {}

EventConversion::Result EventConversion::operator()(const ResultChange& change) {
    // A whole result after others (a listen moved anew, or back after an error) shares the
    // events it still holds, as a moved window does.
    if (change.whole && m_earlier.isEmpty() && !m_records.empty())
        for (const EventList::Item& record : m_records)
            if (record)
                m_earlier.append(record);
    applyChange(m_records, change,
                [this](const DocumentSnapshot& document) { return convert(document); });
    Result result;
    result.complete = change.complete;
    if (!result.complete)
        return result;
    result.events.reserve(qsizetype(m_records.size()));
    for (const EventList::Item& record : m_records) {
        if (record)
            result.events.append(record);
        else
            ++result.unreadable;
    }
    // Forgets documents that failed once and have since left the result. Checked before the
    // database's own count is added, as those have no entry here: one null record and
    // change.unreadable of 2 give 3 in all.
    if (result.unreadable == 0)
        m_unreadable.clear();
    // Those the database could not read at all are not among the documents.
    result.unreadable += int(change.unreadable);
    // Dropped only after a complete list; the incomplete steps before it returned above and still
    // share with the earlier events.
    m_earlier = {};
    m_earlierAt.clear();
    return result;
}

EventList::Item EventConversion::convert(const DocumentSnapshot& document) {
    // Unchanged data would fail again, so it is neither converted nor logged; changed data gets a
    // new try.
    const auto known = m_unreadable.constFind(document.id);
    if (known != m_unreadable.cend() && *known == document.data)
        return nullptr;
    try {
        EventModel event = EventModel::fromDocument(document);
        m_unreadable.remove(document.id);
        shareRepeatedTexts(event);
        if (EventList::Item same = sameEarlier(event))
            return same;
        return std::make_shared<const EventModel>(std::move(event));
    } catch (const std::exception& e) {
        qCWarning(lcStores).noquote()
            << QStringLiteral("Event %1 could not be read: %2").arg(document.id, errorText(e));
        m_unreadable.insert(document.id, document.data);
        return nullptr;
    }
}

EventList::Item EventConversion::sameEarlier(const EventModel& event) {
    if (m_earlier.isEmpty())
        return nullptr;
    if (m_earlierAt.isEmpty()) {
        m_earlierAt.reserve(m_earlier.size());
        for (qsizetype i = 0; i < m_earlier.size(); ++i)
            m_earlierAt.insert(m_earlier.at(i).id, i);
    }
    const auto at = m_earlierAt.constFind(event.id);
    // The same id is not enough: an edited event differs from the earlier one and must become a
    // new item.
    if (at == m_earlierAt.cend() || m_earlier.at(*at) != event)
        return nullptr;
    return m_earlier.itemAt(*at);
}

void EventConversion::shareRepeatedTexts(EventModel& event) {
    event.userId = m_texts.intern(event.userId);
    event.calendarId = m_texts.intern(event.calendarId);
    event.emoji = m_texts.intern(event.emoji);
    event.categoryColor = m_texts.intern(event.categoryColor);
}
