/*
 * Defines the --server option and takes the first connection string that is not empty.
 */
#include "server_choice.h"

#include <QSettings>

namespace ServerChoice {

QCommandLineOption option() {
    return QCommandLineOption(QStringLiteral("server"),
                              QStringLiteral("Keep the data on the PostgreSQL server <connection> "
                                             "(postgresql://...) instead of this machine."),
                              QStringLiteral("connection"));
}

QString chosen(const QCommandLineParser& parser) {
    // An empty value counts as not given and falls through to the next source. The parser must
    // already know the option and have parsed the arguments.
    QString fromCommandLine = parser.value(option());
    if (!fromCommandLine.isEmpty())
        return fromCommandLine;
    QString fromEnvironment = qEnvironmentVariable("LUMERA_SERVER");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Default QSettings depend on the application's names, so those must be set earlier.
    return QSettings().value(QStringLiteral("server/connection")).toString();
}

} // namespace ServerChoice
