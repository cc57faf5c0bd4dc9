/*
 * Imports iCalendar files into the user's calendars and exports them again. An import parses the
 * file on a worker, takes a per-user lock, reads the stored records, lets planImport compare both
 * on a worker, takes a backup where there is one, and commits a single batch. An export reads,
 * filters and sorts the records and hands the bytes to saveFile. Workers for reading and saving
 * return error text, which the coroutines turn into exceptions. Member coroutines call throwIfGone
 * after a wait before they use the object again.
 */
#include "calendar_file_transfer.h"

#include <app/providers/calendars_provider.h>
#include <app/services/backup_service.h>
#include <app/services/ics_writer.h>
#include <app/services/plugin_registry.h>
#include <app/utils/clock.h>
#include <app/utils/errors.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QLockFile>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace {

// Where an imported event lives: its calendar, UID and occurrence.
QString importKey(const QString& calendarId, const QString& uid, const QString& occurrence) {
    // The line breaks keep the parts apart: calendar "a" with UID "bc" gives another key than
    // calendar "ab" with UID "c".
    return calendarId + u'\n' + uid + u'\n' + occurrence;
}

// The transfer was destroyed while it waited (the window closed, the user signed out).
void throwIfGone(const QPointer<CalendarFileTransfer>& self) {
    if (!self)
        throw AppError(QStringLiteral("The transfer was cancelled"));
}

// A worker's result, or the text of what went wrong (exceptions stay on their thread).
template <typename T> struct Outcome {
    T value;
    // Empty means success; otherwise the value is to be ignored.
    QString error;
};

// Runs in the thread pool for readFile, which awaits the one outcome and relays the progress set
// here.
void readOnWorker(QPromise<Outcome<IcsReadResult>>& promise, const QString& path,
                  const IcsReader& reader, qint64 maxBytes) {
    Outcome<IcsReadResult> outcome;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("Could not open %1: %2").arg(path, file.errorString()));
        // Checked before readAll, so that a file over the limit is not loaded into memory.
        if (file.size() > maxBytes)
            throw IcsReader::tooLarge(file.size(), maxBytes);
        outcome.value = reader.read(file.readAll(), [&promise](int done, int total) {
            // The range comes first because the total is known only from the reader's callback.
            promise.setProgressRange(0, total);
            promise.setProgressValue(done);
        });
    } catch (const Error& error) {
        outcome.error = error.text();
    } catch (const std::exception& error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    // Reached after success and after either catch, so the waiting coroutine finds a result to
    // take.
    promise.addResult(std::move(outcome));
}

EventModel eventFrom(const IcsEntry& entry, const QString& userId, const QString& calendarId) {
    EventModel event;
    event.userId = userId;
    event.calendarId = calendarId;
    event.title = entry.title;
    // Without an emoji in the entry the model keeps its default.
    if (!entry.emoji.isEmpty())
        event.emoji = entry.emoji;
    event.categoryColor = entry.color; // empty: the calendar's colour
    event.dateStart = DateProps::fromDateTime(entry.first);
    event.dateEnd = DateProps::fromDateTime(entry.last);
    EventModel::Extras& extras = event.extras.edit();
    extras.icalUid = entry.uid;
    // Left unset for an entry without an occurrence; planImport reads unset as an empty string, so
    // the keys of both sides still match.
    if (!entry.occurrence.isEmpty())
        extras.icalOccurrence = entry.occurrence;
    return event;
}

// `stored` with what the file says of it; the rest (sharing, to-dos, when it was last
// changed here) stays.
EventModel refreshed(EventModel stored, const EventModel& fromFile) {
    // The id, calendar, UID and occurrence need no copy: the record was found by a key made of the
    // last three, and the id must stay so that the write replaces the same document.
    stored.title = fromFile.title;
    stored.emoji = fromFile.emoji;
    stored.categoryColor = fromFile.categoryColor;
    stored.dateStart = fromFile.dateStart;
    stored.dateEnd = fromFile.dateEnd;
    return stored;
}

// What an import compares: the file, and the user's records as they are.
struct ImportInput {
    IcsReadResult file;
    // The calendars and stored events are filled in after the import lock is held, the other
    // fields before it.
    QList<CalendarModel> calendars;
    QList<EventModel> stored;
    QString userId;
    QString calendarName; // the calendar asked for; empty: as the file says
    QString fallbackName; // the calendar of entries that name none
};

