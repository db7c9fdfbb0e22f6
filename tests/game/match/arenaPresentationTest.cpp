// Decals, particle emitters and camera shakes are seen only: the arena's
// all-computer match, drawn (so that marks, effects and shakes are made),
// gives the same checksum at every tick with all three switched off and
// with all three on, while the run with them on lays marks, shakes the
// camera and makes emitters, among them those of the state controllers'
// "pfx" lines (the effects only those lines name). The event feed, which
// ages only in drawn frames, never holds more than its 64 newest entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/util/tavoConsole.h"
#include "game/frontend/eventFeed.h"
#include "game/match/simBench.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

class ArenaPresentation : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        setDecalsEnabled(true);
        setCameraEffectsEnabled(true);
        setParticlesEnabled(true);
        ShippedMapTest::TearDown();
    }
};

// Live emitters of the effects that only the controllers' "pfx" lines make.
size_t livePfxLineEmitters() {
    size_t n = 0;
    for (const CParticleEmitter* e : liveParticleEmitters()) {
        const std::string name = particleEmitterName(e);
        n += name == "MuzzleSmoke" || name == "SmallSmoke" || name == "StructureSmoke" || name == "FireBurnSmall";
    }
    return n;
}

size_t liveDecals() {
    size_t n = 0;
    for (const auto& entry : decalManager().types) n += entry.second->drawList.size();
    return n;
}

TEST_F(ArenaPresentation, DecalsEmittersAndShakesLeaveEveryChecksumOfTheMatchAlone) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    ASSERT_TRUE(decalManager().loaded) << "the game data load reads the decal types";
    SSimBenchConfig config = arenaBenchConfig(1800);
    config.untilMatchOver = false;
    config.loadOptions = "nowait";   // drawn: the frames make marks and shakes
    if (consoleFindWord("player") == nullptr)
        config.computerPlayers = 2;   // the level's seat line needs the player command

    setDecalsEnabled(false);
    setCameraEffectsEnabled(false);
    setParticlesEnabled(false);
    std::vector<uint32_t> plain;
    std::string error;
    ASSERT_TRUE(simBenchRun(app, config, plain, error)) << error;
    ASSERT_EQ(plain.size(), 1800u);
    EXPECT_EQ(liveDecals(), 0u);
    EXPECT_TRUE(cameraShakes().empty());
    EXPECT_TRUE(liveParticleEmitters().empty());

    setDecalsEnabled(true);
    setCameraEffectsEnabled(true);
    setParticlesEnabled(true);
    config.ticks = 0;   // the same map load, then frames of our own
    std::vector<uint32_t> none;
    ASSERT_TRUE(simBenchRun(app, config, none, error)) << error;
    size_t mostDecals = 0, mostShakes = 0, mostEmitters = 0, mostPfx = 0, mostFeed = 0;
    const std::vector<uint32_t> shown = runFrames(plain.size(), [&](size_t) {
        mostDecals = std::max(mostDecals, liveDecals());
        mostShakes = std::max(mostShakes, cameraShakes().size());
        mostEmitters = std::max(mostEmitters, liveParticleEmitters().size());
        mostPfx = std::max(mostPfx, livePfxLineEmitters());
        mostFeed = std::max(mostFeed, eventFeedEntries().size());
    });
    EXPECT_GT(mostDecals, 0u) << "marks were laid and drawn";
    EXPECT_GT(mostShakes, 0u) << "the camera shook";
    EXPECT_GT(mostEmitters, 0u) << "effects were made";
    EXPECT_GT(mostPfx, 0u) << "the controllers' pfx lines made effects";
    EXPECT_LE(mostFeed, 64u) << "the feed keeps its newest entries only";
    EXPECT_EQ(shown.size(), plain.size());
    EXPECT_EQ(simBenchFirstDifference(plain, shown), 0) << "the first tick where the runs part";
}

}  // namespace
