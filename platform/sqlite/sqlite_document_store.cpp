/*
 * Keeps each document as JSON in one table and, in a second one, an index entry for each top-level
 * value that has an index key. A query is checked, turned into SQL and run as a cached statement;
 * each row found is then decoded and matched against the query again before the caller gets it.
 * Writes replace server-time markers first, then change both tables inside one immediate
 * transaction, so that the index and the documents move together or not at all. The long-lived
 * statements are shared by all calls, so each use has to end in a reset before the next one binds.
 * SQLite's own exceptions raised while reading or writing leave as DatabaseErrors that carry the
 * file's path.
 */
#include "sqlite_document_store.h"

#include "sqlite_document_file.h"
#include "sqlite_error.h"
#include "write_ahead_log.h"

#include <platform/documents/document_codec.h>
#include <platform/documents/query_match.h>
#include <platform/documents/result_order.h>

#include <app/utils/clock.h>
#include <app/utils/log.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <map>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <variant>

namespace {

// A delete names this many documents per statement (the last chunk repeats its last one).
constexpr int deleteChunk = 256;

// "?first, ..., ?(first + count - 1)"
std::string parameterList(int first, int count) {
    // The numbers are explicit so that a statement can use one parameter in several places. For
    // example, first 3 and count 3 give "?3, ?4, ?5".
    std::string list;
    for (int i = first; i < first + count; ++i)
        list += (i == first ? "?" : ", ?") + std::to_string(i);
    return list;
}

// A value bound to one "?" of a query's statement, in order.
using Parameter = std::variant<qint64, std::string>;

// The statement that finds a query's documents, and its parameters.
struct FindStatement {
    // The placeholders here are plain "?", which SQLite numbers from left to right, so the
    // parameters must be pushed in the order in which their "?" appear in the text, not in the
    // order the conditions were built.
    std::string sql;
    std::vector<Parameter> parameters;
};

const char* comparisonSql(Query::Comparison comparison) {
    switch (comparison) {
    case Query::Comparison::Less:
        return " < ?";
    case Query::Comparison::LessOrEqual:
        return " <= ?";
    case Query::Comparison::Greater:
        return " > ?";
    case Query::Comparison::GreaterOrEqual:
        return " >= ?";
    case Query::Comparison::Equal:
        return " = ?";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new comparison is added without its SQL.
    return " = ?";
}

// Type goes before value, since every condition that takes a key is written as "type = ?" followed
// by a comparison of the value.
void appendKey(std::vector<Parameter>& parameters, const DocumentCodec::IndexKey& key) {
    parameters.push_back(qint64(key.type));
    parameters.push_back(key.key);
}

// A checked query equals a scalar, which has an index key.
DocumentCodec::IndexKey equalityKey(const Query& query) {
    // The optional is dereferenced without a test, so this relies on checkedFindStatement() having
    // run QueryMatch::check() first.
    return *DocumentCodec::indexKey(query.value);
}

// A checked range compares integers or strings, whose index keys are in the order of their
// values.
DocumentCodec::IndexKey rangeKey(const Query::Range& range) {
    return *DocumentCodec::indexKey(range.value);
}

// Equality alone is one index search. With a range or an order, the index entries of the
// ordered (or first ranged) field lead, in the index's order, and every other condition is
// a primary-key look-up of that document's entry: the index serves the order and the limit,
// and documents outside the range are never visited. CROSS JOIN keeps that order of tables.
FindStatement findStatement(const Query& query) {
    FindStatement find;
    auto& parameters = find.parameters;
    const std::string collection = query.collection.toStdString();
    // Without a range or an order there is no leading field to choose, and the rows come back in
    // the order of their doc numbers.
    if (query.ranges.isEmpty() && query.orderBy.isEmpty()) {
        find.sql = "SELECT d.doc, d.id, d.data FROM fields f JOIN documents d ON d.doc = f.doc "
                   "WHERE f.collection = ? AND f.field = ? AND f.type = ? AND f.value = ? "
                   "ORDER BY f.doc";
        parameters = {collection, query.field.toStdString()};
        appendKey(parameters, equalityKey(query));
    } else {
        const QString lead = ResultOrder::leadField(query);
        // Here r is the entry of the leading field and e the entry that must equal the query's
        // value. The joins are inner ones, so a document without an index entry for the leading
        // field is not found at all.
        find.sql =
            "SELECT d.doc, d.id, d.data FROM fields r CROSS JOIN fields e ON e.doc = r.doc AND "
            "e.field = ? AND e.type = ? AND e.value = ?";
        parameters = {query.field.toStdString()};
        appendKey(parameters, equalityKey(query));
        // Conditions on the leading field belong in the WHERE clause, behind all the joins, so
        // their parameters wait in a list of their own. For a = 5 with start >= 10, ordered by
        // start, the final order is: "a", type, 5, collection, "start", type, 10.
        std::string leadConditions;
        std::vector<Parameter> leadParameters;
        bool leadTyped = false;
        int joined = 0;
        for (const Query::Range& range : query.ranges) {
            const DocumentCodec::IndexKey key = rangeKey(range);
            // Several ranges on the leading field bound the same scan: start >= 10 and start < 20
            // become two pairs of conditions on r, with no further join.
            if (range.field == lead) {
                leadConditions +=
                    std::string(" AND r.type = ? AND r.value") + comparisonSql(range.comparison);
                appendKey(leadParameters, key);
                leadTyped = true;
                continue;
            }
            // Each range on another field gets its own alias, x0, x1 and so on, so the same table
            // can be joined repeatedly. These parameters go straight into the main list because
            // their "?" stand before the WHERE clause.
            const std::string alias = "x" + std::to_string(joined++);
            find.sql.append(" CROSS JOIN fields ").append(alias).append(" ON ").append(alias);
            find.sql.append(".doc = r.doc AND ").append(alias).append(".field = ? AND ");
            find.sql.append(alias).append(".type = ? AND ").append(alias).append(".value");
            find.sql.append(comparisonSql(range.comparison));
            parameters.push_back(range.field.toStdString());
            appendKey(parameters, key);
        }
        find.sql += " CROSS JOIN documents d ON d.doc = r.doc WHERE r.collection = ? AND "
                    "r.field = ?" +
                    leadConditions;
        parameters.push_back(collection);
        parameters.push_back(lead.toStdString());
        parameters.insert(parameters.end(), leadParameters.begin(), leadParameters.end());
        // A field of several types orders by type first, as the index does; equal values by
        // their row, as the index does too.
        const std::string direction = query.descending ? " DESC" : "";
        // A range on the leading field already fixes r.type to one value, so the type can be left
        // out of the order. Descending with such a range gives "ORDER BY r.value DESC, r.doc
        // DESC"; ascending without one gives "ORDER BY r.type, r.value, r.doc". All parts run in
        // the same direction, so the index can be read straight forwards or backwards.
        find.sql += leadTyped ? " ORDER BY r.value" + direction
                              : " ORDER BY r.type" + direction + ", r.value" + direction;
        find.sql += ", r.doc" + direction;
    }
    // Zero or less means no limit. The number is part of the text, so queries that differ only in
    // their limit are cached as separate statements.
    if (query.limit > 0)
        find.sql += " LIMIT " + std::to_string(query.limit);
    return find;
}

// Resets a cached statement after each use, also when the use throws.
class StatementUse {
public:
    explicit StatementUse(SQLite::Statement& statement)
        : m_statement(statement) {}
    // tryReset() reports failure by its return value and does not throw, which a destructor needs
    // while another exception is under way. Until the reset, a SELECT that stopped halfway keeps
    // its read open and the statement refuses new bindings.
    ~StatementUse() { m_statement.tryReset(); }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    SQLite::Statement& m_statement;
};

// bind() copies a std::string, so the temporary made here may go as soon as the call returns.
void bindText(SQLite::Statement& statement, int index, const QString& text) {
    statement.bind(index, text.toStdString());
}

void bindText(SQLite::Statement& statement, int index, const QByteArray& utf8) {
    statement.bind(index, std::string(utf8.constData(), size_t(utf8.size())));
}

// Fills two neighbouring parameters, the type at `index` and the value at `index + 1`, so a
// statement that uses it must number them in that order.
void bindKey(SQLite::Statement& statement, int index, const DocumentCodec::IndexKey& key) {
    statement.bind(index, int(key.type));
    // qint64 and int64_t can be different types of the same size (long long and long); the cast
    // selects the 64-bit overload where the call would otherwise be ambiguous.
    if (const auto* number = std::get_if<qint64>(&key.key))
        statement.bind(index + 1, int64_t(*number));
    else
        statement.bind(index + 1, std::get<std::string>(key.key));
}

// An empty id must not get in: readId() takes a stored empty id for damage, and the document would
// be left out of every query result.
void requireName(const QString& name, const char* what) {
    if (name.isEmpty())
        throw DatabaseError(QStringLiteral("invalid-argument"),
                            QStringLiteral("The %1 must not be empty.").arg(QLatin1String(what)));
}

// Looks through maps and arrays to any depth and stops at the first marker found.
bool holdsServerTime(const Value& value) {
    switch (value.type()) {
    case Value::Type::ServerTimestamp:
        return true;
    case Value::Type::Map: {
        const auto& entries = value.toMap().entries();
        return std::any_of(entries.begin(), entries.end(),
                           [](const auto& entry) { return holdsServerTime(entry.second); });
    }
    case Value::Type::Array:
        return std::any_of(value.toList().begin(), value.toList().end(), holdsServerTime);
    default:
        return false;
    }
}

// Declared ahead because the map and value overloads call each other.
Value withServerTime(const Value& value, Timestamp now);

// Shares every part without a marker: a large batch (an "Undo" of thousands of documents)
// is never copied just to be stamped.
ValueMap withServerTime(const ValueMap& map, Timestamp now) {
    // The loop walks `map` while the inserts go to `out`, so replacing a value does not disturb
    // the iteration. For {a: 1, t: marker} only t is inserted again.
    ValueMap out = map;
    for (const auto& [key, value] : map.entries())
        if (holdsServerTime(value))
            out.insert(key, withServerTime(value, now));
    return out;
}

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

// The clock is read once per call, so all markers within one document get the same time.
ValueMap stampedNow(const ValueMap& data) {
    return withServerTime(data, Timestamp::fromMicros(Clock::nowMicros()));
}

bool sameKey(const std::optional<DocumentCodec::IndexKey>& a,
             const std::optional<DocumentCodec::IndexKey>& b) {
    // Two values without a key count as the same, since neither has an entry to write or remove.
    // Replacing [1] with [2] leaves the index alone, while replacing 5 with [1] is a difference
    // and removes the entry.
    if (!a || !b)
        return !a && !b;
    return a->type == b->type && a->key == b->key;
}

// The changes whose index entry differs from the stored one. A saved event comes with all
// its fields, mostly as they were: each entry rewritten would dirty a page of the index, and
// a page of the log, for nothing.
ValueMap changedKeys(const ValueMap& stored, const ValueMap& changes) {
    ValueMap changed;
    for (const auto& [field, value] : changes.entries()) {
        const Value* before = stored.find(field);
        // A field that was not stored counts as having no key. With {a: 1, b: "x"} stored and
        // changes {a: 1, b: "y", c: [2]}, only b is returned: a is equal, and c had no entry and
        // needs none.
        const auto oldKey = before ? DocumentCodec::indexKey(*before) : std::nullopt;
        if (!sameKey(oldKey, DocumentCodec::indexKey(value)))
            changed.insert(field, value);
    }
    return changed;
}

FindStatement checkedFindStatement(const Query& query) {
    QueryMatch::check(query);
    return findStatement(query);
}

} // namespace

// The statements are compiled against m_db as they are constructed, so m_db has to be declared
// before them in the class, and the tables must exist by then, which openDocumentFile() sees to.
// Members are destroyed in reverse order, so the statements also go before their connection.
SqliteDocumentStore::SqliteDocumentStore(const QString& path)
    : m_path(path)
    , m_db(openDocumentFile(path))
    , m_insertDocument(m_db, "INSERT INTO documents (collection, id, data) VALUES (?1, ?2, ?3)")
    , m_selectDocument(m_db, "SELECT doc, data FROM documents WHERE collection = ?1 AND id = ?2")
    , m_selectDocuments(m_db, "SELECT doc, id, data FROM documents WHERE collection = ?1 AND "
                              "id IN (SELECT value FROM json_each(?2))")
    , m_updateDocument(m_db, "UPDATE documents SET data = ?2 WHERE doc = ?1")
    , m_deleteDocuments(m_db, "DELETE FROM documents WHERE collection = ?1 AND id IN (" +
                                  parameterList(2, deleteChunk) + ") RETURNING doc")
    , m_deleteFields(m_db,
                     "DELETE FROM fields WHERE doc IN (" + parameterList(1, deleteChunk) + ")")
    , m_deleteField(m_db, "DELETE FROM fields WHERE doc = ?1 AND field = ?2")
    , m_writeField(m_db, "INSERT OR REPLACE INTO fields (doc, field, collection, type, value) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)")
    , m_dataVersion(m_db, "PRAGMA data_version") {
    // Called only for its side effect: it records the current version, so that the first call by a
    // user of the store compares with the state at opening.
    changedElsewhere();
}

bool SqliteDocumentStore::readOnly() {
    // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name, hence
    // the comparison with 1.
    return sqlite3_db_readonly(m_db.getHandle(), "main") == 1;
}

// Runs `run`, turning SQLite's exceptions into DatabaseErrors.
template <typename F> auto SqliteDocumentStore::guarded(F run) {
    // The return type is deduced, so this definition must stand above its first use. Only
    // SQLite::Exception is translated; a DatabaseError thrown inside `run`, such as the
    // "not-found" of update(), passes through unchanged. A transaction opened inside `run` has
    // been rolled back by the time the handler runs.
    try {
        return run();
    } catch (const SQLite::Exception& e) {
        throw sqliteError(e, m_path);
    }
}

namespace {

// Every statement passed in must select doc, id and data in that order. The views given to `visit`
// point into SQLite's memory for the current row and end with the next step, so anything kept must
// be copied. `visit` must not start another query on the same store: that could rebind, or drop
// from the cache, the statement being stepped here.
void visitRows(SQLite::Statement& statement, const SqliteDocumentStore::Visit& visit) {
    StatementUse use(statement);
    while (statement.executeStep()) {
        const SQLite::Column id = statement.getColumn(1);
        const SQLite::Column data = statement.getColumn(2);
        visit(statement.getColumn(0).getInt64(), QByteArrayView(id.getText(), id.getBytes()),
              QByteArrayView(data.getText(), data.getBytes()));
    }
}

} // namespace

void SqliteDocumentStore::scan(const Query& query, const Visit& visit) {
    // prepared() is called inside the guard because compiling and binding can fail as well as
    // stepping.
    guarded([&] { visitRows(prepared(query), visit); });
}

// Ids that are not stored are passed over silently, and an id listed twice is visited once. The
// rows come in no promised order, so a caller that needs the order of `ids` must restore it. An
// empty list visits nothing.
void SqliteDocumentStore::scanDocuments(const QString& collection, const QStringList& ids,
                                        const Visit& visit) {
    // The ids go in as one JSON array: any number of them, and no id is ever SQL text.
    const QByteArray list =
        QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact);
    guarded([&] {
        bindText(m_selectDocuments, 1, collection);
        bindText(m_selectDocuments, 2, list);
        visitRows(m_selectDocuments, visit);
    });
}

