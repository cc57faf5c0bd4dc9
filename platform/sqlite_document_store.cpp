/*
 * Keeps documents as JSON in one table of an SQLite file and, beside them, a typed key for each
 * top-level field in a second table, so that a search by field value goes through the keys. Writes
 * change both tables inside one transaction, which keeps the index in step with the documents.
 * Reading has two stages: find collects the candidates that the index names, and decode parses
 * them and compares the real values. The cached statements are reused from call to call, so a use
 * has to reset its statement before the next one binds it again.
 */
#include "sqlite_document_store.h"

#include "document_codec.h"
#include "sqlite_document_file.h"
#include "sqlite_error.h"

#include <app/utils/clock.h>

#include <SQLiteCpp/Transaction.h>
#include <utility>

namespace {

// Both the search and queryPlan use this text, so the plan shown is that of the real search. The
// type is matched along with the value, so equal keys of different types stay apart.
constexpr const char* findSql =
    "SELECT d.id, d.data FROM fields f JOIN documents d ON d.doc = f.doc "
    "WHERE f.collection = ?1 AND f.field = ?2 AND f.type = ?3 AND f.value = ?4";

// Resets a cached statement after each use, also when the use throws.
class StatementUse {
public:
    explicit StatementUse(SQLite::Statement& statement)
        : m_statement(statement) {}
    // tryReset reports failure by its result instead of throwing, which a destructor needs while
    // another exception is on its way. A SELECT left without a reset could keep its read open.
    ~StatementUse() { m_statement.tryReset(); }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    SQLite::Statement& m_statement;
};

void bindText(SQLite::Statement& statement, int index, const QString& text) {
    // The temporary string may go at once, because this bind overload makes SQLite take its own
    // copy.
    statement.bind(index, text.toStdString());
}

void bindText(SQLite::Statement& statement, int index, const QByteArray& utf8) {
    statement.bind(index, std::string(utf8.constData(), size_t(utf8.size())));
}

// Fills two neighbouring parameters, the type at `index` and the key at `index + 1`. The SQL must
// keep them side by side: ?3 and ?4 in the search, ?4 and ?5 when writing a field.
void bindKey(SQLite::Statement& statement, int index, const DocumentCodec::IndexKey& key) {
    statement.bind(index, int(key.type));
    if (const auto* number = std::get_if<qint64>(&key.key))
        statement.bind(index + 1, int64_t(*number));
    else
        statement.bind(index + 1, std::get<std::string>(key.key));
}

void requireName(const QString& name, const char* what) {
    if (name.isEmpty())
        throw DatabaseError(QStringLiteral("invalid-argument"),
                            QStringLiteral("The %1 must not be empty.").arg(QLatin1String(what)));
}

// Declared ahead because the map and the value overloads call each other.
Value withServerTime(const Value& value, Timestamp now);

ValueMap withServerTime(const ValueMap& map, Timestamp now) {
    ValueMap out;
    for (const auto& [key, value] : map.entries())
        out.insert(key, withServerTime(value, now));
    return out;
}

// Rebuilds maps and arrays at any depth, so a marker inside an array inside a map is replaced too.
// Values of other types come back unchanged.
Value withServerTime(const Value& value, Timestamp now) {
    switch (value.type()) {
    case Value::Type::ServerTimestamp:
        return Value(now);
    case Value::Type::Map:
        return Value(withServerTime(value.toMap(), now));
    case Value::Type::Array: {
        ValueList list;
        list.reserve(value.toList().size());
        for (const Value& element : value.toList())
            list.push_back(withServerTime(element, now));
        return Value(std::move(list));
    }
    default:
        return value;
    }
}

// Reads the clock once, so that all markers of one write get the same time.
ValueMap stampedNow(const ValueMap& data) {
    return withServerTime(data, Timestamp::fromMicros(Clock::nowMicros()));
}

} // namespace

// Members are initialised in the order of their declaration: the database must be open, with its
// schema in place, before the statements are prepared. They are destroyed in reverse, so the
// statements go before the connection.
SqliteDocumentStore::SqliteDocumentStore(const QString& path)
    : m_path(path)
    , m_db(openDocumentFile(path))
    , m_find(m_db, findSql)
    , m_insertDocument(m_db, "INSERT INTO documents (collection, id, data) VALUES (?1, ?2, ?3)")
    , m_selectDocument(m_db, "SELECT doc, data FROM documents WHERE collection = ?1 AND id = ?2")
    , m_updateDocument(m_db, "UPDATE documents SET data = ?2 WHERE doc = ?1")
    , m_deleteDocument(m_db,
                       "DELETE FROM documents WHERE collection = ?1 AND id = ?2 RETURNING doc")
    , m_deleteFields(m_db, "DELETE FROM fields WHERE doc = ?1")
    , m_writeField(m_db, "INSERT OR REPLACE INTO fields (doc, field, collection, type, value) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)")
    , m_dataVersion(m_db, "PRAGMA data_version") {
    // Records the version at opening; otherwise the first real call would compare with the initial
    // 0.
    changedElsewhere();
}

