// Particles are seen only: the arena's all-computer match played in this
// process with particle emitters made, updated and drawn every frame ticks
// exactly as with particles switched off, and as the headless bench in a
// process of its own (the checksum of every tick is the same).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "game/match/simBench.h"
#include "game/player/playerInput.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = QUORVEL_BINARY_DIR;

constexpr int kMatchTicks = 3600;   // the match's first minute

class ParticleMatch : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        setParticlesEnabled(true);
        ShippedMapTest::TearDown();
    }

    // The minute played in this process with particles on or off; the most
    // emitters alive at once is kept.
    std::vector<uint32_t> play(bool particles) {
        setParticlesEnabled(particles);
        settings.SetBaseFolder(kBuild.string());
        EXPECT_TRUE(settings.Load()) << "the base pack is missing: build the pack_varnBase target first";
        const char* commandLine[] = {"quorvel", "/nosound"};
        app.ParseCommandLine(2, commandLine);
        app.GetVersionString();
        loadKeyBindings();
        initPlayerInputActions();
        app.LoadData();
        SSimBenchConfig config = arenaBenchConfig(kMatchTicks);
        config.loadOptions = "nowait";
        config.ticks = 0;
        std::vector<uint32_t> none;
        std::string error;
        EXPECT_TRUE(simBenchRun(app, config, none, error)) << error;
        return runFrames(kMatchTicks, [this](size_t) {
            mostEmitters = std::max(mostEmitters, liveParticleEmitters().size());
        });
    }

    std::vector<uint32_t> headlessChecksums() {
        return match_test::headlessBenchChecksums(fs::path(scratch) / "headless", kArenaBenchMap, kMatchTicks);
    }

    size_t mostEmitters = 0;
};

// Each run against the headless bench: with particles on the match makes
// and draws emitters, with them off none, and both tick alike.
TEST_F(ParticleMatch, TicksAlikeWithParticlesOn) {
    const std::vector<uint32_t> played = play(true);
    ASSERT_EQ(played.size(), static_cast<size_t>(kMatchTicks));
    EXPECT_GT(mostEmitters, 0u) << "the match made no particle emitter";
    const std::vector<uint32_t> headless = headlessChecksums();
    ASSERT_EQ(headless.size(), played.size());
    EXPECT_EQ(simBenchFirstDifference(played, headless), 0) << "the match with particles parts from the headless one";
}

TEST_F(ParticleMatch, TicksAlikeWithParticlesOff) {
    const std::vector<uint32_t> played = play(false);
    ASSERT_EQ(played.size(), static_cast<size_t>(kMatchTicks));
    EXPECT_EQ(mostEmitters, 0u);
    const std::vector<uint32_t> headless = headlessChecksums();
    ASSERT_EQ(headless.size(), played.size());
    EXPECT_EQ(simBenchFirstDifference(played, headless), 0) << "the match without particles parts from the headless one";
}

}  // namespace
