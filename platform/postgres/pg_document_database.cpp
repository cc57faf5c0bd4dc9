/*
 * Reads and writes JSONB documents over a shared connection and keeps the result of each open
 * listen current. A write runs its SQL and then refreshes the listens on its collection; server
 * notifications, reconnects and session changes lead to the same refresh(). That coroutine alone
 * reads for a listen: it applies the rows through applyFull() or applyChanges() and hands result()
 * to the sink. The state between reads lives in m_listens, keyed by listener number. Coroutines
 * that touch the object after an await check a QPointer first, since it may be gone by then.
 */
#include "pg_document_database.h"

#include "pg_connection.h"
#include "pg_query.h"

#include <platform/documents/document_id.h>
#include <platform/documents/query_match.h>

#include <app/utils/errors.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>

namespace {

PgConnection::Statement statement(QByteArray sql, QList<QByteArray> parameters = {}) {
    return {std::move(sql), std::move(parameters)};
}

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

} // namespace

PgDocumentDatabase::PgDocumentDatabase(PgConnection& connection, QObject* parent)
    : DocumentDatabase(parent)
    , m_connection(connection) {
    // A notification without a collection name could concern any listen, so all of them refresh.
    connect(&m_connection, &PgConnection::notified, this, [this](const QString& collection) {
        if (collection.isEmpty())
            refreshAll();
        else
            refreshCollection(collection);
    });
    connect(&m_connection, &PgConnection::connected, this, [this] { listenAgain(); });
}

QCoro::Task<QList<DocumentSnapshot>> PgDocumentDatabase::get(Query query) {
    const PgQuery sql = PgQuery::of(query);
    auto read = m_connection.run({statement(sql.sql, sql.parameters)});
    const QList<PgConnection::Result> results = co_await read;
    QList<DocumentSnapshot> documents;
    // value(0) gives an empty result when nothing came back, so the caller gets an empty list
    // instead of an out-of-range access.
    documents.reserve(results.value(0).rows.size());
    for (const PgConnection::Row& row : results.value(0).rows)
        documents.append(PgDocuments::decode(query.collection, row[0], row[1]));
    co_return documents;
}

QCoro::Task<std::optional<DocumentSnapshot>> PgDocumentDatabase::getDocument(QString collection,
                                                                             QString id) {
    auto read = m_connection.run(
        {statement("SELECT id, data::text FROM lumera.documents WHERE collection = $1 AND id = $2",
                   {utf8(collection), utf8(id)})});
    const QList<PgConnection::Result> results = co_await read;
    const PgConnection::Result found = results.value(0);
    if (found.rows.isEmpty())
        co_return std::nullopt;
    co_return PgDocuments::decode(collection, found.rows[0][0], found.rows[0][1]);
}

Stream<QList<DocumentSnapshot>> PgDocumentDatabase::listen(Query query) {
    QPointer self(this);
    // Holds a QPointer because this function and the cancel function it returns can both run after
    // the database object is gone.
    return Stream<QList<DocumentSnapshot>>([self, query](Sink sink) -> std::function<void()> {
        if (!self)
            return refuseClosed(sink);
        // Numbers are not reused, so a timer or read that finishes late for an ended listen finds
        // no entry instead of someone else's.
        const quint64 listener = self->m_nextListener++;
        Listen listen;
        listen.query = query;
        listen.sink = std::move(sink);
        self->m_listens.insert(listener, listen);
        // Never inside listen(): the first result comes from the event loop.
        QTimer::singleShot(0, self.data(), [self, listener] { self->refresh(listener); });
        // Ending a listen only removes its entry. A read under way is not stopped; refresh() finds
        // no entry when it returns and drops the rows.
        return [self, listener] {
            if (self)
                self->m_listens.remove(listener);
        };
    });
}

QCoro::Task<QString> PgDocumentDatabase::add(QString collection, ValueMap data) {
    // Thrown inside a coroutine, so the caller sees it when awaiting the task, not at the call
    // itself.
    if (collection.isEmpty())
        throw DatabaseError(QStringLiteral("invalid-argument"),
                            QStringLiteral("The collection name must not be empty."));
    const QString id = newDocumentId();
    auto insert = write(collection,
                        "INSERT INTO lumera.documents (collection, id, data) "
                        "VALUES ($1, $2, $3::jsonb)",
                        {utf8(collection), utf8(id), PgDocuments::encode(data)}, false, id);
    // A failed insert throws here, so an id is returned only for a document that was written.
    co_await insert;
    co_return id;
}

