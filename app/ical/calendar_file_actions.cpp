/*
 * Carries out import, export and year printing, from the first question to the closing notice. The
 * choosing methods collect the answers and pass them to the methods that do the work, which can
 * also be called directly with a path; file work goes to the shared transfer, drawing to the
 * callbacks in m_printing. Dialogs and awaits let other events run, so this object may be gone
 * afterwards: each coroutine keeps a QPointer to it and tests that before using a member again.
 * finished() follows work that was carried out or failed, while a cancelled choice ends without
 * it.
 */
#include "calendar_file_actions.h"

#include <app/ical/year_print_card.h>
#include <app/providers/calendar_file_transfer.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/store_scope.h>
#include <app/ui/alert_card.h>
#include <app/ui/alert_question.h>
#include <app/ui/overlay_host.h>
#include <app/ui/snackbar_helper.h>
#include <app/ui/style/theme.h>
#include <app/utils/clock.h>
#include <app/utils/errors.h>

#include <QDir>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

constexpr int doneDurationMs = 4000;
constexpr int skippedShown = 8; // lines of "skipped" listed in the alert
constexpr qreal printMarginMm = 8;

} // namespace

// The context widget is also the QObject parent, so it deletes this object along with itself. The
// stores and the transfer are only referred to and have to outlive it.
CalendarFileActions::CalendarFileActions(StoreScope& stores, QWidget* context,
                                         YearPrinting printing)
    : QObject(context)
    , m_stores(stores)
    , m_printing(std::move(printing))
    , m_context(context)
    , m_transfer(&stores.calendarFiles()) {
    connect(m_transfer, &CalendarFileTransfer::progress, this, &CalendarFileActions::showProgress);
}

CalendarFileActions::~CalendarFileActions() = default;

// An unknown value does nothing, and neither does printing without a renderPdf callback. Only that
// callback is tested here, so whoever sets it has to set print too.
void CalendarFileActions::run(const QString& value) {
    if (value == importValue)
        chooseAndImport();
    else if (value == exportValue)
        chooseAndExport();
    else if (value == printValue && m_printing.renderPdf)
        chooseAndPrint();
}

// The card is built by the first report that is large enough and reused by later ones: a total of
// 199 shows nothing, 200 opens it. The label and the bar are children of the card, so their
// pointers count only while m_progress is not null.
void CalendarFileActions::showProgress(const QString& phase, int done, int total) {
    // The transfer is shared: only the actions that started the import show its progress.
    if (!m_busy || total < progressFrom || !m_context)
        return;
    if (!m_progress) {
        OverlayHost* host = OverlayHost::of(m_context);
        // Without an overlay host the import simply runs on with no progress shown.
        if (!host)
            return;
        m_progress = new AlertCard(AlertQuestion::width);
        m_progress->setObjectName(QStringLiteral("ImportProgress"));
        m_progress->body()->addWidget(AlertCard::buildTitle(QStringLiteral("Importing")));
        m_progressText = new QLabel(m_progress);
        m_progressBar = new QProgressBar(m_progress);
        m_progress->body()->addWidget(m_progressText);
        m_progress->body()->addWidget(m_progressBar);
        host->showModal(m_progress, false);
    }
    m_progressText->setText(phase + QStringLiteral("…"));
    // The range goes first because QProgressBar ignores a value outside its current range. It is
    // set on each report, so the total may differ from one phase to the next.
    m_progressBar->setRange(0, total);
    m_progressBar->setValue(done);
}

