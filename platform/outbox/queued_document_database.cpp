/*
 * Lays queued edits over the answers of another document database, so that an edit shows before it
 * is written there. Writes become Change lists that enqueue() hands to the outbox as one entry;
 * reads and listens pass the inner answer through applied(), directly or within withQueued().
 * m_listens holds the last answer each listen got, without queued edits, which are fetched from
 * the outbox at each use. Those answers also serve reads while the inner database is away, and
 * give update() and remove() the version they start from.
 */
#include "queued_document_database.h"

#include "outbox.h"

#include <platform/common/outbox_sender.h>
#include <platform/documents/document_id.h>
#include <platform/documents/query_match.h>

#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QPointer>
#include <QSet>
#include <algorithm>

namespace {

using Change = OutboxEntry::Change;

// Replaces each server-timestamp marker, also inside lists and maps, with `now`. The caller passes
// the time in, so that all markers of one result get the same one.
Value stamped(const Value& value, const Timestamp& now) {
    switch (value.type()) {
    case Value::Type::ServerTimestamp:
        return Value(now);
    case Value::Type::Array: {
        ValueList list;
        for (const Value& item : value.toList())
            list.push_back(stamped(item, now));
        return Value(std::move(list));
    }
    case Value::Type::Map: {
        ValueMap map;
        for (const auto& [key, item] : value.toMap().entries())
            map.insert(key, stamped(item, now));
        return Value(std::move(map));
    }
    default:
        return value;
    }
}

// What the queued changes make of one document, in their order.
std::optional<ValueMap> applied(std::optional<ValueMap> document, const QString& collection,
                                const QString& id, const QList<OutboxEntry>& entries) {
    for (const OutboxEntry& entry : entries)
        for (const Change& change : entry.changes) {
            // An entry may change several documents, so each change is checked, and those of one
            // document take effect in queue order.
            if (change.collection != collection || change.documentId != id)
                continue;
            switch (change.kind) {
            case Change::Kind::Set:
                document = change.data;
                break;
            case Change::Kind::Patch:
                // The base stands in when the document is not at hand: from nothing, a patch {b:
                // 2} with base {a: 1} gives {a: 1, b: 2}. With neither document nor base the patch
                // shows nothing. Only top-level keys are merged; a nested map is replaced whole.
                if (!document)
                    document = change.base;
                if (document)
                    for (const auto& [key, value] : change.data.entries())
                        document->insert(key, value);
                break;
            case Change::Kind::Delete:
                document.reset();
                break;
            }
        }
    return document;
}

// The documents the entries change in `collection`.
QSet<QString> touchedIds(const QString& collection, const QList<OutboxEntry>& entries) {
    QSet<QString> ids;
    for (const OutboxEntry& entry : entries)
        for (const Change& change : entry.changes)
            if (change.collection == collection)
                ids.insert(change.documentId);
    return ids;
}

// Restores the query's order and size after documents were added. The stable sort keeps ties in
// their given order, and a limit of 0 or less cuts nothing.
void orderAndCut(const Query& query, QList<DocumentSnapshot>& documents) {
    std::stable_sort(documents.begin(), documents.end(),
                     [&](const DocumentSnapshot& a, const DocumentSnapshot& b) {
                         return QueryMatch::before(query, a, b);
                     });
    if (query.limit > 0 && documents.size() > query.limit)
        documents.resize(query.limit);
}

} // namespace

QueuedDocumentDatabase::QueuedDocumentDatabase(DocumentDatabase& inner, Outbox& outbox,
                                               OutboxSender& sender, QObject* parent)
    : DocumentDatabase(parent)
    , m_inner(inner)
    , m_outbox(outbox)
    , m_sender(sender) {
    // deliverTouched() reads the queue again through pending(), so the outbox must have changed
    // its list before it emits entryAdded or entryDone.
    connect(&m_outbox, &Outbox::entryAdded, this, [this](const OutboxEntry& entry) {
        if (entry.sender == m_sender.name())
            deliverTouched(entry);
    });
    // A sent entry shows in the database's next result; one that was not written is taken
    // back now.
    connect(&m_outbox, &Outbox::entryDone, this,
            [this](const OutboxEntry& entry, const OutboxOutcome& outcome) {
                if (entry.sender == m_sender.name() &&
                    outcome.result != OutboxOutcome::Result::Sent)
                    deliverTouched(entry);
            });
}