QCoro::Task<> PgDocumentDatabase::update(QString collection, QString id, ValueMap data) {
    // The || operator merges top-level keys only: {"a":1,"b":{"x":1}} with {"b":{"y":2}} becomes
    // {"a":1,"b":{"y":2}}, so a nested map is replaced whole. An UPDATE that finds no row is no
    // SQL error, which is why mustTouch is true here.
    auto change = write(collection,
                        "UPDATE lumera.documents SET data = data || $3::jsonb "
                        "WHERE collection = $1 AND id = $2",
                        {utf8(collection), utf8(id), PgDocuments::encode(data)}, true, id);
    co_await change;
}

QCoro::Task<> PgDocumentDatabase::remove(QString collection, QString id) {
    // With mustTouch false, removing a document that does not exist is not reported as an error.
    auto deletion = write(collection, "SELECT lumera.remove_documents($1, ARRAY[$2])",
                          {utf8(collection), utf8(id)}, false, id);
    co_await deletion;
}

// One statement per collection, all in one transaction.
QCoro::Task<> PgDocumentDatabase::commit(WriteBatch batch) {
    // Groups the deletes by collection, and later serves as the list of collections to refresh.
    std::map<QString, QJsonArray> idsByCollection;
    for (const WriteBatch::Delete& deletion : batch.deletes())
        idsByCollection[deletion.collection].append(deletion.id);
    QList<PgConnection::Statement> statements;
    // The ids travel as one JSON parameter, such as ["a","b"], which the server unpacks, so the
    // statement text stays the same for any number of ids. Deletes precede the sets, so a document
    // both deleted and set in one batch ends up present.
    for (const auto& [collection, ids] : idsByCollection)
        statements.append(
            statement("SELECT lumera.remove_documents($1, "
                      "ARRAY(SELECT jsonb_array_elements_text($2::jsonb)))",
                      {utf8(collection), QJsonDocument(ids).toJson(QJsonDocument::Compact)}));
    // A set replaces the whole document under its id, as if deleted and added again.
    for (const WriteBatch::Set& set : batch.sets()) {
        // Checked while the statements are still being collected, so one bad set stops the batch
        // before anything is sent.
        if (set.collection.isEmpty() || set.id.isEmpty())
            throw DatabaseError(QStringLiteral("invalid-argument"),
                                QStringLiteral("The collection name and document id must not "
                                               "be empty."));
        statements.append(statement("SELECT lumera.remove_documents($1, ARRAY[$2])",
                                    {utf8(set.collection), utf8(set.id)}));
        statements.append(
            statement("INSERT INTO lumera.documents (collection, id, data) "
                      "VALUES ($1, $2, $3::jsonb)",
                      {utf8(set.collection), utf8(set.id), PgDocuments::encode(set.data())}));
        // Creates an empty entry if there is none, only so that this collection is refreshed
        // below; the delete statements are already built and do not change.
        idsByCollection[set.collection];
    }
    if (statements.isEmpty())
        co_return;
    QPointer self(this);
    auto run = m_connection.run(std::move(statements));
    co_await run;
    if (!self)
        co_return;
    for (const auto& entry : idsByCollection)
        self->refreshCollection(entry.first);
}

QCoro::Task<> PgDocumentDatabase::write(QString collection, QByteArray sql,
                                        QList<QByteArray> parameters, bool mustTouch, QString id) {
    QPointer self(this);
    auto run = m_connection.run({statement(std::move(sql), std::move(parameters))});
    const QList<PgConnection::Result> results = co_await run;
    // Checked before the refresh, so an update that found no document throws and starts no reads.
    if (mustTouch && results.value(0).affected == 0)
        throw DatabaseError(
            QStringLiteral("not-found"),
            QStringLiteral("There is no document %1/%2 to update.").arg(collection, id));
    // Starts the reads without awaiting them: the write is finished for its caller before the
    // listens have their new results.
    if (self)
        self->refreshCollection(collection);
}

