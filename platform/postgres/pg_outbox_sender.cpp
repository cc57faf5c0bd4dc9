/*
 * Sends queued offline edits to the server and reports whether each was applied, refused or in
 * conflict. send() picks the path: sendOverVersion() compares a single edit with the version it
 * was based on, and sendAll() writes the changes as given. Both record the entry's id in
 * applied_writes together with the write, so an entry sent again after a lost answer is recognised
 * and not applied twice. Connection and session signals become ready() and reachabilityChanged()
 * for the owner of the queue.
 */
#include "pg_outbox_sender.h"

#include "pg_auth_service.h"
#include "pg_connection.h"
#include "pg_query.h"

#include <app/utils/errors.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <algorithm>

namespace {

using Change = OutboxEntry::Change;

// How often sendOverVersion() starts over when other writes keep getting in first, before it gives
// up with "aborted".
constexpr int versionTries = 5;

const QByteArray recordEntry = "INSERT INTO lumera.applied_writes (id) VALUES ($1)";
// Runs along with the writes to keep the table small. An entry sent again after its record is
// deleted is no longer recognised.
const QByteArray forgetOldEntries =
    "DELETE FROM lumera.applied_writes WHERE applied_at < now() - interval '30 days'";

PgConnection::Statement statement(QByteArray sql, QList<QByteArray> parameters = {}) {
    return {std::move(sql), std::move(parameters)};
}

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

// Looks inside arrays and maps as well, so {"a":[{"b":timestamp marker}]} counts as holding a
// marker.
bool holdsMarker(const Value& value) {
    switch (value.type()) {
    case Value::Type::ServerTimestamp:
        return true;
    case Value::Type::Array:
        return std::any_of(value.toList().begin(), value.toList().end(), holdsMarker);
    case Value::Type::Map:
        return std::any_of(value.toMap().entries().begin(), value.toMap().entries().end(),
                           [](const auto& entry) { return holdsMarker(entry.second); });
    default:
        return false;
    }
}

// Values as the server compares them: JSONB keeps no key order.
QJsonValue canonical(const Value& value) {
    // encode() takes a map, so the value is wrapped under a key and taken out again. Parsed as
    // JSON objects, {"a":1,"b":2} and {"b":2,"a":1} are equal.
    return QJsonDocument::fromJson(PgDocuments::encode(ValueMap{{QStringLiteral("v"), value}}))
        .object()
        .value(QStringLiteral("v"));
}

bool same(const Value& a, const Value& b) {
    return a == b || canonical(a) == canonical(b);
}

// How a user knows the document: its title or name, when it has one.
QString named(const ValueMap& document) {
    // The title wins over the name; a field that is empty or not a string is passed over.
    for (const char* key : {"title", "name"}) {
        const Value value = document.value(QString::fromLatin1(key));
        if (value.type() == Value::Type::String && !value.toString().isEmpty())
            return QStringLiteral("\u201C%1\u201D").arg(value.toString());
    }
    return QStringLiteral("An item");
}

QString shown(const ValueMap& values) {
    return QString::fromUtf8(PgDocuments::encode(values));
}

} // namespace

PgOutboxSender::PgOutboxSender(PgConnection& connection, PgAuthService& auth, QObject* parent)
    : OutboxSender(parent)
    , m_connection(connection)
    , m_auth(auth) {
    connect(&m_connection, &PgConnection::connected, this, [this] {
        // Reachability is updated before ready(), so whoever reacts to ready() already sees the
        // server as reachable.
        setReachable(true);
        emit ready();
    });
    connect(&m_connection, &PgConnection::disconnected, this, [this] { setReachable(false); });
    connect(&m_auth, &PgAuthService::sessionChanged, this, [this] { emit ready(); });
}

void PgOutboxSender::setReachable(bool reachable) {
    // Only real changes are announced; a repeated signal of the same state ends here.
    if (reachable == m_reachable)
        return;
    m_reachable = reachable;
    emit reachabilityChanged(reachable);
}

QString PgOutboxSender::account() const {
    const std::optional<AuthUser> user = m_auth.currentUser();
    return user ? user->uid : QString();
}

