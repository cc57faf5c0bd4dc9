/*
 * Keeps each result list and each error text of a listen in arrival order, for a test to wait on
 * and inspect.
 */
#pragma once

#include <app/services/document_database.h>
#include <app/utils/errors.h>
#include <tests/support/test_support.h>

#include <QStringList>

// Everything one listen of a document database delivered.
struct ListenRecorder {
    QList<QList<DocumentSnapshot>> results;
    QStringList errors;
    Subscription subscription;

    void listen(DocumentDatabase& db, Query query) {
        // Both callbacks capture this recorder's address, so it must stay in place while the
        // subscription is live.
        subscription =
            db.listen(std::move(query))
                .listen(
                    [this](const QList<DocumentSnapshot>& documents) { results.append(documents); },
                    [this](const std::exception_ptr& e) { errors.append(errorText(e)); });
    }
    bool waitForResults(int count) {
        return TestSupport::waitUntil([&] { return results.size() >= count; });
    }
    // The ids of the last result, sorted.
    QStringList lastIds() const {
        QStringList ids;
        // last() needs at least one result, so wait with waitForResults(1) or more first.
        for (const DocumentSnapshot& document : results.last())
            ids.append(document.id);
        ids.sort();
        return ids;
    }
};
