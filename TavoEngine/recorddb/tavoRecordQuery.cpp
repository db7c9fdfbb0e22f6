/*
 * Finds records by type and field conditions, and builds and reads the hash index of a root. The
 * tokens of a query are turned once into a Query with hashed field names, and walk tests that
 * against the records it visits. Query holds the pointers that Arg returns, so the CConsoleArgs
 * has to outlive the walk. BuildQuickRecordLookup runs such a query over the whole tree to fill
 * quickLookup, and QuickLookup only reads what the last build left there.
 */
#include "TavoEngine/recorddb/tavoRecordQuery.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

constexpr size_t kMaxLikePattern = 127;

// The field a triple names, read once: the key field, or the field of an
// exact name hash.
struct FieldRef {
    bool     keyField = false;
    uint32_t hash     = 0;
};

FieldRef fieldRef(const char* field) {
    if (strcasecmp(field, "$keyfield") == 0)
        return {true, 0};
    return {false, nameHash(field)};
}

const CBaseType* findField(const CRecord& record, const FieldRef& ref) {
    return ref.keyField ? record.FindKeyField() : record.FindProperty(ref.hash);
}

// A triple whose field is already found (the operator rules of the header).
bool testField(const CBaseType* target, const char* op, const char* value) {
    // A missing field fails under every operator, so even "!=" does not find records that lack the
    // field.
    if (target == nullptr)
        return false;
    if (strcasecmp(op, "like") == 0)
        return recordLikeMatch(target->ToString().c_str(), value);

    const int c = target->CompareText(value);
    if (std::strcmp(op, "=") == 0)  return c == 0;
    if (std::strcmp(op, "!=") == 0) return c != 0;
    if (std::strcmp(op, ">") == 0)  return c > 0;
    if (std::strcmp(op, "<") == 0)  return c < 0;
    if (std::strcmp(op, ">=") == 0) return c >= 0;
    if (std::strcmp(op, "<=") == 0) return c <= 0;
    return true;   // an operator the language does not know does not exclude
}

struct Condition {
    FieldRef    field;
    const char* op;
    const char* value;
};

// One query, read once: the type hash and its conditions, each field name
// hashed once for the whole walk rather than for every record of the type.
struct Query {
    bool                   hasType  = false;
    uint32_t               typeHash = 0;
    std::vector<Condition> conditions;
};

Query makeQuery(const CConsoleArgs& args, int start) {
    Query q;
    // Without a type token hasType stays false, and such a query matches no record at all.
    if (start >= 0 && start < args.tokenCount) {
        q.hasType  = true;
        q.typeHash = nameHash(args.Arg(start));
        // From start 0, "T where f = v" has 5 tokens, and 5 > 4 lets its triple be read; "T where
        // f =" has 4 and falls back to the type alone. With 7 tokens the loop takes i = 2 and
        // stops at i = 5, since 5 + 2 is not below 7.
        if (args.ArgIs(start + 1, "where") && args.tokenCount > start + 4) {
            for (int i = start + 2; i + 2 < args.tokenCount; i += 3)   // tokens within the count
                q.conditions.push_back({fieldRef(args.Arg(i)), args.Arg(i + 1), args.Arg(i + 2)});
        }
    }
    return q;
}

bool matches(const CRecord& record, const Query& q) {
    if (!q.hasType || record.hash != q.typeHash)
        return false;
    for (const Condition& c : q.conditions) {
        if (!testField(findField(record, c.field), c.op, c.value))
            return false;
    }
    return true;
}

bool walk(CRecord* record, const Query& q, std::vector<CRecord*>& results, bool recursive) {
    if (record->isTemplate != 0)
        return false;
    bool found = false;
    if (matches(*record, q)) {
        results.push_back(record);
        found = true;
    }
    if (recursive) {
        // The call to walk stands left of the || so that a match in an earlier child cannot
        // short-circuit the search of the later ones.
        for (CRecord* child : record->children)
            found = walk(child, q, results, recursive) || found;
    }
    return found;
}

}  // namespace

bool recordLikeMatch(const char* text, const char* pattern) {
    if (pattern == nullptr)
        return true;
    // A closing '*' beyond the limit is cut off with the rest, so an overlong "starts with"
    // pattern is compared as if it had no '*' at its end.
    const std::string cut(pattern, std::min(std::strlen(pattern), kMaxLikePattern));
    return wildcardMatch(text != nullptr ? text : "", cut.c_str());
}

bool recordTestCondition(const CRecord& record, const char* field, const char* op, const char* value) {
    if (field == nullptr || op == nullptr || value == nullptr)
        return false;
    return testField(findField(record, fieldRef(field)), op, value);
}

bool recordWhere(CRecord* record, const CConsoleArgs& query, int start,
                 std::vector<CRecord*>& results, bool recursive) {
    if (record == nullptr)
        return false;
    return walk(record, makeQuery(query, start), results, recursive);
}

void CRecord::BuildQuickRecordLookup(const char* query, const char* keyFieldName) {
    quickLookup.clear();
    const char* queryText = query != nullptr ? query : "";
    const char* keyName   = keyFieldName != nullptr ? keyFieldName : "";

    CConsoleArgs          args(queryText);
    std::vector<CRecord*> found;
    recordWhere(this, args, 0, found, true);

    const uint32_t keyHash = nameHash(keyName);
    for (CRecord* record : found) {
        // The key is meant to be a string field; any other type is keyed by
        // its text so that it still indexes rather than reading a wrong type.
        const CBaseType*  keyField = record->FindProperty(keyHash);
        // The text is taken before this record's references are resolved below, so the key hash
        // does not reflect what that step fills in. Records without the key field share the empty
        // text, so a second one of them collides.
        const std::string keyText  = keyField != nullptr ? keyField->ToString() : std::string();
        const uint32_t    h        = nameHash(keyText.c_str());

        auto existing = quickLookup.find(h);
        // The test is on the hash alone: equal texts end here, and so would two different texts
        // that hash alike.
        if (existing != quickLookup.end()) {
            fatalError("false", "tavoRecord", 883, kHelpFiles,
                       " ** Hash/Name collision in CRecord::BuildQuickRecordLookup: %s.%s = %s\n\n"
                       "Hash 0x%lX conflict '%s' **",
                       queryText, keyName, keyText.c_str(), static_cast<unsigned long>(h),
                       existing->second->name.c_str());
        }
        quickLookup.emplace(h, record);
        // Records that an earlier build indexed and this one does not find keep their old
        // lookupKey.
        record->lookupKey = h;
        for (PropertyPair& pair : record->properties)
            pair.second->ResolveReferences(*record);
    }
}

CRecord* CRecord::QuickLookup(uint32_t keyHash) {
    auto at = quickLookup.find(keyHash);
    if (at == quickLookup.end())
        return nullptr;
    // The count goes up only on a hit. A record made by CopyFrom starts with its source's count,
    // not with zero.
    ++at->second->useCount;
    return at->second;
}

CRecord* CRecord::QuickLookupByName(const char* name) {
    if (name == nullptr)
        return nullptr;
    return QuickLookup(nameHash(name));
}
