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
        quint64 result = 0;              // the last result that held it
    };

    static Converted convert(const DocumentSnapshot& document);

    // Updated in place: a result of many documents costs a look-up for each unchanged one.
    QHash<QString, Converted> m_byId;
    quint64 m_results = 0;
};