QList<DocumentSnapshot> SqliteDocumentStore::get(const Query& query) {
    QList<DocumentSnapshot> documents;
    getEach(query, [&](DocumentSnapshot document) { documents.append(std::move(document)); });
    return documents;
}

void SqliteDocumentStore::getEach(const Query& query,
                                  const std::function<void(DocumentSnapshot)>& take) {
    // One cache serves all rows of this call and goes with it.
    DocumentCodec::DecodeCache cache;
    scan(query, [&](qint64, QByteArrayView id, QByteArrayView json) {
        // The document is carried out of the try block so that `take` runs outside it: an error
        // thrown by the receiver must reach the caller and not be logged as an unreadable
        // document. The value stays empty both for a damaged row and for one that does not match
        // the query.
        std::optional<DocumentSnapshot> document;
        try {
            document = decode(query, id, json, cache);
        } catch (const DatabaseError& error) {
            logUnreadable(error);
        }
        if (document)
            take(std::move(*document));
    });
}

void SqliteDocumentStore::add(const QString& collection, const QString& id, const ValueMap& data) {
    addAll(collection, {{id, data}});
}

// All or nothing: if one document fails, the transaction's destructor rolls back those already
// inserted. IMMEDIATE takes the write lock at the start, so waiting for another program happens
// before any work is done and not halfway through.
void SqliteDocumentStore::addAll(const QString& collection,
                                 const QList<DocumentSnapshot>& documents) {
    requireName(collection, "collection name");
    guarded([&] {
        SQLite::Transaction transaction(m_db, SQLite::TransactionBehavior::IMMEDIATE);
        for (const DocumentSnapshot& document : documents)
            insert(collection, document.id, document.data);
        transaction.commit();
    });
    // This comes after the guarded block because the transaction has to be closed first: SQLite
    // refuses a checkpoint while the same connection is writing.
    if (documents.size() > largeWrite)
        checkpointAtRest();
}

