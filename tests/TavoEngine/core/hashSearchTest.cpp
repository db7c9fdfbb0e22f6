// Finding a readable name for a hash: every answer hashes to the value in
// the form asked for, starts with the prefix and uses only the alphabet.

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoHashSearch.h"

namespace {

// Each row's answer is judged by its hash and shape, not by one expected spelling: several names
// can share a 32-bit value, so the row built from "Lift" may be answered by another word.
TEST(HashSearch, TheAnswerHashesToTheValueAskedFor) {
    struct Case {
        const char* name;
        const char* prefix;
        uint32_t    value;
        bool        folded;
    };
    const Case cases[] = {
        {"exact, even prefix", "Node_", 0x1a96190cu, false},
        {"exact, odd prefix", "Key", 0x433d20b4u, false},
        {"exact, empty prefix", "", 0xfa0fc2d8u, false},
        {"folded, capitals in the prefix", "AnimEvent", 0x3d9bfedcu, true},
        {"folded, value of a known word", "", nameHashNoCase("Lift"), true},
        {"exact, the prefix itself", "Quorvel", nameHash("Quorvel"), false},
        {"exact, the empty name", "", nameHash(""), false},
    };
    // Folded rows are hashed again with nameHashNoCase, the others with nameHash. The alphabet
    // check starts after the prefix, since the caller's prefix is taken as it stands.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name;
        ASSERT_TRUE(hashSearchName(c.prefix, c.value, c.folded, kHashSearchAlphabet, 8, name));
        EXPECT_EQ(c.folded ? nameHashNoCase(name.c_str()) : nameHash(name.c_str()), c.value) << name;
        EXPECT_EQ(name.compare(0, std::string(c.prefix).size(), c.prefix), 0) << name;
        EXPECT_EQ(name.find_first_not_of(kHashSearchAlphabet, std::string(c.prefix).size()), std::string::npos)
            << name;
    }
}

TEST(HashSearch, TheShortestSuffixComesFirst) {
    std::string name;
    ASSERT_TRUE(hashSearchName("Pad", nameHash("Pad"), false, kHashSearchAlphabet, 8, name));
    EXPECT_EQ(name, "Pad");
    ASSERT_TRUE(hashSearchName("Pad", nameHash("Pad7"), false, "0123456789", 3, name));
    EXPECT_EQ(name, "Pad7");
}

// An empty alphabet leaves only "x" itself to try. With "ab" and at most 2 added characters there
// are 1 + 2 + 4 = 7 candidates, none with the wanted hash. Starting from "kept" shows that a
// failed search leaves the output string alone.
TEST(HashSearch, NoAnswerWithinTheLimits) {
    std::string name = "kept";
    EXPECT_FALSE(hashSearchName("x", nameHash("xyz"), false, "", 8, name));
    EXPECT_FALSE(hashSearchName("x", nameHash("x12345"), false, "ab", 2, name));
    EXPECT_EQ(name, "kept");
}

}  // namespace
