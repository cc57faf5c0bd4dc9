#pragma once

#include <app/models/event_list.h>

#include <QDate>
#include <QHash>
#include <QList>
#include <utility>

// The events of a result with each series in it shown as its occurrences: what the views list
// and index. Runs off the UI thread, beside the conversion of the documents.
class SeriesOccurrences {
public:
    // `records` (one per document, in the database's order) with each series replaced, in its
    // place, by its occurrences that touch `first`..`last`, by first day. An override whose
    // series is among the records replaces that occurrence; every other event stays itself.
    // An occurrence made in the last call from the same series item, on the same day, is that
    // same item: a moved window shares what it still shows.
    EventList inDays(const EventList& records, const QDate& first, const QDate& last);

    // The earliest `limit` occurrences that begin on `from` or later of the series among
    // `records` (the other records are left out), by first day.
    static EventList next(const EventList& records, const QDate& from, int limit);

private:
    using Days = std::pair<QDate, QDate>;
    struct Expanded {
        EventList::Item series;
        QList<EventList::Item> overrides;
        Days days;
        QList<EventList::Item> occurrences;
    };

    QList<EventList::Item> occurrencesOf(const EventList::Item& series,
                                         const QList<EventList::Item>& overrides, const Days& days,
                                         const Expanded* last);

    // By series id: what the last call made of each series.
    QHash<QString, Expanded> m_last;
};
