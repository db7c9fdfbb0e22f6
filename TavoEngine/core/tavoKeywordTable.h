#pragma once
// Keyword tables: name hash -> small integer.
//
// Console commands map their sub-command words to case numbers, property
// tables map property names to indices, file readers map keywords to token
// codes. A table is usually filled once from a static initialiser (the texts
// need not be kept) and then only searched. Search is linear from the first
// pair and the first match wins, so a later duplicate is never found.
// `AddName`/`FindName` use the folding hash, so text lookups ignore the case
// of A-Z. Absent hashes give the owner's default value and index == Count().

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoHash.h"

class CKeywordTable {
public:
    struct Result {
        int32_t value;
        int32_t index;   // position of the match, or Count() when absent
    };

    CKeywordTable() = default;
    CKeywordTable(std::initializer_list<std::pair<const char*, int32_t>> names, int32_t defaultValue);

    void    Reserve(int n)                             { pairs_.reserve(static_cast<size_t>(n)); }
    void    Add(uint32_t hash, int32_t value)          { pairs_.push_back({hash, value}); }
    void    AddName(const char* name, int32_t value)   { Add(nameHashNoCase(name), value); }
    Result  Find(uint32_t hash) const;
    Result  FindName(const char* name) const           { return Find(nameHashNoCase(name)); }
    int32_t Value(uint32_t hash) const                 { return Find(hash).value; }
    int32_t ValueOfName(const char* name) const        { return FindName(name).value; }

    int32_t Count() const                              { return static_cast<int32_t>(pairs_.size()); }
    int32_t DefaultValue() const                       { return defaultValue_; }
    void    SetDefaultValue(int32_t v)                 { defaultValue_ = v; }

private:
    struct Pair {
        uint32_t hash;
        int32_t  value;
    };
    std::vector<Pair> pairs_;
    int32_t           defaultValue_ = 0;
};