void SqliteDocumentStore::insert(const QString& collection, const QString& id,
                                 const ValueMap& data) {
    // Checked inside the caller's transaction, so an empty id in the tenth document also undoes
    // the nine before it.
    requireName(id, "document id");
    insertDocument(collection, id, stampedNow(data));
}

void SqliteDocumentStore::insertDocument(const QString& collection, const QString& id,
                                         const ValueMap& stored) {
    {
        // The inner block resets the insert statement before the index entries are written.
        StatementUse use(m_insertDocument);
        bindText(m_insertDocument, 1, collection);
        bindText(m_insertDocument, 2, id);
        bindText(m_insertDocument, 3, DocumentCodec::encode(stored));
        m_insertDocument.exec();
    }
    // The row id of the new document is its doc number. It has to be read right after the insert,
    // because it belongs to the connection and a later insert can replace it.
    insertFields(m_db.getLastInsertRowid(), collection, stored);
}

// A new document's index entries in a few statements of many rows: a large import spends
// its time in the index, not in running one statement per entry.
void SqliteDocumentStore::insertFields(qint64 doc, const QString& collection,
                                       const ValueMap& values) {
    // The entries point to the field names inside `values` instead of copying them, so they are
    // valid only as long as that map is.
    std::vector<std::pair<const QString*, DocumentCodec::IndexKey>> entries;
    entries.reserve(size_t(values.size()));
    for (const auto& [field, value] : values.entries())
        if (std::optional<DocumentCodec::IndexKey> key = DocumentCodec::indexKey(value))
            entries.emplace_back(&field, std::move(*key));
    const std::string collectionText = collection.toStdString();
    // With a fieldsPerInsert of 8, 19 entries would run as statements of 8, 8 and 3 rows. A
    // document with no indexed field runs none.
    for (size_t start = 0; start < entries.size(); start += fieldsPerInsert) {
        const int rows = int(std::min(entries.size() - start, fieldsPerInsert));
        SQLite::Statement& statement = fieldInsert(rows);
        StatementUse use(statement);
        statement.bind(1, int64_t(doc));
        statement.bind(2, collectionText);
        for (int row = 0; row < rows; ++row) {
            // Parameters 1 and 2, doc and collection, are shared by all rows, and each row adds
            // three. Row 0 uses ?3 to ?5, row 1 uses ?6 for the field, ?7 for the type and ?8 for
            // the value.
            bindText(statement, 3 + 3 * row, *entries[start + size_t(row)].first);
            bindKey(statement, 4 + 3 * row, entries[start + size_t(row)].second);
        }
        statement.exec();
    }
}

