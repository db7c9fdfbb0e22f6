// Props are presentation: the arena's all-computer match ticks alike and
// leaves the same props behind whether its frames are drawn or not, with
// animated location pins placed by "mdlProp" and a one-frame mark spawned
// before every frame, as units spawn their marks. The arena's scenery runs
// animation scripts with random variables and the looping clock, and moves
// the same way drawn or not.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "game/match/replayStream.h"
#include "game/match/simBench.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

class PropsArena : public match_test::ShippedMapTest {
protected:
    struct Run {
        std::vector<uint32_t> checksums;
        size_t                spawned      = 0;   // live props right after the load
        size_t                live         = 0;   // at the end
        int                   pool         = 0;
        int                   presentation = 0;   // instances in the presentation registry
        int                   simulation   = 0;   // in the simulation's
        int                   scripted     = 0;   // objects running animation scripts
        std::vector<float>    scriptState;        // their applied offsets and rotations
    };

    static void readScripted(Run& run) {
        CObjectList& all = objectList(kListAllObjects);
        for (int i = 0; i < all.Count(); ++i) {
            const CPhysObj* object = all.At(i);
            if (object->animScripts.empty()) continue;
            ++run.scripted;
            for (const Vec3& v : {object->scriptOffset, object->scriptRotation, matRow(object->worldMatrix, 3)})
                run.scriptState.insert(run.scriptState.end(), {v.x, v.y, v.z});
        }
    }

    static void spawnMark() {
        spawnProp("square1m.amf", "mat_SelectMarkPatrolBlue", matTranslation({-40.0f, 5.0f, 0.5f}), kPropOneFrame);
    }

    Run play(const char* options) {
        Run run;
        SSimBenchConfig config = arenaBenchConfig(120);
        config.untilMatchOver = false;
        config.loadOptions    = options;
        config.afterLoad      = [&run] {
            consoleExecute("mdlProp /mdl effects/LocationMarker.amf /mtl mat_BoosterBlue "
                           "/anim effects/LocationMarkerSpin.aaf 1 looping /pos -60 0 1 /lifespan 1000");
            consoleExecute("mdlProp /mdl effects/LocationMarker.amf /mtl mat_BoosterRed "
                           "/anim effects/LocationMarkerSpin.aaf 2 looping /pos 60 0 1 /scale 2 /lifespan 1");
            spawnMark();
            run.spawned = liveProps().size();
        };
        std::string error;
        EXPECT_TRUE(simBenchRun(app, config, run.checksums, error)) << error;
        const std::vector<uint32_t> more = runFrames(120, [](size_t) { spawnMark(); });
        run.checksums.insert(run.checksums.end(), more.begin(), more.end());
        run.live         = liveProps().size();
        run.pool         = propPoolSize();
        run.presentation = presentationInstancesRegistered();
        run.simulation   = modelInstancesRegistered();
        readScripted(run);
        return run;
    }
};

TEST_F(PropsArena, DrawnAndUndrawnRunsTickAlikeAndKeepTheSameProps) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    const Run undrawn = play("nowait nodraw");
    const Run drawn   = play("nowait");

    EXPECT_EQ(undrawn.spawned, 3u) << "the pin model, its spin, the mark and their materials are in the packs";
    ASSERT_EQ(undrawn.checksums.size(), 240u);
    ASSERT_EQ(drawn.checksums.size(), undrawn.checksums.size());
    EXPECT_EQ(simBenchFirstDifference(undrawn.checksums, drawn.checksums), 0)
        << "the drawn run parts from the undrawn one";

    // The short-lived pin and every mark are gone either way: the pool does
    // not grow while nothing is drawn.
    EXPECT_EQ(undrawn.live, 1u);
    EXPECT_EQ(drawn.live, undrawn.live);
    EXPECT_EQ(drawn.pool, undrawn.pool);
    EXPECT_EQ(drawn.presentation, undrawn.presentation);
    EXPECT_EQ(drawn.simulation, undrawn.simulation);

    // The lamps, dishes and pickups still run their scripts and stand alike.
    EXPECT_EQ(undrawn.scripted, 6);
    EXPECT_EQ(drawn.scripted, undrawn.scripted);
    EXPECT_EQ(drawn.scriptState, undrawn.scriptState);
    fs::remove_all(replayFolder());
}

}  // namespace
