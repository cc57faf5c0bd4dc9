#pragma once

#include <app/utils/errors.h>

#include <QString>

// A failure the server reported, by its SQLSTATE, as the app's database error codes.
DatabaseError serverError(const char* sqlState, const QString& message);
// The server cannot be reached, or the connection was lost.
DatabaseError unavailable(const QString& server, const QString& reason);
