#pragma once

#include <app/models/document_snapshot.h>
#include <app/services/result_change.h>
#include <app/utils/errors.h>
#include <app/utils/stream.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The documents of `collection` whose top-level `field` equals `value` (typed equality),
// that also meet every range condition, optionally ordered by one top-level field and cut
// to `limit` documents. Every form can be served from an index by each backend.
struct Query {
    // Equal: typed equality on a second field, as a range of one value.
    enum class Comparison { Less, LessOrEqual, Greater, GreaterOrEqual, Equal };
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

// A listen's query that can move while the listen runs (a window of days as a view
// scrolls): only its ranges change, so the listen stays on the same documents' collection,
// field and value.
class MovingQuery : public QObject {
    Q_OBJECT
public:
    explicit MovingQuery(Query query)
        : m_query(std::move(query)) {}

    const Query& query() const { return m_query; }
    void moveRanges(QList<Query::Range> ranges) {
        m_query.ranges = std::move(ranges);
        emit moved();
    }

signals:
    void moved();

private:
    Query m_query;
};

// Writes that take effect together when committed, or not at all: the deletes first, then
// the sets.
class WriteBatch {
public:
    struct Delete {
        QString collection;
        QString id;
    };
    // A document stored under the given id, replacing all of one that is there. Its
    // server-timestamp markers become the time of the commit; timestamps stay as given. Kept
    // packed: a batch that puts back thousands of documents may wait long for its "Undo".
    struct Set {
        QString collection;
        QString id;
        PackedValueMap packed;
        ValueMap data() const { return packed.unpacked(); }
    };
    void deleteDocument(const QString& collection, const QString& id) {
        m_deletes.append({collection, id});
    }
    void setDocument(const QString& collection, const QString& id, const ValueMap& data) {
        setDocument(collection, id, PackedValueMap(data));
    }
    void setDocument(const QString& collection, const QString& id, PackedValueMap data) {
        m_sets.append({collection, id, std::move(data)});
    }
    const QList<Delete>& deletes() const { return m_deletes; }
    const QList<Set>& sets() const { return m_sets; }
    bool isEmpty() const { return m_deletes.isEmpty() && m_sets.isEmpty(); }

private:
    QList<Delete> m_deletes;
    QList<Set> m_sets;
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
    // The same documents, each packed as it is read: for many documents held for a later
    // write (what an "Undo" puts back), never all decoded at once where the backend allows.
    virtual QCoro::Task<QList<PackedSnapshot>> getPacked(Query query);
    // The document stored under `id`, if there is one (and it may be read).
    virtual QCoro::Task<std::optional<DocumentSnapshot>> getDocument(QString collection,
                                                                     QString id) = 0;
    virtual Stream<QList<DocumentSnapshot>> listen(Query query) = 0;
    // The same live result as steps: after the first, what changed. A backend that keeps its
    // results tells the steps itself; otherwise each result is compared with the last.
    virtual Stream<ResultChange> listenChanges(Query query) {
        return resultChanges(listen(std::move(query)));
    }
    // The same, following `query` as it moves: the step after a move goes from the last result
    // to the moved query's. A backend that cannot step from one query to another listens to
    // the moved query anew, and its first result comes whole.
    virtual Stream<ResultChange> listenMoving(const std::shared_ptr<MovingQuery>& query);
    // Stores `data` as a new document and gives its new identifier.
    virtual QCoro::Task<QString> add(QString collection, ValueMap data) = 0;
    // Sets each given top-level key; fails with "not-found" when there is no such document.
    virtual QCoro::Task<> update(QString collection, QString id, ValueMap data) = 0;
    virtual QCoro::Task<> remove(QString collection, QString id) = 0;
    virtual QCoro::Task<> commit(WriteBatch batch) = 0;

    // Why the data may no longer be written, once a check found it damaged; empty otherwise.
    QString damage() const { return m_damage; }
    // Why nothing can be saved (the data was opened read-only); empty when it can be. Set
    // once, at opening: writes fail, reads go on.
    QString readOnly() const { return m_readOnly; }

signals:
    // The data was found damaged: writes fail from now on, reads go on (to save what is left).
    void damaged(const QString& message);
    // The damage is gone (the data was restored from a backup).
    void repaired();
    // Something the user should know that asks nothing of them (a derived index was found
    // damaged and rebuilt).
    void notice(const QString& message);

protected:
    // A listen that starts after its database is gone: one error on the next turn, and
    // nothing to stop.
    template <typename Sink> static std::function<void()> refuseClosed(const Sink& sink) {
        QTimer::singleShot(0, [sink] {
            sink->addError(std::make_exception_ptr(DatabaseError(
                QStringLiteral("unavailable"), QStringLiteral("The database is closed."))));
        });
        return {};
    }

    void setDamage(const QString& message) {
        if (message == m_damage)
            return;
        m_damage = message;
        if (message.isEmpty())
            emit repaired();
        else
            emit damaged(message);
    }

    void setReadOnly(const QString& message) { m_readOnly = message; }

private:
    QString m_damage;
    QString m_readOnly;
};