SQLite::Statement& SqliteDocumentStore::fieldInsert(int rows) {
    // The row count is the position in m_fieldInserts, so that container needs a place for every
    // count up to and including fieldsPerInsert. Each form is compiled on first use and then kept.
    std::unique_ptr<SQLite::Statement>& statement = m_fieldInserts[size_t(rows)];
    if (!statement) {
        // FAIL, not the default ABORT: a failure fails the whole write anyway, and SQLite then
        // keeps no copy of each page the statement changes (16 KB each) to undo it alone.
        std::string sql =
            "INSERT OR FAIL INTO fields (doc, collection, field, type, value) VALUES ";
        for (int row = 0; row < rows; ++row)
            sql += (row == 0 ? "(?1, ?2, " : ", (?1, ?2, ") + parameterList(3 + 3 * row, 3) + ")";
        statement = std::make_unique<SQLite::Statement>(m_db, sql);
    }
    return *statement;
}

void SqliteDocumentStore::update(const QString& collection, const QString& id,
                                 const ValueMap& data) {
    requireName(collection, "collection name");
    requireName(id, "document id");
    // Markers are replaced once, before the merge, so that the index entries and the stored JSON
    // get the same time.
    const ValueMap changes = stampedNow(data);
    guarded([&] {
        // The lock is taken before the read: between reading the old document and writing the
        // merged one, no other program can change it and have its change overwritten.
        SQLite::Transaction transaction(m_db, SQLite::TransactionBehavior::IMMEDIATE);
        qint64 doc = 0;
        ValueMap merged;
        {
            StatementUse use(m_selectDocument);
            bindText(m_selectDocument, 1, collection);
            bindText(m_selectDocument, 2, id);
            if (!m_selectDocument.executeStep())
                throw DatabaseError(
                    QStringLiteral("not-found"),
                    QStringLiteral("There is no document %1/%2 to update.").arg(collection, id));
            doc = m_selectDocument.getColumn(0).getInt64();
            // The text belongs to the current row, so it must be decoded before the block ends and
            // resets the statement.
            const SQLite::Column json = m_selectDocument.getColumn(1);
            merged =
                decodeDocument(collection, id, QByteArrayView(json.getText(), json.getBytes()));
        }
        // Must come before the merge below. Afterwards `merged` would already hold the new values,
        // every key would compare as equal and the index would keep its old entries.
        const ValueMap reindexed = changedKeys(merged, changes);
        // Only top-level fields are merged: {a: 1, b: 2} changed by {b: 3, c: 4} becomes {a: 1, b:
        // 3, c: 4}. A map given for a field replaces the stored map whole.
        for (const auto& [key, value] : changes.entries())
            merged.insert(key, value);
        {
            StatementUse use(m_updateDocument);
            m_updateDocument.bind(1, int64_t(doc));
            bindText(m_updateDocument, 2, DocumentCodec::encode(merged));
            m_updateDocument.exec();
        }
        writeFields(doc, collection, reindexed);
        transaction.commit();
    });
}

