#pragma once

#include <app/models/document_snapshot.h>
#include <app/models/event_list.h>

#include <QHash>
#include <QList>
#include <QString>
#include <vector>

// The event documents of live results as records. A document whose data is shared with the
// one of the last result is unchanged, and its record is taken from then: a commit that
// changes a few events converts those few, and the records of the others are the same items.
// A document that does not convert is skipped and logged once, so that every other event
// still shows.
class EventConversion {
public:
    struct Result {
        EventList events;   // in the order of the documents
        int unreadable = 0; // documents skipped
    };

    Result operator()(const QList<DocumentSnapshot>& documents);

private:
    // Where the last result's unchanged documents are in a new one: mostly in the same order,
    // so the walk looks a few places ahead before it falls back to a look-up by data.
    class Walk;

    EventList::Item convert(const DocumentSnapshot& document);

    // The last result, each document with its record (null: unreadable).
    QList<DocumentSnapshot> m_documents;
    std::vector<EventList::Item> m_records;
    // The unreadable documents by id, so that one that stays as it was is logged once.
    QHash<QString, ValueMap> m_unreadable;
};
