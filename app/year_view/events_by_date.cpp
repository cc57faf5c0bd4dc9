/*
 * Indexes the events of the selected calendars by day over one span of dates. m_byPosition owns an
 * entry for each shown event, at the event's place in the list and null for hidden ones, while
 * m_days holds plain pointers to those entries. patch, select and extend adapt the index to new
 * events, calendars or dates and return the affected day ranges; patch and extend return nullopt
 * when they leave the index as it was and it has to be built anew.
 */
#include "events_by_date.h"

#include <algorithm>
#include <utility>

EventsByDate::EventsByDate(const EventList& events, const QStringList& selectedCalendarIds,
                           const QDate& first, const QDate& last)
    : m_events(events)
    , m_selected(selectedCalendarIds.cbegin(), selectedCalendarIds.cend())
    , m_first(first)
    , m_last(last) {
    // With an invalid or reversed span m_days stays empty, which on(), indexes() and extend() take
    // as having no index. Otherwise both ends count: March 1 to March 31 needs 31 lists.
    if (!first.isValid() || !last.isValid() || last < first)
        return;
    m_days.resize(size_t(last.toJulianDay() - first.toJulianDay() + 1));
    m_byPosition.resize(size_t(m_events.size()));
    m_calendarAt.resize(size_t(m_events.size()));
    for (qsizetype position = 0; position < m_events.size(); ++position) {
        m_calendarAt[size_t(position)] = m_calendars.of(m_events.at(position).calendarId);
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

std::optional<QList<EventsByDate::Days>> EventsByDate::patch(const EventList& events) {
    // The same list again (a notification of the selection, say): nothing to compare.
    if (events.isSharedWith(m_events))
        return QList<Days>{};
    // Walks both lists side by side: the store keeps the order of the events that did not
    // change, and the same items for them, so a change of a few events is a few steps off the
    // common path. Each event that is not matched with the same or an equal one is taken out
    // of the index or put in; taking out an event that is not shown costs nothing (a deleted
    // calendar's, once deselected).
    const qsizetype oldCount = m_events.size();
    const qsizetype newCount = events.size();
    // With 800 events the limit is 164. Hidden removals do not count towards it; additions do,
    // even when they turn out hidden.
    const qsizetype changeLimit = 64 + std::max(oldCount, newCount) / 8;
    std::vector<qsizetype> removed, added;
    qsizetype shownRemoved = 0;
    std::vector<qsizetype> oldOf(size_t(newCount), -1);
    // Occurrences of one series share its id: their days tell them apart.
    const auto sameId = [&](qsizetype i, qsizetype j) {
        return i < oldCount && j < newCount && m_events.at(i).id == events.at(j).id &&
               m_events.at(i).occurrenceDay() == events.at(j).occurrenceDay();
    };
    const auto remove = [&](qsizetype i) {
        removed.push_back(i);
        if (m_byPosition[size_t(i)])
            ++shownRemoved;
    };
    for (qsizetype i = 0, j = 0; i < oldCount || j < newCount;) {
        if (i < oldCount && j < newCount && m_events.itemAt(i) == events.itemAt(j)) {
            oldOf[size_t(j)] = i;
            ++i, ++j;
        } else if (sameId(i, j)) {
            // Equal contents in a new item keep the existing entry; changed contents go out and in
            // again, because the days or the calendar may differ.
            if (m_events.at(i) == events.at(j)) {
                oldOf[size_t(j)] = i;
            } else {
                remove(i);
                added.push_back(j);
            }
            ++i, ++j;
        } else if (j >= newCount || sameId(i + 1, j)) {
            remove(i++);
        } else if (i >= oldCount || sameId(i, j + 1)) {
            added.push_back(j++);
        } else {
            // Neither neighbour matches, so both sides step on. From A B C D to A D this takes out
            // B, C and D and puts D back: a few more steps, but the same result.
            remove(i++);
            added.push_back(j++);
        }
        // No member has been changed yet, so giving up leaves the index as it was for the old
        // list.
        if (shownRemoved + qsizetype(added.size()) > changeLimit)
            return std::nullopt;
    }

    QList<Days> changed;
    std::vector<std::unique_ptr<ShownEvent>> old =
        std::exchange(m_byPosition, std::vector<std::unique_ptr<ShownEvent>>(size_t(newCount)));
    EventList before = std::exchange(m_events, events);
    std::vector<int> calendarAt(static_cast<size_t>(newCount));
    for (qsizetype j = 0; j < newCount; ++j) {
        const qsizetype i = oldOf[size_t(j)];
        if (i >= 0)
            calendarAt[size_t(j)] = m_calendarAt[size_t(i)];
        if (i < 0 || !old[size_t(i)])
            continue;
        // An event that stays the same item at the same place is not touched: with many
        // events, reaching each one costs more than the comparison.
        if (i != j || before.itemAt(i) != m_events.itemAt(j)) {
            // The days' lists point to this object, so it is updated in place. Matched events keep
            // their relative order, so those lists stay sorted under the new positions.
            ShownEvent& shown = *old[size_t(i)];
            shown.model = &m_events.at(j);
            shown.position = j;
        }
        m_byPosition[size_t(j)] = std::move(old[size_t(i)]);
    }
    // The removed events' models may be gone with the old list: only their days are read.
    std::vector<std::unique_ptr<ShownEvent>> gone;
    for (const qsizetype i : removed)
        if (old[size_t(i)]) {
            changed += clipped(*old[size_t(i)]);
            gone.push_back(std::move(old[size_t(i)]));
        }
    // Has to run before the inserts, because removed entries still carry old positions, which
    // would upset the binary search in insertOn(), and before gone frees them.
    eraseAll(gone);
    for (const qsizetype j : added) {
        calendarAt[size_t(j)] = m_calendars.of(m_events.at(j).calendarId);
        m_byPosition[size_t(j)] = makeShown(j);
        if (const ShownEvent* shown = m_byPosition[size_t(j)].get()) {
            insert(shown);
            changed += clipped(*shown);
        }
    }
    m_calendarAt = std::move(calendarAt);
    EventList::release(std::move(before));
    return changed;
}

QList<EventsByDate::Days> EventsByDate::select(const QStringList& selectedCalendarIds) {
    QSet<QString> selected(selectedCalendarIds.cbegin(), selectedCalendarIds.cend());
    if (selected == m_selected)
        return {};
    // A few calendars at most: a list is quicker to look through than a hash.
    const QStringList dropped = (m_selected - selected).values();
    const QStringList came = (selected - m_selected).values();
    // Replaced after the two differences are taken and before makeShown(), which tests against the
    // new selection.
    m_selected = std::move(selected);
    std::optional<Days> span;
    // All changes merge into one range: March 3 to 5 and March 20 to 21 give March 3 to 21.
    const auto widen = [&](const ShownEvent& shown) {
        const auto [from, to] = clipped(shown);
        span =
            span ? Days{std::min(span->first, from), std::max(span->second, to)} : Days{from, to};
    };
    enum class Change { None, Dropped, Came };
    // Indexed by calendar number, so that finding what happened to an event's calendar takes no
    // string comparison.
    std::vector<Change> changes;
    for (const QString& calendarId : m_calendars.ids())
        changes.push_back(dropped.contains(calendarId) ? Change::Dropped
                          : came.contains(calendarId)  ? Change::Came
                                                       : Change::None);
    std::vector<std::unique_ptr<ShownEvent>> gone;
    std::vector<const ShownEvent*> shownNow;
    for (size_t position = 0; position < m_byPosition.size(); ++position) {
        std::unique_ptr<ShownEvent>& shown = m_byPosition[position];
        const Change change = changes[size_t(m_calendarAt[position])];
        if (shown && change == Change::Dropped) {
            widen(*shown);
            gone.push_back(std::move(shown));
        } else if (!shown && change == Change::Came && (shown = makeShown(qsizetype(position)))) {
            widen(*shown);
            shownNow.push_back(shown.get());
        }
    }
    eraseAll(gone);
    for (const ShownEvent* shown : shownNow)
        insert(shown);
    return span ? QList<Days>{*span} : QList<Days>{};
}

std::optional<QList<EventsByDate::Days>> EventsByDate::extend(const QDate& first,
                                                              const QDate& last) {
    if (m_days.empty() || first > m_first || last < m_last)
        return std::nullopt;
    const QDate oldFirst = m_first;
    const QDate oldLast = m_last;
    if (first == oldFirst && last == oldLast)
        return QList<Days>{};
    std::vector<std::vector<const ShownEvent*>> days(
        size_t(last.toJulianDay() - first.toJulianDay() + 1));
    // Shifted by the days added in front: growing from March 10 back to March 7 moves the old
    // first day to index 3.
    std::move(m_days.begin(), m_days.end(),
              days.begin() + (oldFirst.toJulianDay() - first.toJulianDay()));
    // The days and both ends are set before the loop, because makeShown(), clipped() and
    // insertOn() work with the current span.
    m_days = std::move(days);
    m_first = first;
    m_last = last;
    for (qsizetype position = 0; position < m_events.size(); ++position) {
        std::unique_ptr<ShownEvent>& shown = m_byPosition[size_t(position)];
        if (!shown) { // not on the old days: on the new ones only, if at all
            shown = makeShown(position);
            insert(shown.get());
            continue;
        }
        // Already on the old days, so only the rest is filled in and the count stays: with the
        // start moved from March 10 to March 7, an event of March 8 to 12 is added on the 8th and
        // 9th.
        const auto [from, to] = clipped(*shown);
        if (from < oldFirst)
            insertOn(shown.get(), from, oldFirst.addDays(-1));
        if (to > oldLast)
            insertOn(shown.get(), oldLast.addDays(1), to);
    }
    QList<Days> added;
    if (first < oldFirst)
        added += Days{first, oldFirst.addDays(-1)};
    if (last > oldLast)
        added += Days{oldLast.addDays(1), last};
    return added;
}

std::unique_ptr<ShownEvent> EventsByDate::makeShown(qsizetype position) const {
    const EventModel& event = m_events.at(position);
    if (!m_selected.contains(event.calendarId))
        return nullptr;
    const QDate start = event.startDay();
    const QDate end = event.endDay();
    if (!start.isValid() || !end.isValid() || end < start || end < m_first || start > m_last)
        return nullptr; // a range that ends before it begins covers no day
    // The full days are kept, not cut to the span, so first and last still tell where the event
    // begins and ends. The model pointer leads into m_events, so patch() renews it when the item
    // or its place changes.
    return std::make_unique<ShownEvent>(ShownEvent{&event, start, end, position});
}

// Needs an event that overlaps the span, as makeShown() ensures; otherwise the range would come
// out reversed.
EventsByDate::Days EventsByDate::clipped(const ShownEvent& shown) const {
    return Days{std::max(shown.first, m_first), std::min(shown.last, m_last)};
}

// Counts the event once, however many days it covers; extend() calls insertOn() directly for
// events already counted.
void EventsByDate::insert(const ShownEvent* shown) {
    if (!shown)
        return;
    ++m_shownCount;
    const auto [from, to] = clipped(*shown);
    insertOn(shown, from, to);
}

void EventsByDate::insertOn(const ShownEvent* shown, const QDate& from, const QDate& to) {
    const auto before = [](const ShownEvent* a, const ShownEvent* b) {
        return a->position < b->position;
    };
    for (qint64 day = from.toJulianDay(); day <= to.toJulianDay(); ++day) {
        auto& events = m_days[size_t(day - m_first.toJulianDay())];
        events.insert(std::upper_bound(events.begin(), events.end(), shown, before), shown);
    }
}

void EventsByDate::eraseAll(const std::vector<std::unique_ptr<ShownEvent>>& gone) {
    // Marked first, so that each day is swept once however many of its events went.
    std::vector<bool> touched(m_days.size());
    for (const std::unique_ptr<ShownEvent>& shown : gone) {
        const auto [from, to] = clipped(*shown);
        for (qint64 day = from.toJulianDay(); day <= to.toJulianDay(); ++day)
            touched[size_t(day - m_first.toJulianDay())] = true;
        // The cleared model is the mark by which the sweep below recognises an entry to drop.
        shown->model = nullptr;
    }
    for (size_t day = 0; day < m_days.size(); ++day)
        if (touched[day])
            std::erase_if(m_days[day], [](const ShownEvent* shown) { return !shown->model; });
    m_shownCount -= int(gone.size());
}

int EventsByDate::CalendarNumbers::of(const QString& calendarId) {
    // A shared string has the same buffer, so a run of events of one calendar can skip the hash
    // lookup. m_last holds its own reference, so the buffer cannot be freed and reused for other
    // text meanwhile.
    if (calendarId.constData() == m_last.constData() && calendarId.size() == m_last.size())
        return m_lastNumber;
    auto found = m_numbers.constFind(calendarId);
    if (found == m_numbers.cend()) {
        // The number is the id's index in m_ids, the order select() relies on.
        found = m_numbers.insert(calendarId, int(m_ids.size()));
        m_ids.append(calendarId);
    }
    m_last = calendarId;
    m_lastNumber = *found;
    return m_lastNumber;
}
