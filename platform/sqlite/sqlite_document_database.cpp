#include "sqlite_document_database.h"

#include "database_backups.h"
#include "full_check.h"
#include "sqlite_document_file.h"
#include "write_ahead_log.h"

#include <platform/common/read_only_file.h>
#include <platform/documents/document_id.h>

#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QFile>
#include <QPointer>
#include <SQLiteCpp/Database.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sodium.h>

namespace {

constexpr int pollIntervalMs = 250;

QString readOnlyNotice(SqliteDocumentStore& store, const QString& path) {
    if (!store.readOnly())
        return {};
    QString reason = ReadOnlyFile::reason(path);
    if (reason.isEmpty())
        reason = QStringLiteral("The database file %1 is read-only").arg(path);
    return reason + QStringLiteral(", so changes cannot be saved: Lumera shows your calendar as "
                                   "it is. To make changes, give yourself write permission to "
                                   "it (chmod u+w) and start Lumera again.");
}

} // namespace

// Used on the worker thread only, but for live.withdraw().
struct SqliteDocumentDatabase::Core {
    explicit Core(const QString& path)
        : path(path)
        , backups(path)
        , logRecovery(path)
        , opened(std::make_unique<SqliteDocumentStore>(path))
        , logDamage(logRecovery.lostFrames())
        , readOnly(readOnlyNotice(*opened, path)) {
        if (!logDamage.isEmpty())
            keepLogAtClose(opened->connection());
    }

    SqliteDocumentStore& store() {
        if (!opened)
            throw DatabaseError(
                QStringLiteral("unavailable"),
                QStringLiteral("The database file %1 could not be reopened.").arg(path));
        return *opened;
    }
    // Writes wait until the file's first check has an answer; reads never do. A file opened
    // read-only refuses them at once.
    void requireSound() {
        if (!readOnly.isEmpty())
            throw DatabaseError(QStringLiteral("permission-denied"), readOnly);
        std::unique_lock lock(checkLock);
        checkDone.wait(lock, [this] { return checked; });
        if (!damage.isEmpty())
            throw DatabaseError(QStringLiteral("data-loss"), damage);
    }
    // The check of the file as it is open now (after a restore).
    QString check() {
        return checkWith([this] { return structuralDamage(store().connection()); });
    }
    // The first check, on a read-only connection of its own with a small cache: reads go on
    // beside it on the worker, and it takes no room in the worker's cache.
    QString checkOnItsOwn() {
        if (!logDamage.isEmpty())
            return setChecked(logDamage);
        return checkWith([this] {
            SQLite::Database db = openDocumentFileForChecks(path);
            db.exec("PRAGMA cache_size = -2048");
            return structuralDamage(db);
        });
    }
    // The full check, on a connection of its own as the first; stops when the file closes.
    FullCheck checkFullyOnItsOwn() {
        try {
            SQLite::Database db = openDocumentFileForChecks(path);
            db.exec("PRAGMA cache_size = -2048");
            return checkFully(db, closing);
        } catch (const std::exception& e) {
            return {errorText(e)};
        }
    }
    // What `findDamage` found (a file that cannot be read is damaged too) decides the writes.
    template <typename Find> QString checkWith(Find findDamage) {
        QString found;
        try {
            found = findDamage();
        } catch (const std::exception& e) {
            found = errorText(e);
        }
        return setChecked(found);
    }

    QString setChecked(const QString& found) {
        QString message = found.isEmpty()
                              ? QString()
                              : QStringLiteral("The database file %1 is damaged (%2). Lumera no "
                                               "longer writes to it.")
                                    .arg(path, found);
        {
            const std::lock_guard lock(checkLock);
            damage = message;
            checked = true;
        }
        checkDone.notify_all();
        return message;
    }

    // At close, unless the file is damaged: nothing of it is left to depend on the log.
    void checkpointAtClose() {
        {
            const std::lock_guard lock(checkLock);
            if (!damage.isEmpty() || !logDamage.isEmpty() || !opened)
                return;
        }
        opened->checkpointAtRest();
    }

    void reopenQuietly() {
        try {
            opened = std::make_unique<SqliteDocumentStore>(path);
        } catch (const std::exception& e) {
            qCWarning(lcApp).noquote() << errorText(e);
        }
    }

