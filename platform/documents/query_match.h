#pragma once

#include <app/models/document_snapshot.h>
#include <app/services/document_database.h>

// What a query matches, the same for every backend; each backend turns it into its own
// search. Equality is typed (true is not 1, "1" is not 1) against a null, a boolean, an
// integer, a string or a timestamp. A range compares integers with integers and strings
// with strings (by their UTF-8 bytes); a document whose field is missing or of another
// type fails it.
namespace QueryMatch {

// Throws DatabaseError "invalid-argument" for a query no backend runs: an empty collection
// or field name, an array, a map or a server timestamp to equal, a range with a value
// other than an integer or a string, or a negative limit.
void check(const Query& query);

bool matches(const Query& query, const ValueMap& data);
// Whether `a` comes before `b` in the query's order (its order field, then the id), for
// documents read without it.
bool before(const Query& query, const DocumentSnapshot& a, const DocumentSnapshot& b);

} // namespace QueryMatch