QCoro::Task<OutboxOutcome> PgOutboxSender::send(OutboxEntry entry) {
    // Only a lone patch or delete that carries its base can be compared with the server's version.
    // A set, an entry with several changes or one without a base goes to sendAll(). The size is
    // tested first, so changes[0] exists.
    const bool overVersion = entry.changes.size() == 1 && entry.changes[0].base &&
                             (entry.changes[0].kind == Change::Kind::Patch ||
                              entry.changes[0].kind == Change::Kind::Delete);
    return overVersion ? sendOverVersion(std::move(entry)) : sendAll(std::move(entry));
}

// Every change as given, in one transaction that first records the entry: sent before, it
// fails on that record and changes nothing.
QCoro::Task<OutboxOutcome> PgOutboxSender::sendAll(OutboxEntry entry) {
    QList<PgConnection::Statement> statements{statement(recordEntry, {utf8(entry.id)})};
    QList<int> patches; // statement index of each patch, which must find its document
    for (const Change& change : entry.changes) {
        const QByteArray collection = utf8(change.collection), id = utf8(change.documentId);
        switch (change.kind) {
        case Change::Kind::Delete:
            statements.append(
                statement("SELECT lumera.remove_documents($1, ARRAY[$2])", {collection, id}));
            break;
        case Change::Kind::Set:
            // Replaces the whole document under its id, as if deleted and added again.
            statements.append(
                statement("SELECT lumera.remove_documents($1, ARRAY[$2])", {collection, id}));
            statements.append(statement("INSERT INTO lumera.documents (collection, id, data) "
                                        "VALUES ($1, $2, $3::jsonb)",
                                        {collection, id, PgDocuments::encode(change.data)}));
            break;
        case Change::Kind::Patch:
            // Taken before the append, so it is the index of the UPDATE itself: after the record
            // (0) and a set (1 and 2), a patch gets index 3.
            patches.append(int(statements.size()));
            statements.append(statement("UPDATE lumera.documents SET data = data || $3::jsonb "
                                        "WHERE collection = $1 AND id = $2",
                                        {collection, id, PgDocuments::encode(change.data)}));
            break;
        }
    }
    // Appended last, so the indexes kept in patches stay right.
    statements.append(statement(forgetOldEntries));
    QList<PgConnection::Result> results;
    try {
        auto run = m_connection.run(std::move(statements));
        results = co_await run;
    } catch (const DatabaseError& e) {
        if (e.code() == QLatin1String("already-exists"))
            co_return OutboxOutcome{}; // recorded: sent before
        throw;
    }
    for (int index : patches)
        if (results.value(index).affected == 0) {
            const Change& change = entry.changes[0];
            co_return OutboxOutcome{OutboxOutcome::Result::Refused, QStringLiteral("not-found"),
                                    QStringLiteral("There is no document %1/%2 to update.")
                                        .arg(change.collection, change.documentId)};
        }
    co_return OutboxOutcome{};
}

