#pragma once

#include <app/services/document_database.h>

#include <QList>
#include <memory>

// Passes every call on to a real database and records what tests need to see from
// outside: how many live listens are running and which batches were committed.
class RecordingDatabase : public DocumentDatabase {
    Q_OBJECT
public:
    explicit RecordingDatabase(DocumentDatabase& inner, QObject* parent = nullptr);

    int activeListens() const { return *m_activeListens; }
    const QList<WriteBatch>& commits() const { return m_commits; }
    void clearCommits() { m_commits.clear(); }

    QCoro::Task<QList<DocumentSnapshot>> get(Query query) override;
    QCoro::Task<std::optional<DocumentSnapshot>> getDocument(QString collection,
                                                             QString id) override;
    Stream<QList<DocumentSnapshot>> listen(Query query) override;
    Stream<ResultChange> listenChanges(Query query) override;
    Stream<ResultChange> listenMoving(const std::shared_ptr<MovingQuery>& query) override;
    QCoro::Task<QString> add(QString collection, ValueMap data) override;
    QCoro::Task<> update(QString collection, QString id, ValueMap data) override;
    QCoro::Task<> remove(QString collection, QString id) override;
    QCoro::Task<> commit(WriteBatch batch) override;

private:
    DocumentDatabase& m_inner;
    std::shared_ptr<int> m_activeListens = std::make_shared<int>(0);
    QList<WriteBatch> m_commits;
};
