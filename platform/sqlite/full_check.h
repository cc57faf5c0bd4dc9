#pragma once

#include <QString>
#include <SQLiteCpp/Database.h>
#include <atomic>

// What SQLite's full check (integrity_check) found in an open file, beyond what the quick
// check at opening sees: it also compares every index with its table.
struct FullCheck {
    QString damage;              // empty when the file is sound
    bool onlyFieldIndex = false; // every finding is in the field index, which can be rebuilt
    bool interrupted = false;    // `stop` was set before the check ended
};

// Runs the full check on `db`, which should be a connection of its own (it reads every
// page); gives up soon after `stop` is set.
FullCheck checkFully(SQLite::Database& db, const std::atomic<bool>& stop);

// Rebuilds the field index from the fields it indexes.
void rebuildFieldIndex(SQLite::Database& db);
