#pragma once

#include <app/services/document_database.h>

#include <QList>

// Passes every call on to a real database and lets a test steer the writes: they are
// counted by kind, can be held until released (a slow save), made to fail, or one add to
// a collection can be made to fail once. What was added is kept in order.
class ControlledDatabase : public DocumentDatabase {
    Q_OBJECT
public:
    struct Added {
        QString collection;
        ValueMap data;
    };

    explicit ControlledDatabase(DocumentDatabase& inner, QObject* parent = nullptr);

    // Held writes wait until release(); failing writes throw a database error.
    void holdWrites(bool hold) { m_hold = hold; }
    void release() { emit released(); }
    void failWrites(bool fail) { m_fail = fail; }
    // Fails the `nth` add (1-based) to `collection`, once.
    void failAdd(const QString& collection, int nth);

    int adds() const { return m_adds; }
    int updates() const { return m_updates; }
    int removes() const { return m_removes; }
    int commits() const { return m_commits; }
    int writes() const { return m_adds + m_updates + m_removes + m_commits; }
    // How many writes are held right now.
    int waiting() const { return m_waiting; }
    // The adds that went through to the database, in order.
    const QList<Added>& added() const { return m_added; }
    // The name of each calendar and the title of each event among them, in order.
    QStringList addedNames() const;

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

signals:
    void released();

private:
    QCoro::Task<> gate();

    DocumentDatabase& m_inner;
    bool m_hold = false;
    bool m_fail = false;
    QString m_failCollection;
    int m_failAt = 0;
    int m_collectionAdds = 0;
    int m_adds = 0;
    int m_updates = 0;
    int m_removes = 0;
    int m_commits = 0;
    int m_waiting = 0;
    QList<Added> m_added;
};
