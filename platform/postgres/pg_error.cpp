/*
 * Turns failures into DatabaseError values with a short code for the program and a sentence for
 * the user. serverError() looks the SQLSTATE up in meaningOf(), while the other two functions
 * build errors for calls that brought no SQLSTATE. Callers branch on the codes: the outbox sender
 * takes "already-exists" as a sign that an entry was sent before.
 */
#include "pg_error.h"

#include <QByteArray>

namespace {

struct Meaning {
    const char* code;
    const char* summary;
};

Meaning meaningOf(const QByteArray& state) {
    if (state == "28000" || state == "28P01")
        return {"unauthenticated", "You are signed out: the session has ended"};
    if (state == "23505")
        return {"already-exists", "The document already exists"};
    if (state == "42501")
        return {"permission-denied", "The server refused the operation"};
    // 23514: a name or id too long for the server; 54000: a value too large for an index.
    if (state == "22P05" || state == "22021" || state == "22P02" || state == "22023" ||
        state == "23514" || state == "54000")
        return {"invalid-argument", "The server cannot store this value"};
    // A lock waited for, or a statement run, longer than the server allows.
    if (state == "55P03" || state == "57014")
        return {"deadline-exceeded", "The server did not answer in time; try again"};
    if (state == "40001" || state == "40P01")
        return {"aborted", "The write met another one; try again"};
    // The class tests must follow the exact ones: 57014 also starts with 57 but means a timeout,
    // while 57P01 falls through to "unavailable".
    if (state.startsWith("53"))
        return {"resource-exhausted", "The server is out of resources"};
    if (state.startsWith("08") || state.startsWith("57"))
        return {"unavailable", "The server cannot be reached"};
    return {"internal", "The server failed"};
}

} // namespace

DatabaseError serverError(const char* sqlState, const QString& message) {
    // A null state becomes an empty one, which matches no test and ends as "internal".
    const Meaning meaning = meaningOf(QByteArray(sqlState ? sqlState : ""));
    return DatabaseError(
        QString::fromLatin1(meaning.code),
        QStringLiteral("%1: %2").arg(QLatin1String(meaning.summary), message.trimmed()));
}

DatabaseError unavailable(const QString& server, const QString& reason) {
    return DatabaseError(QStringLiteral("unavailable"),
                         QStringLiteral("The server %1 cannot be reached (%2); Lumera keeps "
                                        "trying to connect.")
                             .arg(server, reason));
}

DatabaseError deadlineExceeded(int seconds) {
    return DatabaseError(
        QStringLiteral("deadline-exceeded"),
        QStringLiteral("The server did not answer within %1 s; try again.").arg(seconds));
}