    QString path;
    DatabaseBackups backups;
    // Counts the log's frames before the file is opened.
    LogRecovery logRecovery;
    std::unique_ptr<SqliteDocumentStore> opened;
    // What the log lost as the file was opened; told as the first check's answer.
    const QString logDamage;
    LiveQueries live;
    std::mutex checkLock;
    std::condition_variable checkDone;
    std::atomic<bool> closing = false;
    const QString readOnly; // why nothing can be saved; empty when the file is writable
    bool checked = false;   // guarded by checkLock
    QString damage;         // the same: writes are refused while it is not empty
};

SqliteDocumentDatabase::SqliteDocumentDatabase(const QString& path, QObject* parent)
    : DocumentDatabase(parent)
    , m_checker(std::make_unique<Worker>(QThread::IdlePriority))
    , m_worker(std::make_unique<Worker>()) {
    if (sodium_init() < 0)
        throw DatabaseError(QStringLiteral("internal"),
                            QStringLiteral("The secure random source is not available."));
    std::exception_ptr failure;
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
    setReadOnly(m_core->readOnly);
    // Posted from the worker while a long search goes on; the worker is gone before this.
    m_core->live.setEarlyDelivery(
        [this](LiveQueries::Deliveries steps) { post(std::move(steps)); });
    m_pollTimer.setInterval(pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { pollOtherWriters(); });
    // Beside the worker: a large file's check must not hold back the first reads.
    checkStructure();
}

