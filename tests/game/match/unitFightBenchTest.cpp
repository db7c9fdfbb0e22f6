// Two opposing groups of mixed units (infantry, a bike, a tank) set down
// facing each other south of the shipped map's centre, on active defence,
// fight it out under their own behaviours: two runs without drawing and one with frames drawn
// give the same checksum at every tick and the same end, and the fight
// hurts or kills units of both sides.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/match/simBench.h"
#include "game/units/objectFactory.h"
#include "game/units/unit.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFightTicks = 1800;

struct SFightEnd {
    std::vector<uint32_t> checksums;
    std::vector<float>    hitPoints;     // per unit placed, in placing order (0 once dead)
    float                 lost[2] = {};  // hit points lost by each side
    int                   dead[2] = {};
};

class UnitFightBench : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        fs::remove_all(replayFolder());
        ShippedMapTest::TearDown();
    }

    SFightEnd run(const char* options) {
        SFightEnd end;
        std::vector<CUnit*> units;
        std::vector<uint16_t> ids;
        SSimBenchConfig config;
        config.ticks = kFightTicks;
        config.loadOptions = options;
        config.afterLoad = [&] {
            const char* const types[] = {"Infantry", "Infantry", "Bike", "Tank"};
            for (int side = 0; side < 2; ++side) {
                for (int i = 0; i < 4; ++i) {
                    Matrix4 place = matIdentity();
                    place.m[12] = side == 0 ? -6.0f : 6.0f;
                    place.m[13] = -17.0f - 2.0f * static_cast<float>(i);
                    place.m[14] = 0.0f;
                    const std::string team = ". team " + std::to_string(side);
                    auto* unit = dynamic_cast<CUnit*>(createWorldObject(
                        types[i], place, {1.0f, 1.0f, 1.0f}, {team, ". order ActiveDefense"}, side));
                    ASSERT_NE(unit, nullptr) << types[i];
                    units.push_back(unit);
                    ids.push_back(unit->EnsureObjectId());
                }
            }
        };
        std::string error;
        EXPECT_TRUE(simBenchRun(app, config, end.checksums, error)) << error;
        for (size_t i = 0; i < units.size(); ++i) {
            const int side = static_cast<int>(i / 4);
            // A unit destroyed meanwhile is gone from the id table (or its
            // id went to another object).
            auto* unit = dynamic_cast<CUnit*>(objectById(ids[i]));
            const bool alive = unit == units[i] && !unit->IsDead();
            const float hp = alive ? unit->hitPoints : 0.0f;
            end.hitPoints.push_back(hp);
            if (!alive)
                ++end.dead[side];
            else
                end.lost[side] += unit->maxHitPoints - hp;
        }
        return end;
    }
};

TEST_F(UnitFightBench, TwoGroupsFightToTheSameEndTwiceAndWithFramesDrawn) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());

    const SFightEnd first = run("nowait nodraw");
    ASSERT_EQ(first.checksums.size(), static_cast<size_t>(kFightTicks));
    const SFightEnd second = run("nowait nodraw");
    const SFightEnd drawn = run("nowait");
    ASSERT_EQ(second.checksums.size(), first.checksums.size());
    ASSERT_EQ(drawn.checksums.size(), first.checksums.size());
    EXPECT_EQ(simBenchFirstDifference(first.checksums, second.checksums), 0);
    EXPECT_EQ(simBenchFirstDifference(first.checksums, drawn.checksums), 0) << "drawing frames changes the match";
    EXPECT_EQ(second.hitPoints, first.hitPoints);
    EXPECT_EQ(drawn.hitPoints, first.hitPoints);

    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(first.lost[side] > 0.0f || first.dead[side] > 0) << "the other side's fire reached this one";
    }
}

}  // namespace
