#include "calendar_file_transfer.h"

#include <app/providers/calendars_provider.h>
#include <app/services/ics_writer.h>
#include <app/utils/clock.h>
#include <app/utils/errors.h>

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {

// Where an imported event lives: its calendar, UID and occurrence.
QString importKey(const QString& calendarId, const QString& uid, const QString& occurrence) {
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
    QString error;
};

void readOnWorker(QPromise<Outcome<IcsReadResult>>& promise, const QString& path,
                  const IcsReader& reader, qint64 maxBytes) {
    Outcome<IcsReadResult> outcome;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("Could not open %1: %2").arg(path, file.errorString()));
        if (file.size() > maxBytes)
            throw IcsReader::tooLarge(file.size(), maxBytes);
        outcome.value = reader.read(file.readAll(), [&promise](int done, int total) {
            promise.setProgressRange(0, total);
            promise.setProgressValue(done);
        });
    } catch (const Error& error) {
        outcome.error = error.text();
    } catch (const std::exception& error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    promise.addResult(std::move(outcome));
}

EventModel eventFrom(const IcsEntry& entry, const QString& userId, const QString& calendarId) {
    EventModel event;
    event.userId = userId;
    event.calendarId = calendarId;
    event.title = entry.title;
    if (!entry.emoji.isEmpty())
        event.emoji = entry.emoji;
    event.categoryColor = entry.color; // empty: the calendar's colour
    event.dateStart = DateProps::fromDateTime(entry.first);
    event.dateEnd = DateProps::fromDateTime(entry.last);
    EventModel::Extras& extras = event.extras.edit();
    extras.icalUid = entry.uid;
    if (!entry.occurrence.isEmpty())
        extras.icalOccurrence = entry.occurrence;
    return event;
}

// `stored` with what the file says of it; the rest (sharing, to-dos) stays.
EventModel refreshed(EventModel stored, const EventModel& fromFile) {
    stored.title = fromFile.title;
    stored.emoji = fromFile.emoji;
    stored.categoryColor = fromFile.categoryColor;
    stored.dateStart = fromFile.dateStart;
    stored.dateEnd = fromFile.dateEnd;
    stored.updatedAt.reset(); // left out of the update: the stored value stays
    return stored;
}

} // namespace

QString ImportReport::eventCount(int count) {
    return count == 1 ? QStringLiteral("1 event") : QStringLiteral("%1 events").arg(count);
}

