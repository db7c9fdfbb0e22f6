// Drawing the units changes nothing the match runs on: the arena's
// all-computer match takes the same checksum at every tick whether every
// unit is drawn each frame (rings, beams and the colour-blind marks
// included) or none is.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/match/matchState.h"
#include "game/match/simBench.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

class UnitDrawMatch : public match_test::ShippedMapTest {};

struct SDrawTally {
    long frames = 0;
    long units  = 0;     // units asked to draw
};

// What the scene does each frame for the units in view: every live unit of
// every list drawn at its render matrix.
void drawEveryUnit(SDrawTally& tally) {
    ++tally.frames;
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        for (int i = 0; i < unitListSize(slot); ++i) {
            CUnit* unit = unitListAt(slot, i);
            if (unit != nullptr && unit->IsLive()) {
                unit->Render(&unit->renderMatrix);
                ++tally.units;
            }
        }
        for (int i = 0; i < flierListSize(slot); ++i) {
            CUnit* unit = flierListAt(slot, i);
            if (unit != nullptr && unit->IsLive()) {
                unit->Render(&unit->renderMatrix);
                ++tally.units;
            }
        }
    }
}

TEST_F(UnitDrawMatch, TheArenaMatchTakesTheSameChecksumsDrawnOrNot) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    const size_t ticks = 3000;

    loadMap(std::string(kArenaBenchMap) + " nowait nodraw");
    const std::vector<uint32_t> plain = runFrames(ticks);
    ASSERT_EQ(plain.size(), ticks);

    loadMap(std::string(kArenaBenchMap) + " nowait nodraw");
    matchToggles.colorBlind = true;
    SDrawTally tally;
    const std::vector<uint32_t> drawn = runFrames(ticks, [&tally](size_t) { drawEveryUnit(tally); });
    matchToggles.colorBlind = false;

    EXPECT_GT(tally.frames, static_cast<long>(ticks) - 1);
    EXPECT_GT(tally.units, 0) << "the match had units to draw";
    ASSERT_EQ(drawn.size(), ticks);
    EXPECT_EQ(simBenchFirstDifference(plain, drawn), 0) << "the first tick where they part";
}

}  // namespace
