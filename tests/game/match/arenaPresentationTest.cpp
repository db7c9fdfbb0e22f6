// Decals and camera shakes are seen only: the arena's all-computer match,
// drawn (so that marks and shakes are made), gives the same checksum at
// every tick with both switched off and with both on, while the run with
// them on lays marks and shakes the camera.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/util/tavoConsole.h"
#include "game/match/simBench.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

class ArenaPresentation : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        setDecalsEnabled(true);
        setCameraEffectsEnabled(true);
        ShippedMapTest::TearDown();
    }
};

size_t liveDecals() {
    size_t n = 0;
    for (const auto& entry : decalManager().types) n += entry.second->drawList.size();
    return n;
}

TEST_F(ArenaPresentation, DecalsAndShakesLeaveEveryChecksumOfTheMatchAlone) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    ASSERT_TRUE(decalManager().loaded) << "the game data load reads the decal types";
    SSimBenchConfig config = arenaBenchConfig(1800);
    config.untilMatchOver = false;
    config.loadOptions = "nowait";   // drawn: the frames make marks and shakes
    if (consoleFindWord("player") == nullptr)
        config.computerPlayers = 2;   // the level's seat line needs the player command

    setDecalsEnabled(false);
    setCameraEffectsEnabled(false);
    std::vector<uint32_t> plain;
    std::string error;
    ASSERT_TRUE(simBenchRun(app, config, plain, error)) << error;
    ASSERT_EQ(plain.size(), 1800u);
    EXPECT_EQ(liveDecals(), 0u);
    EXPECT_TRUE(cameraShakes().empty());

    setDecalsEnabled(true);
    setCameraEffectsEnabled(true);
    config.ticks = 0;   // the same map load, then frames of our own
    std::vector<uint32_t> none;
    ASSERT_TRUE(simBenchRun(app, config, none, error)) << error;
    size_t mostDecals = 0, mostShakes = 0;
    const std::vector<uint32_t> shown = runFrames(plain.size(), [&](size_t) {
        mostDecals = std::max(mostDecals, liveDecals());
        mostShakes = std::max(mostShakes, cameraShakes().size());
    });
    EXPECT_GT(mostDecals, 0u) << "marks were laid and drawn";
    EXPECT_GT(mostShakes, 0u) << "the camera shook";
    EXPECT_EQ(shown.size(), plain.size());
    EXPECT_EQ(simBenchFirstDifference(plain, shown), 0) << "the first tick where the runs part";
}

}  // namespace
