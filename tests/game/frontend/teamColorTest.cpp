/*
 * Checks which colour name teamColorFor writes for a slot, given the game mode and the session's
 * coop flag. The fixture saves those two globals, puts names in the symbols TC0 to TC5 before each
 * test, and restores the globals afterwards. A test sets mode and flags first and calls
 * teamColorFor second, since neither is passed as an argument.
 */
#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/hudServices.h"
#include "game/match/matchState.h"

namespace {

class TeamColor : public ::testing::Test {
protected:
    void SetUp() override {
        savedMode = GameMode;
        savedFlags = getSessionFlags();
        const char* names[] = {"Blue", "Red", "Green", "Yellow", "Purple", "Orange"};
        for (int i = 0; i < 6; ++i) symSet(("TC" + std::to_string(i)).c_str(), names[i]);
    }
    void TearDown() override {
        GameMode = savedMode;
        setSessionFlags(savedFlags);
    }
    int      savedMode = 0;
    uint32_t savedFlags = 0;
};

TEST_F(TeamColor, FollowsTheSideOfTheSlot) {
    struct Case {
        const char* what;
        int         mode;
        bool        twoSides;
        int         index;
        bool        emptyOutside;
        const char* colour;
    };
    // Without two sides slot 4 reads TC4, Purple; with them it is Blue and slot 3 Red. Slots 6 and
    // 7 give no name even when emptyOutside is false, while 9 and -1 then fall back to Blue.
    const Case cases[] = {
        {"survival player 0", kGameModeSurvival, false, 0, false, "Blue"},
        {"survival player 5", kGameModeSurvival, false, 5, false, "Blue"},
        {"survival horde", kGameModeSurvival, false, 6, false, "Red"},
        {"survival horde 7", kGameModeSurvival, false, 7, true, "Red"},
        {"survival negative", kGameModeSurvival, false, -1, true, "Blue"},
        {"two sides slot 7", kGameModeFreeForAll, true, 7, false, ""},
        {"two sides slot 4", kGameModeFreeForAll, true, 4, false, "Blue"},
        {"two sides slot 3", kGameModeFreeForAll, true, 3, false, "Red"},
        {"two sides index -1", kGameModeFreeForAll, true, -1, true, "Red"},
        {"own colour", kGameModeFreeForAll, false, 4, false, "Purple"},
        {"outside, empty asked", kGameModeFreeForAll, false, 9, true, ""},
        {"outside", kGameModeFreeForAll, false, 9, false, "Blue"},
        {"negative", kGameModeFreeForAll, false, -1, false, "Blue"},
        {"slot 6", kGameModeFreeForAll, false, 6, false, ""},
        {"slot 7", kGameModeFreeForAll, false, 7, false, ""},
    };
    for (const Case& c : cases) {
        GameMode = c.mode;
        setSessionFlags(c.twoSides ? kSessionCoop : 0u);
        // The stale text proves that out is overwritten even when the result is empty.
        std::string out = "stale";
        teamColorFor(out, c.index, c.emptyOutside);
        EXPECT_EQ(out, c.colour) << c.what;
    }
}

TEST_F(TeamColor, AnEmptyColourSymbolGivesNoName) {
    GameMode = kGameModeFreeForAll;
    setSessionFlags(0);
    // Slot 5 is inside the range, so its empty symbol stands and there is no fall back to Blue.
    symSet("TC5", "");
    std::string out = "stale";
    teamColorFor(out, 5, false);
    EXPECT_EQ(out, "");
}

}  // namespace
