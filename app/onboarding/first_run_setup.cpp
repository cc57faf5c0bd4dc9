/*
 * Carries out the choices of the first run for the signed-in user. run() stores the week start,
 * creates calendars and their sample events, selects the calendars and marks the run complete
 * last, so a failure before that skips the mark. Progress is noted in two hashes right after each
 * creation, and a later run() on the same object reads them to continue. The object may be
 * destroyed during a co_await, so the QPointer is tested before members are touched again.
 */
#include "first_run_setup.h"

#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/onboarding/starter_templates.h>
#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/utils/clock.h>

#include <QPointer>

// `stores` is kept by reference and must outlive this object and its running tasks.
FirstRunSetup::FirstRunSetup(StoreScope& stores, QObject* parent)
    : QObject(parent)
    , m_stores(stores) {}

QCoro::Task<bool> FirstRunSetup::shouldShow(StoreScope& stores) {
    // Without a signed-in user there is nobody to set up, so the guide is not shown.
    const auto userId = stores.auth().currentUserId();
    if (!userId)
        co_return false;
    const bool complete = co_await stores.settings().isOnboardingComplete(*userId);
    co_return !complete;
}

QCoro::Task<> FirstRunSetup::markComplete(StoreScope& stores) {
    const auto userId = stores.auth().currentUserId();
    if (!userId)
        co_return;
    co_await stores.settings().setOnboardingComplete(*userId);
}

// The arguments are taken by value because the coroutine may go on after the caller's own
// variables are gone.
QCoro::Task<> FirstRunSetup::run(bool weekStartsOnMonday, QStringList templateIds) {
    QPointer self(this);
    const auto userId = m_stores.auth().currentUserId();
    if (!userId)
        co_return;
    co_await m_stores.settings().setWeekStartsOnMonday(weekStartsOnMonday);
    if (!self)
        co_return;
    // "general", the default calendar of an EventModel, is shown whatever templates are chosen.
    // The list lives in this coroutine's frame, which waits for createCalendars(), so passing its
    // address works.
    QStringList shownIds{QStringLiteral("general")};
    co_await createCalendars(*userId, templateIds, &shownIds);
    if (!self)
        co_return;
    m_stores.events().setSelectedCalendars(shownIds);
    co_await markComplete(m_stores);
}

QCoro::Task<> FirstRunSetup::createCalendars(QString userId, QStringList templateIds,
                                             QStringList* shownIds) {
    QPointer self(this);
    for (const QString& templateId : templateIds) {
        const StarterCalendar* starter = StarterTemplates::find(templateId);
        // An id that no template has is skipped without an error, and the others are still
        // created.
        if (!starter)
            continue;
        QString calendarId = m_createdCalendarIds.value(templateId);
        if (calendarId.isEmpty()) {
            CalendarModel calendar;
            calendar.ownerId = userId;
            calendar.name = starter->name;
            calendar.emoji = starter->emoji;
            calendar.color = StarterTemplates::colorToHex(starter->color);
            calendar.order = 0;
            calendarId = co_await m_stores.calendars().createCalendar(calendar);
            if (!self)
                co_return;
            // Noted before the samples are created: if one of those fails, the next run reuses
            // this calendar instead of making a second one.
            m_createdCalendarIds.insert(templateId, calendarId);
        }
        // Also reached for a calendar made by an earlier run, so that a retry selects it too.
        shownIds->append(calendarId);
        co_await createSampleEvents(userId, calendarId, *starter);
        if (!self)
            co_return;
    }
}

// `starter` is held by reference across the awaits and must stay alive until the task ends.
QCoro::Task<> FirstRunSetup::createSampleEvents(QString userId, QString calendarId,
                                                const StarterCalendar& starter) {
    QPointer self(this);
    const QDate today = Clock::today();
    const QList<SampleEvent> samples = StarterTemplates::samplesFor(starter.id);
    // Samples that an earlier, failed run already created are not created again.
    for (int i = m_createdSampleCounts.value(starter.id); i < samples.size(); ++i) {
        const SampleEvent& sample = samples[i];
        const QDate start = today.addDays(sample.days);
        EventModel event;
        event.userId = userId;
        event.title = sample.title;
        event.emoji = sample.emoji;
        event.calendarId = calendarId;
        event.shared = false;
        event.categoryColor = StarterTemplates::colorToHex(starter.color);
        event.dateStart = DateProps::fromDateTime(start);
        // The end day is inclusive, so a duration counts the days added to the first: none or 0
        // gives a one-day event, and 2 from 5 March ends on 7 March, covering three days.
        event.dateEnd = DateProps::fromDateTime(start.addDays(sample.duration.value_or(0)));
        co_await m_stores.events().createEvent(event);
        if (!self)
            co_return;
        // Set after a creation succeeds. With three samples and a failure on the third the count
        // is 2, and the next run starts at index 2. This relies on samplesFor() giving the same
        // order each time.
        m_createdSampleCounts[starter.id] = i + 1;
    }
}
