// Four infantry units of slot 0 set down around the shipped map's neutral
// north outpost take it one marker each; from then on it pays its owner's
// team and credits the "HeldOutpost" stat every 15 s, with the same
// checksum at every tick in two runs. The units' per-kind behaviour, which
// will run their capture step each tick, is not built yet: each unit runs
// it once where it is set down, before the first tick.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "game/match/simBench.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/units/objectFactory.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

class OutpostBench : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        fs::remove_all(replayFolder());
        ShippedMapTest::TearDown();
    }

    // `ticks` of the shipped map, with the four units placed when `units`.
    std::vector<uint32_t> run(int ticks, bool units) {
        SSimBenchConfig config;
        config.ticks = ticks;
        config.afterLoad = [this, units] {
            target = outpostAt(0);
            ASSERT_NE(target, nullptr);
            neutralAtStart = target->GetAlliedTeam() == -1 && target->OccupantCount() == 0;
            if (!units)
                return;
            const Vec3 at = target->Position();
            const Vec3 offsets[] = {{2.5f, 0.0f, 0.0f}, {-2.5f, 0.0f, 0.0f}, {0.0f, 2.5f, 0.0f}, {0.0f, -2.5f, 0.0f}};
            for (const Vec3& d : offsets) {
                Matrix4 place = matIdentity();
                place.m[12] = at.x + d.x;
                place.m[13] = at.y + d.y;
                place.m[14] = at.z;
                auto* unit = dynamic_cast<CUnit*>(createWorldObject(
                    "Infantry", place, {1.0f, 1.0f, 1.0f}, {". team 0", ". order CaptureOutpost"}, 0));
                if (unit == nullptr)
                    continue;
                ++placed;
                captured += unit->CaptureStep() ? 1 : 0;
            }
        };
        std::vector<uint32_t> checksums;
        std::string error;
        EXPECT_TRUE(simBenchRun(app, config, checksums, error)) << error;
        return checksums;
    }

    COutpost* target         = nullptr;
    bool      neutralAtStart = false;
    int       placed         = 0;
    int       captured       = 0;
};

TEST_F(OutpostBench, FourInfantryTakeANeutralOutpostAndItsIncomeAndHeldStatFollow) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());

    const std::vector<uint32_t> without = run(1500, false);
    const int earnedWithout = playerAt(0)->record.counters[kStatEarnedCredits];
    EXPECT_EQ(target->GetAlliedTeam(), -1) << "nobody takes it without the units";

    const std::vector<uint32_t> first = run(1500, true);
    ASSERT_EQ(placed, 4);
    EXPECT_EQ(captured, 4) << "each unit's step takes one marker and uses the unit up";
    EXPECT_TRUE(neutralAtStart);
    EXPECT_EQ(target->GetTeam(), 0);
    EXPECT_EQ(target->GetAlliedTeam(), playerAt(0)->team);
    EXPECT_EQ(target->OccupantCount(), 4);
    for (int i = 0; i < kOutpostMarkers; ++i)
        EXPECT_EQ(target->mMarkerOwner[i], 0) << "marker " << i;
    EXPECT_EQ(target->mNeutralizeCount, 0);
    const CPlayer* owner = playerAt(0);
    EXPECT_EQ(owner->record.counters[statCounterByName("CapturedOutpost")], 1);
    EXPECT_GE(owner->record.counters[statCounterByName("HeldOutpost")], 1) << "held for more than 15 s";
    EXPECT_GT(owner->record.counters[kStatEarnedCredits], earnedWithout) << "the outpost's income";
    EXPECT_NE(first, without);

    placed = 0;
    captured = 0;
    const std::vector<uint32_t> second = run(1500, true);
    ASSERT_EQ(second.size(), first.size());
    for (size_t tick = 0; tick < first.size(); ++tick)
        ASSERT_EQ(second[tick], first[tick]) << "the runs part at tick " << tick + 1;
}

}  // namespace