// What an import writes, in one batch, and what it tells.
struct ImportPlan {
    WriteBatch batch;
    ImportReport report;
};

// Compares the file with the stored records; pure, so it runs on a worker thread.
ImportPlan planImport(const ImportInput& input) {
    ImportPlan plan;
    ImportReport& report = plan.report;
    report.skipped = input.file.skipped;
    // The calendar of each entry, made when missing.
    QHash<QString, QString> calendarIds;
    // New calendars go after the existing ones. The primary calendar's order of -1 gives 0; with
    // stored orders 0 and 3 as well, the next is 4.
    qint64 nextOrder = 0;
    for (const CalendarModel& calendar : input.calendars) {
        // Of several calendars with one name the first in the list is used, and the primary
        // calendar leads that list.
        if (!calendarIds.contains(calendar.name))
            calendarIds.insert(calendar.name, calendar.id);
        nextOrder = std::max(nextOrder, calendar.order + 1);
    }
    // Events without a UID did not come from a file in this form; they are left out, so an import
    // neither updates nor removes them.
    QHash<QString, EventModel> storedByKey;
    for (const EventModel& event : input.stored)
        if (event.extras->icalUid)
            storedByKey.insert(importKey(event.calendarId, *event.extras->icalUid,
                                         event.extras->icalOccurrence.value_or(QString())),
                               event);

    QSet<QString> seen;
    QSet<QString> targetIds;
    for (const IcsEntry& entry : input.file.entries) {
        // Chosen per entry, so one file can fill several calendars. A name asked for overrides
        // them all, but one made of spaces counts as none.
        QString name = input.calendarName.trimmed();
        if (name.isEmpty())
            name = !entry.calendarName.isEmpty() ? entry.calendarName : input.fallbackName;
        if (!calendarIds.contains(name)) {
            CalendarModel calendar;
            calendar.ownerId = input.userId;
            calendar.name = name;
            calendar.emoji =
                entry.calendarEmoji.isEmpty() ? QStringLiteral("📅") : entry.calendarEmoji;
            calendar.color =
                entry.calendarColor.isEmpty() ? EventModel::defaultColor : entry.calendarColor;
            calendar.order = nextOrder++;
            // The id is made here and not at the commit, so that events in the same batch can
            // already refer to the calendar. Entering it under its name lets later entries reuse
            // it.
            const QString id = CalendarDataService::newDocumentId();
            plan.batch.setDocument(CalendarModel::collection, id, calendar.toMap());
            calendarIds.insert(name, id);
        }
        const QString calendarId = calendarIds.value(name);
        // Both lists grow together, once per calendar, which keeps their positions matched.
        if (!targetIds.contains(calendarId)) {
            targetIds.insert(calendarId);
            report.calendars.append(name);
            report.calendarIds.append(calendarId);
        }
        const QString key = importKey(calendarId, entry.uid, entry.occurrence);
        // The first entry with a key wins; a repeated one is neither written nor counted.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const EventModel fromFile = eventFrom(entry, input.userId, calendarId);
        if (const auto existing = storedByKey.constFind(key); existing != storedByKey.cend()) {
            const EventModel update = refreshed(*existing, fromFile);
            // Equal records are not written, so importing an unchanged file again leaves the batch
            // empty.
            if (update == *existing) {
                ++report.unchanged;
            } else {
                plan.batch.setDocument(EventModel::collection, existing->id, update.toMap());
                ++report.updated;
            }
        } else {
            plan.batch.setDocument(EventModel::collection, CalendarDataService::newDocumentId(),
                                   fromFile.toMap());
            ++report.added;
        }
    }
    // Occurrences of the file's events that it no longer has (a new EXDATE, a shorter rule).
    for (auto it = storedByKey.cbegin(); it != storedByKey.cend(); ++it) {
        const EventModel& event = it.value();
        // Removed only if the calendar was a target of this import, the file still has the UID,
        // and no entry had this key. With three stored days of an event and two left in the file,
        // the third goes; an event whose UID is absent from the file stays.
        if (targetIds.contains(event.calendarId) &&
            input.file.uids.contains(*event.extras->icalUid) && !seen.contains(it.key())) {
            plan.batch.deleteDocument(EventModel::collection, event.id);
            ++report.removed;
        }
    }
    return plan;
}

