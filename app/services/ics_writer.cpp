#include "ics_writer.h"

#include <app/models/event_colors.h>
#include <app/services/ics_names.h>
#include <app/utils/css_color_name.h>

#include <QColor>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <libical/ical.h>
#include <memory>

namespace {

// The calendar's colour as most calendar programs read it.
constexpr char appleCalendarColor[] = "X-APPLE-CALENDAR-COLOR";
// Octets on one line of the file before it is folded.
constexpr qsizetype lineOctets = 75;

icaltimetype dateValue(const QDate& day) {
    icaltimetype time = icaltime_null_date();
    time.year = day.year();
    time.month = day.month();
    time.day = day.day();
    return time;
}

// Text as iCalendar allows it: a line break is one newline (libical writes it as "\n"),
// tabs stay, every other control character goes.
QString cleanText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.removeIf(
        [](QChar c) { return c.category() == QChar::Other_Control && c != u'\n' && c != u'\t'; });
    return text;
}

// An empty value would be refused on reading: nothing is written then.
void addText(icalcomponent* component, const char* name, const QString& value) {
    const QString text = cleanText(value);
    if (text.isEmpty())
        return;
    icalproperty* property = icalproperty_new_x(text.toUtf8().constData());
    icalproperty_set_x_name(property, name);
    icalcomponent_add_property(component, property);
}

// What peers show as the title: the emoji in front, as they write it themselves.
QString summaryOf(const EventModel& event) {
    const QString emoji = cleanText(event.emoji);
    const QString title = cleanText(event.title);
    if (emoji.isEmpty() || title.isEmpty())
        return emoji + title;
    return emoji + u' ' + title;
}

// libical 3.0 escapes `\\` and newlines in X- property values but leaves `,` and `;` raw, as
// it cannot know the value is text; a peer then splits "Trips; 2028, fun" apart. Every X-
// property written here is text: escape those two in each of its lines.
QByteArray escapeSeparators(QByteArrayView line) {
    const qsizetype colon = line.indexOf(':');
    QByteArray escaped = line.first(colon + 1).toByteArray();
    for (qsizetype i = colon + 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            escaped.append(line.sliced(i, 2)); // already escaped by libical
            ++i;
            continue;
        }
        if (line[i] == ',' || line[i] == ';')
            escaped.append('\\');
        escaped.append(line[i]);
    }
    return escaped;
}

// A content line folded at 75 octets, never inside a UTF-8 sequence.
void appendFolded(QByteArray& out, QByteArrayView line) {
    qsizetype room = lineOctets;
    while (line.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.first(cut));
        out.append("\r\n ");
        line = line.sliced(cut);
        room = lineOctets - 1; // the space that opens a folded line counts
    }
    out.append(line);
    out.append("\r\n");
}

QByteArray withEscapedXProperties(QByteArray ical) {
    ical.replace("\r\n ", ""); // unfolded: one content line per property
    QByteArray out;
    out.reserve(ical.size() + ical.size() / 16);
    for (QByteArrayView line : ical.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.startsWith("X-"))
            appendFolded(out, escapeSeparators(line));
        else
            appendFolded(out, line);
    }
    return out;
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
    const EventColors colors(calendars);
    QHash<QString, CalendarModel> calendarById;
    for (const CalendarModel& calendar : calendars)
        calendarById.insert(calendar.id, calendar);
    if (!calendarName.isEmpty()) {
        addText(root.get(), "X-WR-CALNAME", calendarName);
        const auto named =
            std::find_if(calendars.begin(), calendars.end(),
                         [&](const CalendarModel& c) { return c.name == calendarName; });
        if (named != calendars.end())
            addText(root.get(), appleCalendarColor,
                    QColor(colors.calendarColor(named->id)).name().toUpper());
    }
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
        if (const QString summary = summaryOf(event); !summary.isEmpty())
            icalcomponent_add_property(vevent,
                                       icalproperty_new_summary(summary.toUtf8().constData()));
        icalcomponent_add_property(vevent, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        icalcomponent_add_property(
            vevent, icalproperty_new_color(
                        CssColorName::nearest(colors.eventColor(event)).toUtf8().constData()));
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
    return withEscapedXProperties(std::move(data));
}

QString IcsWriter::titleFromSummary(const QString& summary, const QString& emoji) {
    if (emoji.isEmpty())
        return summary;
    if (summary == emoji)
        return {};
    const QString prefix = emoji + u' ';
    return summary.startsWith(prefix) ? summary.sliced(prefix.size()) : summary;
}
