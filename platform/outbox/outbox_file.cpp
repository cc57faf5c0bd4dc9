/*
 * Keeps outbox entries as rows of one SQLite table, with the changes of an entry in a single blob
 * made by the document codec. add() encodes and inserts, remove() deletes by id, and entries()
 * reads the rows back in insertion order and decodes them. encode() and decode() mirror each
 * other, so a key changed in one must change in the other, and both send document data through
 * withMarkers(), in opposite directions. SQLite errors leave as a DatabaseError "unavailable" that
 * names the file.
 */
#include "outbox_file.h"

#include <platform/documents/document_codec.h>

#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <limits>

namespace {

constexpr auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr int busyTimeoutMs = 5000;

DatabaseError fileError(const QString& path, const QString& why) {
    return DatabaseError(QStringLiteral("unavailable"),
                         QStringLiteral("The outbox %1 cannot be used: %2").arg(path, why));
}

// The codec refuses the server-timestamp marker (a store replaces it first): it is kept as
// the one timestamp no program writes, the same the server uses for it.
const Timestamp markerForm{std::numeric_limits<qint64>::min(), 0};

// Rebuilds a value with the server-timestamp marker swapped for markerForm (toStored) or back,
// going down through lists and maps. With toStored, {a: [marker, 3]} becomes {a: [Timestamp(min,
// 0), 3]}, and a second call with false gives the first form again. An ordinary timestamp passes
// unchanged both ways.
Value withMarkers(const Value& value, bool toStored) {
    switch (value.type()) {
    case Value::Type::ServerTimestamp:
        return toStored ? Value(markerForm) : value;
    case Value::Type::Timestamp:
        return !toStored && value.toTimestamp() == markerForm ? Value::serverTimestamp() : value;
    case Value::Type::Array: {
        ValueList list;
        for (const Value& item : value.toList())
            list.push_back(withMarkers(item, toStored));
        return Value(std::move(list));
    }
    case Value::Type::Map: {
        ValueMap map;
        for (const auto& [key, item] : value.toMap().entries())
            map.insert(key, withMarkers(item, toStored));
        return Value(std::move(map));
    }
    default:
        return value;
    }
}

ValueMap mapWithMarkers(const ValueMap& map, bool toStored) {
    return withMarkers(Value(map), toStored).toMap();
}

} // namespace

OutboxFile::OutboxFile(const QString& path)
    : m_path(path) {
    // The file is made here, empty and with owner-only rights, because SQLite is opened below
    // without the flag to create it. NewOnly fails if the file has appeared since the check; the
    // exists() test then accepts that file instead of throwing.
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFile) && !file.exists())
            throw fileError(path, file.errorString());
    }
    try {
        m_db = std::make_unique<SQLite::Database>(QFile::encodeName(path).toStdString(),
                                                  SQLite::OPEN_READWRITE, busyTimeoutMs);
        m_db->exec("PRAGMA journal_mode = WAL");
        // In WAL mode a commit is appended to the log, and FULL syncs the log at each commit. With
        // NORMAL, a power cut could lose entries that add() had already returned for.
        m_db->exec("PRAGMA synchronous = FULL");
        // AUTOINCREMENT keeps seq growing even after the newest rows are deleted, so that sorting
        // by seq gives the queue order. UNIQUE makes a second add() of the same id throw rather
        // than queue the edit twice.
        m_db->exec("CREATE TABLE IF NOT EXISTS entries ("
                   "seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
                   "sender TEXT NOT NULL, account TEXT NOT NULL, changes BLOB NOT NULL)");
    } catch (const SQLite::Exception& e) {
        throw fileError(path, QString::fromUtf8(e.what()));
    }
}

OutboxFile::~OutboxFile() = default;

void OutboxFile::add(const OutboxEntry& entry) {
    // Encoded outside the try, so that a codec error reaches the caller as it is, before the table
    // is touched.
    const QByteArray changes = encode(entry.changes);
    try {
        SQLite::Statement insert(
            *m_db, "INSERT INTO entries (id, sender, account, changes) VALUES (?, ?, ?, ?)");
        insert.bind(1, entry.id.toStdString());
        insert.bind(2, entry.sender.toStdString());
        insert.bind(3, entry.account.toStdString());
        insert.bind(4, changes.constData(), int(changes.size()));
        insert.exec();
    } catch (const SQLite::Exception& e) {
        throw fileError(m_path, QString::fromUtf8(e.what()));
    }
}

