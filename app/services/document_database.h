#pragma once

#include <app/models/document_snapshot.h>
#include <app/utils/stream.h>

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The documents of `collection` whose top-level `field` equals `value` (typed equality),
// that also meet every range condition, optionally ordered by one top-level field and cut
// to `limit` documents. Every form can be served from an index by each backend.
struct Query {
    enum class Comparison { Less, LessOrEqual, Greater, GreaterOrEqual };
    // A top-level field compared with a value of the same type (numbers with numbers,
    // strings with strings); a document whose field is missing or of another type fails it.
    struct Range {
        QString field;
        Comparison comparison;
        Value value;
    };

    QString collection;
    QString field;
    Value value;
    // Braced, so that a query given as {collection, field, value} leaves them empty
    // without a missing-initializer warning.
    QList<Range> ranges{};
    QString orderBy{}; // empty: no order
    bool descending = false;
    int limit = 0; // 0: no limit
};

// Deletes that take effect together when committed, or not at all.
class WriteBatch {
public:
    struct Delete {
        QString collection;
        QString id;
    };
    void deleteDocument(const QString& collection, const QString& id) {
        m_deletes.append({collection, id});
    }
    const QList<Delete>& deletes() const { return m_deletes; }

private:
    QList<Delete> m_deletes;
};

// A document database of top-level collections. Every operation completes on the UI
// thread; failures are DatabaseErrors. A listen delivers a first complete result soon
// after it starts, then a new complete result after every committed change that touches
// a matching document (before or after the change), and goes on after an error.
class DocumentDatabase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<QList<DocumentSnapshot>> get(Query query) = 0;
    virtual Stream<QList<DocumentSnapshot>> listen(Query query) = 0;
    // Stores `data` as a new document and gives its new identifier.
    virtual QCoro::Task<QString> add(QString collection, ValueMap data) = 0;
    // Sets each given top-level key; fails with "not-found" when there is no such document.
    virtual QCoro::Task<> update(QString collection, QString id, ValueMap data) = 0;
    virtual QCoro::Task<> remove(QString collection, QString id) = 0;
    virtual QCoro::Task<> commit(WriteBatch batch) = 0;
};
