// Two opposing groups of units under scripted blasts, twice: shells with
// lockstep-random strength, a repeating area attack with its hit cooldown,
// a kamikaze run and a mine going off through queued "kill" lines. Both
// runs must end in the same state with the same checksum on every tick.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/match/syncChecksum.h"
#include "game/player/player.h"
#include "game/units/splashDamage.h"
#include "game/units/unit.h"
#include "tests/game/units/unitTestFixtures.h"

namespace {

using test_units::UnitWorld;

constexpr int kTicks = 150;

struct BattleOutcome {
    std::vector<uint32_t> checksums;    // one per tick
    std::vector<float>    hitPoints;    // per unit, in building order
    std::vector<bool>     dead;
    int                   struck = 0;   // targets the blasts reached
};

class UnitBattle : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        addPlayer(0);
        addPlayer(1);
        inGame = true;
        giveCraft(0, {-40.0f, 0.0f, 0.0f});
        giveCraft(1, {40.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        inGame = false;
        UnitWorld::TearDown();
    }

    // One run from a fresh generator and clock.
    BattleOutcome Run() {
        resetClockForTest();
        lockstepRandomReseed();
        const int first = static_cast<int>(units.size());
        std::vector<CUnit*> groupA, groupB;
        const char* const kinds[] = {"Soldier", "Tank", "Turret", "Soldier", "Creep", "Tank"};
        for (int i = 0; i < 6; ++i) {
            const float x = static_cast<float>(i % 3) * 1.5f;
            const float y = static_cast<float>(i / 3) * 1.5f;
            groupA.push_back(addUnit(0, {-10.0f + x, y, 0.0f}, kinds[i]));
            groupB.push_back(addUnit(1, {10.0f + x, y, 0.0f}, kinds[i]));
        }
        groupA[1]->ArmorType = 2;
        groupB[4]->CriticalHitZone = kHitZoneBack;
        CUnit* kamikaze = addUnit(0, {9.0f, 1.0f, 0.0f}, "Soldier");
        kamikaze->unitFlags |= kUnitFlagCharging;
        kamikaze->ShotDamage = 45.0f;
        CUnit* mine = addUnit(1, {-9.0f, 0.5f, 0.0f}, "Mine");
        mine->ShotDamage = 35.0f;

        BattleOutcome out;
        for (int tick = 0; tick < kTicks; ++tick) {
            stepCounter = static_cast<uint32_t>(tick);
            if (tick % 10 == 5) {
                // A shell on each side in turn, from the other side's first
                // unit still standing.
                const bool onA = (tick / 10) % 2 == 0;
                std::vector<CUnit*>& shooters = onA ? groupB : groupA;
                CUnit* shooter = nullptr;
                for (CUnit* unit : shooters) {
                    if (!unit->IsDead()) {
                        shooter = unit;
                        break;
                    }
                }
                const float amount = 20.0f + static_cast<float>(lockstepRandom() % 30);
                const Vec3 at = onA ? Vec3{-9.0f, 0.5f, 0.0f} : Vec3{11.0f, 0.5f, 0.0f};
                out.struck += applySplashDamage(at, amount, 1.0f, 4.0f, onA ? 1 : 0, false, 3,
                                                tick % 20 == 5 ? playerAt(onA ? 1 : 0) : nullptr, shooter, 0.0f, 0);
            }
            if (tick >= 80 && tick < 120)   // a repeating area attack on group B
                out.struck += applySplashDamage({11.0f, 0.5f, 0.0f}, 6.0f, 2.0f, 5.0f, 0, false, 10, playerAt(0),
                                                nullptr, 0.25f, 7);
            if (tick == 35)
                consoleQueue("kill kamikazee", 0.0f, kamikaze);
            if (tick == 60)
                consoleQueue("kill mine", 0.0f, mine);
            consoleRunPending(clockStep());
            out.checksums.push_back(computeSyncChecksum());
        }
        for (size_t i = static_cast<size_t>(first); i < units.size(); ++i) {
            out.hitPoints.push_back(units[i]->hitPoints);
            out.dead.push_back(units[i]->IsDead());
        }
        return out;
    }
};

TEST_F(UnitBattle, TwoRunsEndAlikeTickForTick) {
    inGame = false;   // the checksum's own lockstep draw would shift the blasts
    const BattleOutcome first = Run();
    // Clear the field: the second run starts from the same ground.
    for (CUnit* unit : units)
        destroyPlacedObject(unit);
    deleteAllPending();
    units.clear();
    const BattleOutcome second = Run();

    ASSERT_EQ(first.checksums.size(), second.checksums.size());
    for (size_t t = 0; t < first.checksums.size(); ++t)
        ASSERT_EQ(first.checksums[t], second.checksums[t]) << "tick " << t;
    EXPECT_EQ(first.hitPoints, second.hitPoints);
    EXPECT_EQ(first.dead, second.dead);
    EXPECT_EQ(first.struck, second.struck);

    // The battle did something: units died, others were hurt, and the
    // checksum followed it.
    int dead = 0, hurt = 0;
    for (size_t i = 0; i < first.dead.size(); ++i) {
        dead += first.dead[i] ? 1 : 0;
        hurt += !first.dead[i] && first.hitPoints[i] < 100.0f ? 1 : 0;
    }
    EXPECT_GT(dead, 0);
    EXPECT_GT(hurt, 0);
    EXPECT_NE(first.checksums.front(), first.checksums.back());
}

}  // namespace