void OutboxFile::remove(const QString& entryId) {
    try {
        SQLite::Statement deletion(*m_db, "DELETE FROM entries WHERE id = ?");
        // An id that is not in the table matches no row and raises no error.
        deletion.bind(1, entryId.toStdString());
        deletion.exec();
    } catch (const SQLite::Exception& e) {
        throw fileError(m_path, QString::fromUtf8(e.what()));
    }
}

QList<OutboxEntry> OutboxFile::entries() const {
    QList<OutboxEntry> entries;
    try {
        SQLite::Statement read(*m_db,
                               "SELECT id, sender, account, changes FROM entries ORDER BY seq");
        while (read.executeStep()) {
            OutboxEntry entry;
            entry.id = QString::fromStdString(read.getColumn(0).getString());
            entry.sender = QString::fromStdString(read.getColumn(1).getString());
            entry.account = QString::fromStdString(read.getColumn(2).getString());
            const SQLite::Column changes = read.getColumn(3);
            // Caught row by row, so that one unreadable entry does not hold back those behind it;
            // its row is tried again at the next call. SQLite errors go to the outer catch and end
            // the whole read.
            try {
                entry.changes = decode(
                    QByteArray(static_cast<const char*>(changes.getBlob()), changes.getBytes()));
            } catch (const DatabaseError& e) {
                qCWarning(lcApp) << "an outbox entry cannot be read and waits:" << entry.id
                                 << errorText(e);
                continue;
            }
            entries.append(std::move(entry));
        }
    } catch (const SQLite::Exception& e) {
        throw fileError(m_path, QString::fromUtf8(e.what()));
    }
    return entries;
}

QByteArray OutboxFile::encode(const QList<OutboxEntry::Change>& changes) {
    ValueList list;
    for (const OutboxEntry::Change& change : changes) {
        ValueMap stored{{QStringLiteral("kind"), Value(qint64(change.kind))},
                        {QStringLiteral("collection"), change.collection},
                        {QStringLiteral("id"), change.documentId},
                        {QStringLiteral("data"), mapWithMarkers(change.data, true)}};
        // Without a base the key is left out, which lets decode() tell a missing base from one
        // that is an empty map.
        if (change.base)
            stored.insert(QStringLiteral("base"), mapWithMarkers(*change.base, true));
        list.push_back(Value(std::move(stored)));
    }
    return DocumentCodec::encode(ValueMap{{QStringLiteral("changes"), Value(std::move(list))}});
}

QList<OutboxEntry::Change> OutboxFile::decode(const QByteArray& stored) {
    QList<OutboxEntry::Change> changes;
    const ValueMap document = DocumentCodec::decode(stored);
    for (const Value& item : document.value(QStringLiteral("changes")).toList()) {
        const ValueMap map = item.toMap();
        const qint64 kind = map.value(QStringLiteral("kind")).toInteger();
        // Checked before the cast, so that no number outside the enumeration becomes a Kind.
        // Delete is the upper bound: a kind placed after it would be refused until the bound
        // moves, and entries() would then skip the whole entry.
        if (kind < 0 || kind > qint64(OutboxEntry::Change::Kind::Delete))
            throw DatabaseError(
                QStringLiteral("data-loss"),
                QStringLiteral("An outbox entry has an unknown kind %1.").arg(kind));
        OutboxEntry::Change change;
        change.kind = OutboxEntry::Change::Kind(kind);
        change.collection = map.value(QStringLiteral("collection")).toString();
        change.documentId = map.value(QStringLiteral("id")).toString();
        change.data = mapWithMarkers(map.value(QStringLiteral("data")).toMap(), false);
        if (const Value* base = map.find(QStringLiteral("base")))
            change.base = mapWithMarkers(base->toMap(), false);
        changes.append(std::move(change));
    }
    return changes;
}
