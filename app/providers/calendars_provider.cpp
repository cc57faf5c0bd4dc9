/*
 * Keeps the list of calendars that views show. Stored calendars arrive through the service's
 * stream, are sorted, get the primary calendar in front and replace the list, followed by
 * changed(). Creating and updating only forward to the service and leave the list alone, so a
 * change appears once the stream delivers it.
 */
#include "calendars_provider.h"

#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <algorithm>

CalendarsProvider::CalendarsProvider(PluginRegistry& registry, QObject* parent)
    : QObject(parent)
    , m_service(registry) {}

CalendarModel CalendarsProvider::primaryCalendar(const QString& userId) {
    CalendarModel primary;
    primary.id = CalendarModel::primaryId;
    primary.ownerId = userId;
    primary.name = QStringLiteral("Primary");
    primary.emoji = QStringLiteral("🏠");
    // Below the 0 that a first imported calendar gets, so sorting by order would also put it
    // first.
    primary.order = -1;
    return primary;
}

void CalendarsProvider::listenToCalendars() {
    emit changed();
    // Cancel the old listen before subscribing, so only one delivers.
    m_subscription.cancel();
    m_subscription = m_service.calendarsStream().listen(
        [this](const QList<CalendarModel>& stored) { onCalendars(stored); },
        [this](const std::exception_ptr& error) { onStreamError(error); });
}

void CalendarsProvider::onCalendars(QList<CalendarModel> stored) {
    // Stable, so calendars with equal orders keep the sequence they were delivered in.
    std::stable_sort(
        stored.begin(), stored.end(),
        [](const CalendarModel& a, const CalendarModel& b) { return a.order < b.order; });
    // The primary calendar leads whatever the stored orders are, but only while signed in.
    if (const std::optional<QString> userId = m_service.currentUserId())
        stored.prepend(primaryCalendar(*userId));
    m_calendars = std::move(stored);
    emit changed();
}

void CalendarsProvider::onStreamError(const std::exception_ptr& error) {
    // Keep the last good list; the view only needs to know something happened.
    qCWarning(lcStores).noquote() << QStringLiteral("Calendars stream error: ") + errorText(error);
    emit changed();
}

QCoro::Task<QString> CalendarsProvider::createCalendar(CalendarModel calendar) {
    return m_service.createCalendar(std::move(calendar));
}

QCoro::Task<> CalendarsProvider::updateCalendar(QString id, CalendarModel calendar) {
    return m_service.updateCalendar(std::move(id), std::move(calendar));
}

QCoro::Task<> CalendarsProvider::deleteCalendar(QString id) {
    return m_service.deleteCalendar(std::move(id));
}

void CalendarsProvider::clear() {
    // Cancelled before the list is emptied, so that a late delivery does not fill it again.
    m_subscription.cancel();
    m_calendars = {};
    emit changed();
}
