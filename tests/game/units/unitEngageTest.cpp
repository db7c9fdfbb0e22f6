// Unit targeting and engagement: target and link pointers with their
// destroy notices, the scan pacing and the retarget timer, range and arc,
// the cooldown with its overshoot, alternate fire points, sustained fire,
// retaliation against the first attacker, the weapons a shot takes, the
// Aegis' choice of missile and the driller's hold scan.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/sound/tavoMixer.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/projectile.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/testPacks.h"
#include "tests/support/particleFixtures.h"

namespace {

using test_units::UnitWorld;

constexpr float kDt = 1.0f / 60.0f;

// A missile that writes down being shot at.
class CSpyMissile : public CProjectileMissile {
public:
    float taken = 0.0f;
    CSpyMissile(const Vec3& at, int side, bool localOnly = false)
        : CProjectileMissile(5.0f, nullptr, nullptr, at, localOnly) {
        alliedTeamID = side;
    }
    bool TakeDamage(float amount, const Vec3*, const CDamageInfo*, int, CPhysObj*, CPhysObj*) override {
        taken += amount;
        return true;
    }
};

class UnitEngage : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        lockstepRandomReseed();
        test_packs::mountMembers(
            {{kCollisionGroupsFile, test_packs::sourceText("data/gameScripts/Physics/CollisionGroups.txt")},
             {kMaterialsFile, test_packs::sourceText("data/gameScripts/Physics/Materials.txt")}},
            "physics");
        physInit(nullptr, nullptr);
        addPlayer(0);   // slot 0, team 0
        addPlayer(1);   // slot 1, team 1
        stepCounter = 1000;
        mainPoint.world = matTranslation({1.0f, 0.0f, 1.0f});
        altPoint.world = matTranslation({-1.0f, 0.0f, 1.0f});
    }
    void TearDown() override {
        missiles.clear();
        for (int i = projectilePool.Count() - 1; i >= 0; --i)
            static_cast<CProjectile*>(projectilePool.At(i))->Destroy();
        forgetQueuedUnits();
        deleteAllPending();
        forts.clear();
        UnitWorld::TearDown();
        physShutdown();
        physResetCollisionGroups();
        physClearMaterials();
        useTestParticleRecords();
        mixerResetForTest();
    }

    // A unit of slot 0 at the origin facing +y with a regular gun: range
    // 10, a shot a second, no arc, no wiggle, its own shared definition.
    CUnit* Gunner() {
        CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f});
        shared.push_back(std::make_unique<CUnitSharedDef>(nullptr));
        unit->sharedDef = shared.back().get();
        unit->unitFlags |= kUnitFlagRegularShot;
        unit->Range = 10.0f;
        unit->rangeSq = 100.0f;
        unit->FireDelay = 1.0f;
        unit->ShotAimWiggle = 0;
        unit->rangeArcCos = -1.0f;
        return unit;
    }
    // An enemy unit of slot 1 at the heading (degrees from +y, counter-
    // clockwise) and ground distance.
    CUnit* Enemy(float heading, float distance) {
        const Vec3 at = vec3FromHeading(heading * kDegToRad) * distance;
        return addUnit(1, at);
    }
    // Deletes a placed unit at once (its destroy notice goes out).
    void Remove(CUnit* unit) {
        units.erase(std::find(units.begin(), units.end(), unit));
        delete unit;
    }
    // One tick of engagement.
    void Tick(CUnit* unit) {
        unit->Engage(kDt, true);
        ++stepCounter;
    }
    // The shots fired so far, in order.
    static int Shots() { return projectileCount(); }
    static CProjectile* LastShot() { return projectileAt(projectileCount() - 1); }
    // The side of the unit a shot left from: +1 the main point, -1 the
    // alternate one.
    static int SideOf(const CProjectile* shot) { return shot->Position().x > 0.0f ? 1 : -1; }

    ModelNode                                     mainPoint;
    ModelNode                                     altPoint;
    std::vector<std::unique_ptr<CUnitSharedDef>>  shared;
    std::vector<std::unique_ptr<CSpyMissile>>     missiles;
    std::vector<std::unique_ptr<CFortress>>       forts;
};

// ---------------------------------------------------------------- target and link

