/*
 * Forwards every call unchanged and notes two things on the way: the number of listeners running
 * and the batches handed to commit(). The three kinds of listen share one counter, which goes up
 * when a returned stream is listened to and down when that listening is torn down.
 */
#include "recording_database.h"

RecordingDatabase::RecordingDatabase(DocumentDatabase& inner, QObject* parent)
    : DocumentDatabase(parent)
    , m_inner(inner) {}

QCoro::Task<QList<DocumentSnapshot>> RecordingDatabase::get(Query query) {
    return m_inner.get(std::move(query));
}

namespace {

// The inner stream, counted while it is listened to.
template <typename T> Stream<T> counted(const Stream<T>& inner, const std::shared_ptr<int>& count) {
    // The counter is captured as a shared pointer, so a teardown that runs after the database
    // object is gone still has a valid number to lower.
    return Stream<T>([inner, count](auto sink) {
        ++*count;
        // Held by shared pointer because std::function needs a copyable callable, and so that the
        // teardown below keeps the inner subscription alive until it cancels it.
        auto subscription = std::make_shared<Subscription>(
            inner.listen([sink](const T& result) { sink->add(result); },
                         [sink](const std::exception_ptr& error) { sink->addError(error); },
                         [sink] { sink->close(); }));
        // The count drops here and not when the inner stream closes or fails: two listeners make
        // it 2, and tearing one down makes it 1.
        return std::function<void()>([subscription, count] {
            subscription->cancel();
            --*count;
        });
    });
}

} // namespace

Stream<QList<DocumentSnapshot>> RecordingDatabase::listen(Query query) {
    // The inner listen() is called right away, but the count changes only once someone listens to
    // the stream returned here.
    return counted(m_inner.listen(std::move(query)), m_activeListens);
}

Stream<ResultChange> RecordingDatabase::listenChanges(Query query) {
    return counted(m_inner.listenChanges(std::move(query)), m_activeListens);
}

Stream<ResultChange> RecordingDatabase::listenMoving(const std::shared_ptr<MovingQuery>& query) {
    return counted(m_inner.listenMoving(query), m_activeListens);
}

QCoro::Task<std::optional<DocumentSnapshot>> RecordingDatabase::getDocument(QString collection,
                                                                            QString id) {
    return m_inner.getDocument(std::move(collection), std::move(id));
}

QCoro::Task<QString> RecordingDatabase::add(QString collection, ValueMap data) {
    return m_inner.add(std::move(collection), std::move(data));
}

QCoro::Task<> RecordingDatabase::update(QString collection, QString id, ValueMap data) {
    return m_inner.update(std::move(collection), std::move(id), std::move(data));
}

QCoro::Task<> RecordingDatabase::remove(QString collection, QString id) {
    return m_inner.remove(std::move(collection), std::move(id));
}

QCoro::Task<> RecordingDatabase::commit(WriteBatch batch) {
    // Copied before the batch is moved on, and kept even if the inner commit then fails.
    m_commits.append(batch);
    return m_inner.commit(std::move(batch));
}
