#include "calendar_data_service.h"

#include <app/services/auth_service.h>
#include <app/services/document_database.h>
#include <app/services/event_conversion.h>
#include <app/services/plugin_registry.h>
#include <app/services/recurrence_expansion.h>
#include <app/services/series_occurrences.h>
#include <app/utils/background_map.h>
#include <app/utils/errors.h>

#include <QRandomGenerator>
#include <array>
#include <type_traits>

namespace {

const QString calendarsOwnerField = QStringLiteral("ownerId");
const QString eventsOwnerField = QStringLiteral("userId");

// Each result of a live query as a list of records, in the order delivered.
template <typename Record>
Stream<QList<Record>> toRecords(const Stream<QList<DocumentSnapshot>>& documents) {
    return documents.map([](const QList<DocumentSnapshot>& result) {
        QList<Record> records;
        records.reserve(result.size());
        for (const DocumentSnapshot& document : result)
            records.append(Record::fromDocument(document));
        return records;
    });
}

// A series is stored with the last day it reaches, so that the range queries find it there.
template <typename Record> Record withLastDay(Record record) {
    if constexpr (std::is_same_v<Record, EventModel>) {
        if (record.repeats())
            record.extras.edit().repeat.lastDay = RecurrenceExpansion::lastDay(record);
    }
    return record;
}

WriteBatch deleteAll(const QString& collection, const QList<DocumentSnapshot>& documents) {
    WriteBatch batch;
    for (const DocumentSnapshot& document : documents)
        batch.deleteDocument(collection, document.id);
    return batch;
}

} // namespace

CalendarDataService::CalendarDataService(PluginRegistry& registry)
    : m_database(registry.get<DocumentDatabase>(PluginRegistry::DocumentDatabaseName))
    , m_auth(*registry.get<AuthService>(PluginRegistry::AuthName)) {}

DocumentDatabase& CalendarDataService::database() const {
    if (!m_database)
        throw AppError(QStringLiteral("The document database is not available"));
    return *m_database;
}

std::optional<QString> CalendarDataService::currentUserId() const {
    const std::optional<AuthUser> user = m_auth.currentUser();
    return user ? std::optional<QString>(user->uid) : std::nullopt;
}

QString CalendarDataService::requireUserId() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId)
        throw AppError(QStringLiteral("No user signed in"));
    return *userId;
}

Stream<QList<CalendarModel>> CalendarDataService::calendarsStream() const {
    const std::optional<QString> userId = currentUserId();
    if (!userId)
        return Stream<QList<CalendarModel>>::single({});
    return toRecords<CalendarModel>(
        database().listen(Query{CalendarModel::collection, calendarsOwnerField, *userId}));
}

Stream<EventList> CalendarDataService::eventsStream(std::function<void(int)> onUnreadable) const {
    return userEvents(Query{}, std::move(onUnreadable));
}

namespace {

// Led by the last day: events of the years before the range are never visited.
QList<Query::Range> daysOf(QDate first, QDate last) {
    return {{EventModel::endDayField, Query::Comparison::GreaterOrEqual, first.toJulianDay()},
            {EventModel::startDayField, Query::Comparison::LessOrEqual, last.toJulianDay()}};
}

} // namespace

std::shared_ptr<MovingQuery> CalendarDataService::eventsWindow(QDate first, QDate last) const {
    Query query;
    query.ranges = daysOf(first, last);
    std::optional<Query> own = ownQuery(std::move(query));
    return own ? std::make_shared<MovingQuery>(std::move(*own)) : nullptr;
}

void CalendarDataService::moveWindow(MovingQuery& window, QDate first, QDate last) {
    window.moveRanges(daysOf(first, last));
}