QList<DocumentSnapshot> QueuedDocumentDatabase::withQueued(const Query& query,
                                                           QList<DocumentSnapshot> documents,
                                                           const QList<OutboxEntry>& entries,
                                                           bool keepMarkers) {
    // Takes the touched documents out of the answer and rebuilds each from its old data plus the
    // queued changes. A document can thus enter, change or leave the result: with limit 2 and the
    // answer [a, c], a queued Set of b that sorts between them gives [a, b, c], cut to [a, b].
    const QSet<QString> touched = touchedIds(query.collection, entries);
    if (touched.isEmpty())
        return documents;
    QHash<QString, ValueMap> before;
    documents.removeIf([&](const DocumentSnapshot& document) {
        if (!touched.contains(document.id))
            return false;
        before.insert(document.id, document.data);
        return true;
    });
    const Timestamp now = Timestamp::fromMicros(Clock::nowMicros());
    for (const QString& id : touched) {
        const auto held = before.constFind(id);
        std::optional<ValueMap> document =
            applied(held == before.cend() ? std::nullopt : std::optional(*held), query.collection,
                    id, entries);
        if (!document)
            continue;
        // Done before the match, so that a filter on a marked field compares a real time unless
        // the markers are to be kept.
        if (!keepMarkers)
            document = stamped(Value(*document), now).toMap();
        if (QueryMatch::matches(query, *document))
            documents.append({id, std::move(*document)});
    }
    // The set hands out ids in no fixed order and they were appended at the end, so the list has
    // to be sorted again before the cut.
    orderAndCut(query, documents);
    return documents;
}

// Reads --------------------------------------------------------------------------------

bool QueuedDocumentDatabase::waitsForConnection(const DatabaseError& error) {
    // These two codes count as the database being away, which reads and listens bridge with what
    // they hold. Errors with other codes go on to the caller.
    return error.code() == QLatin1String("unavailable") ||
           error.code() == QLatin1String("deadline-exceeded");
}

QList<OutboxEntry> QueuedDocumentDatabase::queued() const {
    return m_outbox.pending(m_sender.name());
}

QCoro::Task<QList<DocumentSnapshot>> QueuedDocumentDatabase::get(Query query) {
    // The database can be destroyed while the coroutine is suspended, so after the co_await
    // members are reached through `self` once it has been checked.
    QPointer self(this);
    std::optional<QList<DocumentSnapshot>> documents;
    try {
        auto read = m_inner.get(query);
        documents = co_await read;
    } catch (const DatabaseError& e) {
        if (!self || !waitsForConnection(e))
            throw;
    }
    if (!self)
        throw DatabaseError(QStringLiteral("unavailable"),
                            QStringLiteral("The database is closed."));
    // `documents` is empty here only after a connection error; an answer without documents is an
    // engaged, empty list. The queue is read after the wait, so an edit queued meanwhile and still
    // pending shows too.
    if (!documents)
        co_return withQueued(query, self->knownMatching(query), self->queued());
    co_return withQueued(query, std::move(*documents), self->queued());
}

QCoro::Task<std::optional<DocumentSnapshot>> QueuedDocumentDatabase::getDocument(QString collection,
                                                                                 QString id) {
    QPointer self(this);
    std::optional<ValueMap> stored;
    try {
        auto read = m_inner.getDocument(collection, id);
        const std::optional<DocumentSnapshot> found = co_await read;
        if (found)
            stored = found->data;
    } catch (const DatabaseError& e) {
        if (!self || !waitsForConnection(e))
            throw;
        // known() has already applied the queued changes, and they are applied once more below.
        // The result is the same: Set and Delete do not depend on what was there before, and
        // repeated patches assign the same values in the same order.
        stored = self->known(collection, id);
    }
    if (!self)
        co_return std::nullopt;
    std::optional<ValueMap> document = applied(stored, collection, id, self->queued());
    if (!document)
        co_return std::nullopt;
    co_return DocumentSnapshot{
        id, stamped(Value(*document), Timestamp::fromMicros(Clock::nowMicros())).toMap()};
}

