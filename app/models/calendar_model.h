#pragma once

#include <app/models/record_fields.h>

#include <QString>
#include <optional>

struct DocumentSnapshot;

// One calendar. Stored in the collection "calendars"; the id is the document's identifier.
struct CalendarModel {
    static inline const QString collection = QStringLiteral("calendars");
    static inline const QString primaryId = QStringLiteral("general");

    QString id; // empty for a calendar not yet stored
    QString ownerId;
    QString name;
    QString emoji;
    std::optional<QString> color; // a palette name or hex colour; none when not chosen
    std::optional<MicroTime> createdAt;
    qint64 order = 0;

    static CalendarModel fromDocument(const DocumentSnapshot& document);
    static CalendarModel fromMap(const ValueMap& map, const QString& id);
    // The stored document; a calendar without a creation time gets the server's time.
    ValueMap toMap() const;

    friend bool operator==(const CalendarModel&, const CalendarModel&) = default;
};