// Runs `run`, turning SQLite's exceptions into DatabaseErrors.
template <typename F> auto SqliteDocumentStore::guarded(F run) {
    try {
        // DatabaseErrors raised inside `run`, such as the not-found of update, pass through with
        // their own code.
        return run();
    } catch (const SQLite::Exception& e) {
        throw sqliteError(e, m_path);
    }
}

std::vector<SqliteDocumentStore::StoredDocument> SqliteDocumentStore::find(const Query& query) {
    requireName(query.collection, "collection name");
    requireName(query.field, "field name");
    return guarded([&] {
        StatementUse use(m_find);
        bindQuery(m_find, query);
        std::vector<StoredDocument> found;
        while (m_find.executeStep()) {
            const SQLite::Column id = m_find.getColumn(0);
            const SQLite::Column data = m_find.getColumn(1);
            // Both texts are copied here, because the column pointers are valid only until the
            // next step or reset.
            found.push_back({QString::fromUtf8(id.getText(), id.getBytes()),
                             QByteArray(data.getText(), data.getBytes())});
        }
        return found;
    });
}

QList<DocumentSnapshot>
SqliteDocumentStore::decode(const Query& query, const std::vector<StoredDocument>& found) const {
    QList<DocumentSnapshot> documents;
    documents.reserve(qsizetype(found.size()));
    for (const StoredDocument& stored : found) {
        // One damaged document makes the whole call throw; it is not skipped.
        ValueMap data = decodeDocument(query.collection, stored.id, stored.json);
        const Value* value = data.find(query.field);
        // An index match is only a candidate. A document whose field is absent or differs from the
        // query's value is dropped here.
        if (value && *value == query.value)
            documents.append({stored.id, std::move(data)});
    }
    return documents;
}

void SqliteDocumentStore::add(const QString& collection, const QString& id, const ValueMap& data) {
    requireName(collection, "collection name");
    requireName(id, "document id");
    const ValueMap stored = stampedNow(data);
    const QByteArray json = DocumentCodec::encode(stored);
    guarded([&] {
        // IMMEDIATE takes the write lock at the start instead of at the first write. Leaving the
        // scope without commit(), as an exception does, rolls back.
        SQLite::Transaction transaction(m_db, SQLite::TransactionBehavior::IMMEDIATE);
        {
            StatementUse use(m_insertDocument);
            bindText(m_insertDocument, 1, collection);
            bindText(m_insertDocument, 2, id);
            bindText(m_insertDocument, 3, json);
            m_insertDocument.exec();
        }
        // The row id is read before writeFields runs, since its own inserts on this connection
        // would replace it.
        writeFields(m_db.getLastInsertRowid(), collection, stored);
        transaction.commit();
    });
}

void SqliteDocumentStore::update(const QString& collection, const QString& id,
                                 const ValueMap& data) {
    requireName(collection, "collection name");
    requireName(id, "document id");
    const ValueMap changes = stampedNow(data);
    guarded([&] {
        // The write lock is held from before the read, so no other connection can change the
        // document between reading and writing it back.
        SQLite::Transaction transaction(m_db, SQLite::TransactionBehavior::IMMEDIATE);
        qint64 doc = 0;
        ValueMap merged;
        {
            // This scope ends before the row is written, so the SELECT is no longer active at the
            // UPDATE or the commit.
            StatementUse use(m_selectDocument);
            bindText(m_selectDocument, 1, collection);
            bindText(m_selectDocument, 2, id);
            if (!m_selectDocument.executeStep())
                throw DatabaseError(
                    QStringLiteral("not-found"),
                    QStringLiteral("There is no document %1/%2 to update.").arg(collection, id));
            doc = m_selectDocument.getColumn(0).getInt64();
            const SQLite::Column json = m_selectDocument.getColumn(1);
            // The view points into the statement's memory, so decoding has to finish before `use`
            // resets it.
            merged =
                decodeDocument(collection, id, QByteArrayView(json.getText(), json.getBytes()));
        }
        // The merge works on top-level keys: a map given as a value goes in whole and is not
        // merged with the stored one.
        for (const auto& [key, value] : changes.entries())
            merged.insert(key, value);
        {
            StatementUse use(m_updateDocument);
            m_updateDocument.bind(1, int64_t(doc));
            bindText(m_updateDocument, 2, DocumentCodec::encode(merged));
            m_updateDocument.exec();
        }
        // Only the changed fields are indexed again. An update removes no key, so the other
        // entries still hold.
        writeFields(doc, collection, changes);
        transaction.commit();
    });
}

