/*
 * Runs document reads and writes on a worker thread and passes live results to listeners through
 * their sinks. A write first runs its change on the worker, then starts a separate refresh of the
 * listens on the collections it touched; a timer starts the same kind of refresh for changes made
 * by other connections. The store and the live queries are used inside worker tasks, while the
 * sinks, the timer and the polling flag stay with this object. Tasks share ownership of the core,
 * and code that resumes after a wait checks that this object still exists.
 */
#include "sqlite_document_database.h"

#include "document_id.h"

#include <app/utils/errors.h>

#include <QPointer>
#include <sodium.h>

namespace {

constexpr int pollIntervalMs = 250;

} // namespace

// What the worker tasks operate on, held by shared pointer so that a queued task keeps it alive.
// The store is declared first, so the live queries are destroyed before it.
struct SqliteDocumentDatabase::Core {
    explicit Core(const QString& path)
        : store(path) {}
    SqliteDocumentStore store;
    LiveQueries live;
};

SqliteDocumentDatabase::SqliteDocumentDatabase(const QString& path, QObject* parent)
    : DocumentDatabase(parent)
    , m_worker(std::make_unique<Worker>()) {
    // Returns 1 when the library was already initialised, so only a negative result is a failure
    // and a second database in the process is fine.
    if (sodium_init() < 0)
        throw DatabaseError(QStringLiteral("internal"),
                            QStringLiteral("The secure random source is not available."));
    std::exception_ptr failure;
    // The store is opened on the worker because its connection belongs to that thread. An
    // exception is caught there, carried over in `failure` and rethrown here, so the constructor
    // itself throws.
    m_core = m_worker->runBlocking([&]() -> std::shared_ptr<Core> {
        try {
            return std::make_shared<Core>(path);
        } catch (...) {
            failure = std::current_exception();
            return nullptr;
        }
    });
    if (failure)
        std::rethrow_exception(failure);
    m_pollTimer.setInterval(pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { pollOtherWriters(); });
}

SqliteDocumentDatabase::~SqliteDocumentDatabase() = default;

// Coroutines here name each lambda before co_await: GCC 12 destroys a lambda written inside a
// co_await expression twice.

QCoro::Task<QList<DocumentSnapshot>> SqliteDocumentDatabase::get(Query query) {
    auto work = [core = m_core, query = std::move(query)] { return core->store.get(query); };
    co_return co_await m_worker->run(std::move(work));
}

Stream<QList<DocumentSnapshot>> SqliteDocumentDatabase::listen(Query query) {
    // The stream may outlive the database, so both the subscription and its cancel function check
    // this pointer before using it.
    QPointer self(this);
    return Stream<QList<DocumentSnapshot>>([self, query](Sink sink) -> std::function<void()> {
        if (!self) {
            // Deferred to the event loop so that the error does not reach the sink while the
            // subscription is still being set up.
            QTimer::singleShot(0, [sink] {
                sink->addError(std::make_exception_ptr(DatabaseError(
                    QStringLiteral("unavailable"), QStringLiteral("The database is closed."))));
            });
            return {};
        }
        const quint64 listener = self->startListening(query, std::move(sink));
        return [self, listener] {
            if (self)
                self->stopListening(listener);
        };
    });
}

QCoro::Task<QString> SqliteDocumentDatabase::add(QString collection, ValueMap data) {
    // Chosen before the write, so the id can be returned without reading the new row back.
    const QString id = newDocumentId();
    QSet<QString> collections;
    collections.insert(collection);
    std::function<void(SqliteDocumentStore&)> change =
        [collection, id, data = std::move(data)](SqliteDocumentStore& store) {
            store.add(collection, id, data);
        };
    co_await write(std::move(collections), std::move(change));
    co_return id;
}

QCoro::Task<> SqliteDocumentDatabase::update(QString collection, QString id, ValueMap data) {
    return write({collection},
                 [collection, id, data = std::move(data)](SqliteDocumentStore& store) {
                     store.update(collection, id, data);
                 });
}

QCoro::Task<> SqliteDocumentDatabase::remove(QString collection, QString id) {
    return write({collection},
                 [collection, id](SqliteDocumentStore& store) { store.remove(collection, id); });
}

