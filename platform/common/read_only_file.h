#pragma once

#include <QString>
#include <string>

// How a SQLite file that this user may not write is opened for reading, without anything
// being created or changed beside it.
namespace ReadOnlyFile {

// Why the SQLite file at `path` can only be read: it, its log or its folder cannot be
// written (naming that place, "The data folder /x is read-only"); empty when it can be written.
QString reason(const QString& path);

// The URI that opens `path` for reading alone (open it with SQLite::OPEN_URI). Reading a
// write-ahead-logged file needs its log index, which a read-only folder cannot take: a file
// whose log holds no pages is read as immutable, one whose log holds pages reads that log
// as it is.
std::string uri(const QString& path);

} // namespace ReadOnlyFile
