#include "events_provider.h"

#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QPointer>
#include <QSet>
#include <algorithm>

EventsProvider::EventsProvider(PluginRegistry& registry, QObject* parent)
    : QObject(parent)
    , m_service(registry) {}

void EventsProvider::listenToEvents() {
    emit changed();
    // Cancel the old listens before subscribing, so only one of each delivers.
    m_subscription.cancel();
    m_upcomingSubscription.cancel();
    m_occurrencesSubscription.cancel();
    m_listening = true;
    m_upcomingLimit = upcomingShown;
    listenToHeldDays();
    if (m_window)
        listenToUpcoming();
}

void EventsProvider::setShownDays(QDate first, QDate last) {
    if (!first.isValid() || !last.isValid() || last < first)
        return;
    // Kept while it holds the days and is not much larger (after a jump back to today).
    if (m_window && m_window->first <= first && last <= m_window->second &&
        first.addMonths(-2 * windowMarginMonths) <= m_window->first &&
        m_window->second <= last.addMonths(2 * windowMarginMonths))
        return;
    const bool wasAll = !m_window;
    // The first days are held exactly, so that start-up reads no more than it shows; a move
    // reaches ahead in its direction, to have the next months ready before they are loaded.
    const bool earlier = m_window && first < m_window->first;
    const bool later = m_window && last > m_window->second;
    m_window = Days{earlier ? first.addMonths(-windowMarginMonths) : first,
                    later ? last.addMonths(windowMarginMonths) : last};
    if (!m_listening)
        return;
    // A running window moves: the database hands on what came and what left. The list held so
    // far stays until then.
    if (m_windowQuery) {
        CalendarDataService::moveWindow(*m_windowQuery, m_window->first, m_window->second);
        return;
    }
    listenToHeldDays();
    if (wasAll)
        listenToUpcoming();
}

void EventsProvider::listenToHeldDays() {
    const std::optional<Days> window = m_window;
    QPointer self(this);
    auto onUnreadable = [self](int count) {
        if (self)
            self->setUnreadableCount(count);
    };
    // The old listen stops first: the database drops its result before it searches the new
    // one, instead of holding both through the search. The events it gave stay held.
    m_subscription.cancel();
    m_windowQuery = window ? m_service.eventsWindow(window->first, window->second) : nullptr;
    // The first window shares the events it still holds with the list before (all of them).
    auto stream = window ? m_service.eventsStream(m_windowQuery, onUnreadable, m_heldEvents)
                         : m_service.eventsStream(onUnreadable);
    m_subscription = stream.listen(
        [this](const EventList& events) {
            m_heldEvents = events;
            emit changed();
        },
        [this](const std::exception_ptr& error) { onStreamError(error); });
}

void EventsProvider::setUnreadableCount(int count) {
    if (count == m_unreadableCount)
        return;
    m_unreadableCount = count;
    emit unreadableCountChanged(count);
}

void EventsProvider::listenToUpcoming() {
    const QDate today = Clock::today();
    // Heard before each list: documents that could not be read take places of the limit.
    auto onUnreadable = [this](int count) { m_upcomingUnreadable = count; };
    m_upcomingSubscription =
        m_service.upcomingEventsStream(today, m_upcomingLimit, onUnreadable)
            .listen(
                [this](const EventList& events) {
                    m_upcomingEvents = events;
                    mergeUpcoming();
                    emit changed();
                    growUpcomingWhenShort();
                },
                [this](const std::exception_ptr& error) { onStreamError(error); });
    m_occurrencesSubscription =
        m_service.upcomingOccurrencesStream(today, m_upcomingLimit)
            .listen(
                [this](const EventList& occurrences) {
                    m_upcomingOccurrences = occurrences;
                    if (m_upcomingEvents)
                        mergeUpcoming();
                    emit changed();
                    growUpcomingWhenShort();
                },
                [this](const std::exception_ptr& error) { onStreamError(error); });
}

namespace {

QString occurrenceKey(const QString& seriesId, const QDate& day) {
    return seriesId + QLatin1Char('/') + day.toString(Qt::ISODate);
}

// Tells the events of the store's lists apart: occurrences of one series share its id.
QString keyOf(const EventModel& event) {
    const QDate day = event.occurrenceDay();
    return day.isValid() ? occurrenceKey(event.id, day) : event.id;
}

} // namespace

