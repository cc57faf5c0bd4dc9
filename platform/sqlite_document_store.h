#pragma once

#include "document_codec.h"

#include <app/services/document_database.h>
#include <app/utils/errors.h>

#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <functional>
#include <optional>
#include <vector>

// The documents of one SQLite file, on one connection that only one thread uses (the
// database's worker). Each write is one transaction, so a failed write leaves nothing
// behind. Failures are DatabaseErrors that name the file.
class SqliteDocumentStore {
public:
    // A document found by an index search, before decoding.
    struct StoredDocument {
        QString id;
        QByteArray json;
        friend bool operator==(const StoredDocument&, const StoredDocument&) = default;
    };

    explicit SqliteDocumentStore(const QString& path);

    // The documents whose field equals the query's value. Queries compare top-level scalars:
    // an array or a map as the value is refused.
    QList<DocumentSnapshot> get(const Query& query);
    // The same in two steps: the documents that the index finds, as stored (to tell whether a
    // result has changed), and one of them decoded when its field truly equals the value.
    std::vector<StoredDocument> find(const Query& query);
    std::optional<DocumentSnapshot> decode(const Query& query, const QString& id,
                                           QByteArrayView json,
                                           DocumentCodec::DecodeCache& cache) const;

    // Server-timestamp markers become the time of the write.
    void add(const QString& collection, const QString& id, const ValueMap& data);
    void update(const QString& collection, const QString& id, const ValueMap& data);
    void remove(const QString& collection, const QString& id);
    void commit(const WriteBatch& batch);

    // Whether another connection has committed to the file since the last call.
    bool changedElsewhere();

    // How SQLite runs find(query), one line per step.
    QStringList queryPlan(const Query& query);

private:
    template <typename F> auto guarded(F run);
    void bindQuery(SQLite::Statement& statement, const Query& query);
    // Inside a transaction: a new row for the document and its index entries.
    void insertDocument(const QString& collection, const QString& id, const ValueMap& stored);
    void writeFields(qint64 doc, const QString& collection, const ValueMap& values, bool replacing);
    void deleteDocuments(const QString& collection, const QStringList& ids);
    using Visit = std::function<void(QByteArrayView id, QByteArrayView json)>;
    // Calls `visit` for each document whose index entry matches the query.
    void scan(const Query& query, const Visit& visit);
    ValueMap decodeDocument(const QString& collection, const QString& id,
                            QByteArrayView json) const;
    DatabaseError damaged(const QString& collection, const QString& id,
                          const DatabaseError& error) const;

    QString m_path;
    SQLite::Database m_db;
    SQLite::Statement m_find;
    SQLite::Statement m_insertDocument;
    SQLite::Statement m_selectDocument;
    SQLite::Statement m_updateDocument;
    SQLite::Statement m_deleteDocuments;
    SQLite::Statement m_deleteFields;
    SQLite::Statement m_deleteField;
    SQLite::Statement m_writeField;
    SQLite::Statement m_dataVersion;
    qint64 m_lastDataVersion = 0;
};