TEST_F(UnitEngage, TargetAndLinkFollowTheirDestroyNotices) {
    CUnit* gunner = Gunner();
    CUnit* first = Enemy(0.0f, 5.0f);
    CUnit* second = Enemy(10.0f, 5.0f);
    gunner->SetTarget(first);
    gunner->SetTarget(second);
    Remove(first);
    EXPECT_EQ(gunner->target.Get(), second) << "the former target's notice no longer reaches it";
    Remove(second);
    EXPECT_EQ(gunner->target.Get(), nullptr) << "a deleted target is let go";

    // The link target shows its ring each time it is chosen; when it goes,
    // the follower lets go and takes an order of its own.
    CUnit* follower = addUnit(0, {0.0f, 0.0f, 0.0f}, "Soldier");
    CUnit* leader = addUnit(0, {2.0f, 0.0f, 0.0f});
    follower->order = kOrderLinkUnit;
    follower->SetLinkTarget(leader);
    EXPECT_FLOAT_EQ(leader->linkRingTimer, 1.0f);
    leader->linkRingTimer = 0.25f;
    follower->SetLinkTarget(leader);
    EXPECT_FLOAT_EQ(leader->linkRingTimer, 1.0f) << "again when it already is the link";
    Remove(leader);
    EXPECT_EQ(follower->linkTarget.Get(), nullptr);
    EXPECT_EQ(follower->order, kOrderCaptureOutpost);
}

// ---------------------------------------------------------------- scanning

// Without a target the unit scans when 45 ticks have passed since the
// last scan; the retarget timer drops the target every 2 s and lets the
// next step scan at once.
TEST_F(UnitEngage, ScansEvery45TicksAndTheRetargetTimerForcesARescan) {
    CUnit* gunner = Gunner();
    gunner->rangeArcCos = -0.99f;   // an arc in use: no sight line is needed
    CUnit* enemy = Enemy(0.0f, 5.0f);
    gunner->lastScanTick = 1000;

    stepCounter = 1045;
    gunner->Engage(kDt, true);
    EXPECT_EQ(gunner->target.Get(), nullptr) << "45 ticks later: not yet";
    stepCounter = 1046;
    gunner->Engage(kDt, false);
    EXPECT_EQ(gunner->target.Get(), nullptr) << "no scan without permission";
    gunner->Engage(kDt, true);
    EXPECT_EQ(gunner->target.Get(), enemy);
    EXPECT_EQ(gunner->lastScanTick, 1046);
    EXPECT_NE(enemy->unitFlags & kUnitFlagPickedThisTick, 0u) << "picked this tick";

    // The retarget timer: the first step drops at once, then every 2 s.
    std::vector<int> drops;
    for (int tick = 0; tick < 250; ++tick) {
        gunner->SetTarget(enemy);
        gunner->lastScanTick = 2000;
        gunner->RetargetStep(kDt);
        if (gunner->target.Get() == nullptr) {
            drops.push_back(tick);
            EXPECT_EQ(gunner->lastScanTick, 0) << "the next engage step scans";
        }
    }
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_EQ(drops[0], 0);
    EXPECT_NEAR(drops[1] - drops[0], 120, 1);
    EXPECT_NEAR(drops[2] - drops[1], 120, 1);

    // A dropped target is scanned for again at once.
    stepCounter = 3000;
    gunner->SetTarget(enemy);
    gunner->lastScanTick = 2999;
    gunner->retargetTimer = 0.001f;
    gunner->RetargetStep(kDt);
    gunner->Engage(kDt, true);
    EXPECT_EQ(gunner->target.Get(), enemy);
    EXPECT_EQ(gunner->lastScanTick, 3000);
}

