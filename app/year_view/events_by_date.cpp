#include "events_by_date.h"

#include <QSet>
#include <algorithm>

EventsByDate::EventsByDate(const QList<EventModel>& events, const QStringList& selectedCalendarIds,
                           const QDate& first, const QDate& last)
    : m_events(events)
    , m_first(first)
    , m_last(last) {
    if (!first.isValid() || !last.isValid() || last < first)
        return;
    const QSet<QString> selected(selectedCalendarIds.cbegin(), selectedCalendarIds.cend());
    const qint64 firstJulian = first.toJulianDay();
    const int dayCount = int(last.toJulianDay() - firstJulian + 1);

    // Two passes: count the entries of each day, then place them, so that the whole index
    // is two flat arrays.
    m_shown.reserve(m_events.size());
    std::vector<int> counts(dayCount + 1, 0);
    for (const EventModel& event : std::as_const(m_events)) {
        if (selected.isEmpty() || !selected.contains(event.calendarId))
            continue;
        const QDate start = event.startDay();
        const QDate end = event.endDay();
        if (!start.isValid() || !end.isValid() || end < start || end < first || start > last)
            continue; // a range that ends before it begins covers no day
        m_shown.push_back({&event, start, end});
        const int from = int(std::max(start, first).toJulianDay() - firstJulian);
        const int to = int(std::min(end, last).toJulianDay() - firstJulian);
        for (int day = from; day <= to; ++day)
            ++counts[day];
    }

    m_dayStart.assign(dayCount + 1, 0);
    for (int day = 0; day < dayCount; ++day)
        m_dayStart[day + 1] = m_dayStart[day] + counts[day];
    m_entries.resize(m_dayStart[dayCount]);
    std::vector<int> next(m_dayStart.begin(), m_dayStart.end() - 1);
    for (const ShownEvent& shown : m_shown) {
        const int from = int(std::max(shown.first, first).toJulianDay() - firstJulian);
        const int to = int(std::min(shown.last, last).toJulianDay() - firstJulian);
        for (int day = from; day <= to; ++day)
            m_entries[next[day]++] = &shown;
    }
}

EventsByDate::DayEvents EventsByDate::on(const QDate& day) const {
    if (m_dayStart.empty() || day < m_first || day > m_last)
        return {};
    const int index = int(day.toJulianDay() - m_first.toJulianDay());
    return DayEvents(m_entries.data() + m_dayStart[index],
                     size_t(m_dayStart[index + 1] - m_dayStart[index]));
}
