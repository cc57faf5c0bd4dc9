#pragma once

#include <app/models/value.h>

#include <QList>
#include <QString>
#include <optional>

// One edit waiting in the outbox for its sender, written before the edit was acknowledged
// to the user. Its changes take effect together, in their order.
struct OutboxEntry {
    struct Change {
        enum class Kind { Set, Patch, Delete };
        Kind kind = Kind::Set;
        QString collection;
        QString documentId;
        ValueMap data; // Set: the whole document; Patch: the keys set; Delete: none
        // The document as the edit started from, when known: the sender compares it with
        // what the other end holds now to find a change made there meanwhile.
        std::optional<ValueMap> base;
    };

    QString id;      // chosen when queued: the sender makes the write once per id
    QString sender;  // who sends it (the server, a calendar account)
    QString account; // the user it was made by: sent only while that user is signed in
    QList<Change> changes;
};

// What the sender made of an entry; an entry that is to be tried again later is none of them
// (its send throws instead).
struct OutboxOutcome {
    enum class Result {
        Sent,     // written (now or before), or found already there
        Conflict, // the other end had a newer version: its fields won where both changed
        Refused,  // the other end will never take it (bad input, no such document)
    };
    Result result = Result::Sent;
    QString code;    // Refused: the error code, as a DatabaseError has it
    QString message; // Conflict, Refused: what to tell the user
};
