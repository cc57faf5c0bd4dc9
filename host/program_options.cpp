/*
 * Builds one command-line parser and answers questions from it. needs() parses the raw arguments
 * to choose the kind of application object, then process() parses again through that object and
 * may end the program. The getters read whatever the latest parse left, so they mean nothing
 * before one of the two has run.
 */
#include "program_options.h"

#include "restore_command.h"

#include <platform/backend.h>
#include <platform/server_choice.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>

ProgramOptions::ProgramOptions()
    : m_help(m_parser.addHelpOption())
    , m_version(m_parser.addVersionOption())
    , m_dataDir(QStringLiteral("data-dir"), QStringLiteral("Keep the data in <folder>."),
                QStringLiteral("folder"))
    , m_tasks(m_parser) {
    m_parser.setApplicationDescription(QStringLiteral("Lumera: see your entire year at a glance."));
    m_parser.addOption(m_dataDir);
    RestoreCommand::addOptionTo(m_parser);
    m_parser.addOption(ServerChoice::option());
}

ProgramOptions::Needs ProgramOptions::needs(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Qt's own window options are single-dash words (-platform, -style, -reverse) that only
    // the window's application takes; any other bad argument is told in the terminal.
    if (!m_parser.parse(arguments)) {
        // The program's own name is skipped. "-style" passes the test, while "-x" is too short and
        // "--bad" has two dashes, so those go to the terminal.
        const bool qtOption = std::any_of(arguments.begin() + 1, arguments.end(), [](auto& a) {
            return a.size() > 2 && a.startsWith(u'-') && !a.startsWith(QStringLiteral("--"));
        });
        return qtOption ? Needs::Window : Needs::Terminal;
    }
    // Asked before the terminal options: a painting task given together with --help still answers
    // Painting.
    if (m_tasks.paints())
        return Needs::Painting;
    const bool terminal = m_parser.isSet(m_help) || m_parser.isSet(QStringLiteral("help-all")) ||
                          m_parser.isSet(m_version) || RestoreCommand::isAsked(m_parser) ||
                          m_tasks.isRequested();
    return terminal ? Needs::Terminal : Needs::Window;
}

void ProgramOptions::process(const QCoreApplication& app) {
    m_parser.process(app);
}

// A relative folder is resolved against the current directory at the time of the call: "data" in
// /home/me gives /home/me/data.
QString ProgramOptions::dataDir() const {
    return QDir(m_parser.isSet(m_dataDir) ? m_parser.value(m_dataDir) : Backend::defaultDataDir())
        .absolutePath();
}
