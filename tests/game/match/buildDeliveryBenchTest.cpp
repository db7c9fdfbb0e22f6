// A computer player's army on the shipped map, from purchase to the field:
// it orders units with "build", pays for them, recharges at its fortress,
// takes delivery, carries the units and drops them at an outpost, with the
// same checksum at every tick in two runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/match/simBench.h"
#include "game/player/craftControl.h"
#include "game/player/playerInput.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

constexpr int   kComputerSlot = 1;        // the map's computer start
constexpr int   kTicks        = 7200;     // two minutes of play
constexpr float kAtOutpostSq  = 20.0f * 20.0f;

// What one run saw of the computer player, tick by tick.
struct SArmyRun {
    std::vector<uint32_t> checksums;
    bool paid        = false;   // a build entry appeared while the credits fell
    bool recharged   = false;   // its craft counted as recharging at its base
    bool delivered   = false;   // one of its units rode under its craft
    bool droppedNear = false;   // one of its units stood free near an outpost
};

class BuildDeliveryBench : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(replayFolder(), ec);
        ShippedMapTest::TearDown();
    }

    void run(SArmyRun& out) {
        SSimBenchConfig config;
        config.ticks = 1;
        std::string error;
        ASSERT_TRUE(simBenchRun(app, config, out.checksums, error)) << error;
        ASSERT_TRUE(playerExists(kComputerSlot));
        size_t queued = 0;
        int credits = playerAt(kComputerSlot)->credits;
        const std::vector<uint32_t> rest = runFrames(kTicks - 1, [&](size_t) {
            const CPlayer& player = *playerAt(kComputerSlot);
            if (player.buildQueue.size() > queued && player.credits < credits)
                out.paid = true;
            queued = player.buildQueue.size();
            credits = player.credits;
            out.recharged = out.recharged || player.control[0].rechargeTicks >= 1;
            const CVarnTitan* craft = player.craft;
            if (craft != nullptr && craft->carriedHead != nullptr && craft->carriedHead->TeamID == kComputerSlot)
                out.delivered = true;
            for (int i = 0; i < unitListSize(kComputerSlot) && !out.droppedNear; ++i) {
                const CUnit* unit = unitListAt(kComputerSlot, i);
                if (unit == nullptr || unit->IsDead() || (unit->unitFlags & kUnitFlagCarried) != 0)
                    continue;
                for (int o = 0; o < outpostCount(); ++o) {
                    const COutpost* outpost = outpostAt(o);
                    if (outpost != nullptr && vec3GroundDistSq(unit->Position(), outpost->Position()) < kAtOutpostSq)
                        out.droppedNear = true;
                }
            }
        });
        out.checksums.insert(out.checksums.end(), rest.begin(), rest.end());
    }
};

// The shipped fortress's and outposts' state controllers tell a craft
// nearby to recharge, every tick: a craft of slot 0 flying over its own
// fortress gains energy and counts as recharging, one over the enemy
// fortress does not.
TEST_F(BuildDeliveryBench, TheShippedBasesRechargeTheCraftsOfTheirSide) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config;
    config.ticks = 1;
    std::vector<uint32_t> checksums;
    std::string error;
    ASSERT_TRUE(simBenchRun(app, config, checksums, error)) << error;
    CPlayer& player = *playerAt(0);
    CVarnTitan* craft = player.craft;
    ASSERT_NE(craft, nullptr);
    ASSERT_TRUE(craft->flying);
    for (const int team : {0, 1}) {
        SCOPED_TRACE(team);
        const CFortress* fortress = fortressOfTeam(team);
        ASSERT_NE(fortress, nullptr);
        const Vec3 over = fortress->Position();
        craft->SetPosition({over.x + 2.0f, over.y, craft->Position().z});
        player.control[0].energy = 10.0f;
        player.control[0].rechargeTicks = 0;
        runFrames(3);
        if (team == player.team) {
            EXPECT_GE(player.control[0].rechargeTicks, 1);
            EXPECT_GT(player.control[0].energy, 10.0f);
        } else {
            EXPECT_EQ(player.control[0].rechargeTicks, 0);
        }
    }
}

// The computer player buys units, recharges at its base, takes delivery,
// carries them and sets them down by an outpost, alike in two runs.
TEST_F(BuildDeliveryBench, AComputerPlayerBuysCollectsCarriesAndDropsItsUnitsAlikeInTwoRuns) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SArmyRun first;
    SArmyRun second;
    ASSERT_NO_FATAL_FAILURE(run(first));
    ASSERT_NO_FATAL_FAILURE(run(second));
    EXPECT_TRUE(first.paid) << "a build was queued and paid for";
    EXPECT_TRUE(first.recharged) << "the craft recharged at its base";
    ASSERT_EQ(first.checksums.size(), static_cast<size_t>(kTicks));
    EXPECT_EQ(simBenchFirstDifference(first.checksums, second.checksums), 0);
    EXPECT_TRUE(first.delivered) << "a unit of its own rode under its craft";
    EXPECT_TRUE(first.droppedNear) << "one of its units was set down near an outpost";
    EXPECT_EQ(second.delivered, first.delivered);
    EXPECT_EQ(second.droppedNear, first.droppedNear);
}

// The bench reads the players' action table from the base pack as the
// program does at start-up: every action has a bit of its own, so a
// computer player's drop ("Trigger Action") is not also read as a
// transform or a cargo operation.
TEST_F(BuildDeliveryBench, TheBenchGivesEveryActionItsOwnBit) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    const EPlayerAction actions[] = {kActTriggerAction, kActTransformAndCommand, kActCargoOp, kActPickUp,
                                     kActSecondaryAttack, kActSpecialAbilityTrigger};
    for (const EPlayerAction a : actions) {
        EXPECT_NE(playerActionBit(a), kMissingActionBit) << playerActionName(a);
        for (const EPlayerAction b : actions) {
            if (a != b) {
                EXPECT_NE(playerActionBit(a), playerActionBit(b)) << playerActionName(a) << " / " << playerActionName(b);
            }
        }
    }
}

}  // namespace