namespace {

using Days = std::pair<QDate, QDate>;

Days daysOf(const Query& window) {
    Days days;
    for (const Query::Range& range : window.ranges) {
        if (range.field == EventModel::endDayField)
            days.first = QDate::fromJulianDay(range.value.toInteger());
        else if (range.field == EventModel::startDayField)
            days.second = QDate::fromJulianDay(range.value.toInteger());
    }
    return days;
}

// A step of a moving window: a change of its result, or none when it has just moved, with the
// days it is of now. The series it holds are expanded over those days at once, before the
// database has searched the moved query.
struct WindowStep {
    std::optional<ResultChange> change;
    Days days;
};

Stream<WindowStep> windowSteps(const Stream<ResultChange>& changes,
                               const std::shared_ptr<MovingQuery>& window) {
    return Stream<WindowStep>([changes, window](const Stream<WindowStep>::Sink& sink) {
        const std::weak_ptr<MovingQuery> weak = window;
        auto inner = std::make_shared<Subscription>(changes.listen(
            [sink, weak](const ResultChange& change) {
                if (const auto query = weak.lock())
                    sink->add({change, daysOf(query->query())});
            },
            [sink](const std::exception_ptr& error) { sink->addError(error); },
            [sink] { sink->close(); }));
        // Connected after the database's own listen, which only starts its search here.
        const QMetaObject::Connection moves =
            QObject::connect(window.get(), &MovingQuery::moved, window.get(), [sink, weak] {
                if (const auto query = weak.lock())
                    sink->add({std::nullopt, daysOf(query->query())});
            });
        return std::function<void()>([inner, moves] {
            QObject::disconnect(moves);
            inner->cancel();
        });
    });
}

// The documents of a window as records, their series as occurrences in its days.
class WindowConversion {
public:
    explicit WindowConversion(EventList earlier)
        : m_conversion(std::move(earlier)) {}

    EventConversion::Result operator()(const WindowStep& step) {
        EventConversion::Result result;
        if (step.change) {
            result = m_conversion(*step.change);
            m_midResult = !result.complete;
            if (!result.complete)
                return result;
            m_records = std::move(result.events);
            m_unreadable = result.unreadable;
        } else if (m_midResult || !m_listed || step.days == m_days) {
            result.complete = false; // nothing to show anew
            return result;
        }
        m_listed = true;
        m_days = step.days;
        result.events = m_occurrences.inDays(m_records, m_days.first, m_days.second);
        result.unreadable = m_unreadable;
        return result;
    }

private:
    EventConversion m_conversion;
    SeriesOccurrences m_occurrences;
    EventList m_records; // one for each readable document of the last complete result
    int m_unreadable = 0;
    Days m_days;
    bool m_midResult = false; // more steps of a result follow
    bool m_listed = false;    // a complete result was handed on
};

// The Timeline's series: each one's next occurrences, the earliest `limit` of them all.
class NextOccurrences {
public:
    NextOccurrences(QDate from, int limit)
        : m_from(from)
        , m_limit(limit) {}

    EventConversion::Result operator()(const ResultChange& change) {
        EventConversion::Result result = m_conversion(change);
        if (result.complete)
            result.events = SeriesOccurrences::next(result.events, m_from, m_limit);
        return result;
    }

private:
    EventConversion m_conversion;
    QDate m_from;
    int m_limit;
};

Stream<EventList> handedOn(const Stream<EventConversion::Result>& results,
                           std::function<void(int)> onUnreadable) {
    return results.filter([](const EventConversion::Result& result) { return result.complete; })
        .map([onUnreadable = std::move(onUnreadable)](const EventConversion::Result& result) {
            if (onUnreadable)
                onUnreadable(result.unreadable);
            return result.events;
        });
}

} // namespace

Stream<EventList> CalendarDataService::eventsStream(const std::shared_ptr<MovingQuery>& window,
                                                    std::function<void(int)> onUnreadable,
                                                    EventList earlier) const {
    if (!window)
        return Stream<EventList>::single({});
    const Stream<WindowStep> steps = windowSteps(database().listenMoving(window), window);
    return handedOn(mapInBackground(steps, WindowConversion(std::move(earlier))),
                    std::move(onUnreadable));
}

