#include "events_by_date.h"

#include <algorithm>

EventsByDate::EventsByDate(const QList<EventModel>& events, const QStringList& selectedCalendarIds,
                           const QDate& first, const QDate& last)
    : m_events(events)
    , m_selected(selectedCalendarIds.cbegin(), selectedCalendarIds.cend())
    , m_first(first)
    , m_last(last) {
    if (!first.isValid() || !last.isValid() || last < first)
        return;
    m_days.resize(size_t(last.toJulianDay() - first.toJulianDay() + 1));
    m_byPosition.resize(size_t(m_events.size()));
    for (qsizetype position = 0; position < m_events.size(); ++position) {
        m_byPosition[size_t(position)] = makeShown(position);
        insert(m_byPosition[size_t(position)].get());
    }
}

EventsByDate::DayEvents EventsByDate::on(const QDate& day) const {
    if (m_days.empty() || day < m_first || day > m_last)
        return {};
    const auto& events = m_days[size_t(day.toJulianDay() - m_first.toJulianDay())];
    return DayEvents(events.data(), events.size());
}

bool EventsByDate::indexes(const QStringList& selectedCalendarIds, const QDate& first,
                           const QDate& last) const {
    return !m_days.empty() && first == m_first && last == m_last &&
           m_selected == QSet<QString>(selectedCalendarIds.cbegin(), selectedCalendarIds.cend());
}

std::optional<QList<EventsByDate::Days>> EventsByDate::patch(const QList<EventModel>& events) {
    // Walks both lists side by side: the store keeps the order of the events that did not
    // change, so a change of a few events is a few steps off the common path. Each event
    // that is not matched with an equal one is taken out of the index or put in.
    const qsizetype oldCount = m_events.size();
    const qsizetype newCount = events.size();
    const qsizetype changeLimit = 64 + std::max(oldCount, newCount) / 8;
    std::vector<qsizetype> removed, added;
    std::vector<qsizetype> oldOf(size_t(newCount), -1);
    const auto sameId = [&](qsizetype i, qsizetype j) {
        return i < oldCount && j < newCount && m_events.at(i).id == events.at(j).id;
    };
    for (qsizetype i = 0, j = 0; i < oldCount || j < newCount;) {
        if (sameId(i, j)) {
            if (m_events.at(i) == events.at(j)) {
                oldOf[size_t(j)] = i;
            } else {
                removed.push_back(i);
                added.push_back(j);
            }
            ++i, ++j;
        } else if (j >= newCount || sameId(i + 1, j)) {
            removed.push_back(i++);
        } else if (i >= oldCount || sameId(i, j + 1)) {
            added.push_back(j++);
        } else {
            removed.push_back(i++);
            added.push_back(j++);
        }
        if (qsizetype(removed.size()) + qsizetype(added.size()) > changeLimit)
            return std::nullopt;
    }

    QList<Days> changed;
    std::vector<std::unique_ptr<ShownEvent>> old =
        std::exchange(m_byPosition, std::vector<std::unique_ptr<ShownEvent>>(size_t(newCount)));
    m_events = events;
    for (qsizetype j = 0; j < newCount; ++j) {
        const qsizetype i = oldOf[size_t(j)];
        if (i < 0 || !old[size_t(i)])
            continue;
        ShownEvent& shown = *old[size_t(i)];
        shown.model = &m_events.at(j);
        shown.position = j;
        m_byPosition[size_t(j)] = std::move(old[size_t(i)]);
    }
    // The removed events' models may be gone with the old list: only their days are read.
    for (const qsizetype i : removed)
        if (const ShownEvent* shown = old[size_t(i)].get()) {
            erase(shown);
            changed += clipped(*shown);
        }
    for (const qsizetype j : added) {
        m_byPosition[size_t(j)] = makeShown(j);
        if (const ShownEvent* shown = m_byPosition[size_t(j)].get()) {
            insert(shown);
            changed += clipped(*shown);
        }
    }
    return changed;
}

std::unique_ptr<ShownEvent> EventsByDate::makeShown(qsizetype position) const {
    const EventModel& event = m_events.at(position);
    if (!m_selected.contains(event.calendarId))
        return nullptr;
    const QDate start = event.startDay();
    const QDate end = event.endDay();
    if (!start.isValid() || !end.isValid() || end < start || end < m_first || start > m_last)
        return nullptr; // a range that ends before it begins covers no day
    return std::make_unique<ShownEvent>(ShownEvent{&event, start, end, position});
}

EventsByDate::Days EventsByDate::clipped(const ShownEvent& shown) const {
    return Days{std::max(shown.first, m_first), std::min(shown.last, m_last)};
}

void EventsByDate::insert(const ShownEvent* shown) {
    if (!shown)
        return;
    ++m_shownCount;
    const auto [from, to] = clipped(*shown);
    const auto before = [](const ShownEvent* a, const ShownEvent* b) {
        return a->position < b->position;
    };
    for (qint64 day = from.toJulianDay(); day <= to.toJulianDay(); ++day) {
        auto& events = m_days[size_t(day - m_first.toJulianDay())];
        events.insert(std::upper_bound(events.begin(), events.end(), shown, before), shown);
    }
}

void EventsByDate::erase(const ShownEvent* shown) {
    --m_shownCount;
    const auto [from, to] = clipped(*shown);
    for (qint64 day = from.toJulianDay(); day <= to.toJulianDay(); ++day) {
        auto& events = m_days[size_t(day - m_first.toJulianDay())];
        events.erase(std::find(events.begin(), events.end(), shown));
    }
}