// Imports of one user's records, from every process, one at a time, so that each compares
// the file with what the others wrote. The lock of a process that died is taken over; a
// live import holds it however long it takes.
QCoro::Task<std::shared_ptr<QLockFile>> lockImports(QString userId) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        throw AppError(QStringLiteral("There is no folder for the import lock"));
    // The hash gives a fixed-length name of hex digits, whatever characters the user id has; 32
    // digits are 16 of its 32 bytes.
    const QByteArray name =
        QCryptographicHash::hash(userId.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    auto lock = std::make_shared<QLockFile>(
        QDir(folder).filePath(QStringLiteral("lumera-import-%1.lock").arg(QLatin1String(name))));
    // Zero turns off the age limit, which QLockFile sets to 30 seconds by default; a longer import
    // would otherwise lose its lock.
    lock->setStaleLockTime(0);
    // lock() blocks until the other import is done, so it waits on a worker. The captured pointer
    // keeps the lock object alive there even if this coroutine is destroyed.
    auto take = QtConcurrent::run([lock] { return lock->lock(); });
    if (!co_await take)
        throw AppError(QStringLiteral("Could not take the import lock %1 (error %2)")
                           .arg(lock->fileName())
                           .arg(int(lock->error())));
    // The lock is released when the last owner of the pointer lets go, through QLockFile's
    // destructor.
    co_return lock;
}

} // namespace

QString ImportReport::eventCount(int count) {
    return count == 1 ? QStringLiteral("1 event") : QStringLiteral("%1 events").arg(count);
}

QString ImportReport::summary() const {
    // The join supplies the inner quotes and the pattern the outer ones: Work and Home become
    // “Work”, “Home”.
    QString text =
        QStringLiteral("Imported into %1: %2 new, %3 updated, %4 removed, %5 unchanged")
            .arg(calendars.isEmpty()
                     ? QStringLiteral("no calendar")
                     : QStringLiteral("“%1”").arg(calendars.join(QStringLiteral("”, “"))))
            .arg(added)
            .arg(updated)
            .arg(removed)
            .arg(unchanged);
    if (!skipped.isEmpty())
        text += QStringLiteral("; %1 skipped").arg(skipped.size());
    return text;
}

CalendarFileTransfer::CalendarFileTransfer(PluginRegistry& registry, QObject* parent)
    : QObject(parent)
    , m_data(registry)
    , m_backups(registry.get<BackupService>(PluginRegistry::BackendCoreName)) {}

// Whole years: any day in 2024 gives 1 January 2022 through 31 December 2029.
std::pair<QDate, QDate> CalendarFileTransfer::horizon(const QDate& today) {
    return {QDate(today.year() - yearsBack, 1, 1), QDate(today.year() + yearsAhead, 12, 31)};
}

QCoro::Task<IcsReadResult> CalendarFileTransfer::readFile(QString path) {
    QPointer self(this);
    const auto [first, last] = horizon(Clock::today());
    const IcsReader reader(QTimeZone::systemTimeZone(), first, last);
    const qint64 maxBytes = IcsReader::Limits{}.maxBytes;
    // The watcher lives on this object's thread and turns the worker's progress into the signal.
    // As a child it also goes when the transfer is destroyed.
    auto* watcher = new QFutureWatcher<Outcome<IcsReadResult>>(this);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this, watcher](int value) {
        emit progress(QStringLiteral("Reading"), value, watcher->progressMaximum());
    });
    QFuture<Outcome<IcsReadResult>> future =
        QtConcurrent::run(readOnWorker, path, reader, maxBytes);
    // Set after the connection, so that no progress is missed.
    watcher->setFuture(future);
    Outcome<IcsReadResult> outcome = co_await future;
    // Must come before the watcher is touched: it was deleted along with its parent if the
    // transfer is gone.
    throwIfGone(self);
    watcher->deleteLater();
    if (!outcome.error.isEmpty())
        throw AppError(outcome.error);
    co_return std::move(outcome.value);
}

// The primary calendar is not stored, so the data service does not list it. Without it here, an
// import into "Primary" would make a second calendar of that name, and an export could not find it
// by name.
QCoro::Task<QList<CalendarModel>> CalendarFileTransfer::calendarsWithPrimary() {
    QPointer self(this);
    const QString userId = m_data.currentUserId().value_or(QString());
    auto read = m_data.readCalendars();
    QList<CalendarModel> calendars = co_await read;
    throwIfGone(self);
    calendars.prepend(CalendarsProvider::primaryCalendar(userId));
    co_return calendars;
}

