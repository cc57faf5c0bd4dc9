#pragma once

#include <QString>
#include <SQLiteCpp/Database.h>

// Opens the document file at `path` for one connection: creates it, private to the user,
// when it is missing; refuses a file that is not a database, or whose schema is damaged,
// before anything is written to it; turns on write-ahead logging with full syncs and
// defensive mode; and brings the schema to the current version. Throws a DatabaseError
// that names the file and the cause.
SQLite::Database openDocumentFile(const QString& path);
