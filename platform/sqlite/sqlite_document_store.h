#pragma once

#include <platform/documents/document_codec.h>

#include <app/services/document_database.h>
#include <app/utils/errors.h>

#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The documents of one SQLite file, on one connection that only one thread uses (the
// database's worker). Each write is one transaction, so a failed write leaves nothing
// behind. Failures are DatabaseErrors that name the file.
class SqliteDocumentStore {
public:
    // A document as stored: its row, its id and its JSON text.
    using Visit = std::function<void(qint64 doc, QByteArrayView id, QByteArrayView json)>;

    explicit SqliteDocumentStore(const QString& path);

    // The documents whose field equals the query's value and that meet its ranges, in the
    // order asked for (else by row), at most its limit, as QueryMatch says.
    QList<DocumentSnapshot> get(const Query& query);
    // The same documents, each handed to `take` as it is decoded. A document that cannot be
    // read is left out and logged, never the others with it.
    void getEach(const Query& query, const std::function<void(DocumentSnapshot)>& take);
    // The same in two steps: each document that the index finds, as stored and in the order
    // of get(), and one of them decoded when it truly matches: its field equals the value
    // exactly (a string with an unpaired surrogate, for one, can share its index key with
    // another) and it meets the ranges (QueryMatch). A document that cannot be read (its id
    // is not text, or its text is not a document) throws a "data-loss" DatabaseError that
    // names it: a reader skips it and goes on.
    void scan(const Query& query, const Visit& visit);
    std::optional<DocumentSnapshot> decode(const Query& query, QByteArrayView storedId,
                                           QByteArrayView json,
                                           DocumentCodec::DecodeCache& cache) const;

    // Those of the given documents that exist, in one statement, in no particular order.
    void scanDocuments(const QString& collection, const QStringList& ids, const Visit& visit);
    ValueMap decodeDocument(const QString& collection, const QString& id, QByteArrayView json,
                            DocumentCodec::DecodeCache* cache = nullptr) const;
    // A stored id as text; throws like decode() when it is empty or not UTF-8.
    QString readId(const QString& collection, QByteArrayView storedId) const;
    // Logs a document left out of a read (the error of decode()).
    static void logUnreadable(const DatabaseError& error);

    // Server-timestamp markers become the time of the write.
    void add(const QString& collection, const QString& id, const ValueMap& data);
    // Many new documents in one transaction (a data folder filled in bulk).
    void addAll(const QString& collection, const QList<DocumentSnapshot>& documents);
    void update(const QString& collection, const QString& id, const ValueMap& data);
    void remove(const QString& collection, const QString& id);
    void commit(const WriteBatch& batch);

    // Copies the write-ahead log into the file and empties it, as far as readers allow. Done
    // after each large write, and at close: the less the file leaves in its log, the less a
    // damaged log can lose.
    void checkpointAtRest();

    // Whether another connection has committed to the file since the last call.
    bool changedElsewhere();

    // How SQLite runs scan(query), one line per step.
    QStringList queryPlan(const Query& query);

    // Whether the file was opened for reading only (see openDocumentFile()).
    bool readOnly();

    // The connection itself, for checks and backups on the same thread.
    SQLite::Database& connection() { return m_db; }

private:
    using Parameter = std::variant<qint64, std::string>;
    static constexpr size_t maxPreparedFinds = 32;
    static constexpr size_t fieldsPerInsert = 32;
    // Documents written at once beyond which the log is emptied after the write.
    static constexpr qsizetype largeWrite = 1000;

    template <typename F> auto guarded(F run);
    static void bindParameters(SQLite::Statement& statement,
                               const std::vector<Parameter>& parameters);
    SQLite::Statement& prepared(const Query& query);
    void insert(const QString& collection, const QString& id, const ValueMap& data);
    // Inside a transaction: a new row for the document and its index entries.
    void insertDocument(const QString& collection, const QString& id, const ValueMap& stored);
    void insertFields(qint64 doc, const QString& collection, const ValueMap& values);
    // The statement that inserts `rows` index entries of one document.
    SQLite::Statement& fieldInsert(int rows);
    void writeFields(qint64 doc, const QString& collection, const ValueMap& values);
    void deleteDocuments(const QString& collection, const QStringList& ids);
    DatabaseError damaged(const QString& collection, const QString& id,
                          const DatabaseError& error) const;

    QString m_path;
    SQLite::Database m_db;
    std::map<std::string, std::unique_ptr<SQLite::Statement>> m_finds;
    SQLite::Statement m_insertDocument;
    SQLite::Statement m_selectDocument;
    SQLite::Statement m_selectDocuments;
    SQLite::Statement m_updateDocument;
    SQLite::Statement m_deleteDocuments;
    SQLite::Statement m_deleteFields;
    SQLite::Statement m_deleteField;
    SQLite::Statement m_writeField;
    std::array<std::unique_ptr<SQLite::Statement>, fieldsPerInsert + 1> m_fieldInserts;
    SQLite::Statement m_dataVersion;
    qint64 m_lastDataVersion = 0;
};