QCoro::Task<> SqliteDocumentDatabase::checkStructure() {
    QPointer self(this);
    auto work = [core = m_core] { return core->checkOnItsOwn(); };
    const QString damage = co_await m_checker->run(std::move(work));
    if (!self)
        co_return;
    if (!damage.isEmpty())
        qCWarning(lcApp).noquote() << damage;
    // Told through the event loop: a quick check may end before the constructor returns.
    QMetaObject::invokeMethod(
        self,
        [self, damage] {
            self->setDamage(damage);
            emit self->checked();
            self->m_quickCheckPassed = damage.isEmpty();
            self->startFullCheck();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> SqliteDocumentDatabase::backUp(QDate day) {
    auto work = [core = m_core, day] {
        core->requireSound();
        core->backups.take(core->store().connection(), day);
    };
    co_await m_worker->run(std::move(work));
}

void SqliteDocumentDatabase::backUpBlocking(QDate day) {
    std::exception_ptr failure;
    m_worker->runBlocking([&] {
        try {
            m_core->requireSound();
            m_core->backups.take(m_core->store().connection(), day);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<QString> SqliteDocumentDatabase::latestBackup() {
    auto work = [core = m_core] { return core->backups.latest(); };
    co_return co_await m_worker->run(std::move(work));
}

QCoro::Task<QString> SqliteDocumentDatabase::restoreLatestBackup() {
    QPointer self(this);
    auto work = [this, core = m_core, now = Clock::now()] {
        const QString backup = core->backups.latest();
        if (backup.isEmpty())
            throw DatabaseError(QStringLiteral("not-found"),
                                QStringLiteral("There is no backup of %1 yet.").arg(core->path));
        core->opened.reset(); // closes the file before it is moved
        QString aside;
        try {
            aside = core->backups.restore(backup, now);
        } catch (...) {
            core->reopenQuietly(); // the file is still where it was: keep answering reads
            throw;
        }
        core->opened = std::make_unique<SqliteDocumentStore>(core->path);
        if (const QString damage = core->check(); !damage.isEmpty())
            throw DatabaseError(QStringLiteral("data-loss"), damage);
        post(core->live.refreshAll(core->store())); // before any later refresh's
        return aside;
    };
    const QString aside = co_await m_worker->run(std::move(work));
    if (self)
        self->setDamage({});
    co_return aside;
}

SqliteDocumentDatabase::~SqliteDocumentDatabase() {
    m_core->closing = true; // a full check in progress gives up
    m_worker->runBlocking([core = m_core] { core->checkpointAtClose(); });
}

void SqliteDocumentDatabase::startFullCheck() {
    if (m_fullCheckStarted || !m_quickCheckPassed || !m_delivered)
        return;
    m_fullCheckStarted = true;
    checkFullyInBackground();
}

// After the first results, at idle priority: never in the way of the first painted year.
QCoro::Task<> SqliteDocumentDatabase::checkFullyInBackground() {
    QPointer self(this);
    auto check = [core = m_core] { return core->checkFullyOnItsOwn(); };
    const FullCheck found = co_await m_checker->run(std::move(check));
    if (!self || found.interrupted)
        co_return;
    if (found.onlyFieldIndex) {
        qCWarning(lcApp).noquote() << QStringLiteral("the field index of %1 is damaged (%2): "
                                                     "rebuilding it")
                                          .arg(m_core->path, found.damage);
        auto repair = [this, core = m_core] {
            core->requireSound();
            rebuildFieldIndex(core->store().connection());
            post(core->live.refreshAll(core->store())); // with what the index missed
        };
        try {
            co_await m_worker->run(std::move(repair));
            if (!self)
                co_return;
            qCInfo(lcApp) << "field index rebuilt";
            emit self->notice(QStringLiteral(
                "The index Lumera finds your events by was damaged. It has been rebuilt from "
                "your events: nothing was lost."));
        } catch (const std::exception& e) {
            qCWarning(lcApp).noquote() << "the field index could not be rebuilt:" << errorText(e);
        }
    } else if (!found.damage.isEmpty()) {
        const QString message = m_core->setChecked(found.damage);
        qCWarning(lcApp).noquote() << message;
        self->setDamage(message);
    }
    if (self)
        emit self->fullyChecked();
}

// Coroutines here name each lambda before co_await: GCC 12 destroys a lambda written inside a
// co_await expression twice.

QCoro::Task<QList<DocumentSnapshot>> SqliteDocumentDatabase::get(Query query) {
    auto work = [core = m_core, query = std::move(query)] { return core->store().get(query); };
    co_return co_await m_worker->run(std::move(work));
}

QCoro::Task<QList<PackedSnapshot>> SqliteDocumentDatabase::getPacked(Query query) {
    auto work = [core = m_core, query = std::move(query)] {
        QList<PackedSnapshot> documents;
        core->store().getEach(query, [&](const DocumentSnapshot& document) {
            documents.append({document.id, PackedValueMap(document.data)});
        });
        return documents;
    };
    co_return co_await m_worker->run(std::move(work));
}

QCoro::Task<std::optional<DocumentSnapshot>> SqliteDocumentDatabase::getDocument(QString collection,
                                                                                 QString id) {
    auto work = [core = m_core, collection = std::move(collection), id = std::move(id)] {
        std::optional<DocumentSnapshot> found;
        SqliteDocumentStore& store = core->store();
        store.scanDocuments(collection, {id}, [&](qint64, QByteArrayView, QByteArrayView json) {
            try {
                found = DocumentSnapshot{id, store.decodeDocument(collection, id, json, nullptr)};
            } catch (const DatabaseError& error) {
                SqliteDocumentStore::logUnreadable(error); // as if it were not there
            }
        });
        return found;
    };
    co_return co_await m_worker->run(std::move(work));
}

Stream<QList<DocumentSnapshot>> SqliteDocumentDatabase::listen(Query query) {
    return wholeResults(listenChanges(std::move(query)));
}

Stream<ResultChange> SqliteDocumentDatabase::listenChanges(Query query) {
    QPointer self(this);
    return Stream<ResultChange>([self, query](const Sink& sink) -> std::function<void()> {
        if (!self)
            return refuseClosed(sink);
        const quint64 listener = self->startListening(query, sink);
        return [self, listener] {
            if (self)
                self->stopListening(listener);
        };
    });
}

Stream<ResultChange>
SqliteDocumentDatabase::listenMoving(const std::shared_ptr<MovingQuery>& query) {
    QPointer self(this);
    return Stream<ResultChange>([self, query](const Sink& sink) -> std::function<void()> {
        if (!self)
            return refuseClosed(sink);
        const quint64 listener = self->startListening(query->query(), sink);
        // Scrolling moves a window many times while one search runs: of the moves queued
        // behind it, only the last is searched.
        auto latest = std::make_shared<std::atomic<quint64>>(0);
        const QMetaObject::Connection moves =
            connect(query.get(), &MovingQuery::moved, self, [self, listener, query, latest] {
                self->moveListen(listener, *query, latest);
            });
        return [self, listener, moves] {
            disconnect(moves);
            if (self)
                self->stopListening(listener);
        };
    });
}

void SqliteDocumentDatabase::moveListen(quint64 listener, const MovingQuery& query,
                                        const std::shared_ptr<std::atomic<quint64>>& latest) {
    const quint64 move = ++*latest;
    refreshListens([listener, moved = query.query(), latest, move](Core& core) {
        if (latest->load() != move)
            return LiveQueries::Deliveries();
        return core.live.move(core.store(), listener, moved);
    });
}

QCoro::Task<QString> SqliteDocumentDatabase::add(QString collection, ValueMap data) {
    const QString id = newDocumentId();
    Change change = [collection, id, data = std::move(data)](SqliteDocumentStore& store) {
        store.add(collection, id, data);
        return LiveQueries::Touched{{collection, {id}}};
    };
    co_await write(std::move(change));
    co_return id;
}

QCoro::Task<> SqliteDocumentDatabase::update(QString collection, QString id, ValueMap data) {
    return write([collection, id, data = std::move(data)](SqliteDocumentStore& store) {
        store.update(collection, id, data);
        return LiveQueries::Touched{{collection, {id}}};
    });
}

QCoro::Task<> SqliteDocumentDatabase::remove(QString collection, QString id) {
    return write([collection, id](SqliteDocumentStore& store) {
        store.remove(collection, id);
        return LiveQueries::Touched{{collection, {id}}};
    });
}

QCoro::Task<> SqliteDocumentDatabase::commit(WriteBatch batch) {
    return write([batch = std::move(batch)](SqliteDocumentStore& store) {
        store.commit(batch);
        LiveQueries::Touched touched;
        for (const WriteBatch::Delete& deletion : batch.deletes())
            touched[deletion.collection].insert(deletion.id);
        for (const WriteBatch::Set& set : batch.sets())
            touched[set.collection].insert(set.id);
        return touched;
    });
}

// The caller learns of the commit at once; the listens are refreshed by a task of their own.
QCoro::Task<> SqliteDocumentDatabase::write(Change change) {
    QPointer self(this);
    auto work = [core = m_core, change = std::move(change)] {
        core->requireSound();
        core->live.noteWrite(change(core->store()));
    };
    co_await m_worker->run(std::move(work));
    if (!self || self->m_sinks.isEmpty())
        co_return;
    self->refreshListens([](Core& core) { return core.live.refreshWritten(core.store()); });
}

// Handed on from the worker, in the order of its work: a refresh whose task is resumed late
// (behind the event loop) must not deliver after the next one, whose task finished before it
// was awaited and resumed at once (a first window's whole result after the move's step).
QCoro::Task<>
SqliteDocumentDatabase::refreshListens(std::function<LiveQueries::Deliveries(Core&)> refresh) {
    auto work = [this, core = m_core, refresh = std::move(refresh)] { post(refresh(*core)); };
    co_await m_worker->run(std::move(work));
}

quint64 SqliteDocumentDatabase::startListening(Query query, const Sink& sink) {
    const quint64 listener = m_nextListener++;
    m_sinks.insert(listener, sink);
    m_pollTimer.start();
    refreshListens([listener, query = std::move(query)](Core& core) {
        return core.live.start(core.store(), listener, query);
    });
    return listener;
}

void SqliteDocumentDatabase::stopListening(quint64 listener) {
    m_sinks.remove(listener);
    if (m_sinks.isEmpty())
        m_pollTimer.stop();
    // Told at once, so that a start still queued behind other work skips its search.
    m_core->live.withdraw(listener);
    m_worker->run([core = m_core, listener] { core->live.stop(listener); });
}

QCoro::Task<> SqliteDocumentDatabase::pollOtherWriters() {
    if (m_polling)
        co_return;
    m_polling = true;
    QPointer self(this);
    std::function<LiveQueries::Deliveries(Core&)> refresh = [](Core& core) {
        return core.live.refreshIfChangedElsewhere(core.store());
    };
    co_await refreshListens(std::move(refresh));
    if (self)
        self->m_polling = false;
}

// From the worker or the UI thread; always through the event loop: never inside listen() or
// a write call.
void SqliteDocumentDatabase::post(LiveQueries::Deliveries deliveries) {
    if (deliveries.empty())
        return;
    QMetaObject::invokeMethod(
        this, [this, deliveries = std::move(deliveries)] { deliver(deliveries); },
        Qt::QueuedConnection);
}

void SqliteDocumentDatabase::deliver(const LiveQueries::Deliveries& deliveries) {
    if (!m_delivered) {
        m_delivered = true;
        startFullCheck();
    }
    QPointer self(this);
    for (const LiveQueries::Delivery& delivery : deliveries) {
        // A listener may cancel others, or close the database, from its callback.
        if (!self)
            return;
        const Sink sink = m_sinks.value(delivery.listener);
        if (!sink)
            continue;
        if (delivery.error)
            sink->addError(delivery.error);
        else
            sink->add(delivery.change);
    }
}
