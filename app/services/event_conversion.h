#pragma once

#include <app/models/document_snapshot.h>
#include <app/models/event_model.h>

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The event documents of live results as records. A document whose data is shared with the
// one of the last result is unchanged, and its record is taken from then: a commit that
// changes a few events converts those few. A document that does not convert is skipped and
// logged once, so that every other event still shows.
class EventConversion {
public:
    struct Result {
        QList<EventModel> events; // in the order of the documents
        int unreadable = 0;       // documents skipped
    };

    Result operator()(const QList<DocumentSnapshot>& documents);

private:
    struct Converted {
        ValueMap data;
        std::optional<EventModel> event; // none: unreadable
    };

    static Converted convert(const DocumentSnapshot& document);

    QHash<QString, Converted> m_byId; // of the last result
};