// A scan that finds a target plays the prepare animation on channel 3 and
// takes the attack stance; one that finds none plays the relax animation
// and leaves it. A missing animation leaves the stance as it is.
TEST_F(UnitEngage, TheStanceFollowsTheScans) {
    modelCacheResetForTest();
    animationCacheResetForTest();
    const char* const kAnim = "track Root\nkey 0 0 0 0\nkey 1 0 0 1\n";
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({
        {"data/meshes/gun.amf", model_test::amf("node Root\nbox Root 1 1 1\n")},
        {"data/animation/prepare.aaf", model_test::aaf(kAnim)},
        {"data/animation/relax.aaf", model_test::aaf(kAnim)},
    }, "models"));
    CUnit* gunner = Gunner();
    gunner->rangeArcCos = -0.99f;
    gunner->modelInstance = new CModelInstance(getModel("gun.amf"), 0, gunner);
    gunner->AttackPrepareAnim = getAnimation("prepare.aaf");
    gunner->AttackRelaxAnim = getAnimation("relax.aaf");
    ASSERT_NE(gunner->AttackPrepareAnim, nullptr);
    ASSERT_NE(gunner->AttackRelaxAnim, nullptr);
    const AnimChannel* channel = gunner->modelInstance->Channel(3);
    auto scan = [&] {
        gunner->SetTarget(nullptr);
        gunner->lastScanTick = 0;
        Tick(gunner);
    };

    scan();
    EXPECT_EQ(channel->animation, nullptr) << "no target, not in stance: nothing to play";
    CUnit* enemy = Enemy(0.0f, 5.0f);
    scan();
    EXPECT_EQ(channel->animation, gunner->AttackPrepareAnim);
    EXPECT_EQ(channel->playMode, kPlayStopAndHold);
    EXPECT_NE(gunner->unitFlags & kUnitFlagAttackStance, 0u);
    enemy->RemoveFromLists();
    scan();
    EXPECT_EQ(channel->animation, gunner->AttackRelaxAnim);
    EXPECT_EQ(channel->playMode, kPlayOnce);
    EXPECT_EQ(gunner->unitFlags & kUnitFlagAttackStance, 0u);

    gunner->AttackPrepareAnim = nullptr;
    enemy->AddToLists();
    scan();
    EXPECT_EQ(gunner->target.Get(), enemy);
    EXPECT_EQ(gunner->unitFlags & kUnitFlagAttackStance, 0u) << "no prepare animation: the stance stays";
    gunner->SetTarget(nullptr);
    delete gunner->modelInstance;
    gunner->modelInstance = nullptr;
    modelCacheResetForTest();
    animationCacheResetForTest();
}

// ---------------------------------------------------------------- range, arc, cooldown

