// A craft firing on the shipped map: with the fire button held, slot 0's
// flying gun destroys the enemy craft in front of it and the enemy units
// beyond; the enemy craft comes back at its base; two runs, and a run with
// frames drawn, give the same checksum at every tick.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "game/match/simBench.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/units/objectFactory.h"
#include "game/units/unit.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStatAirShotFired = 24;
constexpr int kUnitsPlaced      = 3;

class CraftFireBench : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        fs::remove_all(replayFolder());
        ShippedMapTest::TearDown();
    }

    // After the load: slot 0's fire button is down (held from then on); slot 1's craft
    // hovers six units in front of it, three of slot 1's infantry stand on
    // the ground 10, 13 and 16 units ahead.
    std::vector<uint32_t> run(int ticks, const char* options = "nowait nodraw") {
        SSimBenchConfig config;
        config.ticks = ticks;
        config.loadOptions = options;
        config.afterLoad = [this] {
            CPlayer& shooter = *playerAt(0);
            CPlayer& enemy = *playerAt(1);
            ASSERT_NE(shooter.craft, nullptr);
            ASSERT_NE(enemy.craft, nullptr);
            shooter.control[0].fireHeld = 1;
            const Matrix4& m = shooter.craft->worldMatrix;
            Vec3 forward = {m.m[4], m.m[5], 0.0f};
            vec3Normalize(forward);
            const Vec3 from = shooter.craft->Position();
            enemy.craft->SetPosition(from + forward * 6.0f);
            const float ground = playerStart(0).position.z;
            placed = 0;
            for (int i = 0; i < kUnitsPlaced; ++i) {
                Vec3 at = from + forward * (10.0f + 3.0f * static_cast<float>(i));
                at.z = ground;
                CPhysObj* unit = createWorldObject("Infantry", matTranslation(at), {1.0f, 1.0f, 1.0f}, {}, 1);
                if (unit != nullptr && unit->GetKind() == kUnitKind)
                    ++placed;
            }
        };
        std::vector<uint32_t> checksums;
        std::string error;
        EXPECT_TRUE(simBenchRun(app, config, checksums, error)) << error;
        return checksums;
    }

    int placed = 0;
};

TEST_F(CraftFireBench, ACraftDestroysEnemyUnitsAndAnEnemyCraftThatRespawnsAlikeInEveryRun) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());

    // Long enough for the kills, the enemy's wait (2 s), countdown (5 s)
    // and reconstruction (3 s).
    const std::vector<uint32_t> first = run(1200);
    ASSERT_EQ(first.size(), 1200u);
    ASSERT_EQ(placed, kUnitsPlaced);
    const CPlayer& shooter = *playerAt(0);
    const CPlayer& enemy = *playerAt(1);
    EXPECT_GT(shooter.record.counters[kStatAirShotFired], 0) << "the gun fired";
    EXPECT_GE(shooter.record.counters[kStatVarnDestroyedAnyUnit], 2) << "enemy units destroyed by the craft";
    EXPECT_EQ(enemy.record.counters[kStatLostVarn], 1) << "the enemy craft was destroyed once";
    EXPECT_FALSE(enemy.dead) << "and came back";
    ASSERT_NE(enemy.craft, nullptr);
    EXPECT_FLOAT_EQ(enemy.hullPoints, enemy.MaxHull());
    const int kills = shooter.record.counters[kStatVarnDestroyedAnyUnit];

    // The map load makes the players afresh.
    const std::vector<uint32_t> second = run(1200);
    ASSERT_EQ(second.size(), first.size());
    for (size_t tick = 0; tick < first.size(); ++tick)
        ASSERT_EQ(second[tick], first[tick]) << "the runs part at tick " << tick + 1;
    EXPECT_EQ(playerAt(0)->record.counters[kStatVarnDestroyedAnyUnit], kills);

    // The visual shots, their particles and sounds are presentation: frames
    // drawn or not, every tick agrees.
    const std::vector<uint32_t> drawn = run(1200, "nowait");
    ASSERT_EQ(drawn.size(), first.size());
    for (size_t tick = 0; tick < first.size(); ++tick)
        ASSERT_EQ(drawn[tick], first[tick]) << "drawing frames changes tick " << tick + 1;
}

}  // namespace
