/*
 * Adds the restore option to the shared parser and carries it out when asked. The run first makes
 * sure that no other instance holds the data folder, then picks the backup, describes it, swaps it
 * in and reports on stdout. Each failure it handles becomes a message on stderr and exit status 1.
 */
#include "restore_command.h"

#include "single_instance.h"

#include <app/utils/clock.h>
#include <app/utils/errors.h>
#include <platform/sqlite/database_backups.h>

#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

namespace {

const QString optionName = QStringLiteral("restore-backup");

int fail(const QString& message) {
    QTextStream(stderr) << message << Qt::endl;
    return 1;
}

} // namespace

void RestoreCommand::addOptionTo(QCommandLineParser& parser) {
    parser.addOption({optionName, QStringLiteral("Put a backup (the newest, or [file]) in place of "
                                                 "the data, keep the old file aside, and exit.")});
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The backup to restore (with --restore-backup)."),
                                 QStringLiteral("[file]"));
}

bool RestoreCommand::isAsked(const QCommandLineParser& parser) {
    return parser.isSet(optionName);
}

std::optional<int> RestoreCommand::runIfAsked(const QCommandLineParser& parser,
                                              const QString& dataDir) {
    if (!isAsked(parser))
        return std::nullopt;
    // A running Lumera keeps the file open: it must not be replaced under it.
    SingleInstance running(dataDir);
    // When this takes the folder's lock, the local object keeps it until the function returns, so
    // a launch during the restore finds the folder held.
    if (running.notifyRunningInstance())
        return fail(QStringLiteral("Lumera is running with this data folder: quit it first."));
    const QString databasePath = QDir(dataDir).absoluteFilePath(QStringLiteral("lumera.db"));
    const DatabaseBackups backups(databasePath);
    // A given file is resolved against the current directory, not against the data folder.
    const QString backup = parser.positionalArguments().isEmpty()
                               ? backups.latest()
                               : QFileInfo(parser.positionalArguments().first()).absoluteFilePath();
    if (backup.isEmpty())
        return fail(QStringLiteral("There is no backup in %1.").arg(backups.folder()));
    // If describe() throws, restore() is never reached and the error text is printed instead.
    try {
        // Compared before the file it replaces goes aside.
        const QString compared = backups.describe(backup);
        const QString aside = backups.restore(backup, Clock::now());
        // The returned path is checked on disk, because a data folder without a database has
        // nothing to keep aside.
        const QString kept = QFileInfo::exists(aside)
                                 ? QStringLiteral("The file it replaced is kept as %1").arg(aside)
                                 : QStringLiteral("There was no file in its place.");
        // All four texts go in with one arg() call, so a "%1" inside a path is not taken for a
        // placeholder.
        QTextStream(stdout) << QStringLiteral("Restored %1 from %2.\n%3\n%4")
                                   .arg(databasePath, backup, kept, compared)
                            << Qt::endl;
        return 0;
    } catch (const std::exception& e) {
        return fail(errorText(e));
    }
}