QString ImportReport::summary() const {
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
    , m_data(registry) {}

std::pair<QDate, QDate> CalendarFileTransfer::horizon(const QDate& today) {
    return {QDate(today.year() - yearsBack, 1, 1), QDate(today.year() + yearsAhead, 12, 31)};
}

QCoro::Task<IcsReadResult> CalendarFileTransfer::readFile(QString path) {
    QPointer self(this);
    const auto [first, last] = horizon(Clock::today());
    const IcsReader reader(QTimeZone::systemTimeZone(), first, last);
    const qint64 maxBytes = IcsReader::Limits{}.maxBytes;
    auto* watcher = new QFutureWatcher<Outcome<IcsReadResult>>(this);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, this, [this, watcher](int value) {
        emit progress(QStringLiteral("Reading"), value, watcher->progressMaximum());
    });
    QFuture<Outcome<IcsReadResult>> future =
        QtConcurrent::run(readOnWorker, path, reader, maxBytes);
    watcher->setFuture(future);
    Outcome<IcsReadResult> outcome = co_await future;
    throwIfGone(self);
    watcher->deleteLater();
    if (!outcome.error.isEmpty())
        throw AppError(outcome.error);
    co_return std::move(outcome.value);
}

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
    auto read = readFile(path);
    const IcsReadResult file = co_await read;
    throwIfGone(self);
    auto readCalendars = calendarsWithPrimary();
    QList<CalendarModel> calendars = co_await readCalendars;
    throwIfGone(self);
    auto readEvents = m_data.readEvents();
    const QList<EventModel> stored = co_await readEvents;
    throwIfGone(self);

    ImportReport report;
    report.skipped = file.skipped;
    const QString fallbackName =
        !file.calendarName.isEmpty() ? file.calendarName : QFileInfo(path).completeBaseName();
    // The calendar of each entry, made when missing.
    QHash<QString, QString> calendarIds;
    for (const CalendarModel& calendar : calendars)
        if (!calendarIds.contains(calendar.name))
            calendarIds.insert(calendar.name, calendar.id);
    qint64 nextOrder = 0;
    for (const CalendarModel& calendar : calendars)
        nextOrder = std::max(nextOrder, calendar.order + 1);

    QHash<QString, EventModel> storedByKey;
    for (const EventModel& event : stored)
        if (event.extras->icalUid)
            storedByKey.insert(importKey(event.calendarId, *event.extras->icalUid,
                                         event.extras->icalOccurrence.value_or(QString())),
                               event);

    const int total = int(file.entries.size());
    QSet<QString> seen;
    QSet<QString> targetIds;
    for (int done = 0; done < total; ++done) {
        const IcsEntry& entry = file.entries.at(done);
        QString name = calendarName.trimmed();
        if (name.isEmpty())
            name = !entry.calendarName.isEmpty() ? entry.calendarName : fallbackName;
        if (!calendarIds.contains(name)) {
            CalendarModel calendar;
            calendar.ownerId = *userId;
            calendar.name = name;
            calendar.emoji =
                entry.calendarEmoji.isEmpty() ? QStringLiteral("📅") : entry.calendarEmoji;
            calendar.color =
                entry.calendarColor.isEmpty() ? EventModel::defaultColor : entry.calendarColor;
            calendar.order = nextOrder++;
            auto create = m_data.createCalendar(calendar);
            calendarIds.insert(name, co_await create);
            throwIfGone(self);
        }
        const QString calendarId = calendarIds.value(name);
        if (!targetIds.contains(calendarId)) {
            targetIds.insert(calendarId);
            report.calendars.append(name);
        }
        const QString key = importKey(calendarId, entry.uid, entry.occurrence);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const EventModel fromFile = eventFrom(entry, *userId, calendarId);
        if (const auto existing = storedByKey.constFind(key); existing != storedByKey.cend()) {
            const EventModel update = refreshed(*existing, fromFile);
            if (update == refreshed(*existing, *existing)) {
                ++report.unchanged;
            } else {
                auto write = m_data.updateEvent(existing->id, update);
                co_await write;
                ++report.updated;
            }
        } else {
            auto write = m_data.createEvent(fromFile);
            co_await write;
            ++report.added;
        }
        throwIfGone(self);
        emit progress(QStringLiteral("Saving"), done + 1, total);
    }
    // Occurrences of the file's events that it no longer has (a new EXDATE, a shorter rule).
    for (auto it = storedByKey.cbegin(); it != storedByKey.cend(); ++it) {
        const EventModel& event = it.value();
        if (targetIds.contains(event.calendarId) && file.uids.contains(*event.extras->icalUid) &&
            !seen.contains(it.key())) {
            auto remove = m_data.deleteEvent(event.id);
            co_await remove;
            throwIfGone(self);
            ++report.removed;
        }
    }
    co_return report;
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
    std::stable_sort(events.begin(), events.end(), [](const EventModel& a, const EventModel& b) {
        return a.startDay() < b.startDay();
    });
    const QString fileName = calendarNames.size() == 1 ? calendarNames.first() : QString();
    const QByteArray data =
        IcsWriter::write(events, calendars, fileName, QDateTime::currentDateTimeUtc());
    auto save = saveFile(path, data);
    co_await save;
    co_return int(events.size());
}

QCoro::Task<> CalendarFileTransfer::saveFile(QString path, QByteArray data) {
    auto save = QtConcurrent::run([path, data]() -> QString {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            return QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
        return {};
    });
    const QString error = co_await save;
    if (!error.isEmpty())
        throw AppError(error);
}
