/*
 * Converts a calendar between its record and the map kept in its document. The id is not part of
 * the map: it comes in beside it as the document's identifier, and toMap leaves it out.
 */
#include "calendar_model.h"

#include <app/models/document_snapshot.h>

using namespace RecordFields;

CalendarModel CalendarModel::fromDocument(const DocumentSnapshot& document) {
    return fromMap(document.data, document.id);
}

CalendarModel CalendarModel::fromMap(const ValueMap& map, const QString& id) {
    CalendarModel calendar;
    calendar.id = id;
    calendar.ownerId = string(map, QStringLiteral("ownerId"), {});
    calendar.name = string(map, QStringLiteral("name"), {});
    calendar.emoji = string(map, QStringLiteral("emoji"), QStringLiteral("📅"));
    calendar.color = optionalString(map, QStringLiteral("color"));
    calendar.createdAt = time(map, QStringLiteral("createdAt"));
    calendar.order = integer(map, QStringLiteral("order"), 0);
    return calendar;
}

ValueMap CalendarModel::toMap() const {
    ValueMap map;
    map.insert(QStringLiteral("ownerId"), ownerId);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("emoji"), emoji);
    // Without a chosen colour the key is left out instead of being written empty, so that "not
    // chosen" stays distinct from a colour text.
    if (color)
        map.insert(QStringLiteral("color"), *color);
    map.insert(QStringLiteral("createdAt"),
               createdAt ? Value(createdAt->toTimestamp()) : Value::serverTimestamp());
    map.insert(QStringLiteral("order"), order);
    return map;
}