// Removing a document that does not exist is no error; the transaction then commits without a
// change.
void SqliteDocumentStore::remove(const QString& collection, const QString& id) {
    requireName(collection, "collection name");
    requireName(id, "document id");
    guarded([&] {
        SQLite::Transaction transaction(m_db, SQLite::TransactionBehavior::IMMEDIATE);
        deleteDocuments(collection, {id});
        transaction.commit();
    });
}

void SqliteDocumentStore::commit(const WriteBatch& batch) {
    // Grouped by collection because a delete statement takes one collection and many ids. All
    // names are checked while the groups are built, before the write lock is taken.
    std::map<QString, QStringList> idsByCollection;
    for (const WriteBatch::Delete& deletion : batch.deletes()) {
        requireName(deletion.collection, "collection name");
        requireName(deletion.id, "document id");
        idsByCollection[deletion.collection].append(deletion.id);
    }
    for (const WriteBatch::Set& set : batch.sets()) {
        requireName(set.collection, "collection name");
        requireName(set.id, "document id");
    }
    // A set replaces the whole document: the old one goes with the deletes, in the same few
    // statements, and of two sets of one document the later one counts.
    const QList<WriteBatch::Set>& sets = batch.sets();
    // For sets of A, B and A again, the second A marks position 0 as superseded. A and B are each
    // listed once for deletion, then B and the later A are inserted.
    std::vector<bool> superseded(size_t(sets.size()), false);
    {
        QHash<std::pair<QString, QString>, qsizetype> latest;
        for (qsizetype i = 0; i < sets.size(); ++i) {
            const auto it = latest.find({sets[i].collection, sets[i].id});
            if (it != latest.end()) {
                superseded[size_t(it.value())] = true;
                it.value() = i;
                continue;
            }
            latest.insert({sets[i].collection, sets[i].id}, i);
            idsByCollection[sets[i].collection].append(sets[i].id);
        }
    }
    // One time for the whole batch, so markers in different documents of it are equal.
    const Timestamp now = Timestamp::fromMicros(Clock::nowMicros());
    guarded([&] {
        SQLite::Transaction transaction(m_db, SQLite::TransactionBehavior::IMMEDIATE);
        // All deletes run before any insert, whatever their order in the batch. A document that is
        // both deleted and set therefore ends up stored with the data of the set.
        for (const auto& [collection, ids] : idsByCollection)
            deleteDocuments(collection, ids);
        // Each set is unpacked in turn, so a large batch is never all decoded at once.
        for (qsizetype i = 0; i < sets.size(); ++i)
            if (!superseded[size_t(i)])
                insertDocument(sets[i].collection, sets[i].id, withServerTime(sets[i].data(), now));
        transaction.commit();
    });
    if (sets.size() + batch.deletes().size() > largeWrite)
        checkpointAtRest();
}

