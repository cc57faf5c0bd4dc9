/*
 * Reads and listens go straight to the inner database, while the four kinds of write first count
 * themselves and then wait at one shared gate. The gate can hold a write until the released signal
 * or throw a disk-full error, so a write stopped there is counted but never reaches the inner
 * database. An add passes one more check, the single failure armed by failAdd(), before it is
 * recorded and forwarded.
 */
#include "controlled_database.h"

#include <app/models/calendar_model.h>
#include <app/utils/errors.h>

#include <qcoro/qcorosignal.h>

namespace {

DatabaseError diskFull() {
    return DatabaseError(QStringLiteral("unavailable"), QStringLiteral("disk is full"));
}

} // namespace

ControlledDatabase::ControlledDatabase(DocumentDatabase& inner, QObject* parent)
    : DocumentDatabase(parent)
    , m_inner(inner) {}

void ControlledDatabase::failAdd(const QString& collection, int nth) {
    m_failCollection = collection;
    m_failAt = nth;
    // Counting restarts here, so adds made before this call don't matter, and a second call
    // replaces the first.
    m_collectionAdds = 0;
}

QCoro::Task<QList<DocumentSnapshot>> ControlledDatabase::get(Query query) {
    return m_inner.get(std::move(query));
}

QCoro::Task<std::optional<DocumentSnapshot>> ControlledDatabase::getDocument(QString collection,
                                                                             QString id) {
    return m_inner.getDocument(std::move(collection), std::move(id));
}

Stream<QList<DocumentSnapshot>> ControlledDatabase::listen(Query query) {
    return m_inner.listen(std::move(query));
}

Stream<ResultChange> ControlledDatabase::listenChanges(Query query) {
    return m_inner.listenChanges(std::move(query));
}

Stream<ResultChange> ControlledDatabase::listenMoving(const std::shared_ptr<MovingQuery>& query) {
    return m_inner.listenMoving(query);
}

QCoro::Task<QString> ControlledDatabase::add(QString collection, ValueMap data) {
    ++m_adds;
    co_await gate();
    // The count moves only for the chosen collection, and only once the gate lets the add through.
    // With nth 2, the first matching add makes it 1 and passes, the second makes it 2 and throws,
    // and the third makes it 3 and passes.
    if (collection == m_failCollection && ++m_collectionAdds == m_failAt)
        throw diskFull();
    // Recorded before the inner add runs, so an add that fails in there is still listed. The data
    // is copied here because the next line moves it away.
    m_added.append({collection, data});
    co_return co_await m_inner.add(std::move(collection), std::move(data));
}

QCoro::Task<> ControlledDatabase::update(QString collection, QString id, ValueMap data) {
    ++m_updates;
    co_await gate();
    co_await m_inner.update(std::move(collection), std::move(id), std::move(data));
}

QCoro::Task<> ControlledDatabase::remove(QString collection, QString id) {
    ++m_removes;
    co_await gate();
    co_await m_inner.remove(std::move(collection), std::move(id));
}

QCoro::Task<> ControlledDatabase::commit(WriteBatch batch) {
    ++m_commits;
    co_await gate();
    co_await m_inner.commit(std::move(batch));
}

QCoro::Task<> ControlledDatabase::gate() {
    // The hold is checked once, on arrival: one release() frees every write waiting at that
    // moment, even with the hold still on, and later writes wait for the next one.
    if (m_hold) {
        ++m_waiting;
        co_await qCoro(this, &ControlledDatabase::released);
        --m_waiting;
    }
    // Read after the wait, so failWrites() called while a write is held still decides how that
    // write ends.
    if (m_fail)
        throw diskFull();
}

QStringList ControlledDatabase::addedNames() const {
    QStringList names;
    for (const Added& one : m_added)
        names.append(one.data
                         .value(one.collection == CalendarModel::collection
                                    ? QStringLiteral("name")
                                    : QStringLiteral("title"))
                         .toString());
    return names;
}
