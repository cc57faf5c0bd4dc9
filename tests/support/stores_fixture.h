#pragma once

#include <app/main.h>
#include <app/models/calendar_model.h>
#include <app/models/event_model.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/providers/store_scope.h>
#include <app/services/document_database.h>
#include <tests/support/backend_fixture.h>
#include <tests/support/test_support.h>

#include <memory>

// The real backend with a signed-in user and the app's stores over it. Documents are
// written straight into the database, as another device of the user would.
struct StoresFixture {
    BackendFixture backend;
    QString userId;
    std::unique_ptr<StoreScope> stores;

    StoresFixture()
        : userId(backend.signUp(QStringLiteral("me@example.com")))
        , stores(std::make_unique<StoreScope>(backend.registry())) {}

    EventsProvider& events() { return stores->events(); }
    CalendarsProvider& calendars() { return stores->calendars(); }
    SettingsProvider& settings() { return stores->settings(); }

    QString addCalendar(const QString& name, std::optional<QString> color, qint64 order) {
        CalendarModel calendar;
        calendar.ownerId = userId;
        calendar.name = name;
        calendar.emoji = QStringLiteral("📅");
        calendar.color = std::move(color);
        calendar.order = order;
        return TestSupport::await(
            backend.storage().add(CalendarModel::collection, calendar.toMap()));
    }

    QString addEvent(EventModel event) {
        event.userId = userId;
        return TestSupport::await(backend.storage().add(EventModel::collection, event.toMap()));
    }

    // Starts the live lists and waits for the stored documents to arrive.
    bool listenAndWait(int calendarCount, int eventCount) {
        events().listenToEvents();
        calendars().listenToCalendars();
        return TestSupport::waitUntil([&] {
            return calendars().calendars().size() == calendarCount + 1 &&
                   events().events().size() == eventCount;
        });
    }

    // The ids of every calendar, the primary one first.
    QStringList calendarIds() {
        QStringList ids;
        for (const CalendarModel& calendar : calendars().calendars())
            ids << calendar.id;
        return ids;
    }
};
