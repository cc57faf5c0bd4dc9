#pragma once

#include <app/utils/errors.h>

#include <QString>

// A failure the server reported, by its SQLSTATE, as the app's database error codes.
// `message` is the server's primary message, without the details that quote values.
DatabaseError serverError(const char* sqlState, const QString& message);
// A call that got no answer within the program's time limit.
DatabaseError deadlineExceeded(int seconds);
// The server cannot be reached, or the connection was lost.
DatabaseError unavailable(const QString& server, const QString& reason);