void SqliteDocumentStore::remove(const QString& collection, const QString& id) {
    requireName(collection, "collection name");
    requireName(id, "document id");
    guarded([&] {
        SQLite::Transaction transaction(m_db, SQLite::TransactionBehavior::IMMEDIATE);
        // A document that does not exist is no error here, unlike in update.
        deleteDocument(collection, id);
        transaction.commit();
    });
}

void SqliteDocumentStore::commit(const WriteBatch& batch) {
    // All names are checked before the transaction starts, so one empty name refuses the whole
    // batch.
    for (const WriteBatch::Delete& deletion : batch.deletes()) {
        requireName(deletion.collection, "collection name");
        requireName(deletion.id, "document id");
    }
    guarded([&] {
        SQLite::Transaction transaction(m_db, SQLite::TransactionBehavior::IMMEDIATE);
        for (const WriteBatch::Delete& deletion : batch.deletes())
            deleteDocument(deletion.collection, deletion.id);
        transaction.commit();
    });
}

bool SqliteDocumentStore::changedElsewhere() {
    return guarded([&] {
        StatementUse use(m_dataVersion);
        m_dataVersion.executeStep();
        const qint64 version = m_dataVersion.getColumn(0).getInt64();
        // Stores the new version and compares the old one with it: after 3, reading 4 gives true
        // once and the next 4 gives false. SQLite leaves this number alone for commits made on
        // this same connection.
        return std::exchange(m_lastDataVersion, version) != version;
    });
}

QStringList SqliteDocumentStore::queryPlan(const Query& query) {
    return guarded([&] {
        // A statement of its own leaves m_find untouched. Column 3 of the result holds the
        // readable text of a step.
        SQLite::Statement explain(m_db, std::string("EXPLAIN QUERY PLAN ") + findSql);
        bindQuery(explain, query);
        QStringList steps;
        while (explain.executeStep())
            steps.append(QString::fromStdString(explain.getColumn(3).getString()));
        return steps;
    });
}

void SqliteDocumentStore::bindQuery(SQLite::Statement& statement, const Query& query) {
    bindText(statement, 1, query.collection);
    bindText(statement, 2, query.field);
    bindKey(statement, 3, DocumentCodec::indexKey(query.value));
}

// Inserts or replaces the index entries of the given top-level values.
void SqliteDocumentStore::writeFields(qint64 doc, const QString& collection,
                                      const ValueMap& values) {
    const std::string collectionText = collection.toStdString();
    for (const auto& [field, value] : values.entries()) {
        // Resets after each field, as a statement must be before it is bound again. A reset keeps
        // old bindings, so all five are set anew each time.
        StatementUse use(m_writeField);
        m_writeField.bind(1, int64_t(doc));
        bindText(m_writeField, 2, field);
        m_writeField.bind(3, collectionText);
        bindKey(m_writeField, 4, DocumentCodec::indexKey(value));
        m_writeField.exec();
    }
}

// Must run inside the caller's transaction, because the document and its index entries go in two
// statements. RETURNING hands over the row number that the second one needs.
void SqliteDocumentStore::deleteDocument(const QString& collection, const QString& id) {
    qint64 doc = 0;
    {
        StatementUse use(m_deleteDocument);
        bindText(m_deleteDocument, 1, collection);
        bindText(m_deleteDocument, 2, id);
        // No row means that nothing matched, so there are no index entries to delete either.
        if (!m_deleteDocument.executeStep())
            return;
        doc = m_deleteDocument.getColumn(0).getInt64();
    }
    StatementUse use(m_deleteFields);
    m_deleteFields.bind(1, int64_t(doc));
    m_deleteFields.exec();
}

ValueMap SqliteDocumentStore::decodeDocument(const QString& collection, const QString& id,
                                             QByteArrayView json) const {
    try {
        return DocumentCodec::decode(json);
    } catch (const DatabaseError& e) {
        // Keeps the code of the cause. The arguments are filled in together, so an id that itself
        // contains "%3" is not expanded.
        throw DatabaseError(e.code(),
                            QStringLiteral("The stored document %1/%2 is damaged: %3 (%4)")
                                .arg(collection, id, e.message(), m_path));
    }
}
