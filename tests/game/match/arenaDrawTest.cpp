// Drawing is presentation: the arena's all-computer match ticks alike
// whether every tick's frame is drawn (the scene pass with the crafts'
// looks and recharge lines, the bases' overlays, the projectiles) or none
// is.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoFrameRenderer.h"
#include "TavoEngine/gfx/tavoFreeCamera.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/util/tavoConsole.h"
#include "game/match/simBench.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

class ArenaDraw : public match_test::ShippedMapTest {};

TEST_F(ArenaDraw, DrawnAndUndrawnRunsTickAlike) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config = arenaBenchConfig(3600);
    config.untilMatchOver = false;

    config.loadOptions = "nowait nodraw";
    std::vector<uint32_t> undrawn;
    std::string error;
    ASSERT_TRUE(simBenchRun(app, config, undrawn, error)) << error;
    ASSERT_EQ(undrawn.size(), static_cast<size_t>(config.ticks));

    config.loadOptions = "nowait";
    const CFrameRendererLog before = frameRendererLog();
    std::vector<uint32_t> drawn;
    ASSERT_TRUE(simBenchRun(app, config, drawn, error)) << error;
    ASSERT_EQ(drawn.size(), undrawn.size());

    // Every tick's frame was drawn, and the crafts drew their looks and their
    // deferred overlays (the recharge lines' own shape is the craft render
    // tests').
    EXPECT_GE(frameRendererLog().frames - before.frames, config.ticks);
    EXPECT_GT(frameRendererLog().deferredDraws - before.deferredDraws, 0) << "no craft recharged at its base";

    EXPECT_EQ(simBenchFirstDifference(undrawn, drawn), 0) << "the drawn run parts from the undrawn one";
    fs::remove_all(replayFolder());
}

// Where nobody can see (the headless program's match), the frame is not
// drawn and what only shows is not made, yet the arena's all-computer match
// ticks exactly as a drawn one: the same checksum every tick for a minute.
TEST_F(ArenaDraw, UnseenRunsTickAsDrawnOnes) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config = arenaBenchConfig(3600);
    config.untilMatchOver = false;
    config.loadOptions = "nowait";

    std::vector<uint32_t> drawn;
    std::string error;
    const CFrameRendererLog beforeDrawn = frameRendererLog();
    ASSERT_TRUE(simBenchRun(app, config, drawn, error)) << error;
    ASSERT_EQ(drawn.size(), static_cast<size_t>(config.ticks));
    EXPECT_GE(frameRendererLog().frames - beforeDrawn.frames, config.ticks);

    setFramesUnseen(true);
    const CFrameRendererLog beforeUnseen = frameRendererLog();
    std::vector<uint32_t> unseen;
    const bool ran = simBenchRun(app, config, unseen, error);
    const bool emittersMade = !liveParticleEmitters().empty();
    setFramesUnseen(false);
    ASSERT_TRUE(ran) << error;
    ASSERT_EQ(unseen.size(), drawn.size());
    EXPECT_EQ(frameRendererLog().frames, beforeUnseen.frames) << "a frame was drawn that nobody could see";
    EXPECT_FALSE(emittersMade) << "particles were made that nobody could see";

    EXPECT_EQ(simBenchFirstDifference(drawn, unseen), 0) << "the unseen run parts from the drawn one";
    fs::remove_all(replayFolder());
}

// What one player sees is that player's alone: the arena drawn from the
// fixed free camera above its south edge, both fortresses in sight, ticks
// exactly as the undrawn match. The free camera takes the local human's
// input; the local seat here is a computer player, whose commands must not
// stop (two seconds show it: they did by the second).
TEST_F(ArenaDraw, FreeCameraViewTicksAsUndrawn) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config = arenaBenchConfig(120);
    config.untilMatchOver = false;

    config.loadOptions = "nowait nodraw";
    std::vector<uint32_t> undrawn;
    std::string error;
    ASSERT_TRUE(simBenchRun(app, config, undrawn, error)) << error;
    ASSERT_EQ(undrawn.size(), static_cast<size_t>(config.ticks));

    config.loadOptions = "nowait";
    config.afterLoad = [] {
        consoleExecute("freecamera off");
        consoleExecute("freecamera toggle");
        consoleExecute("freecamera setPos 0 -120 90");
        consoleExecute("freecamera setDir 0 120 -90");
    };
    const CFrameRendererLog before = frameRendererLog();
    std::vector<uint32_t> drawn;
    const bool ran = simBenchRun(app, config, drawn, error);
    const bool viewFree = isFreeCam();
    consoleExecute("freecamera off");
    ASSERT_TRUE(ran) << error;
    ASSERT_EQ(drawn.size(), undrawn.size());
    EXPECT_TRUE(viewFree) << "the free camera was not on";
    EXPECT_GE(frameRendererLog().frames - before.frames, config.ticks);

    EXPECT_EQ(simBenchFirstDifference(undrawn, drawn), 0) << "the run seen from the free camera parts from the undrawn one";
    fs::remove_all(replayFolder());
}

}  // namespace
