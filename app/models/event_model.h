#pragma once

#include <app/models/record_fields.h>
#include <app/utils/shared_value.h>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

struct DocumentSnapshot;

// One calendar day without time or zone; `month` is 0-based (0 is January).
struct DateProps {
    int date = 0;
    int month = 0;
    int year = 0;

    static DateProps fromMap(const ValueMap& map);
    ValueMap toMap() const;
    // The local day; out-of-range values roll over like a calendar date constructor (day 0 is
    // the last day of the previous month, month 12 is January of the next year). Years count
    // astronomically: year 0 exists and is the year before 1.
    QDate toDateTime() const;
    static DateProps fromDateTime(const QDate& day);

    friend bool operator==(const DateProps&, const DateProps&) = default;
};

// One to-do entry of an event.
struct TodoItem {
    QString text;
    bool completed = false;
    std::optional<QString> assigneeId;
    std::optional<MicroTime> dueDate;

    static TodoItem fromMap(const ValueMap& map);
    ValueMap toMap() const;

    friend bool operator==(const TodoItem&, const TodoItem&) = default;
};

// One event covering a range of whole days, stored in the collection "events".
struct EventModel {
    static inline const QString collection = QStringLiteral("events");
    static inline const QString defaultColor = QStringLiteral("#6f97b8");
    // Written beside the dates: QDate::toJulianDay() of the first and the (inclusive) last day.
    static inline const QString startDayField = QStringLiteral("startDay");
    static inline const QString endDayField = QStringLiteral("endDay");
    // The longest title an event may have, typed or imported, in UTF-16 code units (as a
    // line edit counts them).
    static constexpr int maxTitleLength = 200;
    // The endDay of a series that never ends: the last day QDate and the stores agree on.
    static inline const QDate endlessLastDay = QDate(9999, 12, 31);

    // How a series repeats. The event's own days are its first occurrence; every other one
    // starts on a day the rule (an RFC 5545 RRULE value without "RRULE:") or `addedDays`
    // gives, keeps the event's length, and is left out when its first day is in
    // `excludedDays`.
    struct Repeat {
        QString rule; // empty: the event does not repeat
        QList<QDate> excludedDays;
        QList<QDate> addedDays;
        // The last day an occurrence covers, stored as the document's endDay so that a range
        // of days finds the series; none: endless, or not known yet. Never cuts the rule.
        std::optional<QDate> lastDay;

        friend bool operator==(const Repeat&, const Repeat&) = default;
    };

    // What few events carry: who it is shared with, its to-dos, where an imported event
    // came from (the iCalendar UID and, for one occurrence of a repeating event, the day it
    // was first due as an ISO date; none for the app's own events), its repeat rule, and for
    // one occurrence of a series (an override, or one made by expanding the series) the
    // series' id and the first day of the occurrence it stands for.
    struct Extras {
        QStringList sharedWithUserIds;
        QStringList sharedWithEmails;
        QList<TodoItem> todos;
        std::optional<QString> icalUid;
        std::optional<QString> icalOccurrence;
        Repeat repeat;
        std::optional<QString> seriesId;
        std::optional<QDate> replacesDay;

        friend bool operator==(const Extras&, const Extras&) = default;
    };

    QString id; // empty for an event not yet stored
    QString userId;
    QString title;
    QString calendarId = QStringLiteral("general");
    QString emoji = QStringLiteral("📅");
    QString categoryColor = defaultColor; // empty: the calendar's colour is used
    DateProps dateStart;
    DateProps dateEnd; // inclusive
    bool shared = false;
    std::optional<QString> updatedAt;
    // Out of line: a hundred thousand events that carry none of it stay small.
    SharedValue<Extras> extras;

    // `title` cut to maxTitleLength, never inside a character or an emoji.
    static QString fittedTitle(const QString& title);

    static EventModel fromDocument(const DocumentSnapshot& document);
    static EventModel fromMap(const ValueMap& map, const QString& id);
    ValueMap toMap() const;

    QDate startDay() const { return dateStart.toDateTime(); }
    QDate endDay() const { return dateEnd.toDateTime(); }
    // Whether the event is a series: it has a rule or added days.
    bool repeats() const {
        return !extras->repeat.rule.isEmpty() || !extras->repeat.addedDays.isEmpty();
    }
    // For an occurrence made by expanding a series (which keeps the series' id) its first day;
    // invalid for every stored event. With the id it tells the events of a list apart.
    QDate occurrenceDay() const {
        return extras->replacesDay && extras->seriesId == id ? *extras->replacesDay : QDate();
    }
    // The first and last day the stored document is found by (startDay, endDay); none for
    // dates that are not days.
    std::optional<std::pair<QDate, QDate>> storedDays() const;

    friend bool operator==(const EventModel&, const EventModel&) = default;
};
