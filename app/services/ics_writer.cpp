#include "ics_writer.h"

#include <app/services/ics_names.h>

#include <QHash>
#include <QSet>
#include <libical/ical.h>
#include <memory>

namespace {

icaltimetype dateValue(const QDate& day) {
    icaltimetype time = icaltime_null_date();
    time.year = day.year();
    time.month = day.month();
    time.day = day.day();
    return time;
}

void addText(icalcomponent* component, const char* name, const QString& value) {
    icalproperty* property = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(property, name);
    icalcomponent_add_property(component, property);
}

} // namespace

QString IcsWriter::uidOf(const EventModel& event) {
    return event.extras->icalUid.value_or(event.id + QStringLiteral("@lumera"));
}

QByteArray IcsWriter::write(const QList<EventModel>& events, const QList<CalendarModel>& calendars,
                            const QString& calendarName, const QDateTime& stamp) {
    std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> root(
        icalcomponent_new(ICAL_VCALENDAR_COMPONENT), icalcomponent_free);
    icalcomponent_add_property(root.get(), icalproperty_new_prodid(IcsNames::productId));
    icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
    if (!calendarName.isEmpty())
        addText(root.get(), "X-WR-CALNAME", calendarName);

    QHash<QString, CalendarModel> calendarById;
    for (const CalendarModel& calendar : calendars)
        calendarById.insert(calendar.id, calendar);
    const QDateTime utcStamp = stamp.toUTC();
    icaltimetype dtstamp = icaltime_from_timet_with_zone(time_t(utcStamp.toSecsSinceEpoch()), 0,
                                                         icaltimezone_get_utc_timezone());

    QSet<QString> written; // a UID and occurrence go out once, even when imported twice
    for (const EventModel& event : events) {
        QString uid = uidOf(event);
        const QString occurrence = event.extras->icalOccurrence.value_or(QString());
        if (written.contains(uid + u'\n' + occurrence))
            uid = event.id + QStringLiteral("@lumera");
        written.insert(uid + u'\n' + occurrence);

        icalcomponent* vevent = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(vevent, icalproperty_new_uid(uid.toUtf8().constData()));
        icalcomponent_add_property(vevent, icalproperty_new_dtstamp(dtstamp));
        const QDate occurrenceDay = QDate::fromString(occurrence, Qt::ISODate);
        if (occurrenceDay.isValid())
            icalcomponent_add_property(vevent,
                                       icalproperty_new_recurrenceid(dateValue(occurrenceDay)));
        icalcomponent_add_property(vevent, icalproperty_new_dtstart(dateValue(event.startDay())));
        // DTEND is the day after the last one.
        icalcomponent_add_property(
            vevent, icalproperty_new_dtend(
                        dateValue(std::max(event.startDay(), event.endDay()).addDays(1))));
        icalcomponent_add_property(vevent,
                                   icalproperty_new_summary(event.title.toUtf8().constData()));
        icalcomponent_add_property(vevent, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        addText(vevent, IcsNames::emoji, event.emoji);
        if (!event.categoryColor.isEmpty())
            addText(vevent, IcsNames::color, event.categoryColor);
        if (const auto calendar = calendarById.find(event.calendarId);
            calendar != calendarById.end()) {
            addText(vevent, IcsNames::calendar, calendar->name);
            addText(vevent, IcsNames::calendarEmoji, calendar->emoji);
            if (calendar->color)
                addText(vevent, IcsNames::calendarColor, *calendar->color);
        }
        icalcomponent_add_component(root.get(), vevent);
    }
    char* text = icalcomponent_as_ical_string_r(root.get());
    QByteArray data(text);
    icalmemory_free_buffer(text);
    return data;
}
