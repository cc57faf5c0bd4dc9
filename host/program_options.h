#pragma once

#include "command_line_tasks.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

class QCoreApplication;

// Every option of `lumera` on one parser, and what they ask for. A command-line task (help,
// version, a restore, an import, an export, a print) opens no window, so it is told apart
// from the raw arguments before any application object exists: it must run without a
// display, over ssh or in a terminal without X.
class ProgramOptions {
public:
    enum class Needs {
        Window,   // a QApplication on the desktop's display
        Terminal, // a QCoreApplication: no display at all
        Painting, // a QApplication on the offscreen platform: the year printed to PDF
    };

    ProgramOptions();

    // From the program's own arguments, before the application object.
    Needs needs(int argc, char** argv);
    // Parses the application's arguments; answers --help and --version, or a bad argument,
    // and exits.
    void process(const QCoreApplication& app);

    QString dataDir() const;
    const QCommandLineParser& parser() const { return m_parser; }
    const CommandLineTasks& tasks() const { return m_tasks; }

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_dataDir;
    CommandLineTasks m_tasks;
};
