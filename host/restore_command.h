#pragma once

#include <QString>
#include <optional>

class QCommandLineParser;

// `lumera [--data-dir FOLDER] --restore-backup [FILE]`: puts a backup (the newest one when
// no FILE is given) in place of the data folder's database, keeping the old file aside,
// says what it did and what the backup brings back and loses, and exits without opening a
// window.
class RestoreCommand {
public:
    static void addOptionTo(QCommandLineParser& parser);
    static bool isAsked(const QCommandLineParser& parser);
    // The exit status when the command was asked for; nothing otherwise.
    static std::optional<int> runIfAsked(const QCommandLineParser& parser, const QString& dataDir);
};
