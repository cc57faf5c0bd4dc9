#pragma once

#include "live_queries.h"

#include <platform/common/worker.h>

#include <app/services/document_database.h>

#include <QDate>
#include <QHash>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

// The document database in one SQLite file (`<dataDir>/lumera.db`). All database work runs
// on one worker thread; results and live deliveries arrive on the UI thread. Listens see
// this instance's writes at once and other programs' writes to the same file within a
// second (the file's data version is polled while any listen runs). Right after opening, the
// file's structure is checked on a thread of its own: reads go on meanwhile, writes wait for
// its answer; a damaged file is reported (damaged()), refuses every write from then on and
// still answers reads. Once the first results are delivered, the full check (every index
// against its table) follows on that thread: a damaged field index is rebuilt and told
// (notice()), other damage is reported as above.
class SqliteDocumentDatabase : public DocumentDatabase {
    Q_OBJECT
public:
    // Opens the file, creating it when missing. Throws a DatabaseError that names the file
    // and the cause when it cannot be opened; a damaged file is left as it was.
    explicit SqliteDocumentDatabase(const QString& path, QObject* parent = nullptr);
    ~SqliteDocumentDatabase() override;

    QCoro::Task<QList<DocumentSnapshot>> get(Query query) override;
    QCoro::Task<QList<PackedSnapshot>> getPacked(Query query) override;
    QCoro::Task<std::optional<DocumentSnapshot>> getDocument(QString collection,
                                                             QString id) override;
    Stream<QList<DocumentSnapshot>> listen(Query query) override;
    Stream<ResultChange> listenChanges(Query query) override;
    // A move searches the moved query with the last result at hand: only the documents that
    // came are decoded, and the step goes out as any other.
    Stream<ResultChange> listenMoving(const std::shared_ptr<MovingQuery>& query) override;
    QCoro::Task<QString> add(QString collection, ValueMap data) override;
    QCoro::Task<> update(QString collection, QString id, ValueMap data) override;
    QCoro::Task<> remove(QString collection, QString id) override;
    QCoro::Task<> commit(WriteBatch batch) override;

    // Copies the file into its backup of `day`, unless it was found damaged.
    QCoro::Task<> backUp(QDate day);
    // The same, waiting for it (at quit, when the event loop has ended).
    void backUpBlocking(QDate day);
    // Keeps the file aside, puts the newest backup in its place and reopens it; gives the
    // path the old file was kept under. Listens go on, with the restored documents.
    QCoro::Task<QString> restoreLatestBackup();
    // The newest backup's path; empty when there is none.
    QCoro::Task<QString> latestBackup();

signals:
    // The check that follows the opening has finished (see damage()).
    void checked();
    // The full check after the first results has finished (and any repair it asked for).
    void fullyChecked();

private:
    struct Core;
    using Sink = Stream<ResultChange>::Sink;

    // A write on the worker; it gives the documents it touched.
    using Change = std::function<LiveQueries::Touched(SqliteDocumentStore&)>;

    // Runs `change` on the worker, then refreshes the listens on the touched documents.
    QCoro::Task<> write(Change change);
    // Runs `refresh` on the worker and hands its results to the listeners.
    QCoro::Task<> refreshListens(std::function<LiveQueries::Deliveries(Core&)> refresh);
    QCoro::Task<> checkStructure();
    void startFullCheck();
    QCoro::Task<> checkFullyInBackground();
    quint64 startListening(Query query, const Sink& sink);
    // Searches the listen's moved query, unless a later move (counted in `latest`) follows.
    void moveListen(quint64 listener, const MovingQuery& query,
                    const std::shared_ptr<std::atomic<quint64>>& latest);
    void stopListening(quint64 listener);
    QCoro::Task<> pollOtherWriters();
    void post(LiveQueries::Deliveries deliveries);
    void deliver(const LiveQueries::Deliveries& deliveries);

    std::shared_ptr<Core> m_core;
    // The file's first check, when nothing else needs the processor; destroyed after the
    // worker, whose writes may wait for it.
    std::unique_ptr<Worker> m_checker;
    // Declared after m_core, so destroyed before it: waits for the work in flight.
    std::unique_ptr<Worker> m_worker;
    QHash<quint64, Sink> m_sinks;
    quint64 m_nextListener = 1;
    QTimer m_pollTimer;
    bool m_polling = false;
    // The full check waits for a sound quick check and the first delivered results.
    bool m_quickCheckPassed = false;
    bool m_delivered = false;
    bool m_fullCheckStarted = false;
};
