#include "event_model.h"

#include <app/models/document_snapshot.h>
#include <app/utils/errors.h>

#include <QTextBoundaryFinder>

using namespace RecordFields;

namespace {

// Floor division, so that negative months roll back into earlier years.
int floorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// QDate has no year 0: astronomical year 0 is QDate's year -1 (1 BC).
int toQDateYear(int year) {
    return year <= 0 ? year - 1 : year;
}
int fromQDateYear(int year) {
    return year < 0 ? year + 1 : year;
}

} // namespace

DateProps DateProps::fromMap(const ValueMap& map) {
    return {smallInteger(map, QStringLiteral("date"), 0),
            smallInteger(map, QStringLiteral("month"), 0),
            smallInteger(map, QStringLiteral("year"), 0)};
}

ValueMap DateProps::toMap() const {
    return {{QStringLiteral("date"), date},
            {QStringLiteral("month"), month},
            {QStringLiteral("year"), year}};
}

QDate DateProps::toDateTime() const {
    const int yearCarry = floorDiv(month, 12);
    const int monthIndex = month - yearCarry * 12;
    const QDate first(toQDateYear(year + yearCarry), monthIndex + 1, 1);
    return first.addDays(qint64(date) - 1);
}

DateProps DateProps::fromDateTime(const QDate& day) {
    return {day.day(), day.month() - 1, fromQDateYear(day.year())};
}

TodoItem TodoItem::fromMap(const ValueMap& map) {
    TodoItem item;
    item.text = string(map, QStringLiteral("text"), {});
    item.completed = boolean(map, QStringLiteral("completed"), false);
    item.assigneeId = optionalString(map, QStringLiteral("assigneeId"));
    item.dueDate = time(map, QStringLiteral("dueDate"));
    return item;
}

ValueMap TodoItem::toMap() const {
    ValueMap map;
    map.insert(QStringLiteral("text"), text);
    map.insert(QStringLiteral("completed"), completed);
    if (assigneeId)
        map.insert(QStringLiteral("assigneeId"), *assigneeId);
    if (dueDate)
        map.insert(QStringLiteral("dueDate"), dueDate->toTimestamp());
    return map;
}

QString EventModel::fittedTitle(const QString& title) {
    if (title.size() <= maxTitleLength)
        return title;
    // Enough of the text to hold the grapheme that the limit falls in.
    const QStringView head = QStringView(title).left(maxTitleLength + 64);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head.data(), head.size());
    graphemes.setPosition(maxTitleLength);
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    return title.left(std::max<qsizetype>(0, graphemes.position())).trimmed();
}

EventModel EventModel::fromDocument(const DocumentSnapshot& document) {
    return fromMap(document.data, document.id);
}

EventModel EventModel::fromMap(const ValueMap& map, const QString& id) {
    EventModel event;
    event.id = id;
    event.userId = string(map, QStringLiteral("userId"), {});
    event.title = string(map, QStringLiteral("title"), {});
    event.calendarId = string(map, QStringLiteral("calendarId"), QStringLiteral("general"));
    event.emoji = string(map, QStringLiteral("emoji"), QStringLiteral("📅"));
    event.shared = boolean(map, QStringLiteral("shared"), false);
    event.categoryColor = string(map, QStringLiteral("categoryColor"), defaultColor);
    event.dateStart = DateProps::fromMap(RecordFields::map(map, QStringLiteral("dateStart")));
    event.dateEnd = DateProps::fromMap(RecordFields::map(map, QStringLiteral("dateEnd")));
    event.updatedAt = optionalString(map, QStringLiteral("updatedAt"));
    Extras extras;
    extras.sharedWithUserIds = stringList(map, QStringLiteral("sharedWithUserIds"));
    extras.sharedWithEmails = stringList(map, QStringLiteral("sharedWithEmails"));
    for (const Value& element : list(map, QStringLiteral("todos"))) {
        if (element.type() != Value::Type::Map)
            throw AppError(QStringLiteral("Type error: 'todos' must hold only maps"));
        extras.todos.append(TodoItem::fromMap(element.toMap()));
    }
    extras.icalUid = optionalString(map, QStringLiteral("icalUid"));
    extras.icalOccurrence = optionalString(map, QStringLiteral("icalOccurrence"));
    event.extras.set(std::move(extras));
    return event;
}

ValueMap EventModel::toMap() const {
    ValueMap map;
    map.insert(QStringLiteral("userId"), userId);
    map.insert(QStringLiteral("title"), title);
    map.insert(QStringLiteral("calendarId"), calendarId);
    map.insert(QStringLiteral("emoji"), emoji);
    map.insert(QStringLiteral("shared"), shared);
    map.insert(QStringLiteral("categoryColor"), categoryColor);
    map.insert(QStringLiteral("sharedWithUserIds"), toValueList(extras->sharedWithUserIds));
    map.insert(QStringLiteral("sharedWithEmails"), toValueList(extras->sharedWithEmails));
    map.insert(QStringLiteral("dateStart"), dateStart.toMap());
    map.insert(QStringLiteral("dateEnd"), dateEnd.toMap());
    if (updatedAt)
        map.insert(QStringLiteral("updatedAt"), *updatedAt);
    ValueList todoMaps;
    for (const TodoItem& item : extras->todos)
        todoMaps.emplace_back(item.toMap());
    map.insert(QStringLiteral("todos"), std::move(todoMaps));
    // Day numbers beside the dates, so that a store can ask for the events of a range of days
    // from an index. Reading never uses them: the dates above stay the record.
    const QDate first = startDay();
    const QDate last = endDay();
    if (first.isValid() && last.isValid()) {
        map.insert(startDayField, first.toJulianDay());
        map.insert(endDayField, last.toJulianDay());
    }
    if (extras->icalUid)
        map.insert(QStringLiteral("icalUid"), *extras->icalUid);
    if (extras->icalOccurrence)
        map.insert(QStringLiteral("icalOccurrence"), *extras->icalOccurrence);
    return map;
}
