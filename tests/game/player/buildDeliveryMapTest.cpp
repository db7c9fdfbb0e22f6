// A purchase on the shipped map, the way a player makes it: the "build"
// line, paid at its tick, built by the queue's timer, taken at the base by
// the craft (command 36) and carried off, with the same checksum at every
// tick in two runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsole.h"
#include "game/match/simBench.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/playerNet.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"
#include "game/units/unitOrders.h"
#include "game/units/unitTypeInfo.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCredits = 1000;

struct SDeliveryRun {
    std::vector<uint32_t> checksums;
    int   paid          = 0;        // credits the purchase took
    float total         = 0.0f;     // the entry's build seconds
    int   buildTicks    = 0;        // ticks until it was finished
    bool  carried       = false;    // the delivered unit hangs under the craft
    int   carriedType   = -1;
    int   carriedOrder  = -1;
    int   interestBank  = 0;
    bool  queueEmpty    = false;
};

class BuildDeliveryMap : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        fs::remove_all(replayFolder());
        ShippedMapTest::TearDown();
    }

    bool tick(SDeliveryRun& out) {
        const std::vector<uint32_t> one = runFrames(1);
        out.checksums.insert(out.checksums.end(), one.begin(), one.end());
        return one.size() == 1;
    }

    void run(SDeliveryRun& out) {
        registerPlayerNetHandlers();   // the human player's commands come round the local loop
        SSimBenchConfig config;
        config.ticks = 1;
        std::string error;
        ASSERT_TRUE(simBenchRun(app, config, out.checksums, error)) << error;
        CPlayer& player = *playerAt(0);
        CVarnTitan* craft = player.craft;
        ASSERT_NE(craft, nullptr);
        ASSERT_TRUE(craft->flying);
        const int infantry = unitTypeIdByName("Infantry");
        ASSERT_GE(infantry, 0);
        player.armySlotTypes[0] = infantry;
        player.credits = kCredits;

        ASSERT_TRUE(consoleExecute("build 0 Infantry CaptureOutpost"));
        for (int i = 0; i < 3 && player.buildQueue.empty(); ++i)
            ASSERT_TRUE(tick(out));
        ASSERT_EQ(player.buildQueue.size(), 1u) << "the purchase reached the queue";
        out.paid = kCredits - player.credits;
        out.total = player.buildQueue.front().total;
        while (player.buildQueue.front().remaining > 0.0f && out.buildTicks < 1200) {
            ASSERT_TRUE(tick(out));
            ++out.buildTicks;
        }

        // At the base (what the base's recharge marks), the craft takes it.
        player.control[0].rechargeTicks = 2;
        CPlayerCommand take;
        take.Init(kCmdTakeFinishedUnit);
        player.commandQueue.Append(take);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(tick(out));
        if (const CUnit* unit = craft->carriedHead) {
            out.carried = (unit->unitFlags & kUnitFlagCarried) != 0;
            out.carriedType = unit->typeId;
            out.carriedOrder = unit->order;
            out.interestBank = unit->interestBank;
        }
        out.queueEmpty = player.buildQueue.empty();
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(tick(out));
    }
};

TEST_F(BuildDeliveryMap, APurchaseIsPaidBuiltAndCarriedOffAlikeInTwoRuns) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SDeliveryRun first;
    ASSERT_NO_FATAL_FAILURE(run(first));
    const CUnitTypeInfo* type = unitTypeByName("Infantry");
    ASSERT_NE(type, nullptr);
    EXPECT_GT(first.paid, 0);
    EXPECT_LE(first.paid, type->GetCost());
    EXPECT_NEAR(static_cast<float>(first.buildTicks), first.total * 60.0f, first.total * 60.0f * 0.5f + 2.0f)
        << "built over its build time (faster only with power)";
    EXPECT_TRUE(first.carried);
    EXPECT_EQ(first.carriedType, unitTypeIdByName("Infantry"));
    EXPECT_EQ(first.carriedOrder, kOrderCaptureOutpost);
    EXPECT_EQ(first.interestBank, first.paid);
    EXPECT_TRUE(first.queueEmpty);

    SDeliveryRun second;
    ASSERT_NO_FATAL_FAILURE(run(second));
    ASSERT_EQ(second.checksums.size(), first.checksums.size());
    for (size_t tick = 0; tick < first.checksums.size(); ++tick)
        ASSERT_EQ(second.checksums[tick], first.checksums[tick]) << "the runs part at tick " << tick + 1;
}

}  // namespace