// The leading :: picks the free function; the plain name would find this member.
void SqliteDocumentStore::checkpointAtRest() {
    ::checkpointAtRest(m_db, busyTimeoutMs);
}

// SQLite's data_version changes when another connection commits to the file, not when this one
// does. The exchange stores the new number and compares the old, so each change is reported once:
// going from 3 to 4 returns true, and the next call false.
bool SqliteDocumentStore::changedElsewhere() {
    return guarded([&] {
        StatementUse use(m_dataVersion);
        m_dataVersion.executeStep();
        const qint64 version = m_dataVersion.getColumn(0).getInt64();
        return std::exchange(m_lastDataVersion, version) != version;
    });
}

// The query is explained with its real SQL and values but not run. Column 3 of each row holds the
// readable description of the step.
QStringList SqliteDocumentStore::queryPlan(const Query& query) {
    const FindStatement find = checkedFindStatement(query);
    return guarded([&] {
        SQLite::Statement explain(m_db, "EXPLAIN QUERY PLAN " + find.sql);
        bindParameters(explain, find.parameters);
        QStringList steps;
        while (explain.executeStep())
            steps.append(QString::fromStdString(explain.getColumn(3).getString()));
        return steps;
    });
}

void SqliteDocumentStore::bindParameters(SQLite::Statement& statement,
                                         const std::vector<Parameter>& parameters) {
    // SQLite numbers parameters from 1. A given SQL text has a fixed number of them, so each run
    // overwrites all values left from the previous one, which a reset does not clear.
    int index = 1;
    for (const Parameter& parameter : parameters) {
        if (const auto* number = std::get_if<qint64>(&parameter))
            statement.bind(index++, int64_t(*number));
        else
            statement.bind(index++, std::get<std::string>(parameter));
    }
}