void EventsProvider::mergeUpcoming() {
    // A series found by its first day is among the occurrences already; an override takes the
    // place of the occurrence it replaces.
    QList<EventList::Item> merged;
    QSet<QString> replaced;
    for (qsizetype i = 0; i < m_upcomingEvents->size(); ++i) {
        const EventModel& event = m_upcomingEvents->at(i);
        if (event.repeats())
            continue;
        if (event.extras->seriesId && event.extras->replacesDay)
            replaced.insert(occurrenceKey(*event.extras->seriesId, *event.extras->replacesDay));
        merged.append(m_upcomingEvents->itemAt(i));
    }
    for (qsizetype i = 0; i < m_upcomingOccurrences.size(); ++i)
        if (!replaced.contains(keyOf(m_upcomingOccurrences.at(i))))
            merged.append(m_upcomingOccurrences.itemAt(i));
    std::stable_sort(merged.begin(), merged.end(),
                     [](const EventList::Item& a, const EventList::Item& b) {
                         return a->startDay() < b->startDay();
                     });
    m_upcomingMerged = {};
    m_upcomingMerged.reserve(merged.size());
    for (EventList::Item& item : merged)
        m_upcomingMerged.append(std::move(item));
}

void EventsProvider::growUpcomingWhenShort() {
    // Either list cut at the limit may leave out events of the selection.
    const bool full =
        m_upcomingEvents && (m_upcomingEvents->size() + m_upcomingUnreadable >= m_upcomingLimit ||
                             m_upcomingOccurrences.size() >= m_upcomingLimit);
    if (!m_listening || !full)
        return;
    const QStringList selection = selectedCalendarIds();
    if (selection.isEmpty())
        return; // nothing is listed, however many there are
    const QSet<QString> selected(selection.begin(), selection.end());
    const auto shown =
        std::count_if(m_upcomingMerged.begin(), m_upcomingMerged.end(),
                      [&](const EventModel& event) { return selected.contains(event.calendarId); });
    if (shown >= upcomingShown)
        return;
    m_upcomingLimit *= 2;
    listenToUpcoming();
}

QList<EventModel> EventsProvider::events() const {
    QList<EventModel> events = m_heldEvents.toList();
    if (!m_upcomingEvents)
        return events;
    // An upcoming event that touches the held days is in the held list already (whichever
    // days it holds while a moved window is on its way).
    QSet<QString> held;
    held.reserve(events.size());
    for (const EventModel& event : events)
        held.insert(keyOf(event));
    for (const EventModel& event : m_upcomingMerged)
        if (!held.contains(keyOf(event)))
            events.append(event);
    return events;
}

void EventsProvider::onStreamError(const std::exception_ptr& error) {
    // Keep the last good list; the view only needs to know something happened.
    qCWarning(lcStores).noquote() << QStringLiteral("Events stream error: ") + errorText(error);
    emit changed();
}

QCoro::Task<QString> EventsProvider::createEvent(EventModel event) {
    return m_service.createEvent(std::move(event));
}

QCoro::Task<> EventsProvider::updateEvent(QString id, EventModel event) {
    return m_service.updateEvent(std::move(id), std::move(event));
}

QCoro::Task<WriteBatch> EventsProvider::deleteEvent(QString id) {
    return m_service.deleteEvent(std::move(id));
}

QCoro::Task<> EventsProvider::restoreDeleted(WriteBatch restore) {
    return m_service.restoreDeleted(std::move(restore));
}

void EventsProvider::toggleCalendarSelection(const QString& calendarId) {
    if (!m_selection)
        return;
    if (m_selection->removeAll(calendarId) == 0)
        m_selection->append(calendarId);
    selectionWasChanged();
}

void EventsProvider::setSelectedCalendars(QStringList calendarIds) {
    if (m_selection == calendarIds)
        return;
    m_selection = std::move(calendarIds);
    selectionWasChanged();
}

void EventsProvider::initializeCalendarSelection(QStringList calendarIds) {
    if (m_selection)
        return;
    m_selection = std::move(calendarIds);
    selectionWasChanged();
}

void EventsProvider::ensureCalendarSelected(const QString& calendarId) {
    if (!m_selection)
        m_selection = QStringList();
    else if (m_selection->contains(calendarId))
        return;
    m_selection->append(calendarId);
    selectionWasChanged();
}

void EventsProvider::selectionWasChanged() {
    emit selectionChanged();
    emit changed();
    growUpcomingWhenShort();
}

void EventsProvider::clear() {
    m_subscription.cancel();
    m_upcomingSubscription.cancel();
    m_occurrencesSubscription.cancel();
    m_listening = false;
    m_unreadableCount = 0;
    m_heldEvents = {};
    m_upcomingEvents.reset();
    m_upcomingOccurrences = {};
    m_upcomingMerged = {};
    m_windowQuery.reset();
    const bool hadSelection = m_selection.has_value();
    m_selection.reset();
    if (hadSelection)
        emit selectionChanged();
    emit changed();
}
