#pragma once

#include "live_result.h"
#include "sqlite_document_store.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// The running listens and what each one last received. After a write of ours a listen reads
// only the documents that the write touched and patches its result; after a restore or
// another program's commit it searches anew, decoding only the documents that changed. What
// is handed on is the step to a changed result (the whole result first, and after an error),
// and an error only once until the next result. Used on the database's worker thread only,
// but for withdraw().
class LiveQueries {
public:
    // The next step of one listener's result, or (when `error` is set) a failure.
    struct Delivery {
        quint64 listener = 0;
        ResultChange change;
        std::exception_ptr error;
    };
    using Deliveries = std::vector<Delivery>;
    // The ids of the documents that writes touched, by collection.
    using Touched = QHash<QString, QSet<QString>>;

    // Starts a listen and gives its first result; none for a listen withdrawn meanwhile.
    Deliveries start(SqliteDocumentStore& store, quint64 listener, Query query);
    void stop(quint64 listener);
    // The listen follows another query of the same documents (other ranges): the step from its
    // last result, decoding only the documents that came. Searched anew when the two would
    // order their results differently.
    Deliveries move(SqliteDocumentStore& store, quint64 listener, Query query);
    // From any thread, before stop(): a listen dropped before the worker has reached its start
    // is never searched (scrolling starts and drops many while one long search runs).
    void withdraw(quint64 listener);

    // Right after a write of ours has committed; refreshWritten() catches the listens up.
    void noteWrite(const Touched& touched);
    Deliveries refreshWritten(SqliteDocumentStore& store);
    // After the file was replaced (a restore).
    Deliveries refreshAll(SqliteDocumentStore& store);
    // When another connection has committed to the file since the last look.
    Deliveries refreshIfChangedElsewhere(SqliteDocumentStore& store);

    // Where the first steps of a long whole result go while its search goes on (any thread).
    void setEarlyDelivery(std::function<void(Deliveries)> early) { m_early = std::move(early); }

    // How many stored documents the last refresh read.
    qsizetype documentsRead() const { return m_documentsRead; }

private:
    struct Listen {
        Query query;
        std::optional<LiveResult> last;
        QString lastError;
    };
    using Written = std::vector<LiveResult::Written>;

    std::optional<Delivery> reread(SqliteDocumentStore& store, quint64 listener, Listen& listen);
    std::optional<Delivery> patch(quint64 listener, Listen& listen, const QSet<QString>& ids,
                                  const Written& written);
    Written readWritten(SqliteDocumentStore& store, const QString& collection,
                        const QSet<QString>& ids);
    // Patches `listeners` with the documents `ids` of `collection` as they are now.
    void patchAll(SqliteDocumentStore& store, const QString& collection, const QSet<QString>& ids,
                  const std::vector<quint64>& listeners, std::map<quint64, Delivery>& held,
                  Deliveries& deliveries);
    void holdBack(Delivery delivery, std::map<quint64, Delivery>& held, Deliveries& deliveries);
    static Delivery result(quint64 listener, Listen& listen, ResultChange change);
    std::optional<Delivery> failure(quint64 listener, Listen& listen,
                                    const std::exception_ptr& error);

    bool takeWithdrawn(quint64 listener);
    bool isWithdrawn(quint64 listener);

    std::map<quint64, Listen> m_listens;
    Touched m_written; // since the last refresh
    qsizetype m_documentsRead = 0;
    std::function<void(Deliveries)> m_early;
    QMutex m_withdrawnLock;
    QSet<quint64> m_withdrawn; // until their stop()
};
