/*
 * Runs SQLite's integrity check on a connection, ends it early once an atomic flag is set, and
 * tells damage confined to one index, which can be rebuilt from its table, from damage elsewhere.
 */
#include "full_check.h"

#include <QStringList>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <sqlite3.h>

namespace {

const QString fieldIndex = QStringLiteral("fields_by_value");
// Findings listed at most: enough to tell a damaged index from damaged documents.
constexpr int maxFindings = 100;
// Virtual machine steps between looks at the stop flag.
constexpr int stepsBetweenLooks = 100000;

// SQLite ends such findings with the index's name: "row 12 missing from index fields_by_value"
// passes, the same text about another index does not.
bool namesOnlyFieldIndex(const QString& finding) {
    return finding.endsWith(QStringLiteral(" index ") + fieldIndex);
}

} // namespace

FullCheck checkFully(SQLite::Database& db, const std::atomic<bool>& stop) {
    sqlite3_progress_handler(
        db.getHandle(), stepsBetweenLooks,
        [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool>*>(&stop));
    FullCheck result;
    QStringList findings;
    try {
        SQLite::Statement check(db, "PRAGMA integrity_check(" + std::to_string(maxFindings) + ")");
        while (check.executeStep())
            findings.append(QString::fromStdString(check.getColumn(0).getString())
                                .remove(QStringLiteral("*** in database main ***"))
                                .simplified());
    } catch (const SQLite::Exception& e) {
        // A non-zero answer from the progress handler makes SQLite end the statement with this
        // code, so it says nothing about the file's soundness.
        if (e.getErrorCode() == SQLITE_INTERRUPT) {
            result.interrupted = true;
            return result;
        }
        // The error's text replaces the findings read so far and becomes the reported damage.
        findings = {QString::fromUtf8(e.what())};
    }
    sqlite3_progress_handler(db.getHandle(), 0, nullptr, nullptr);
    if (findings.isEmpty() || findings == QStringList{QStringLiteral("ok")})
        return result;
    result.damage = findings.join(QStringLiteral("; "));
    result.onlyFieldIndex = std::all_of(findings.begin(), findings.end(), namesOnlyFieldIndex);
    return result;
}

void rebuildFieldIndex(SQLite::Database& db) {
    db.exec("REINDEX " + fieldIndex.toStdString());
}
