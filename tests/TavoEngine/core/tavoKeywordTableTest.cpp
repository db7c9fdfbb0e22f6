/*
 * Checks a table that finds a keyword's value and position by hash, with names folded to one case
 * first and the earliest of equal entries winning. A miss gives the default value and the entry
 * count as its index.
 */
#include <gtest/gtest.h>

#include "TavoEngine/core/tavoKeywordTable.h"

namespace {

TEST(KeywordTable, EmptyTableGivesDefaultAndIndexZero) {
    CKeywordTable t;
    t.SetDefaultValue(-1);
    for (uint32_t h : {0u, 1u, 0xFFFFFFFFu, nameHashNoCase("set")}) {
        const CKeywordTable::Result r = t.Find(h);
        EXPECT_EQ(r.value, -1);
        EXPECT_EQ(r.index, 0);
    }
}

TEST(KeywordTable, NameLookupsFoldCaseButExactHashesDoNot) {
    // "Get" is stored under the hash of "get".
    CKeywordTable t({{"set", 1}, {"Get", 2}, {"toggle", 3}}, -1);
    EXPECT_EQ(t.FindName("SET").value, 1);
    EXPECT_EQ(t.FindName("set").index, 0);
    EXPECT_EQ(t.FindName("get").value, 2);
    EXPECT_EQ(t.FindName("TOGGLE").index, 2);
    // Built from folded hashes: the exact hash of a mixed-case word is absent.
    const CKeywordTable::Result r = t.Find(nameHash("Get"));
    EXPECT_EQ(r.value, -1);
    EXPECT_EQ(r.index, t.Count());
}

TEST(KeywordTable, FirstDuplicateWins) {
    CKeywordTable t;
    t.SetDefaultValue(-1);
    t.AddName("dup", 7);
    t.AddName("DUP", 8);
    // Add takes a finished hash; "other" is all lower case, so its exact and folded hashes agree.
    t.Add(nameHashConst("other"), 9);
    EXPECT_EQ(t.Count(), 3);
    EXPECT_EQ(t.FindName("dup").value, 7);
    EXPECT_EQ(t.FindName("dup").index, 0);
    EXPECT_EQ(t.Find(nameHash("other")).value, 9);
}

}  // namespace