TEST_F(UnitEngage, RangeAndArcDecideBetweenFiringTurningAndDropping) {
    struct Case {
        const char* name;
        float       heading;     // degrees off the unit's facing
        float       distance;
        float       minRange;
        bool        fires;
        bool        turns;
    } cases[] = {
        {"30 degrees off a 70-degree arc fires", 30.0f, 5.0f, 0.0f, true, false},
        {"60 degrees off turns and lets go", 60.0f, 5.0f, 0.0f, false, true},
        {"beyond range lets go", 0.0f, 12.0f, 0.0f, false, false},
        {"exactly at range fires", 0.0f, 10.0f, 0.0f, true, false},
        {"below the minimum range lets go", 0.0f, 2.0f, 3.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* gunner = Gunner();
        gunner->RangeArc = 70.0f;
        gunner->rangeArcCos = mCos(35.0f * kDegToRad);
        gunner->MinRange = c.minRange;
        CUnit* enemy = Enemy(c.heading, c.distance);
        gunner->SetTarget(enemy);
        const int before = Shots();
        Tick(gunner);
        EXPECT_EQ(Shots() - before, c.fires ? 1 : 0);
        EXPECT_EQ(gunner->target.Get(), c.fires ? enemy : nullptr);
        const float heading = vec3HeadingDegrees({gunner->worldMatrix.m[4], gunner->worldMatrix.m[5], 0.0f});
        const float turned = heading > 180.0f ? heading - 360.0f : heading;
        if (c.turns)
            EXPECT_NEAR(turned, gunner->UnitTurnRate * kDt, 1e-3f) << "one step toward it";
        else
            EXPECT_NEAR(turned, 0.0f, 1e-3f);
        enemy->RemoveFromLists();
        gunner->RemoveFromLists();
    }
}

TEST_F(UnitEngage, TheCooldownCarriesItsOvershootAndFallsByTheFireRate) {
    CUnit* gunner = Gunner();
    gunner->FireDelay = 1.3f;
    gunner->fireCooldown = -0.01f;
    gunner->SetTarget(Enemy(0.0f, 5.0f));
    Tick(gunner);
    EXPECT_EQ(Shots(), 1);
    EXPECT_NEAR(gunner->fireCooldown, 1.29f, 1e-6f);
    Tick(gunner);
    EXPECT_EQ(Shots(), 1);
    EXPECT_NEAR(gunner->fireCooldown, 1.29f - kDt, 1e-6f);
}

// ---------------------------------------------------------------- fire points

// With a delay the alternate point fires once per cycle, the delay after
// the main shot (when FireDelay - FireAltDelay of the cooldown remain);
// without one the two points take turns.
TEST_F(UnitEngage, AlternateFirePointsByDelayOrInTurn) {
    struct Shot {
        int tick;
        int side;
    };
    struct Case {
        const char* name;
        float       fireDelay;
        float       altDelay;
    } cases[] = {{"alternate 0.3 s after the main shot", 1.0f, 0.3f}, {"in turn", 0.25f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* gunner = Gunner();
        gunner->boneFirePoint = &mainPoint;
        gunner->boneFirePointAlt = &altPoint;
        gunner->FireDelay = c.fireDelay;
        gunner->FireAltDelay = c.altDelay;
        CUnit* enemy = Enemy(0.0f, 5.0f);
        gunner->SetTarget(enemy);
        std::vector<Shot> shots;
        for (int tick = 0; tick < 130; ++tick) {
            const int before = Shots();
            Tick(gunner);
            if (Shots() != before)
                shots.push_back({tick, SideOf(LastShot())});
        }
        if (c.altDelay > 0.0f) {
            ASSERT_GE(shots.size(), 5u);
            const int sides[] = {1, -1, 1, -1, 1};
            for (size_t i = 0; i < 5; ++i)
                EXPECT_EQ(shots[i].side, sides[i]) << "shot " << i;
            EXPECT_NEAR((shots[1].tick - shots[0].tick) * kDt, c.altDelay, 2.5f * kDt);
            EXPECT_NEAR((shots[3].tick - shots[2].tick) * kDt, c.altDelay, 2.5f * kDt);
            EXPECT_NEAR((shots[2].tick - shots[0].tick) * kDt, c.fireDelay, 2.5f * kDt);
        } else {
            ASSERT_GE(shots.size(), 4u);
            for (size_t i = 0; i < shots.size(); ++i)
                EXPECT_EQ(shots[i].side, i % 2 == 0 ? 1 : -1) << "shot " << i;
        }
        enemy->RemoveFromLists();
        gunner->RemoveFromLists();
    }
}

// ---------------------------------------------------------------- sustained fire

// SustainFireTime 3 and ReloadTime 1.5: after 3 s of fire the unit locks,
// the load drains at 2 per second, and it fires again once it is empty.
// A ReloadTime of 0, or one a server tuned below 0, never locks.
TEST_F(UnitEngage, SustainedFireLocksAndDrains) {
    struct Case {
        const char* name;
        float       reload;
        bool        locks;
    } cases[] = {
        {"reload 1.5 locks after 3 s", 1.5f, true},
        {"reload 0 never locks", 0.0f, false},
        {"a negative reload acts as 0", -1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* gunner = Gunner();
        gunner->FireDelay = 0.1f;
        gunner->SustainFireTime = 3.0f;
        gunner->ReloadTime = c.reload;
        CUnit* enemy = Enemy(0.0f, 5.0f);
        gunner->SetTarget(enemy);
        int lockTick = -1;
        int unlockTick = -1;
        int lastShotBeforeLock = -1;
        int firstShotAfterUnlock = -1;
        for (int tick = 0; tick < 600; ++tick) {
            const int before = Shots();
            Tick(gunner);
            const bool fired = Shots() != before;
            const bool locked = (gunner->unitFlags & kUnitFlagFireLocked) != 0;
            if (lockTick < 0) {
                if (fired)
                    lastShotBeforeLock = tick;
                if (locked)
                    lockTick = tick;
            } else if (unlockTick < 0) {
                EXPECT_FALSE(fired) << "tick " << tick;
                if (!locked)
                    unlockTick = tick;
            } else if (fired && firstShotAfterUnlock < 0) {
                firstShotAfterUnlock = tick;
            }
            EXPECT_GE(gunner->sustainLoad, 0.0f);
        }
        enemy->RemoveFromLists();
        gunner->RemoveFromLists();
        if (!c.locks) {
            EXPECT_EQ(lockTick, -1);
            EXPECT_EQ(gunner->sustainLoad, 0.0f);
            EXPECT_GE(lastShotBeforeLock, 590) << "it kept firing";
            continue;
        }
        EXPECT_NEAR(lockTick * kDt, 3.0f, 2.0f * kDt);
        EXPECT_GE(lastShotBeforeLock, lockTick - 6);
        EXPECT_NEAR((unlockTick - lockTick) * kDt, 1.5f, 2.0f * kDt) << "drains at 2 per second";
        ASSERT_GE(firstShotAfterUnlock, unlockTick);
        EXPECT_LE(firstShotAfterUnlock - unlockTick, 7) << "fires again within a cooldown";
    }
}

// ---------------------------------------------------------------- retaliation

// The craft of the player that hit the unit first is fought beyond the
// unit's range once the first-attacker timer has run out.
TEST_F(UnitEngage, TheFirstAttackersCraftIsShotAtBeyondRange) {
    CVarnTitan* craft = giveCraft(1, {0.0f, 20.0f, 0.0f});
    struct Case {
        const char* name;
        int         firstAttacker;
        float       timer;
        bool        fires;
    } cases[] = {
        {"the first attacker", 1, 0.0f, true},
        {"its timer still runs", 1, 0.5f, false},
        {"another player's craft", 0, 0.0f, false},
        {"no first attacker", -1, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* gunner = Gunner();
        gunner->firstAttacker = c.firstAttacker;
        gunner->firstAttackerTimer = c.timer;
        gunner->SetTarget(craft);
        const int before = Shots();
        Tick(gunner);
        EXPECT_EQ(Shots() - before, c.fires ? 1 : 0);
        EXPECT_EQ(gunner->target.Get() != nullptr, c.fires);
        gunner->RemoveFromLists();
    }
}

// ---------------------------------------------------------------- one shot

TEST_F(UnitEngage, TheShotTakesTheWeaponAndPaysItsPower) {
    struct Case {
        const char* name;
        int         special;
        bool        missiles;
        float       power;
        bool        fires;
        int         shotKind;
        bool        isMissile;
    } cases[] = {
        {"a shell", kUnitSpecialNone, false, 10.0f, true, kDamageKindNone, false},
        {"a missile", kUnitSpecialNone, true, 10.0f, true, kDamageKindUnitMissile, true},
        {"an artillery shell", kUnitSpecialArtillery, false, 10.0f, true, kDamageKindUnitArtillery, true},
        {"not enough power", kUnitSpecialNone, false, 1.0f, false, kDamageKindNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* gunner = Gunner();
        gunner->UnitSpecial = c.special;
        gunner->SetUnitFlag(kUnitFlagMissileTarget, c.missiles);
        gunner->sharedDef->ShotPowerCost = 2.0f;
        gunner->sharedDef->MissilePowerCost = 2.0f;
        playerAt(0)->power = c.power;
        CUnit* enemy = Enemy(0.0f, 5.0f);
        gunner->SetTarget(enemy);
        const int before = Shots();
        EXPECT_EQ(gunner->Fire(nullptr, {0.0f, 1.0f, 0.0f}), c.fires);
        ASSERT_EQ(Shots() - before, c.fires ? 1 : 0);
        EXPECT_FLOAT_EQ(gunner->powerSpent, c.fires ? 2.0f : 0.0f);
        if (c.fires) {
            CProjectile* shot = LastShot();
            EXPECT_EQ(shot->shotKind, c.shotKind);
            EXPECT_EQ(dynamic_cast<CProjectileMissile*>(shot) != nullptr, c.isMissile);
            EXPECT_EQ(shot->shooter.Get(), gunner);
        }
        enemy->RemoveFromLists();
        gunner->RemoveFromLists();
    }

    // What it deals to a fortress is kept.
    CUnit* gunner = Gunner();
    gunner->ShotDamage = 12.0f;
    gunner->ShotDamageOnGndMult = 0.5f;
    forts.push_back(std::make_unique<CFortress>(1));
    forts.back()->SetPosition({0.0f, 6.0f, 0.0f});
    gunner->SetTarget(forts.back().get());
    ASSERT_TRUE(gunner->Fire(nullptr, {0.0f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(gunner->fortDamageDealt, 6.0f);
    gunner->SetTarget(nullptr);
}

// Each shot tells the unit's controller ("Fired"), whose lines show it
// (weapon smoke); a shot not fired tells nothing.
TEST_F(UnitEngage, EachShotFiresTheControllersFiredTrigger) {
    test_packs::mountMembers({{"data/stateControllers/GunNotes.txt",
                               "StateController GunNotes {\n    State initial {\n    }\n"
                               "    State Fired {\n        Do [immediate] \"sym inc gunShots\"\n    }\n}\n"}},
                             "gunNotes");
    symSetInt("gunShots", 0);
    CUnit* gunner = Gunner();
    ASSERT_TRUE(gunner->InitStateController("GunNotes"));
    gunner->sharedDef->ShotPowerCost = 2.0f;
    CUnit* enemy = Enemy(0.0f, 5.0f);
    gunner->SetTarget(enemy);
    playerAt(0)->power = 10.0f;
    ASSERT_TRUE(gunner->Fire(nullptr, {0.0f, 1.0f, 0.0f}));
    ASSERT_TRUE(gunner->Fire(nullptr, {0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(symGetInt("gunShots"), 2);
    playerAt(0)->power = 1.0f;
    EXPECT_FALSE(gunner->Fire(nullptr, {0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(symGetInt("gunShots"), 2) << "no shot, no trigger";
    gunner->SetTarget(nullptr);
}

// ---------------------------------------------------------------- the Aegis

// The Aegis takes the first suitable missile in list order, not the
// nearest, and a sure roll shoots it down.
TEST_F(UnitEngage, TheAegisTakesTheFirstSuitableMissileInListOrder) {
    CUnit* aegis = Gunner();
    aegis->UnitSpecial = kUnitSpecialAegis;
    aegis->ShotChanceRoll = 1.0f;
    auto add = [&](const Vec3& at, int side, bool localOnly = false) {
        missiles.push_back(std::make_unique<CSpyMissile>(at, side, localOnly));
        return missiles.back().get();
    };
    add({0.0f, 12.0f, 0.0f}, 1);                        // out of reach
    add({0.0f, 2.0f, 0.0f}, 0);                         // its own side's
    add({0.0f, 3.0f, 0.0f}, 1)->interceptable = 0;      // cannot be shot down
    add({0.0f, 3.0f, 0.0f}, 1, true);                   // only drawn on this client
    CSpyMissile* first = add({0.0f, 8.0f, 2.0f}, 1);
    CSpyMissile* nearer = add({0.0f, 4.0f, 2.0f}, 1);

    const int before = Shots();
    aegis->EngageMissiles(kDt);
    EXPECT_EQ(aegis->target.Get(), first);
    EXPECT_FLOAT_EQ(first->taken, 10.0f);
    EXPECT_FLOAT_EQ(nearer->taken, 0.0f);
    EXPECT_EQ(Shots(), before) << "the Aegis spawns no projectile";

    // Cooling down it keeps the target and does not fire.
    aegis->EngageMissiles(kDt);
    EXPECT_FLOAT_EQ(first->taken, 10.0f);
    EXPECT_NEAR(aegis->fireCooldown, 1.0f - kDt, 1e-6f);
    missiles.clear();
    EXPECT_EQ(aegis->target.Get(), nullptr) << "the missile's deletion lets go";
}

// ---------------------------------------------------------------- the hold scan

TEST_F(UnitEngage, TheHoldScanKeepsItsTargetFor240Ticks) {
    CUnit* driller = Gunner();
    driller->unitFlags |= kUnitFlagCanHitGround;
    driller->rangeArcCos = -0.99f;
    CUnit* mine = addUnit(1, {0.0f, 2.0f, 0.0f}, "Mine");
    CUnit* far = Enemy(0.0f, 8.0f);

    driller->HoldScan(kDt);
    EXPECT_EQ(driller->target.Get(), far) << "an idle mine is no target";
    driller->SetTarget(nullptr);
    driller->unitFlags2 |= kUnitFlag2Steamroller;
    driller->HoldScan(kDt);
    EXPECT_EQ(driller->target.Get(), mine) << "a steamroller takes mines";

    driller->SetTarget(far);
    driller->lastScanTick = static_cast<int32_t>(stepCounter);
    stepCounter += 240;
    driller->HoldScan(kDt);
    EXPECT_EQ(driller->target.Get(), far) << "kept for 240 ticks";
    stepCounter += 1;
    driller->HoldScan(kDt);
    EXPECT_EQ(driller->target.Get(), mine) << "then it looks again";

    mine->unitFlags |= kUnitFlagCarried;
    driller->HoldScan(kDt);
    EXPECT_EQ(driller->target.Get(), nullptr) << "a carried unit is dropped";
}

}  // namespace