// Statements are kept by their text: a live list re-runs the same few forms.
SQLite::Statement& SqliteDocumentStore::prepared(const Query& query) {
    FindStatement find = checkedFindStatement(query);
    // Values are bound and not written into the text, so queries of the same form share one
    // statement whatever they compare with.
    auto it = m_finds.find(find.sql);
    if (it == m_finds.end()) {
        // A full cache is emptied as a whole, which destroys its statements. A reference returned
        // earlier is then dead, so callers use theirs at once and do not keep it.
        if (m_finds.size() >= maxPreparedFinds)
            m_finds.clear();
        it = m_finds.emplace(find.sql, std::make_unique<SQLite::Statement>(m_db, find.sql)).first;
    }
    bindParameters(*it->second, find.parameters);
    return *it->second;
}

// Sets the index entries of the given top-level values: scalars are indexed; an array or a
// map has no entry, so one that replaces a scalar removes that scalar's entry.
void SqliteDocumentStore::writeFields(qint64 doc, const QString& collection,
                                      const ValueMap& values) {
    const std::string collectionText = collection.toStdString();
    for (const auto& [field, value] : values.entries()) {
        const std::optional<DocumentCodec::IndexKey> key = DocumentCodec::indexKey(value);
        // Both statements take doc as ?1 and field as ?2, so the common bindings below serve
        // either. The insert replaces an existing entry, and the delete does nothing when there is
        // none.
        SQLite::Statement& statement = key ? m_writeField : m_deleteField;
        StatementUse use(statement);
        statement.bind(1, int64_t(doc));
        bindText(statement, 2, field);
        if (key) {
            // The collection is ?3 here, after the field, unlike in the many-row insert, where it
            // is ?2.
            statement.bind(3, collectionText);
            bindKey(statement, 4, *key);
        }
        statement.exec();
    }
}