Stream<EventList>
CalendarDataService::upcomingOccurrencesStream(QDate from, int limit,
                                               std::function<void(int)> onUnreadable) const {
    Query query;
    // Led by the rule: of the single events none is visited.
    query.ranges = {
        {QStringLiteral("repeatRule"), Query::Comparison::GreaterOrEqual, QString()},
        {EventModel::endDayField, Query::Comparison::GreaterOrEqual, from.toJulianDay()}};
    std::optional<Query> own = ownQuery(std::move(query));
    if (!own)
        return Stream<EventList>::single({});
    return handedOn(
        mapInBackground(database().listenChanges(std::move(*own)), NextOccurrences(from, limit)),
        std::move(onUnreadable));
}

Stream<EventList>
CalendarDataService::upcomingEventsStream(QDate from, int limit,
                                          std::function<void(int)> onUnreadable) const {
    Query query;
    query.ranges = {
        {EventModel::startDayField, Query::Comparison::GreaterOrEqual, from.toJulianDay()}};
    query.orderBy = EventModel::startDayField;
    query.limit = limit;
    return userEvents(std::move(query), std::move(onUnreadable));
}

std::optional<Query> CalendarDataService::ownQuery(Query query) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId)
        return std::nullopt;
    query.collection = EventModel::collection;
    query.field = eventsOwnerField;
    query.value = *userId;
    return query;
}

Stream<EventList> CalendarDataService::userEvents(Query query,
                                                  std::function<void(int)> onUnreadable) const {
    std::optional<Query> own = ownQuery(std::move(query));
    if (!own)
        return Stream<EventList>::single({});
    return converted(database().listenChanges(std::move(*own)), std::move(onUnreadable), {});
}

// Converted off the UI thread, step by step: only the documents that came are converted.
Stream<EventList> CalendarDataService::converted(const Stream<ResultChange>& steps,
                                                 std::function<void(int)> onUnreadable,
                                                 EventList earlier) {
    return handedOn(mapInBackground(steps, EventConversion(std::move(earlier))),
                    std::move(onUnreadable));
}

// The coroutines below take what they need from `this` before their first suspension:
// the store that owns this service may be gone when they resume. Tasks are kept in
// variables before co_await, as elsewhere (GCC 12 destroys co_await temporaries twice).

template <typename Record> QCoro::Task<QString> CalendarDataService::addRecord(Record record) {
    requireUserId();
    auto add = database().add(Record::collection, withLastDay(std::move(record)).toMap());
    co_return co_await add;
}

template <typename Record>
QCoro::Task<> CalendarDataService::updateRecord(QString id, Record record) {
    requireUserId();
    auto update = database().update(Record::collection, id, withLastDay(std::move(record)).toMap());
    co_await update;
}

template <typename Record>
QCoro::Task<QList<Record>> CalendarDataService::readRecords(QString ownerField) const {
    auto query = database().get(
        Query{.collection = Record::collection, .field = ownerField, .value = requireUserId()});
    const QList<DocumentSnapshot> documents = co_await query;
    QList<Record> records;
    records.reserve(documents.size());
    for (const DocumentSnapshot& document : documents)
        records.append(Record::fromDocument(document));
    co_return records;
}

QCoro::Task<QList<CalendarModel>> CalendarDataService::readCalendars() const {
    return readRecords<CalendarModel>(calendarsOwnerField);
}

QCoro::Task<QList<EventModel>> CalendarDataService::readEvents() const {
    return readRecords<EventModel>(eventsOwnerField);
}

QCoro::Task<QString> CalendarDataService::createCalendar(CalendarModel calendar) {
    return addRecord(std::move(calendar));
}

QCoro::Task<> CalendarDataService::updateCalendar(QString id, CalendarModel calendar) {
    return updateRecord(std::move(id), std::move(calendar));
}