// Takes the document from the first listen found to hold it, then applies the queue. The listens
// are walked in no fixed order. A document that no listen holds can still come out, from a queued
// Set or from the base of a queued Patch.
std::optional<ValueMap> QueuedDocumentDatabase::known(const QString& collection,
                                                      const QString& id) const {
    std::optional<ValueMap> held;
    for (const Listen& listen : m_listens) {
        if (listen.query.collection != collection || !listen.result)
            continue;
        const auto found = std::find_if(listen.result->begin(), listen.result->end(),
                                        [&](const DocumentSnapshot& d) { return d.id == id; });
        if (found != listen.result->end()) {
            held = found->data;
            break;
        }
    }
    return applied(held, collection, id, queued());
}

// What the listens hold of the query's documents, for a read while the database is away.
QList<DocumentSnapshot> QueuedDocumentDatabase::knownMatching(const Query& query) const {
    QSet<QString> seen;
    QList<DocumentSnapshot> documents;
    for (const Listen& listen : m_listens) {
        if (listen.query.collection != query.collection || !listen.result)
            continue;
        // Matches against the database's own data, without queued edits, because get() passes the
        // list through withQueued() next. `seen` keeps a document held by several listens from
        // appearing twice.
        for (const DocumentSnapshot& document : *listen.result)
            if (!seen.contains(document.id) && QueryMatch::matches(query, document.data)) {
                seen.insert(document.id);
                documents.append(document);
            }
    }
    orderAndCut(query, documents);
    return documents;
}

// Listens ------------------------------------------------------------------------------

Stream<QList<DocumentSnapshot>> QueuedDocumentDatabase::listen(Query query) {
    QPointer self(this);
    return Stream<QList<DocumentSnapshot>>([self, query](Sink sink) -> std::function<void()> {
        // This body runs when the stream is listened to, which may be after the database is gone.
        if (!self)
            return refuseClosed(sink);
        const quint64 listener = self->m_nextListener++;
        auto subscription = std::make_shared<Subscription>();
        // Entered before the inner listen starts, so that an answer given during that very call
        // finds its entry. The callbacks hold the number and look the entry up each time, since a
        // reference into the hash would not survive a rehash or the end of the listen.
        self->m_listens.insert(listener, Listen{query, sink, std::nullopt, subscription});
        *subscription = self->m_inner.listen(query).listen(
            [self, listener](const QList<DocumentSnapshot>& documents) {
                if (!self)
                    return;
                const auto it = self->m_listens.find(listener);
                if (it == self->m_listens.end())
                    return;
                // Stored as the database gave it, so that later changes of the queue can be laid
                // over the same answer, or taken back from it.
                it->result = documents;
                self->deliver(*it);
            },
            [self, listener](const std::exception_ptr& error) {
                if (!self)
                    return;
                const auto it = self->m_listens.find(listener);
                if (it == self->m_listens.end())
                    return;
                try {
                    std::rethrow_exception(error);
                } catch (const DatabaseError& e) {
                    if (waitsForConnection(e)) {
                        // The connection state tells the user; the listen reads again once back.
                        qCInfo(lcApp) << "a listen waits for the server:" << errorText(e);
                        // With no answer yet, an empty one is put in place so that the listener
                        // gets the queued edits alone instead of waiting. An earlier answer is
                        // kept, and nothing is delivered again.
                        if (!it->result) {
                            it->result = QList<DocumentSnapshot>();
                            self->deliver(*it);
                        }
                        return;
                    }
                } catch (...) {
                }
                // Reached by a DatabaseError with another code and by exceptions of other types;
                // the listen stays registered.
                it->sink->addError(error);
            });
        // Removing the entry drops the last reference to its subscription, as the local one went
        // when this function returned.
        return [self, listener] {
            if (self)
                self->m_listens.remove(listener);
        };
    });
}

