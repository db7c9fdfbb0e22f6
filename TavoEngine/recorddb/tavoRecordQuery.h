#pragma once
// Where-queries and quick lookups over a record database.
//
// A where-query is a tokenised line (CConsoleArgs) read from a start index k:
//
//   <type> [where <field> <op> <value> [<field> <op> <value> ...]]
//
// Token k is the type name, compared by exact name hash with each record's
// name. When token k+1 is "where" (any case) and at least one whole triple
// follows, a record of the type matches only when every whole triple passes;
// otherwise the type alone decides. A trailing part-triple is ignored.
//
// A triple: the field is the record's key field for "$keyfield" (any case),
// else the field of that exact name; a record without the field fails. With
// c = field.CompareText(value) (strings compare case-sensitively, vectors
// always say equal) the operators, any case, are
//   =  c == 0     !=  c != 0     >  c > 0     <  c < 0     >=  c >= 0
//   <= c <= 0     like  the field's text matches the value as a pattern
// and any other operator passes.
//
// "like" patterns ignore case, '?' stands for any one character, and a '*'
// may stand at the start and/or the end: "" or "*" match all, "*x*" contains
// x, "*x" ends with x, "x*" starts with x, "x" equals x (wildcardMatch,
// tavoString.h).
//
// Walking: templates never match and their children are not searched; a
// recursive query visits a record before its children, children in order,
// so results come parent first.
//
// Quick lookups: `CRecord::BuildQuickRecordLookup` (tavoRecord.h) empties the
// root's index, runs a query on the root and indexes every record found by
// nameHash of its key field's text (a record without the key field has the
// key ""; a key field that is not a string is keyed by its ToString). A hash already in the index is a fatal error naming both records:
// the game cannot run with two records under one key. Each indexed record
// keeps its key hash in `lookupKey`, and `QuickLookup` counts its uses.
//
// Main thread only; queries walk the whole tree and are for loading time.

#include <vector>

class CConsoleArgs;
class CRecord;

// Appends the records under (and including) record that match the query
// from token `start` to results, in visiting order; children are searched
// only when recursive. True when at least one record matched.
bool recordWhere(CRecord* record, const CConsoleArgs& query, int start,
                 std::vector<CRecord*>& results, bool recursive);

// One triple tested on one record (the operator rules above).
bool recordTestCondition(const CRecord& record, const char* field, const char* op, const char* value);

// The "like" rule: text matched against a pattern of at most 127 characters.
bool recordLikeMatch(const char* text, const char* pattern);
