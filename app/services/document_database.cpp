/*
 * Default forms of packed reads and of listens that follow a moving query, built on the database's
 * own get() and listenChanges(). A moving listen starts a fresh listenChanges() at each move and
 * feeds its steps to the same sink.
 */
#include "document_database.h"

#include <QPointer>

QCoro::Task<QList<PackedSnapshot>> DocumentDatabase::getPacked(Query query) {
    auto read = get(std::move(query));
    const QList<DocumentSnapshot> documents = co_await read;
    QList<PackedSnapshot> packed;
    packed.reserve(documents.size());
    for (const DocumentSnapshot& document : documents)
        packed.append({document.id, PackedValueMap(document.data)});
    co_return packed;
}

Stream<ResultChange> DocumentDatabase::listenMoving(const std::shared_ptr<MovingQuery>& query) {
    QPointer self(this);
    return Stream<ResultChange>([self, query](const auto& sink) -> std::function<void()> {
        if (!self)
            return refuseClosed(sink);
        // Shared by listenNow and the stop function, so that stopping after a move cancels the
        // newest subscription, not the first.
        auto current = std::make_shared<Subscription>();
        auto listenNow = [self, query, sink, current] {
            *current = self->listenChanges(query->query())
                           .listen([sink](const ResultChange& step) { sink->add(step); },
                                   [sink](const std::exception_ptr& e) { sink->addError(e); });
        };
        listenNow();
        // The connection ends with the database, so a move never reaches it once gone.
        const QMetaObject::Connection moves =
            connect(query.get(), &MovingQuery::moved, self, listenNow);
        return [current, moves] {
            // Disconnected first, so that no move can start another listen after the cancel.
            disconnect(moves);
            current->cancel();
        };
    });
}