QCoro::Task<> PgDocumentDatabase::resubscribe() {
    QPointer self(this);
    if (!m_connection.isConnected())
        co_return;
    ++m_generation; // reads under way for the session before count for nothing
    auto listen = listenAgain();
    co_await listen;
    if (!self)
        co_return;
    // Another user: every listen reads all again.
    ++self->m_generation;
    for (Listen& entry : self->m_listens)
        entry.since.clear();
    self->refreshAll();
}

// Connected (again): notifications sent while away are lost, so each listen reads what
// changed since its last read (all of it when it has none) once the channel is open.
QCoro::Task<> PgDocumentDatabase::listenAgain() {
    QPointer self(this);
    // Without a token there is no user to listen for, so the session's notifications are turned
    // off instead.
    const bool signedIn = !m_connection.token().isEmpty();
    auto run = m_connection.run(
        {statement(signedIn ? "SELECT lumera.listen()" : "SELECT lumera.unlisten()")});
    try {
        co_await run;
    } catch (const DatabaseError&) {
        // The listens report the failure themselves when they read.
    }
    // Must come after the listen statement: a change committed between an earlier read and the
    // opening of the channel would be neither read nor announced. It also runs when that statement
    // failed.
    if (self)
        self->refreshAll();
}

void PgDocumentDatabase::refreshCollection(const QString& collection) {
    for (auto it = m_listens.begin(); it != m_listens.end(); ++it)
        if (it->query.collection == collection)
            refresh(it.key());
}

void PgDocumentDatabase::refreshAll() {
    // keys() returns a copy, so the loop does not depend on m_listens staying unchanged while
    // refresh() runs.
    for (quint64 listener : m_listens.keys())
        refresh(listener);
}