QCoro::Task<> SqliteDocumentDatabase::commit(WriteBatch batch) {
    // A set, so a collection with several deletions is refreshed once: deletions in A, A and B
    // give two entries.
    QSet<QString> collections;
    for (const WriteBatch::Delete& deletion : batch.deletes())
        collections.insert(deletion.collection);
    return write(std::move(collections),
                 [batch = std::move(batch)](SqliteDocumentStore& store) { store.commit(batch); });
}

// The caller learns of the commit at once; the listens are refreshed by a task of their own.
QCoro::Task<> SqliteDocumentDatabase::write(QSet<QString> collections,
                                            std::function<void(SqliteDocumentStore&)> change) {
    QPointer self(this);
    auto work = [core = m_core, change = std::move(change)] { change(core->store); };
    co_await m_worker->run(std::move(work));
    // The database may have been destroyed during the wait, so members are reached through `self`
    // only after this test. Without sinks there is nobody to refresh for.
    if (!self || self->m_sinks.isEmpty())
        co_return;
    self->refreshListens([collections = std::move(collections)](Core& core) {
        return core.live.refreshCollections(core.store, collections);
    });
}

QCoro::Task<>
SqliteDocumentDatabase::refreshListens(std::function<LiveQueries::Deliveries(Core&)> refresh) {
    QPointer self(this);
    auto work = [core = m_core, refresh = std::move(refresh)] { return refresh(*core); };
    LiveQueries::Deliveries deliveries = co_await m_worker->run(std::move(work));
    if (self)
        self->post(std::move(deliveries));
}

quint64 SqliteDocumentDatabase::startListening(Query query, Sink sink) {
    const quint64 listener = m_nextListener++;
    // The sink is registered before the first query is queued, so its result finds a listener in
    // deliver().
    m_sinks.insert(listener, std::move(sink));
    // On a timer that is already running, this restarts the 250 ms interval.
    m_pollTimer.start();
    refreshListens([listener, query = std::move(query)](Core& core) {
        return core.live.start(core.store, listener, query);
    });
    return listener;
}

void SqliteDocumentDatabase::stopListening(quint64 listener) {
    // The sink goes first: results already on their way find none in deliver() and are dropped,
    // even before the worker has stopped the query.
    m_sinks.remove(listener);
    if (m_sinks.isEmpty())
        m_pollTimer.stop();
    m_worker->run([core = m_core, listener] { core->live.stop(listener); });
}

QCoro::Task<> SqliteDocumentDatabase::pollOtherWriters() {
    // Ticks that arrive while a poll is still waiting for the worker are skipped, so slow
    // refreshes do not pile up in its queue.
    if (m_polling)
        co_return;
    m_polling = true;
    QPointer self(this);
    std::function<LiveQueries::Deliveries(Core&)> refresh = [](Core& core) {
        return core.live.refreshIfChangedElsewhere(core.store);
    };
    co_await refreshListens(std::move(refresh));
    if (self)
        self->m_polling = false;
}

// A task that finished before it was awaited resumes inside the call that started it, so
// deliveries go through the event loop: never inside listen() or a write call.
void SqliteDocumentDatabase::post(LiveQueries::Deliveries deliveries) {
    if (deliveries.empty())
        return;
    // With this object as the context, Qt discards the queued call if the object is destroyed
    // before it runs.
    QMetaObject::invokeMethod(
        this, [this, deliveries = std::move(deliveries)] { deliver(deliveries); },
        Qt::QueuedConnection);
}

void SqliteDocumentDatabase::deliver(const LiveQueries::Deliveries& deliveries) {
    QPointer self(this);
    for (const LiveQueries::Delivery& delivery : deliveries) {
        // A listener may cancel others, or close the database, from its callback.
        if (!self)
            return;
        // A copy rather than a reference into m_sinks, since the callback may cancel this listener
        // and remove its entry. A cancelled listener yields an empty sink.
        const Sink sink = m_sinks.value(delivery.listener);
        if (!sink)
            continue;
        if (delivery.error)
            sink->addError(delivery.error);
        else
            sink->add(delivery.documents);
    }
}
