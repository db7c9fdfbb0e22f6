// Drawing is presentation: the arena's all-computer match ticks alike
// whether every tick's frame is drawn (the scene pass with the crafts'
// looks and recharge lines, the bases' overlays, the projectiles) or none
// is.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoFrameRenderer.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoModel.h"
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

}  // namespace