// One read per listen at a time; a change that comes during a read asks for one more.
QCoro::Task<> PgDocumentDatabase::refresh(quint64 listener) {
    QPointer self(this);
    auto it = m_listens.find(listener);
    if (it == m_listens.end())
        co_return;
    // Any number of changes during one read collapse into a single further read: three
    // notifications set the same flag three times.
    if (it->reading) {
        it->again = true;
        co_return;
    }
    it->reading = true;
    // Copied before the await, because the entry can be removed or moved in the hash while the
    // read runs.
    const Query query = it->query;
    const QByteArray since = it->since;
    const quint64 generation = m_generation;
    std::exception_ptr error;
    QList<PgConnection::Result> results;
    try {
        // The oldest transaction still running before the read: whatever the read missed
        // was written by it or a newer one.
        QList<PgConnection::Statement> statements{
            statement("SELECT pg_snapshot_xmin(pg_current_snapshot())::text")};
        // A listen with a limit is read in full: when a document leaves its result, the one that
        // takes its place need not have changed, so a read of changes would not show it.
        const bool changesOnly = !since.isEmpty() && query.limit == 0;
        for (const PgQuery& sql : changesOnly ? QList<PgQuery>{PgQuery::changedSince(query, since),
                                                               PgQuery::removedSince(query, since)}
                                              : QList<PgQuery>{PgQuery::of(query)})
            statements.append(statement(sql.sql, sql.parameters));
        auto read = m_connection.run(std::move(statements));
        results = co_await read;
    } catch (...) {
        // Kept as a value so that a failed read and a failure while applying the rows end in the
        // same handling below.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // Looked up again because the iterator from before the await may no longer be valid, and the
    // listen may have ended.
    it = self->m_listens.find(listener);
    if (it == self->m_listens.end())
        co_return;
    // Cleared ahead of the exits below; left set, it would make every later refresh() of this
    // listen return early.
    it->reading = false;
    if (generation != self->m_generation) {
        // Read for the session before: read all again for this one.
        it->since.clear();
        self->refresh(listener);
        co_return;
    }
    bool changed = false;
    if (!error) {
        try {
            // A read of changes gives three results (transaction id, written, removed), a full
            // read two (transaction id, rows).
            changed = results.size() == 3 ? applyChanges(*it, results[1].rows, results[2].rows)
                                          : applyFull(*it, results.value(1).rows);
            // Moves on only after the rows were applied. Because the id was taken before them, the
            // next read may fetch some rows again, and applyChanges() skips those whose text is
            // the same.
            it->since = results.value(0).rows.value(0).value(0);
        } catch (...) {
            error = std::current_exception();
        }
    }
    // Copied out of the entry, since the receiver may end the listen during the call and so remove
    // the entry.
    const Sink sink = it->sink;
    if (error) {
        // After a failure the next read is a full one, and its result is delivered even if nothing
        // changed, so the receiver learns that the error is over.
        it->since.clear();
        it->delivered = false;
        const QString text = errorText(error);
        // The same error text in a row is reported once; a delivered result clears it, so a later
        // failure is reported again.
        if (text != it->lastError) {
            it->lastError = text;
            sink->addError(error);
        }
    } else if (changed || !it->delivered) {
        it->delivered = true;
        it->lastError.clear();
        sink->add(result(*it));
    }
    if (!self)
        co_return;
    it = self->m_listens.find(listener);
    // Clears the flag before starting the further read, so that only changes arriving from then on
    // ask for another.
    if (it != self->m_listens.end() && std::exchange(it->again, false))
        self->refresh(listener);
}

bool PgDocumentDatabase::applyFull(Listen& listen, const QList<QList<QByteArray>>& rows) {
    // Built anew instead of edited in place, so documents missing from the rows drop out by
    // themselves.
    std::map<QString, Stored> documents;
    QList<QByteArray> order;
    for (const PgConnection::Row& row : rows) {
        const QString id = QString::fromUtf8(row[0]);
        const auto before = listen.documents.find(id);
        // The same JSON text means the same document, so the decoded snapshot is reused.
        if (before != listen.documents.end() && before->second.json == row[1])
            documents.emplace(id, before->second);
        else
            documents.emplace(
                id, Stored{row[1], PgDocuments::decode(listen.query.collection, row[0], row[1])});
        if (listen.query.limit > 0)
            order.append(row[0]);
    }
    // Both maps are sorted by id, so comparing them pair by pair is enough, and different sizes
    // count as different. The order is compared too: a limited result going from a, b to b, a has
    // changed although its documents have not.
    const bool changed =
        order != listen.order ||
        !std::equal(documents.begin(), documents.end(), listen.documents.begin(),
                    listen.documents.end(), [](const auto& a, const auto& b) {
                        return a.first == b.first && a.second.json == b.second.json;
                    });
    listen.documents = std::move(documents);
    listen.order = std::move(order);
    return changed;
}

// Deleted first: a document deleted and written again since the last read is there now.
bool PgDocumentDatabase::applyChanges(Listen& listen, const QList<QList<QByteArray>>& written,
                                      const QList<QList<QByteArray>>& removed) {
    bool changed = false;
    // erase() stands on the left of || so that it runs for every row; the other way round, the
    // first hit would skip the remaining removals.
    for (const PgConnection::Row& row : removed)
        changed = listen.documents.erase(QString::fromUtf8(row[0])) > 0 || changed;
    for (const PgConnection::Row& row : written) {
        const QString id = QString::fromUtf8(row[0]);
        const auto before = listen.documents.find(id);
        if (before != listen.documents.end() && before->second.json == row[1])
            continue;
        DocumentSnapshot document = PgDocuments::decode(listen.query.collection, row[0], row[1]);
        // A written document may no longer match the query, so it is tested here: a match is
        // stored, and one that was held but stopped matching is removed.
        if (QueryMatch::matches(listen.query, document.data)) {
            listen.documents.insert_or_assign(id, Stored{row[1], std::move(document)});
            changed = true;
        } else if (before != listen.documents.end()) {
            listen.documents.erase(before);
            changed = true;
        }
    }
    return changed;
}

QList<DocumentSnapshot> PgDocumentDatabase::result(const Listen& listen) {
    QList<DocumentSnapshot> documents;
    documents.reserve(qsizetype(listen.documents.size()));
    if (listen.query.limit > 0) {
        // at() finds every id, because applyFull() fills the order and the map from the same rows.
        for (const QByteArray& id : listen.order)
            documents.append(listen.documents.at(QString::fromUtf8(id)).document);
        return documents;
    }
    for (const auto& entry : listen.documents)
        documents.append(entry.second.document);
    // The map yields documents in id order, which is the result when the query has no order. The
    // stable sort keeps it among documents that compare equal.
    if (!listen.query.orderBy.isEmpty())
        std::stable_sort(documents.begin(), documents.end(),
                         [&](const DocumentSnapshot& a, const DocumentSnapshot& b) {
                             return QueryMatch::before(listen.query, a, b);
                         });
    return documents;
}
