#pragma once

#include <app/models/record_fields.h>
#include <app/utils/shared_value.h>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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

    // What few events carry: who it is shared with, its to-dos, and where an imported event
    // came from (the iCalendar UID and, for one occurrence of a repeating event, the day it
    // was first due as an ISO date; none for the app's own events).
    struct Extras {
        QStringList sharedWithUserIds;
        QStringList sharedWithEmails;
        QList<TodoItem> todos;
        std::optional<QString> icalUid;
        std::optional<QString> icalOccurrence;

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

    friend bool operator==(const EventModel&, const EventModel&) = default;
};
