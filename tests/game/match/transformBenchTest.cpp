// A craft on the shipped map, with the game's own craft file, ordered to
// land and to take off again through its control events: it walks on its
// walking shapes, flies again on its flying ones, and two runs give the
// same checksum at every tick.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "game/match/simBench.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTicks       = 480;
constexpr int kLandOrder   = 30;    // ticks into the run
constexpr int kTakeOffOrder = 240;

struct STransformRun {
    std::vector<uint32_t> checksums;
    std::vector<uint8_t>  flying;          // the craft's form after every tick
    int                   walkingShapes = 0;   // children of its compound while it walks
    int                   flyingShapes  = 0;   // and at the end
};

int compoundChildren(CVarnTitan* craft) {
    const btCollisionShape* shape = physFirstBody(craft, kPhysWorldPrimary)->getCollisionShape();
    return shape->isCompound() ? static_cast<const btCompoundShape*>(shape)->getNumChildShapes() : -1;
}

class TransformBench : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        fs::remove_all(replayFolder());
        ShippedMapTest::TearDown();
    }

    // Loads the map (one tick runs), then runs the ticks, giving player 0's
    // craft the form-change event at the two order ticks when `orders`.
    void run(bool orders, STransformRun& out) {
        SSimBenchConfig config;
        config.ticks = 1;
        std::string error;
        ASSERT_TRUE(simBenchRun(app, config, out.checksums, error)) << error;
        CPlayer& player = *playerAt(0);
        CVarnTitan* craft = player.craft;
        ASSERT_NE(craft, nullptr);
        ASSERT_EQ(player.def.BaseName, "FighterA");
        // Tick t runs in the frame after `ran` = t - 1 ticks.
        size_t queuedAt = 0;
        const std::vector<uint32_t> more = runFrames(kTicks - 1, [&](size_t ran) {
            if (out.flying.size() < ran)
                out.flying.push_back(craft->flying);
            const int tick = static_cast<int>(ran) + 1;
            if (tick == kTakeOffOrder)
                out.walkingShapes = compoundChildren(craft);
            if (orders && (tick == kLandOrder || tick == kTakeOffOrder) && queuedAt != ran) {
                CPlayerCommand order;
                order.type = kCmdTransform;
                order.execTick = stepCounter;
                player.commandQueue.Append(order);
                queuedAt = ran;
            }
        });
        out.flying.push_back(craft->flying);
        out.checksums.insert(out.checksums.end(), more.begin(), more.end());
        out.flyingShapes = compoundChildren(craft);
    }
};

TEST_F(TransformBench, ACraftLandsAndTakesOffAlikeInEveryRun) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    STransformRun first;
    ASSERT_NO_FATAL_FAILURE(run(true, first));
    ASSERT_EQ(first.checksums.size(), static_cast<size_t>(kTicks));
    const CPlayer& player = *playerAt(0);

    // Flying until the first order, walking until the second, flying after.
    for (int tick = 1; tick < kTicks; ++tick) {
        const uint8_t expected = tick < kLandOrder || tick >= kTakeOffOrder ? 1 : 0;
        ASSERT_EQ(first.flying[static_cast<size_t>(tick - 1)], expected) << "after tick " << tick;
    }
    EXPECT_EQ(first.walkingShapes, static_cast<int>(player.def.RobotCollisionDef.size()));
    EXPECT_EQ(first.flyingShapes, static_cast<int>(player.def.AirCollisionDef.size()));
    EXPECT_EQ(player.record.counters[kStatTForm], 2);

    STransformRun second;
    ASSERT_NO_FATAL_FAILURE(run(true, second));
    ASSERT_EQ(second.checksums.size(), first.checksums.size());
    for (size_t tick = 0; tick < first.checksums.size(); ++tick)
        ASSERT_EQ(second.checksums[tick], first.checksums[tick]) << "the runs part at tick " << tick + 1;

    // The checksum sees the change of form.
    STransformRun still;
    ASSERT_NO_FATAL_FAILURE(run(false, still));
    EXPECT_NE(simBenchFirstDifference(still.checksums, first.checksums), 0);
    EXPECT_EQ(still.checksums[static_cast<size_t>(kLandOrder - 1)], first.checksums[kLandOrder - 1])
        << "alike until the first order";
}

}  // namespace
