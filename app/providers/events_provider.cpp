#include "events_provider.h"

#include <app/utils/errors.h>
#include <app/utils/log.h>

EventsProvider::EventsProvider(PluginRegistry& registry, QObject* parent)
    : QObject(parent)
    , m_service(registry) {}

void EventsProvider::listenToEvents() {
    emit changed();
    // Cancel the old listen before subscribing, so only one delivers.
    m_subscription.cancel();
    m_subscription = m_service.eventsStream().listen(
        [this](const QList<EventModel>& events) {
            m_events = events;
            emit changed();
        },
        [this](const std::exception_ptr& error) { onStreamError(error); });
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

QCoro::Task<> EventsProvider::deleteEvent(QString id) {
    return m_service.deleteEvent(std::move(id));
}

void EventsProvider::toggleCalendarSelection(const QString& calendarId) {
    if (m_selection && m_selection->removeAll(calendarId) == 0)
        m_selection->append(calendarId);
    emit changed();
}

void EventsProvider::setSelectedCalendars(QStringList calendarIds) {
    m_selection = std::move(calendarIds);
    emit changed();
}

void EventsProvider::initializeCalendarSelection(QStringList calendarIds) {
    if (m_selection)
        return;
    m_selection = std::move(calendarIds);
    emit changed();
}

void EventsProvider::ensureCalendarSelected(const QString& calendarId) {
    if (!m_selection)
        m_selection = QStringList();
    else if (m_selection->contains(calendarId))
        return;
    m_selection->append(calendarId);
    emit changed();
}

void EventsProvider::clear() {
    m_subscription.cancel();
    m_events = {};
    m_selection.reset();
    emit changed();
}
