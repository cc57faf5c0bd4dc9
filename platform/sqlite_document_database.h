#pragma once

#include "live_queries.h"
#include "worker.h"

#include <app/services/document_database.h>

#include <QHash>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>

// The document database in one SQLite file (`<dataDir>/lumera.db`). All database work runs
// on one worker thread; results and live deliveries arrive on the UI thread. Listens see
// this instance's writes at once and other programs' writes to the same file within a
// second (the file's data version is polled while any listen runs).
class SqliteDocumentDatabase : public DocumentDatabase {
    Q_OBJECT
public:
    // Opens the file, creating it when missing. Throws a DatabaseError that names the file
    // and the cause when it cannot be opened; a damaged file is left as it was.
    explicit SqliteDocumentDatabase(const QString& path, QObject* parent = nullptr);
    ~SqliteDocumentDatabase() override;

    QCoro::Task<QList<DocumentSnapshot>> get(Query query) override;
    Stream<QList<DocumentSnapshot>> listen(Query query) override;
    QCoro::Task<QString> add(QString collection, ValueMap data) override;
    QCoro::Task<> update(QString collection, QString id, ValueMap data) override;
    QCoro::Task<> remove(QString collection, QString id) override;
    QCoro::Task<> commit(WriteBatch batch) override;

private:
    struct Core;
    using Sink = Stream<QList<DocumentSnapshot>>::Sink;

    // Runs `change` on the worker, then refreshes the listens on the touched collections.
    QCoro::Task<> write(QSet<QString> collections,
                        std::function<void(SqliteDocumentStore&)> change);
    // Runs `refresh` on the worker and hands its results to the listeners.
    QCoro::Task<> refreshListens(std::function<LiveQueries::Deliveries(Core&)> refresh);
    quint64 startListening(Query query, Sink sink);
    void stopListening(quint64 listener);
    QCoro::Task<> pollOtherWriters();
    void post(LiveQueries::Deliveries deliveries);
    void deliver(const LiveQueries::Deliveries& deliveries);

    std::shared_ptr<Core> m_core;
    // Declared after m_core, so destroyed before it: waits for the work in flight.
    std::unique_ptr<Worker> m_worker;
    QHash<quint64, Sink> m_sinks;
    quint64 m_nextListener = 1;
    QTimer m_pollTimer;
    bool m_polling = false;
};
