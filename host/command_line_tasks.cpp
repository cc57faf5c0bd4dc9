/*
 * Runs one command-line job on a data folder without a window and gives an exit code. The
 * constructor adds the options to the parser, isRequested and paints look at what was set once the
 * parser has processed the arguments, and run opens the backend, checks that a user is signed in
 * and hands over to one of three jobs. A job blocks on its asynchronous work, and run turns the
 * errors it throws into a message on stderr and code 1.
 */
#include "command_line_tasks.h"

#include <app/ical/year_print_options.h>
#include <app/providers/calendar_file_transfer.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/settings_provider.h>
#include <app/services/auth_service.h>
#include <app/services/calendar_data_service.h>
#include <app/services/document_database.h>
#include <app/services/plugin_registry.h>
#include <app/services/preference_store.h>
#include <app/utils/blocking_wait.h>
#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <app/year_view/year_page_printer.h>
#include <platform/backend.h>

#include <cstdio>

namespace {

// The conversion to the local 8-bit encoding makes a temporary that lives until fputs returns.
void say(FILE* stream, const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stream);
}

// Needs a signed-in user, because the primary calendar is built from the dereferenced user id; run
// has checked that before. The page size is left to the caller.
QCoro::Task<YearPagePrinter::Page> readPage(PluginRegistry& registry, int year) {
    CalendarDataService data(registry);
    YearPagePrinter::Page page;
    page.year = year;
    auto readCalendars = data.readCalendars();
    page.calendars = co_await readCalendars;
    // The primary calendar is made here, not read, and goes in before the ids are collected, so it
    // is among the selected ones too.
    page.calendars.prepend(CalendarsProvider::primaryCalendar(*data.currentUserId()));
    auto readEvents = data.readEvents();
    page.events = co_await readEvents;
    for (const CalendarModel& calendar : page.calendars)
        page.selectedCalendarIds.append(calendar.id);
    auto* preferences = registry.get<PreferenceStore>(PluginRegistry::PreferencesName);
    if (preferences) {
        auto read = preferences->read(SettingsProvider::weekStartKey);
        const std::optional<QVariant> stored = co_await read;
        // A preference that was never stored counts as false; without a preference store the page
        // keeps its own default.
        page.weekStartsOnMonday = stored && stored->toBool();
    }
    co_return page;
}

} // namespace

CommandLineTasks::CommandLineTasks(QCommandLineParser& parser)
    : m_parser(parser)
    , m_import(
          QStringLiteral("import"),
          QStringLiteral("Import the iCalendar <file> for the user last signed in, then quit."),
          QStringLiteral("file"))
    , m_export(QStringLiteral("export"),
               QStringLiteral("Export the calendars to the iCalendar <file>, then quit."),
               QStringLiteral("file"))
    , m_printPdf(
          QStringLiteral("print-pdf"),
          QStringLiteral("Write the year on one landscape page to the PDF <file>, then quit."),
          QStringLiteral("file"))
    , m_calendar(QStringLiteral("calendar"),
                 QStringLiteral("With --import or --export: only the calendar <name>."),
                 QStringLiteral("name"))
    , m_year(QStringLiteral("year"),
             QStringLiteral("With --print-pdf: the <year> (default: this one)."),
             QStringLiteral("year"))
    , m_paper(QStringLiteral("paper"),
              QStringLiteral("With --print-pdf: the <paper>, A4, Letter or A3 (default: the "
                             "one of the country)."),
              QStringLiteral("paper")) {
    parser.addOptions({m_import, m_export, m_printPdf, m_calendar, m_year, m_paper});
}

bool CommandLineTasks::isRequested() const {
    return m_parser.isSet(m_import) || m_parser.isSet(m_export) || m_parser.isSet(m_printPdf);
}

bool CommandLineTasks::paints() const {
    return m_parser.isSet(m_printPdf);
}

