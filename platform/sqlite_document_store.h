#pragma once

#include <app/services/document_database.h>

#include <QSet>
#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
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

    // The documents whose index entry matches the query; decode() confirms each match.
    std::vector<StoredDocument> find(const Query& query);
    QList<DocumentSnapshot> decode(const Query& query,
                                   const std::vector<StoredDocument>& found) const;
    QList<DocumentSnapshot> get(const Query& query) { return decode(query, find(query)); }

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
    void writeFields(qint64 doc, const QString& collection, const ValueMap& values);
    void deleteDocument(const QString& collection, const QString& id);
    ValueMap decodeDocument(const QString& collection, const QString& id,
                            QByteArrayView json) const;

    QString m_path;
    SQLite::Database m_db;
    SQLite::Statement m_find;
    SQLite::Statement m_insertDocument;
    SQLite::Statement m_selectDocument;
    SQLite::Statement m_updateDocument;
    SQLite::Statement m_deleteDocument;
    SQLite::Statement m_deleteFields;
    SQLite::Statement m_writeField;
    SQLite::Statement m_dataVersion;
    qint64 m_lastDataVersion = 0;
};
