#pragma once

#include <QString>
#include <SQLiteCpp/Database.h>

// How long a write waits for another program that holds the file's write lock.
inline constexpr int busyTimeoutMs = 5000;

// Opens the document file at `path` for one connection: creates it, private to the user,
// when it is missing; refuses, before anything is written to it, a file that is not a
// database, whose schema is damaged, or that belongs to another program; turns on
// write-ahead logging with full syncs and defensive mode; and brings the schema to the
// current version. A file, log or folder this user cannot write is opened read-only instead
// (sqlite3_db_readonly() tells), leaving every file beside it as it was; it must exist and
// hold the current schema. Throws a DatabaseError that names the file and the cause.
SQLite::Database openDocumentFile(const QString& path);
// A read-only connection for the checks beside the main one, opened as that one reads.
SQLite::Database openDocumentFileForChecks(const QString& path);

// What SQLite's structural check found wrong with the open file; empty when it is sound.
// Reads every page: run it off the UI thread.
QString structuralDamage(SQLite::Database& db);
