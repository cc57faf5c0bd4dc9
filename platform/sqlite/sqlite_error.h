#pragma once

#include <app/utils/errors.h>

#include <SQLiteCpp/Exception.h>

// The DatabaseError for a failed SQLite call on the file at `path`: a code the app can tell
// apart ("unavailable" for locked or unreadable files, "data-loss" for damaged ones,
// "resource-exhausted" for a full disk) and a message that names the cause and the file.
DatabaseError sqliteError(const SQLite::Exception& error, const QString& path);