QCoro::Task<WriteBatch> CalendarDataService::deleteCalendar(QString id) {
    const QString owner = requireUserId();
    DocumentDatabase& db = database();
    // Only this user's events go with the calendar: other accounts may use the same
    // calendar id (every user's primary calendar is "general"). They are read packed, as the
    // "Undo" keeps them.
    auto eventsQuery = db.getPacked(Query{EventModel::collection,
                                          QStringLiteral("calendarId"),
                                          id,
                                          {{eventsOwnerField, Query::Comparison::Equal, owner}}});
    const QList<PackedSnapshot> events = co_await eventsQuery;
    auto calendarsQuery = db.get(Query{CalendarModel::collection, calendarsOwnerField, owner});
    const QList<DocumentSnapshot> calendars = co_await calendarsQuery;
    WriteBatch batch;
    WriteBatch restore;
    for (const PackedSnapshot& event : events) {
        batch.deleteDocument(EventModel::collection, event.id);
        restore.setDocument(EventModel::collection, event.id, event.data);
    }
    batch.deleteDocument(CalendarModel::collection, id);
    for (const DocumentSnapshot& calendar : calendars)
        if (calendar.id == id)
            restore.setDocument(CalendarModel::collection, id, calendar.data);
    auto commit = db.commit(std::move(batch));
    co_await commit;
    co_return restore;
}

QCoro::Task<QString> CalendarDataService::createEvent(EventModel event) {
    return addRecord(std::move(event));
}

QCoro::Task<> CalendarDataService::updateEvent(QString id, EventModel event) {
    if (!event.occurrenceDay().isValid()) {
        auto update = updateRecord(std::move(id), std::move(event));
        co_await update;
        co_return;
    }
    auto read = database().getDocument(EventModel::collection, id);
    const std::optional<DocumentSnapshot> stored = co_await read;
    if (!stored)
        throw DatabaseError(QStringLiteral("not-found"),
                            QStringLiteral("The repeating event no longer exists."));
    EventModel series = EventModel::fromDocument(*stored);
    series.title = event.title;
    series.emoji = event.emoji;
    series.categoryColor = event.categoryColor;
    series.calendarId = event.calendarId;
    auto update = updateRecord(std::move(id), std::move(series));
    co_await update;
}

QCoro::Task<WriteBatch> CalendarDataService::deleteEvent(QString id) {
    const QString owner = requireUserId();
    DocumentDatabase& db = database();
    // The stored document as it is, every field and timestamp, to put back on "Undo"; read by
    // its id alone, never with every other event of the user.
    auto read = db.getDocument(EventModel::collection, id);
    const std::optional<DocumentSnapshot> stored = co_await read;
    WriteBatch restore;
    if (stored && stored->data.value(eventsOwnerField) == Value(owner))
        restore.setDocument(EventModel::collection, id, stored->data);
    auto remove = db.remove(EventModel::collection, id);
    co_await remove;
    co_return restore;
}

QCoro::Task<> CalendarDataService::restoreDeleted(WriteBatch restore) {
    requireUserId();
    auto commit = database().commit(std::move(restore));
    co_await commit;
}

QCoro::Task<> CalendarDataService::commit(WriteBatch batch) {
    requireUserId();
    auto write = database().commit(std::move(batch));
    co_await write;
}

QString CalendarDataService::newDocumentId() {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded from the system once per thread: the system source reads the CPU's random
    // instruction for every word, which made an import of 10,000 events wait 0.1 s for ids.
    thread_local QRandomGenerator generator = QRandomGenerator::securelySeeded();
    std::array<quint32, 20> random;
    generator.fillRange(random.data(), random.size());
    QString id(qsizetype(random.size()), Qt::Uninitialized);
    for (size_t i = 0; i < random.size(); ++i)
        id[qsizetype(i)] = QLatin1Char(alphabet[random[i] % (sizeof alphabet - 1)]);
    return id;
}

QCoro::Task<> CalendarDataService::deleteAllUserData() {
    const std::optional<QString> userId = currentUserId();
    if (!userId)
        co_return;
    DocumentDatabase& db = database();
    // Events before calendars; each set in one batch, never split.
    auto eventsQuery = db.get(Query{EventModel::collection, eventsOwnerField, *userId});
    const QList<DocumentSnapshot> events = co_await eventsQuery;
    auto eventsCommit = db.commit(deleteAll(EventModel::collection, events));
    co_await eventsCommit;
    auto calendarsQuery = db.get(Query{CalendarModel::collection, calendarsOwnerField, *userId});
    const QList<DocumentSnapshot> calendars = co_await calendarsQuery;
    auto calendarsCommit = db.commit(deleteAll(CalendarModel::collection, calendars));
    co_await calendarsCommit;
}
