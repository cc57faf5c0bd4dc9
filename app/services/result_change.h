#pragma once

#include <app/models/document_snapshot.h>
#include <app/utils/stream.h>

#include <QList>
#include <utility>

// One step of a live result. The first step, and the first after an error, holds the whole
// result; each after it names the documents that left the last result (by their places in
// it) and those that came into the new one (each at its place there). A changed document
// leaves and comes back. Taking out the ones that left and then putting each that came at
// its place gives the new result. A long first result, or the change a large write made, may
// come in several steps, all but the last of them incomplete: a listener shows a result only
// once a step completes it.
struct ResultChange {
    bool whole = true;
    QList<DocumentSnapshot> documents; // whole: every document; otherwise those that came
    QList<qsizetype> cameAt;           // otherwise: the place of each of `documents`, ascending
    QList<qsizetype> left;             // otherwise: places in the last result, ascending
    bool complete = true;
    // A complete step: how many documents of the result could not be read and are left out.
    qsizetype unreadable = 0;

    bool isEmpty() const { return !whole && documents.isEmpty() && left.isEmpty(); }
};

// Applies `change` to `items`, one for each document of the last result, making the item of
// each document that came with `make`. Only what follows the first place that changed moves.
template <typename Items, typename Make>
void applyChange(Items& items, const ResultChange& change, Make make) {
    if (change.whole) {
        items.clear();
        items.reserve(change.documents.size());
        for (const DocumentSnapshot& document : change.documents)
            items.push_back(make(document));
        return;
    }
    qsizetype size = qsizetype(items.size());
    auto left = change.left.cbegin();
    qsizetype kept = left == change.left.cend() ? size : *left;
    for (qsizetype i = kept; i < size; ++i) {
        if (left != change.left.cend() && *left == i)
            ++left;
        else
            items[kept++] = std::move(items[i]);
    }
    size = kept + change.documents.size();
    items.resize(size);
    qsizetype from = kept - 1;
    qsizetype to = size - 1;
    for (qsizetype came = change.documents.size() - 1; came >= 0; --came, --to) {
        for (; to > change.cameAt.at(came); --to)
            items[to] = std::move(items[from--]);
        items[to] = make(change.documents.at(came));
    }
}

// The steps between whole results, each compared with the last one: a document whose data is
// shared with one of the last result, in the same order among those, is unchanged.
class ResultDiff {
public:
    ResultChange operator()(const QList<DocumentSnapshot>& documents);

private:
    QList<DocumentSnapshot> m_last;
    bool m_first = true;
};

// A result step by step, as whole results: for a listener that keeps every document.
Stream<QList<DocumentSnapshot>> wholeResults(const Stream<ResultChange>& changes);
// Whole results, as the steps between them; run in the background, as each result is compared
// with the last one.
Stream<ResultChange> resultChanges(const Stream<QList<DocumentSnapshot>>& results);