// Reads the server's version, decides, and writes only over that same version (by its
// update time); a write in between makes it read again.
QCoro::Task<OutboxOutcome> PgOutboxSender::sendOverVersion(OutboxEntry entry) {
    QPointer self(this);
    const Change change = entry.changes[0];
    const QByteArray collection = utf8(change.collection), id = utf8(change.documentId);
    for (int attempt = 0; attempt < versionTries; ++attempt) {
        auto read =
            m_connection.run({statement("SELECT data::text, updated_at::text FROM lumera.documents "
                                        "WHERE collection = $1 AND id = $2",
                                        {collection, id}),
                              statement("SELECT count(*) FROM lumera.applied_writes WHERE id = $1",
                                        {utf8(entry.id)})});
        const QList<PgConnection::Result> found = co_await read;
        // Throws instead of returning an outcome, so the entry is not taken as sent; without the
        // object the loop cannot use m_connection.
        if (!self)
            throw DatabaseError(QStringLiteral("unavailable"), QStringLiteral("closed"));
        if (found.value(1).rows.value(0).value(0) != "0")
            co_return OutboxOutcome{}; // sent before
        const PgConnection::Rows rows = found.value(0).rows;
        const ValueMap& base = *change.base;
        // The document is gone on the server. A delete has nothing left to do, but a patch has
        // nowhere to go, so its values are put into the message for the user.
        if (rows.isEmpty()) {
            if (change.kind == Change::Kind::Delete)
                co_return OutboxOutcome{}; // gone already
            co_return OutboxOutcome{
                OutboxOutcome::Result::Conflict,
                {},
                QStringLiteral("%1 was deleted on another device while you were offline, so "
                               "your change was not saved: %2")
                    .arg(named(base), shown(change.data))};
        }
        const ValueMap server = PgDocuments::decode(change.collection, id, rows[0][0]).data;
        const QByteArray version = rows[0][1];
        // Fields the server changed since the edit's version; the server sets the markers.
        const auto changedThere = [&](const QString& key) {
            // A marker in the base stands for a time the server fills in, so the stored value
            // differs from it even if nobody else wrote. Such a field does not count as changed.
            const Value* was = base.find(key);
            return !(was && holdsMarker(*was)) && !same(server.value(key), base.value(key));
        };
        PgConnection::Statement write;
        ValueMap kept; // the edit's values where the server's stay
        if (change.kind == Change::Kind::Delete) {
            // Keys from both sides are needed: the server's show fields added there, the base's
            // show fields removed there. Keys found twice are merely compared twice.
            QStringList keys = server.keys() + base.keys();
            if (std::any_of(keys.begin(), keys.end(), changedThere))
                co_return OutboxOutcome{
                    OutboxOutcome::Result::Conflict,
                    {},
                    QStringLiteral("%1 was changed on another device while you were offline, "
                                   "so it was not deleted")
                        .arg(named(server))};
            // Removal and record form one statement: if updated_at no longer matches, the inner
            // SELECT gives no row, nothing is removed and nothing recorded, and affected is 0.
            write =
                statement("INSERT INTO lumera.applied_writes (id) SELECT $4 FROM "
                          "(SELECT lumera.remove_documents($1, ARRAY[$2]) FROM lumera.documents "
                          "WHERE collection = $1 AND id = $2 AND updated_at = $3::timestamptz) "
                          "AS removed",
                          {collection, id, version, utf8(entry.id)});
        } else {
            ValueMap patch;
            for (const auto& [key, value] : change.data.entries()) {
                // The server's value stays only where both sides changed the field differently.
                // With base {title:A, note:x}, server {title:B, note:x} and edit {title:C,
                // note:y}, the title goes to kept and the note to the patch. If the edit also said
                // B, there would be no conflict.
                if (!holdsMarker(value) && changedThere(key) && !same(server.value(key), value))
                    kept.insert(key, value);
                else
                    patch.insert(key, value);
            }
            // RETURNING gives one row for the updated document, so the INSERT records the entry
            // exactly when the update hit. It is sent even with an empty patch, so that an entry
            // whose fields all lost is still recorded.
            write =
                statement("WITH changed AS (UPDATE lumera.documents SET data = data || $3::jsonb "
                          "WHERE collection = $1 AND id = $2 AND updated_at = $4::timestamptz "
                          "RETURNING 1) "
                          "INSERT INTO lumera.applied_writes (id) SELECT $5 FROM changed",
                          {collection, id, PgDocuments::encode(patch), version, utf8(entry.id)});
        }
        auto run = m_connection.run({write, statement(forgetOldEntries)});
        const QList<PgConnection::Result> written = co_await run;
        if (!self)
            throw DatabaseError(QStringLiteral("unavailable"), QStringLiteral("closed"));
        // No record was inserted, so the version read above is out of date. The next round reads
        // and compares afresh, since the new version may conflict where the old one did not.
        if (written.value(0).affected == 0)
            continue; // written there in between: decide again
        if (kept.isEmpty())
            co_return OutboxOutcome{};
        ValueMap theirs;
        for (const QString& key : kept.keys())
            theirs.insert(key, server.value(key));
        // The write has already gone through here: the fields without conflict are saved and the
        // entry is recorded. The conflict only tells the user which values were not taken over.
        co_return OutboxOutcome{
            OutboxOutcome::Result::Conflict,
            {},
            QStringLiteral("%1 was also changed on another device while you were offline; its "
                           "version was kept where both changed it: %2 (yours: %3)")
                .arg(named(server), shown(theirs), shown(kept))};
    }
    throw DatabaseError(QStringLiteral("aborted"),
                        QStringLiteral("The document kept changing on the server; try again"));
}
