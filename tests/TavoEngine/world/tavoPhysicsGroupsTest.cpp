// Collision groups: the groups file, group parsing and the masks.

#include "tests/TavoEngine/world/physicsTestUtil.h"

namespace {

using phys_test::PhysicsTest;

class PhysicsGroupsTest : public PhysicsTest {
protected:
    void Load(const std::string& text) {
        phys_test::mountFiles({{kCollisionGroupsFile, text}});
        physLoadCollisionGroups();
    }
};

// Each line of the fixture shows one rule of the file.
const char* const kGroupsFixture =
    "group A 0\n"
    "group B 1\n"
    "group C 2\n"
    "group A 9\n"                     // a repeated name keeps its first index
    "group Bad 3 4\n"                 // 4 tokens: not a definition
    "group Big 40\n"                  // no range test on the index
    "groupAlias B Bee\n"
    "groupAlias 5 Five\n"
    "groupAlias Nowhere Zero\n"       // undefined group: the alias names 0
    "groupAlias C A\n"                // already a name: ignored
    "dontCollide A B\n"
    "dontCollide C C\n"               // C stops colliding with itself
    "dontCollide B Later\n"           // Later is not defined yet: nothing
    "group Later 6\n"
    "dontCollide Big A\n"             // Big has no bit and no mask entry
    "dontCollide Nowhere A\n"         // first group undefined: nothing
    "groupMask m1 A C Nope\n"         // Nope is skipped
    "groupMask m1 B\n"                // a repeated mask keeps its first set
    "groupMask m2 Big\n";             // Big has no bit

TEST_F(PhysicsGroupsTest, TheFileDefinesNamesAliasesAndMasks) {
    Load(kGroupsFixture);

    struct Case {
        const char* text;
        bool        ok;
        int         index;
    };
    const Case cases[] = {
        {"A", true, 0},       {"B", true, 1},       {"C", true, 2},      {"Bee", true, 1},
        {"Five", true, 5},    {"Zero", true, 0},    {"Later", true, 6},  {"Big", true, 40},
        {"Bad", false, 0},    {"Nope", false, 0},   {"a", false, 0},     {"31", true, 31},
        {"0", true, 0},       {"32", false, 0},     {"-1", false, 0},    {"", true, 0},
    };
    for (const Case& c : cases) {
        int index = -7;
        EXPECT_EQ(physParseGroup(c.text, &index), c.ok) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
        EXPECT_EQ(physGroupIndexByName(c.text), c.index) << c.text;
    }

    const uint32_t all = kPhysAllGroups;
    EXPECT_EQ(physGroupCollideMask(0), all & ~0x2u);             // A lost B
    EXPECT_EQ(physGroupCollideMask(1), all & ~0x1u);             // B lost A
    EXPECT_EQ(physGroupCollideMask(2), all & ~0x4u);             // C lost itself
    EXPECT_EQ(physGroupCollideMask(6), all);                     // Later untouched
    EXPECT_EQ(physGroupCollideMask(40), all);
    EXPECT_EQ(physGroupCollideMask(-1), all);
    EXPECT_EQ(physGroupCollideMaskByName("Bee"), all & ~0x1u);
    EXPECT_EQ(physGroupCollideMaskByName("Nope"), physGroupCollideMask(0));
    EXPECT_EQ(physGroupCollideMaskByName("Big"), all);

    EXPECT_EQ(physGroupMaskByName("m1"), 0x5u);
    EXPECT_EQ(physGroupMaskByName("m2"), 0u);
    EXPECT_EQ(physGroupMaskByName("M1"), all);                   // names are exact
    EXPECT_EQ(physGroupMaskByName("none"), all);
}

TEST_F(PhysicsGroupsTest, WithAnEmptyOrMissingFileEveryGroupCollidesAndNoNameParses) {
    const char* const texts[] = {"", nullptr};
    for (const char* text : texts) {
        physResetCollisionGroups();
        if (text != nullptr)
            Load(text);
        else
            physLoadCollisionGroups();
        int index = 3;
        EXPECT_FALSE(physParseGroup("World", &index));
        EXPECT_EQ(index, 0);
        for (int g = 0; g < kPhysGroupCount; ++g)
            EXPECT_EQ(physGroupCollideMask(g), kPhysAllGroups);
        EXPECT_EQ(physGroupMaskByName("supportSeg"), kPhysAllGroups);
    }
}

TEST_F(PhysicsGroupsTest, UnknownLinesAreReportedAndSkipped) {
    Load("group A 0\nfrobnicate A\ngroup B 1\n");
    EXPECT_NE(lastConsoleReport().find("physics_collisionGroups_script"), std::string::npos);
    EXPECT_NE(lastConsoleReport().find("frobnicate"), std::string::npos);
    EXPECT_EQ(physGroupIndexByName("B"), 1);
}

TEST_F(PhysicsGroupsTest, ReloadingForgetsNamesButKeepsClearedBits) {
    Load("group A 0\ngroup B 1\ndontCollide A B\ngroupMask m A\n");
    Load("group Other 3\n");
    EXPECT_FALSE(physParseGroup("A", nullptr));
    EXPECT_EQ(physGroupMaskByName("m"), kPhysAllGroups);
    EXPECT_EQ(physGroupCollideMask(0), kPhysAllGroups & ~0x2u);
}

// The game's own file: the groups the game code names exist and the rules
// between sides hold.
TEST_F(PhysicsGroupsTest, TheGamesGroupsFileSeparatesSidesAndDebris) {
    Load(phys_test::readSourceFile("data/gameScripts/Physics/CollisionGroups.txt"));
    for (const char* name : {"World", "Terrain", "0TU", "1TU", "0TUNC", "1TUNC", "0QV", "1QV", "0TP",
                             "1TP", "Debris"})
        EXPECT_TRUE(physParseGroup(name, nullptr)) << name;

    auto bit = [](const char* name) { return physGroupBit(physGroupIndexByName(name)); };
    auto collides = [&](const char* a, const char* b) {
        return (physGroupCollideMaskByName(a) & bit(b)) != 0 && (physGroupCollideMaskByName(b) & bit(a)) != 0;
    };
    EXPECT_FALSE(collides("0TP", "0TU"));
    EXPECT_TRUE(collides("0TP", "1TU"));
    EXPECT_TRUE(collides("1TP", "0QV"));
    EXPECT_FALSE(collides("1TP", "0TP"));
    EXPECT_TRUE(collides("Debris", "Terrain"));
    EXPECT_FALSE(collides("Debris", "Debris"));
    EXPECT_TRUE(collides("0TU", "1TU"));
    for (const char* mask : {"supportSeg", "archtypeSeg", "decalSeg"}) {
        EXPECT_NE(physGroupMaskByName(mask) & bit("Terrain"), 0u) << mask;
        EXPECT_NE(physGroupMaskByName(mask), kPhysAllGroups) << mask;
    }
}

}  // namespace
