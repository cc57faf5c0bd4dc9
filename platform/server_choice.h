#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

// Which backend the program uses: a PostgreSQL server named by a connection string
// (postgresql://... or key=value form) from --server, else LUMERA_SERVER, else the setting
// `server/connection`; without any, the embedded SQLite database.
namespace ServerChoice {

QCommandLineOption option();
// The connection string, or empty for the embedded database.
QString chosen(const QCommandLineParser& parser);

} // namespace ServerChoice