// An import asked for while another runs is dropped without a notice and without finished(). The
// outcome is gathered in locals, so that success and failure share the same clean-up after the try
// block.
QCoro::Task<> CalendarFileActions::importFile(QString path) {
    QPointer self(this);
    if (m_busy)
        co_return;
    m_busy = true;
    QString message;
    QStringList skipped;
    QStringList targets;
    bool failed = false;
    try {
        auto import = m_transfer->importFile(path);
        const ImportReport report = co_await import;
        message = report.summary();
        skipped = report.skipped;
        targets = report.calendarIds;
    } catch (const Error& error) {
        message = QStringLiteral("Error importing calendar file: ") + error.text();
        failed = true;
    }
    // The window may have closed during the import; up to this test only locals may be used.
    if (!self)
        co_return;
    // Cleared before the notice, so another import can start while the list of skipped entries is
    // still open, and a late progress report no longer brings the card back.
    m_busy = false;
    if (m_progress)
        m_progress->closeRoute();
    // After a failure the list is empty, so no calendar is ticked as a target.
    showImported(targets);
    if (failed) {
        showErrorSnackBar(m_context, message);
    } else if (skipped.isEmpty()) {
        showAppSnackBar(m_context, message, QColor::fromRgba(Theme::palette().noticeBackground),
                        doneDurationMs);
    } else {
        // With 11 skipped entries the alert lists 8 and adds "… and 3 more"; with exactly 8 there
        // is no extra line.
        QStringList lines = skipped.mid(0, skippedShown);
        if (skipped.size() > skippedShown)
            lines.append(QStringLiteral("… and %1 more").arg(skipped.size() - skippedShown));
        auto ask = AlertQuestion::ask(m_context, QStringLiteral("Calendar file imported"),
                                      message + QStringLiteral(".\n\nSkipped:\n• ") +
                                          lines.join(QStringLiteral("\n• ")),
                                      {{QStringLiteral("OK"), Theme::palette().accent, true}});
        // finished() waits for this alert to be answered, whereas the snack bars do not hold it
        // back.
        co_await ask;
        if (!self)
            co_return;
    }
    emit finished();
}

void CalendarFileActions::showImported(const QStringList& calendarIds) {
    // What the notice counts is in view: the target calendars are ticked, the others as they
    // were (all of them while nothing was chosen yet).
    EventsProvider& events = m_stores.events();
    QStringList all;
    for (const CalendarModel& calendar : m_stores.calendars().calendars())
        all.append(calendar.id);
    // The targets are appended so that one the provider does not list yet is covered too; an id
    // found in both lists simply occurs twice.
    events.initializeCalendarSelection(all + calendarIds);
    for (const QString& id : calendarIds)
        events.ensureCalendarSelected(id);
}

// An empty list of names is what the answer "All" passes to the transfer. With onlyShown, finding
// no shown calendar therefore has to be an error, or the file would be asked for with the same
// list as for all of them.
QCoro::Task<> CalendarFileActions::exportCalendars(QString path, bool onlyShown) {
    QPointer self(this);
    QString message;
    QString failure;
    try {
        QStringList names;
        if (onlyShown) {
            // The selection holds ids but the transfer takes names; a selected id with no calendar
            // behind it drops out here.
            const QStringList shown = m_stores.events().selectedCalendarIds();
            for (const CalendarModel& calendar : m_stores.calendars().calendars())
                if (shown.contains(calendar.id))
                    names.append(calendar.name);
            if (names.isEmpty())
                throw AppError(QStringLiteral("No calendar is shown"));
        }
        auto write = m_transfer->exportFile(path, names);
        const int count = co_await write;
        // Both places are filled in one pass, so a path that itself contains "%1" stays as it is.
        message = QStringLiteral("Exported %1 to %2")
                      .arg(ImportReport::eventCount(count), QDir::toNativeSeparators(path));
    } catch (const Error& error) {
        failure = QStringLiteral("Error exporting calendars: ") + error.text();
    }
    if (!self)
        co_return;
    if (failure.isEmpty())
        showAppSnackBar(m_context, message, QColor::fromRgba(Theme::palette().noticeBackground),
                        doneDurationMs);
    else
        showErrorSnackBar(m_context, failure);
    emit finished();
}

// The PDF is rendered in full before the first await, so m_printing is used while this object
// certainly exists. Only the writing of the finished bytes is awaited.
QCoro::Task<> CalendarFileActions::saveYearAsPdf(QString path, YearPrintOptions options) {
    QPointer self(this);
    const QByteArray pdf = m_printing.renderPdf(options.year, options.paper);
    QString error;
    try {
        auto save = CalendarFileTransfer::saveFile(path, pdf);
        co_await save;
    } catch (const Error& failure) {
        error = failure.text();
    }
    if (!self)
        co_return;
    if (error.isEmpty())
        showAppSnackBar(
            m_context,
            QStringLiteral("Saved %1 as %2").arg(options.year).arg(QDir::toNativeSeparators(path)),
            QColor::fromRgba(Theme::palette().noticeBackground), doneDurationMs);
    else
        showErrorSnackBar(m_context, QStringLiteral("Error saving the PDF: ") + error);
    emit finished();
}

