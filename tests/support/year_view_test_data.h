/*
 * Builds events and calendars in memory, using the title or name as the id too, so a test can
 * recognise a record by the text it passed in.
 */
#pragma once

#include <app/models/calendar_model.h>
#include <app/models/event_model.h>

#include <QDate>

// Records for the year view's tests.
namespace YearViewTestData {

// Events with equal titles get equal ids, so give them different titles where ids must differ.
inline EventModel makeEvent(const QString& title, const QDate& first, const QDate& last,
                            const QString& calendarId = QStringLiteral("work"),
                            const QString& color = QStringLiteral("#6f97b8")) {
    EventModel model;
    model.id = title;
    model.title = title;
    model.emoji = QStringLiteral("🎉");
    model.calendarId = calendarId;
    model.categoryColor = color;
    model.dateStart = DateProps::fromDateTime(first);
    model.dateEnd = DateProps::fromDateTime(last);
    return model;
}

// The last day is inclusive: a one-day event on March 5 ends on March 5.
inline EventModel makeEvent(const QString& title, const QDate& day,
                            const QString& calendarId = QStringLiteral("work"),
                            const QString& color = QStringLiteral("#6f97b8")) {
    return makeEvent(title, day, day, calendarId, color);
}

// Pass std::nullopt for a calendar without a colour.
inline CalendarModel makeCalendar(const QString& id, std::optional<QString> color) {
    CalendarModel model;
    model.id = id;
    model.name = id;
    model.emoji = QStringLiteral("📅");
    model.color = std::move(color);
    return model;
}

} // namespace YearViewTestData
