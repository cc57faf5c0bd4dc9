/*
 * Turns whole results into steps that name only what left and what came, and such steps back into
 * whole results. ResultDiff keeps the last result and lets a Walk look for each new document in
 * it: a document not found has come, and an old place that was never found has left.
 * wholeResults() goes the other way, applying each step to a list it holds for its listener.
 */
#include "result_change.h"

#include <app/utils/background_map.h>

#include <QHash>
#include <memory>
#include <optional>
#include <vector>

namespace {

bool sameDocument(const DocumentSnapshot& a, const DocumentSnapshot& b) {
    // Two empty maps share nothing to compare by: their ids tell.
    return a.data.isSharedWith(b.data) && (!a.data.isEmpty() || a.id == b.id);
}

// Where the last result's unchanged documents are in a new one, in their order: mostly a few
// places on, so the walk looks there before it falls back to a look-up by data.
class Walk {
public:
    explicit Walk(const QList<DocumentSnapshot>& before)
        : m_before(before) {}

    // Places are given in ascending order only, since documents that stay must keep their order.
    // With m_next at 3 it looks at places 3 to 11. The first eight misses end there, even if the
    // document is further on: it then counts as left and come, which is a larger step but still a
    // right one.
    std::optional<qsizetype> find(const DocumentSnapshot& document) {
        const qsizetype end = std::min(m_before.size(), m_next + lookAhead + 1);
        // On a match the comma moves m_next past the place and then returns i, so no place is
        // given twice.
        for (qsizetype i = m_next; i < end; ++i)
            if (sameDocument(m_before.at(i), document))
                return m_next = i + 1, i;
        if (++m_misses > lookAhead)
            return lookUp(document);
        return std::nullopt;
    }

private:
    static constexpr qsizetype lookAhead = 8;

    std::optional<qsizetype> lookUp(const DocumentSnapshot& document) {
        // Built at the first look-up only, as it takes a pass over the whole last result. An
        // identity that occurs twice keeps its last place.
        if (m_byData.isEmpty())
            for (qsizetype i = 0; i < m_before.size(); ++i)
                m_byData.insert(m_before.at(i).data.identity(), i);
        const auto at = m_byData.constFind(document.data.identity());
        // One that moved before the last one found comes again, in its new place.
        if (at == m_byData.cend() || *at < m_next || !sameDocument(m_before.at(*at), document))
            return std::nullopt;
        m_next = *at + 1;
        return *at;
    }

    const QList<DocumentSnapshot>& m_before;
    qsizetype m_next = 0;
    qsizetype m_misses = 0;
    QHash<const void*, qsizetype> m_byData;
};

} // namespace

ResultChange ResultDiff::operator()(const QList<DocumentSnapshot>& documents) {
    ResultChange change;
    if (std::exchange(m_first, false)) {
        change.documents = documents;
    } else {
        change.whole = false;
        std::vector<bool> kept(size_t(m_last.size()));
        Walk walk(m_last);
        for (qsizetype j = 0; j < documents.size(); ++j) {
            if (const std::optional<qsizetype> at = walk.find(documents.at(j))) {
                kept[size_t(*at)] = true;
            } else {
                change.documents.append(documents.at(j));
                change.cameAt.append(j);
            }
        }
        for (qsizetype i = 0; i < m_last.size(); ++i)
            if (!kept[size_t(i)])
                change.left.append(i);
    }
    // Must come after the comparison: the walk holds a reference to m_last, and `left` names
    // places in it.
    m_last = documents;
    return change;
}

Stream<QList<DocumentSnapshot>> wholeResults(const Stream<ResultChange>& changes) {
    using Results = Stream<QList<DocumentSnapshot>>;
    return Results([changes](const Results::Sink& out) {
        // One list per listener, as steps only fit the list that all earlier ones were applied to.
        auto held = std::make_shared<QList<DocumentSnapshot>>();
        auto inner = std::make_shared<Subscription>(changes.listen(
            [out, held](const ResultChange& change) {
                applyChange(*held, change,
                            [](const DocumentSnapshot& document) { return document; });
                if (change.complete)
                    out->add(*held);
            },
            [out](const std::exception_ptr& error) { out->addError(error); },
            [out] { out->close(); }));
        return std::function<void()>([inner] { inner->cancel(); });
    });
}

Stream<ResultChange> resultChanges(const Stream<QList<DocumentSnapshot>>& results) {
    // ResultDiff carries the last result from call to call, so the results must reach it in order.
    return mapInBackground(results, ResultDiff{});
}
