#pragma once

#include <app/models/event_list.h>
#include <app/services/result_change.h>
#include <app/utils/string_pool.h>

#include <QHash>
#include <QString>
#include <vector>

// The steps of a live result of event documents as whole lists of records. Only the documents
// that came are converted; every other record is the same item as in the last list. A
// document that does not convert is skipped and logged once, so that every other event
// still shows.
class EventConversion {
public:
    // Until the first complete list, an event equal to one of `earlier` is that same item:
    // a moved window shares what it had with the window before (no second copy of each
    // event, and a cheap comparison for the views). So does a whole result that comes after
    // others, with the last list.
    explicit EventConversion(EventList earlier = {});

    struct Result {
        bool complete = true; // otherwise nothing else is set: more steps follow at once
        EventList events;     // in the order of the documents
        int unreadable = 0;   // documents skipped, and those the database could not read
    };

    Result operator()(const ResultChange& change);

private:
    EventList::Item convert(const DocumentSnapshot& document);
    EventList::Item sameEarlier(const EventModel& event);
    void shareRepeatedTexts(EventModel& event);

    // One for each document of the last result; null for one that does not convert.
    std::vector<EventList::Item> m_records;
    // The unreadable documents by id, so that one that comes again unchanged is not logged.
    QHash<QString, ValueMap> m_unreadable;
    EventList m_earlier;
    QHash<QString, qsizetype> m_earlierAt; // by id; made on the first look, off the UI thread
    StringPool m_texts;
};
