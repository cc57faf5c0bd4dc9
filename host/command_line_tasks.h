#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

class PluginRegistry;

// What scripts can do to a data folder without a window, as the user who last signed in
// there, whether or not Lumera is running on it: import an iCalendar file, export
// calendars to one, and write the year as a PDF page.
class CommandLineTasks {
public:
    // Adds the options to `parser`, which must outlive this object.
    explicit CommandLineTasks(QCommandLineParser& parser);

    bool isRequested() const;
    // The requested task draws the year view's widgets on a PDF page: it needs a QApplication.
    bool paints() const;
    // Runs the requested task on `dataDir` and gives the exit code.
    int run(const QString& dataDir) const;

private:
    int importFile(PluginRegistry& registry) const;
    int exportFile(PluginRegistry& registry) const;
    int printPdf(PluginRegistry& registry) const;

    QCommandLineParser& m_parser;
    QCommandLineOption m_import;
    QCommandLineOption m_export;
    QCommandLineOption m_printPdf;
    QCommandLineOption m_calendar;
    QCommandLineOption m_year;
    QCommandLineOption m_paper;
};