int CommandLineTasks::run(const QString& dataDir) const {
    PluginRegistry registry;
    Backend backend(dataDir, registry);
    if (!registry.startupError().isEmpty()) {
        say(stderr, registry.startupError());
        return 1;
    }
    auto* auth = registry.get<AuthService>(PluginRegistry::AuthName);
    if (!auth || !auth->currentUser()) {
        say(stderr,
            QStringLiteral("No user is signed in in %1: sign in with Lumera first.").arg(dataDir));
        return 1;
    }
    try {
        // One task runs per call: with --import and --export both given, the import wins and the
        // export is not done.
        if (m_parser.isSet(m_import))
            return importFile(registry);
        if (m_parser.isSet(m_export))
            return exportFile(registry);
        return printPdf(registry);
    } catch (const Error& error) {
        say(stderr, error.text());
    } catch (const std::exception& error) {
        say(stderr, QString::fromUtf8(error.what()));
    }
    return 1;
}

int CommandLineTasks::importFile(PluginRegistry& registry) const {
    // readOnly gives the reason as text, empty when writing is possible; asking first stops the
    // import before the transfer is even created.
    if (auto* database = registry.get<DocumentDatabase>(PluginRegistry::DocumentDatabaseName);
        database && !database->readOnly().isEmpty()) {
        say(stderr, QStringLiteral("Cannot import %1: %2")
                        .arg(m_parser.value(m_import), database->readOnly()));
        return 1;
    }
    CalendarFileTransfer transfer(registry);
    // Long imports report at multiples of 500: with a total of 1200, the counts 500 and 1000 give
    // a line, while a total of 999 gives none.
    QObject::connect(
        &transfer, &CalendarFileTransfer::progress, [](const QString& phase, int done, int total) {
            if (total >= 1000 && done % 500 == 0)
                say(stderr, QStringLiteral("%1 %2 of %3").arg(phase).arg(done).arg(total));
        });
    const ImportReport report =
        waitForTask(transfer.importFile(m_parser.value(m_import), m_parser.value(m_calendar)));
    say(stdout, report.summary());
    for (const QString& line : report.skipped)
        say(stdout, QStringLiteral("Skipped: ") + line);
    return 0;
}

int CommandLineTasks::exportFile(PluginRegistry& registry) const {
    CalendarFileTransfer transfer(registry);
    // values passes on each --calendar given, so an export can take several calendars; the import
    // uses value, which is just the last one.
    const int count =
        waitForTask(transfer.exportFile(m_parser.value(m_export), m_parser.values(m_calendar)));
    say(stdout, QStringLiteral("Exported %1 to %2")
                    .arg(ImportReport::eventCount(count), m_parser.value(m_export)));
    return 0;
}

int CommandLineTasks::printPdf(PluginRegistry& registry) const {
    // Stays true when no --year is given, as today's year needs no parsing; toInt sets it to false
    // for text such as 20x6.
    bool valid = true;
    const int year =
        m_parser.isSet(m_year) ? m_parser.value(m_year).toInt(&valid) : Clock::today().year();
    if (!valid || year < 1 || year > 9999)
        throw AppError(QStringLiteral("Not a year: %1").arg(m_parser.value(m_year)));
    const std::optional<QPageSize> paper =
        m_parser.isSet(m_paper) ? YearPrintOptions::paperNamed(m_parser.value(m_paper))
                                : YearPrintOptions::localPaper();
    if (!paper)
        throw AppError(
            QStringLiteral("Not a paper: %1 (A4, Letter or A3)").arg(m_parser.value(m_paper)));
    // Year and paper are settled before this, so a wrong option fails without reading the
    // calendars or touching the output file.
    YearPagePrinter::Page page = waitForTask(readPage(registry, year));
    page.pageSize = *paper;
    const QByteArray pdf = YearPagePrinter::renderPdf(page);
    const QString path = m_parser.value(m_printPdf);
    waitForTask(CalendarFileTransfer::saveFile(path, pdf));
    say(stdout, QStringLiteral("Wrote the year %1 to %2").arg(year).arg(path));
    return 0;
}