// A chunk of documents per statement: a large calendar's delete runs a few statements, not
// several for each of its events.
void SqliteDocumentStore::deleteDocuments(const QString& collection, const QStringList& ids) {
    // The caller must have opened a transaction: documents go first and report their doc numbers,
    // then the index entries go by those numbers, and a stop in between would leave entries
    // without a document.
    std::vector<qint64> docs;
    docs.reserve(size_t(ids.size()));
    for (qsizetype start = 0; start < ids.size(); start += deleteChunk) {
        StatementUse use(m_deleteDocuments);
        bindText(m_deleteDocuments, 1, collection);
        // The statement always has 256 places, so one compiled form fits every count. Of 300 ids,
        // the second chunk binds the 44 left and then the last one 212 more times; a repeat inside
        // IN changes nothing.
        const qsizetype last = std::min<qsizetype>(start + deleteChunk, ids.size()) - 1;
        for (int i = 0; i < deleteChunk; ++i)
            bindText(m_deleteDocuments, 2 + i, ids[std::min(start + i, last)]);
        // RETURNING makes the delete yield rows, so it is stepped to its end instead of run with
        // exec(), which throws when rows appear. Ids that were not stored yield none.
        while (m_deleteDocuments.executeStep())
            docs.push_back(m_deleteDocuments.getColumn(0).getInt64());
    }
    // Only documents really deleted are in `docs`, so this loop may need fewer chunks than the
    // first, or none.
    for (size_t start = 0; start < docs.size(); start += deleteChunk) {
        StatementUse use(m_deleteFields);
        const size_t last = std::min(start + deleteChunk, docs.size()) - 1;
        for (int i = 0; i < deleteChunk; ++i)
            m_deleteFields.bind(1 + i, int64_t(docs[std::min(start + i, last)]));
        m_deleteFields.exec();
    }
}

// Matches the decoded data against the query although the index already chose the row, so the
// document itself has the last word. An empty result means readable but not matching; damage is
// thrown.
std::optional<DocumentSnapshot>
SqliteDocumentStore::decode(const Query& query, QByteArrayView storedId, QByteArrayView json,
                            DocumentCodec::DecodeCache& cache) const {
    const QString id = readId(query.collection, storedId);
    ValueMap data = decodeDocument(query.collection, id, json, &cache);
    if (!QueryMatch::matches(query, data))
        return std::nullopt;
    return DocumentSnapshot{id, std::move(data)};
}

// The codec sees only the JSON, so its error is rethrown with the document's name and the file's
// path. Queries pass a cache; update(), which reads a single document, passes none.
ValueMap SqliteDocumentStore::decodeDocument(const QString& collection, const QString& id,
                                             QByteArrayView json,
                                             DocumentCodec::DecodeCache* cache) const {
    try {
        return DocumentCodec::decode(json, cache);
    } catch (const DatabaseError& e) {
        throw damaged(collection, id, e);
    }
}

QString SqliteDocumentStore::readId(const QString& collection, QByteArrayView storedId) const {
    const QString id = QString::fromUtf8(storedId);
    // The stored bytes are tested, not `id`: fromUtf8() puts replacement characters where bytes
    // are invalid, so the converted string no longer shows the damage. It is still good enough to
    // name the document in the error.
    if (storedId.isEmpty() || !QUtf8StringView(storedId).isValidUtf8())
        throw damaged(
            collection, id,
            DatabaseError(QStringLiteral("data-loss"), QStringLiteral("its id is not text")));
    return id;
}

void SqliteDocumentStore::logUnreadable(const DatabaseError& error) {
    qCWarning(lcDatabase).noquote() << error.message() + QStringLiteral(" It is left out.");
}

// Builds the error and leaves the throw to the caller. The code is "data-loss" whatever the cause
// was; the cause survives only as text. All four texts go into one arg() call, which fills them in
// a single pass, so a "%1" inside an id is not taken for a placeholder.
DatabaseError SqliteDocumentStore::damaged(const QString& collection, const QString& id,
                                           const DatabaseError& error) const {
    return DatabaseError(QStringLiteral("data-loss"),
                         QStringLiteral("The stored document %1/%2 is damaged: %3 (%4)")
                             .arg(collection, id, error.message(), m_path));
}