void CalendarFileActions::printYear(QPrinter& printer, int year) {
    m_printing.print(printer, year);
    // A printer that writes PDF is named in the notice by its output file, any other by its
    // printer name.
    const QString where = printer.outputFormat() == QPrinter::PdfFormat
                              ? QDir::toNativeSeparators(printer.outputFileName())
                              : printer.printerName();
    showAppSnackBar(m_context, QStringLiteral("Sent %1 to %2").arg(year).arg(where),
                    QColor::fromRgba(Theme::palette().noticeBackground), doneDurationMs);
    emit finished();
}

// Any value other than import or export gets the PDF request, and only that one uses the year:
// 2031 suggests "Lumera 2031.pdf".
FileDialogs::Request CalendarFileActions::fileRequest(const QString& value, int year) {
    if (value == importValue)
        return {QFileDialog::AcceptOpen,
                QStringLiteral("Import calendar file"),
                {},
                {QStringLiteral("iCalendar files (*.ics *.ical *.ifb *.icalendar)"),
                 QStringLiteral("All files (*)")},
                {}};
    if (value == exportValue)
        return {QFileDialog::AcceptSave,
                QStringLiteral("Export calendars"),
                QStringLiteral("Lumera.ics"),
                {QStringLiteral("iCalendar files (*.ics)")},
                QStringLiteral("ics")};
    return {QFileDialog::AcceptSave,
            QStringLiteral("Save the year as PDF"),
            QStringLiteral("Lumera %1.pdf").arg(year),
            {QStringLiteral("PDF documents (*.pdf)")},
            QStringLiteral("pdf")};
}

QCoro::Task<> CalendarFileActions::chooseAndImport() {
    QPointer self(this);
    const QString path = FileDialogs::ask(m_context, fileRequest(importValue));
    if (!self || path.isEmpty())
        co_return;
    auto import = importFile(path);
    co_await import;
}

QCoro::Task<> CalendarFileActions::chooseAndExport() {
    QPointer self(this);
    auto ask = AlertQuestion::ask(m_context, QStringLiteral("Export calendars"),
                                  QStringLiteral("Which calendars go into the file?"),
                                  {{QStringLiteral("Cancel"), Theme::palette().textSecondary},
                                   {QStringLiteral("Shown"), Theme::palette().accent},
                                   {QStringLiteral("All"), Theme::palette().accent, true}});
    const int answer = co_await ask;
    // The answer is the button's index: 0 is Cancel, 1 Shown, 2 All. Everything below 1 ends the
    // export, and 1 becomes onlyShown further down.
    if (!self || answer < 1)
        co_return;
    const QString path = FileDialogs::ask(m_context, fileRequest(exportValue));
    if (!self || path.isEmpty())
        co_return;
    auto write = exportCalendars(path, answer == 1);
    co_await write;
}

QCoro::Task<> CalendarFileActions::chooseAndPrint() {
    QPointer self(this);
    // Without a yearInView callback the card starts at the current year.
    const int year = m_printing.yearInView ? m_printing.yearInView() : Clock::today().year();
    auto ask = YearPrintCard::ask(m_context, year, YearPrintOptions::localPaper());
    const std::optional<YearPrintOptions> options = co_await ask;
    if (!self || !options)
        co_return;
    if (options->target == YearPrintOptions::Target::Printer) {
        choosePrinterAndPrint(*options);
        co_return;
    }
    const QString path = FileDialogs::ask(m_context, fileRequest(printValue, options->year));
    if (!self || path.isEmpty())
        co_return;
    auto save = saveYearAsPdf(path, *options);
    co_await save;
}

// Runs without suspending, so the caller's options stay valid throughout. The page is set up
// before the dialog opens, which lets the user start from the chosen paper: A4 landscape, 297 by
// 210 mm, keeps 281 by 194 mm inside the 8 mm margins.
void CalendarFileActions::choosePrinterAndPrint(const YearPrintOptions& options) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::number(options.year));
    printer.setCreator(QStringLiteral("Lumera"));
    printer.setPageLayout(
        QPageLayout(options.paper, QPageLayout::Landscape,
                    QMarginsF(printMarginMm, printMarginMm, printMarginMm, printMarginMm),
                    QPageLayout::Millimeter));
    QPointer self(this);
    QPrintDialog dialog(&printer, m_context ? m_context->window() : nullptr);
    dialog.setWindowTitle(QStringLiteral("Print the year %1").arg(options.year));
    // exec() runs its own event loop, so self is tested after it, even when the dialog was
    // accepted.
    if (dialog.exec() != QDialog::Accepted || !self)
        return;
    printYear(printer, options.year);
}