// Does nothing until the database has answered or was found to be away, so that queued edits are
// not shown as if they were the whole result.
void QueuedDocumentDatabase::deliver(Listen& listen) {
    if (listen.result)
        listen.sink->add(withQueued(listen.query, *listen.result, queued()));
}

void QueuedDocumentDatabase::deliverTouched(const OutboxEntry& entry) {
    QSet<QString> collections;
    for (const Change& change : entry.changes)
        collections.insert(change.collection);
    // Chosen by collection, not by document: each listen is delivered to at most once per entry,
    // and may get a result equal to its last.
    for (Listen& listen : m_listens)
        if (collections.contains(listen.query.collection))
            deliver(listen);
}

// Writes -------------------------------------------------------------------------------

QCoro::Task<QString> QueuedDocumentDatabase::add(QString collection, ValueMap data) {
    if (collection.isEmpty())
        throw DatabaseError(QStringLiteral("invalid-argument"),
                            QStringLiteral("The collection name must not be empty."));
    // The id is made here rather than by the server, so that the caller gets it even when the
    // entry stays queued.
    const QString id = newDocumentId();
    auto queue = enqueue({Change{Change::Kind::Set, collection, id, std::move(data), {}}});
    co_await queue;
    co_return id;
}

QCoro::Task<> QueuedDocumentDatabase::update(QString collection, QString id, ValueMap data) {
    // Taken before the edit is queued, so that the base lacks the edit itself: with {a: 1} shown,
    // an update {a: 2} carries the base {a: 1}. Earlier edits still waiting are part of it.
    std::optional<ValueMap> base = known(collection, id);
    return enqueue({Change{Change::Kind::Patch, collection, id, std::move(data), std::move(base)}});
}

QCoro::Task<> QueuedDocumentDatabase::remove(QString collection, QString id) {
    std::optional<ValueMap> base = known(collection, id);
    return enqueue({Change{Change::Kind::Delete, collection, id, {}, std::move(base)}});
}

// Deletes first, then sets, as a batch takes effect.
QCoro::Task<> QueuedDocumentDatabase::commit(WriteBatch batch) {
    // The whole batch becomes one entry, and a bad set throws before anything is queued. If a
    // batch both deletes x and sets it to {a: 1}, applied() first clears x and then sets it, so x
    // ends as {a: 1}.
    QList<Change> changes;
    for (const WriteBatch::Delete& deletion : batch.deletes())
        changes.append({Change::Kind::Delete, deletion.collection, deletion.id, {}, {}});
    for (const WriteBatch::Set& set : batch.sets()) {
        if (set.collection.isEmpty() || set.id.isEmpty())
            throw DatabaseError(QStringLiteral("invalid-argument"),
                                QStringLiteral("The collection name and document id must not "
                                               "be empty."));
        changes.append({Change::Kind::Set, set.collection, set.id, set.data(), {}});
    }
    // An empty batch gives a finished task and puts no entry in the outbox.
    if (changes.isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    return enqueue(std::move(changes));
}

// Nothing of `this` is used once the entry is queued: the database may be gone by then.
QCoro::Task<> QueuedDocumentDatabase::enqueue(QList<OutboxEntry::Change> changes) {
    // Name and account are those of the moment of queuing, and the entry's own id is separate from
    // the ids of the documents it changes.
    OutboxEntry entry{newDocumentId(), m_sender.name(), m_sender.account(), std::move(changes)};
    auto sending = m_outbox.send(std::move(entry));
    const std::optional<OutboxOutcome> outcome = co_await sending;
    // An empty outcome means the entry is still queued, which counts as success here, and so does
    // a conflict. A refusal alone becomes an error, with the sender's code and message.
    if (outcome && outcome->result == OutboxOutcome::Result::Refused)
        throw DatabaseError(outcome->code, outcome->message);
}