QCoro::Task<ImportReport> CalendarFileTransfer::importFile(QString path, QString calendarName) {
    QPointer self(this);
    const std::optional<QString> userId = m_data.currentUserId();
    if (!userId)
        throw AppError(QStringLiteral("No user signed in"));
    // The file is read before the lock is taken, so that a long parse does not hold up other
    // imports.
    auto read = readFile(path);
    ImportInput input{.file = co_await read,
                      .userId = *userId,
                      .calendarName = calendarName,
                      .fallbackName = QFileInfo(path).completeBaseName()};
    throwIfGone(self);
    if (!input.file.calendarName.isEmpty())
        input.fallbackName = input.file.calendarName;
    // From the first read to the commit: another import in between would not be seen.
    auto lock = lockImports(*userId);
    // Held by this local until the coroutine ends, so an error on the way releases the lock too.
    const std::shared_ptr<QLockFile> held = co_await lock;
    throwIfGone(self);
    auto readCalendars = calendarsWithPrimary();
    input.calendars = co_await readCalendars;
    throwIfGone(self);
    auto readEvents = m_data.readEvents();
    input.stored = co_await readEvents;
    throwIfGone(self);

    // Counted now, because the input is moved into the worker below.
    const int total = int(input.file.entries.size());
    emit progress(QStringLiteral("Saving"), 0, total);
    auto compare = QtConcurrent::run(planImport, std::move(input));
    ImportPlan plan = co_await compare;
    throwIfGone(self);
    // What the file changes can be undone with the backup taken just before.
    if (m_backups && !plan.batch.isEmpty()) {
        // Awaited before the commit: if the backup fails, its error ends the import with the
        // records unchanged.
        auto backUp = m_backups->backUpBeforeImport();
        co_await backUp;
        throwIfGone(self);
    }
    auto write = m_data.commit(std::move(plan.batch));
    co_await write;
    throwIfGone(self);
    emit progress(QStringLiteral("Saving"), total, total);
    co_return plan.report;
}

QCoro::Task<int> CalendarFileTransfer::exportFile(QString path, QStringList calendarNames) {
    QPointer self(this);
    auto readCalendars = calendarsWithPrimary();
    const QList<CalendarModel> calendars = co_await readCalendars;
    throwIfGone(self);
    auto readEvents = m_data.readEvents();
    QList<EventModel> events = co_await readEvents;
    throwIfGone(self);
    if (!calendarNames.isEmpty()) {
        // A set, so a name given twice selects its calendar once. An unknown name fails before
        // anything is written.
        QSet<QString> ids;
        for (const QString& name : std::as_const(calendarNames)) {
            const auto calendar =
                std::find_if(calendars.begin(), calendars.end(),
                             [&](const CalendarModel& c) { return c.name == name; });
            if (calendar == calendars.end())
                throw AppError(QStringLiteral("There is no calendar named “%1”").arg(name));
            ids.insert(calendar->id);
        }
        events.removeIf([&](const EventModel& event) { return !ids.contains(event.calendarId); });
    }
    // Stable, so events that start on the same day keep the order they were read in.
    std::stable_sort(events.begin(), events.end(), [](const EventModel& a, const EventModel& b) {
        return a.startDay() < b.startDay();
    });
    // One calendar lends the file its name; with several, or none given, the name stays empty.
    const QString fileName = calendarNames.size() == 1 ? calendarNames.first() : QString();
    const QByteArray data =
        IcsWriter::write(events, calendars, fileName, QDateTime::currentDateTimeUtc());
    auto save = saveFile(path, data);
    co_await save;
    // Only locals are used after the save, so the transfer need not exist any more.
    co_return int(events.size());
}

QCoro::Task<> CalendarFileTransfer::saveFile(QString path, QByteArray data) {
    auto save = QtConcurrent::run([path, data]() -> QString {
        QSaveFile file(path);
        // The conditions run in order, so commit() is reached only after a full write. QSaveFile
        // writes to a temporary file and puts it in place on commit; on an earlier failure the old
        // file stays as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            return QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
        return {};
    });
    const QString error = co_await save;
    if (!error.isEmpty())
        throw AppError(error);
}
