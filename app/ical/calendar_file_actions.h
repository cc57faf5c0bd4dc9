#pragma once

#include <app/ical/year_print_options.h>
#include <app/ui/file_dialogs.h>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

class AlertCard;
class CalendarFileTransfer;
class QLabel;
class QPrinter;
class QProgressBar;
class StoreScope;
class QWidget;

// The user's side of calendar files: "Import calendar file...", "Export calendars..." and
// "Print / Save as PDF..." of the user menu, and files dropped on the window. Asks for the
// file (the year and paper of a print, and a printer or a file for it), shows progress
// while a long import runs and tells how it went in a notice.
class CalendarFileActions : public QObject {
    Q_OBJECT
public:
    static inline const QString importValue = QStringLiteral("import");
    static inline const QString exportValue = QStringLiteral("export");
    static inline const QString printValue = QStringLiteral("print");
    // Imports that read or write more than this many events show their progress.
    static constexpr int progressFrom = 200;

    // The year on paper comes from the year view, which this feature does not know: the
    // screen that brings both together hands in how to draw it and which year is shown.
    struct YearPrinting {
        std::function<int()> yearInView;
        std::function<QByteArray(int year, const QPageSize& paper)> renderPdf;
        // Paints the year on the printer's page, on the paper it was set to.
        std::function<void(QPrinter& printer, int year)> print;
    };

    // `context` is the widget whose window shows the dialogs and notices. Without
    // `printing`, only import and export are offered (a file dropped on the window).
    CalendarFileActions(StoreScope& stores, QWidget* context, YearPrinting printing = {});
    ~CalendarFileActions() override;

    // Runs the menu item of `value` (one of the values above).
    void run(const QString& value);

    QCoro::Task<> importFile(QString path);
    QCoro::Task<> exportCalendars(QString path, bool onlyShown);
    QCoro::Task<> saveYearAsPdf(QString path, YearPrintOptions options);
    // Prints the year on a printer set up already (by the print dialog).
    void printYear(QPrinter& printer, int year);

    // What the file dialog of the menu item of `value` asks; `year` names a printed year.
    static FileDialogs::Request fileRequest(const QString& value, int year = 0);

    bool isBusy() const { return m_busy; }

signals:
    void finished(); // an action ended, well or not

private:
    QCoro::Task<> chooseAndImport();
    QCoro::Task<> chooseAndExport();
    QCoro::Task<> chooseAndPrint();
    void choosePrinterAndPrint(const YearPrintOptions& options);
    void showProgress(const QString& phase, int done, int total);
    // Ticks the calendars an import wrote to.
    void showImported(const QStringList& calendarIds);

    StoreScope& m_stores;
    YearPrinting m_printing;
    QPointer<QWidget> m_context;
    CalendarFileTransfer* m_transfer;
    bool m_busy = false;
    // Shown while a long import runs.
    QPointer<AlertCard> m_progress;
    QLabel* m_progressText = nullptr;
    QProgressBar* m_progressBar = nullptr;
};
