#pragma once

#include <app/services/calendar_data_service.h>
#include <app/services/ics_reader.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class PluginRegistry;

// What an import did.
struct ImportReport {
    QStringList calendars;   // the calendars written to, by name
    QStringList calendarIds; // and by id, in the same order
    int added = 0;
    int updated = 0;
    int removed = 0; // occurrences that the file no longer has
    int unchanged = 0;
    QStringList skipped; // what the file held that was left out, and why

    // One line for a notice or the command line.
    QString summary() const;
    // "1 event", "2 events".
    static QString eventCount(int count);
};

// Brings iCalendar files into the signed-in user's calendars and writes them out, through
// the data service. Reading runs on a worker thread. Importing the same file again changes
// nothing: each event remembers its UID and occurrence, so a changed file updates what
// changed and drops the occurrences it no longer has. Repeating events are imported from
// January of the year before last through December five years ahead.
class BackupService;

class CalendarFileTransfer : public QObject {
    Q_OBJECT
public:
    static constexpr int yearsBack = 2;
    static constexpr int yearsAhead = 5;

    explicit CalendarFileTransfer(PluginRegistry& registry, QObject* parent = nullptr);

    // Imports into the calendar named `calendarName` (made when missing); without a name,
    // into the calendars an export of this app names, else the one the file names, else
    // one named after the file.
    QCoro::Task<ImportReport> importFile(QString path, QString calendarName = {});
    // Writes the calendars of these names, or every calendar when there are none, and
    // gives the number of events written.
    QCoro::Task<int> exportFile(QString path, QStringList calendarNames = {});

    // Writes `data` to `path` on a worker thread, whole or not at all.
    static QCoro::Task<> saveFile(QString path, QByteArray data);

    // The days repeating events are expanded over, seen from `today`.
    static std::pair<QDate, QDate> horizon(const QDate& today);

signals:
    // Reading, then writing: `done` of `total` steps of the current phase.
    void progress(const QString& phase, int done, int total);

private:
    QCoro::Task<IcsReadResult> readFile(QString path);
    QCoro::Task<QList<CalendarModel>> calendarsWithPrimary();

    CalendarDataService m_data;
    QPointer<BackupService> m_backups; // null where the backend keeps no backups
};
