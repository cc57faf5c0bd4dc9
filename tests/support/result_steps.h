#pragma once

#include <app/services/result_change.h>

#include <QStringList>

// Live results step by step, as a listener that keeps every document sees them.
namespace ResultSteps {

inline QList<DocumentSnapshot> applied(QList<DocumentSnapshot> documents,
                                       const ResultChange& change) {
    applyChange(documents, change, [](const DocumentSnapshot& document) { return document; });
    return documents;
}

inline QStringList idsOf(const QList<DocumentSnapshot>& documents) {
    QStringList ids;
    for (const DocumentSnapshot& document : documents)
        ids.append(document.id);
    return ids;
}

} // namespace ResultSteps
