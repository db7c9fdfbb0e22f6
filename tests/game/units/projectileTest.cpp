// Projectiles: the hit rules against each kind of target, the missile's
// search for a target, the shot-down missile, report names, the pools'
// order and the sync checksum taken in that order, and local-only shots
// that never touch the match.

#include "game/units/projectile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoPhysContacts.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/projectiles.h"
#include "game/units/unit.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/outpostFixtures.h"

namespace {

using test_units::UnitWorld;

const Vec3 kOrigin = {0.0f, 0.0f, 0.0f};

// Both lanes have to match. The tests compare the generator's state this way to prove how many
// lockstep values a piece of code has drawn, including none at all.
bool sameLanes(const LockstepLanes& a, const LockstepLanes& b) {
    return a.z == b.z && a.w == b.w;
}

// Gives each test two opposing players and owns the fortresses and outposts it makes. Shots are
// not owned here: they are plain heap objects that end through Destroy and the deferred deletion.
class Projectiles : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        // The generator is global, so it is set back to its seed to keep rolls independent of the
        // tests that ran before.
        lockstepRandomReseed();
        addPlayer(0);   // slot 0, team 0: the shooter's side
        addPlayer(1);   // slot 1, team 1
    }
    void TearDown() override {
        // Shots still flying are destroyed; the deferred deletion frees them.
        for (int i = projectilePool.Count() - 1; i >= 0; --i)
            static_cast<CProjectile*>(projectilePool.At(i))->Destroy();
        // Walking from the last index down stays valid even if an entry leaves the pool during the
        // loop, because a removal fills the gap with the last entry, and that one has already been
        // visited.
        for (int i = localProjectilePool.Count() - 1; i >= 0; --i)
            static_cast<CProjectile*>(localProjectilePool.At(i))->Destroy();
        forgetQueuedUnits();
        // The shots are freed while the fortresses and outposts still exist; those go next, and
        // the world of the base class goes last.
        deleteAllPending();
        fortresses.clear();
        outposts.clear();
        UnitWorld::TearDown();
    }

    // A shot of slot 0 (team 0) at the origin.
    template <class T = CProjectile>
    T* shot(bool localOnly = false, const Vec3& at = kOrigin) {
        // The base damage of 10 is the number behind the expected damages below: a shape
        // multiplier of 2 gives 20, one of 1.5 gives 15. The teams are set by hand, and tests
        // change further fields on the returned shot.
        T* projectile = new T(10.0f, playerAt(0), nullptr, at, localOnly);
        projectile->teamID = 0;
        projectile->alliedTeamID = 0;
        projectile->shotKind = kDamageKindUnitMissile;
        return projectile;
    }
    CFortress* fortress(int team) {
        fortresses.push_back(std::make_unique<CFortress>(team));
        return fortresses.back().get();
    }
    COutpost* outpost(int team) {
        outposts.push_back(std::make_unique<CTestOutpost>(team));
        return outposts.back().get();
    }
    // Delivers a contact the way the physics would, with the struck shape's damage multiplier in
    // the extra data. The result is that of OnContactBegin, which is false when the shot passes
    // through a ground unit it may not hit.
    static bool hit(CProjectile* projectile, CPhysObj* other, float mult) {
        PhysBodyExtra extra;
        extra.damageMultiplier = mult;
        return projectile->OnContactBegin(other, &extra, nullptr);
    }

    // Held by pointer so that the addresses handed to tests stay valid when the vectors grow.
    std::vector<std::unique_ptr<CFortress>> fortresses;
    std::vector<std::unique_ptr<COutpost>>  outposts;
};

// ---------------------------------------------------------------- hit rules

TEST_F(Projectiles, HitRulesByStruckKind) {
    // The target decides which object the switch below builds and how the damage is measured:
    // through a spy, a recording unit, or the hull points of the craft's player.
    enum Target { kEnemyFort, kOwnFort, kEnemyOutpost, kOwnOutpost, kEnemyUnit, kFlyingCraft, kWalkingCraft };
    struct Case {
        const char* name;
        Target      target;
        float       shapeMult;
        bool        ctf;
        uint8_t     fortReduced;
        float       flyingCraftMult;
        float       shooterOutpostMult;   // 0: no shooter
        float       expectDamage;
        bool        expectStamp;
    };
    // Each expected damage starts from 10. The fortress takes 10 x 2 = 20 from a critical shape,
    // 10 in capture the flag where the shape is ignored, and 3 when the shot is reduced. The
    // outpost takes 10 x 2.5 = 25 by the shooter's multiplier. The flying multiplier of 0 removes
    // the damage in the air, but the walking craft still takes 10.
    const Case cases[] = {
        {"critical shape stamps the enemy fortress", kEnemyFort, 2.0f, false, 0, 1.0f, 0.0f, 20.0f, true},
        {"capture-the-flag ignores the shape",        kEnemyFort, 2.0f, true,  0, 1.0f, 0.0f, 10.0f, false},
        {"plain shape leaves no stamp",               kEnemyFort, 1.0f, false, 0, 1.0f, 0.0f, 10.0f, false},
        {"reduced against fortresses",                kEnemyFort, 1.0f, false, 1, 1.0f, 0.0f, 3.0f,  false},
        {"own fortress passes harmlessly",            kOwnFort,   2.0f, false, 0, 1.0f, 0.0f, 0.0f,  false},
        {"enemy outpost by the shooter's multiplier", kEnemyOutpost, 1.0f, false, 0, 1.0f, 2.5f, 25.0f, false},
        {"own outpost passes harmlessly",             kOwnOutpost, 1.0f, false, 0, 1.0f, 0.0f, 0.0f, false},
        {"unit by the shape",                         kEnemyUnit, 1.5f, false, 0, 1.0f, 0.0f, 15.0f, false},
        {"bomb on a flying craft deals nothing",      kFlyingCraft, 1.0f, false, 0, 0.0f, 0.0f, 0.0f, false},
        {"walking craft ignores the flying mult",     kWalkingCraft, 1.0f, false, 0, 0.0f, 0.0f, 10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctfMode = c.ctf;
        // Any value but 0 will do: the stamp holds the tick of the critical hit, and 0 is what an
        // unstamped fortress shows.
        stepCounter = 77;
        CProjectile* projectile = shot();
        projectile->fortReduced = c.fortReduced;
        projectile->flyingCraftMult = c.flyingCraftMult;
        CUnit* shooterUnit = nullptr;
        if (c.shooterOutpostMult > 0.0f) {
            // Only cases with an outpost multiplier get a shooter. It stands 50 units off, well
            // away from the targets placed near the origin.
            shooterUnit = addUnit(0, {50.0f, 0.0f, 0.0f});
            shooterUnit->OutpostMultDmg = c.shooterOutpostMult;
            projectile->SetShooter(shooterUnit);
        }
        float taken = 0.0f;
        CFortress* fort = nullptr;
        switch (c.target) {
        case kEnemyFort:
        case kOwnFort: {
            // What the shot hands the fortress (its own rules, such as
            // capture the flag's minimum hit, come after).
            struct CFortSpy : CFortress {
                float* got;
                CFortSpy(int team, float* g) : CFortress(team), got(g) {}
                bool TakeDamage(float amount, const Vec3* at, const CDamageInfo* info, int kind, CPhysObj* source,
                                CPhysObj* unit) override {
                    *got += amount;
                    // The amount is recorded first and the call is then passed on, so the fortress
                    // still applies its own rules after the spy has seen what the shot handed
                    // over.
                    return CFortress::TakeDamage(amount, at, info, kind, source, unit);
                }
            };
            // Team 1 makes it an enemy and team 0 the shooter's own. The fixture keeps the spy, so
            // the fortress can still be checked after the switch.
            fortresses.push_back(std::make_unique<CFortSpy>(c.target == kEnemyFort ? 1 : 0, &taken));
            fort = fortresses.back().get();
            hit(projectile, fort, c.shapeMult);
            break;
        }
        case kEnemyOutpost:
        case kOwnOutpost: {
            float got = 0.0f;
            // This spy swallows the damage and lives only inside the case block, so its amount is
            // copied to the outer variable before the block ends.
            struct CSpy : CTestOutpost {
                float* got;
                CSpy(int team, float* g) : CTestOutpost(team), got(g) {}
                bool TakeDamage(float amount, const Vec3*, const CDamageInfo*, int, CPhysObj*, CPhysObj*) override {
                    *got += amount;
                    return true;
                }
            } spy(c.target == kEnemyOutpost ? 1 : 0, &got);
            hit(projectile, &spy, c.shapeMult);
            taken = got;
            break;
        }
        case kEnemyUnit: {
            CUnit* unit = addRecordingUnit(1, {1.0f, 0.0f, 0.0f}, kUnitCategoryCombat,
                                           [&](float amount, int kind, CPhysObj*, CPhysObj*) {
                                               taken += amount;
                                               // The kind set on the shot has to arrive unchanged
                                               // with the damage.
                                               EXPECT_EQ(kind, kDamageKindUnitMissile);
                                           });
            hit(projectile, unit, c.shapeMult);
            break;
        }
        case kFlyingCraft:
        case kWalkingCraft: {
            CVarnTitan* craft = giveCraft(1, {1.0f, 0.0f, 0.0f});
            craft->flying = c.target == kFlyingCraft ? 1 : 0;
            // Damage to a craft comes off its player's hull points, so they are filled to 100
            // first and the loss is read back afterwards, for example 100 - 90 = 10 for the
            // walking craft.
            playerAt(1)->hullPoints = 100.0f;
            hit(projectile, craft, c.shapeMult);
            taken = 100.0f - playerAt(1)->hullPoints;
            break;
        }
        }
        EXPECT_FLOAT_EQ(taken, c.expectDamage);
        if (fort != nullptr) {
            // Checked for fortress cases only; the other targets leave the pointer null.
            EXPECT_EQ(fort->mCriticalHitFrame, c.expectStamp ? 77u : 0u);
        }
        // Every hit shows its impact and ends the shot.
        EXPECT_TRUE(projectile->IsDead());
        EXPECT_LE(projectile->life, 0.0f);
        // The shooter and the global mode are cleared so that the next case starts without them.
        if (shooterUnit != nullptr) shooterUnit->Destroy();
        ctfMode = false;
    }
}

// The draw count matters because the generator is shared lockstep state. One draw too many or too
// few would shift every later roll.
TEST_F(Projectiles, HitOnACraftTakesASideRollOnlyWhenItHurts) {
    struct Case {
        const char* name;
        float       flyingCraftMult;
        float       sideMin, sideMax;
        int         expectDraws;
    };
    const Case cases[] = {
        {"a hurting hit rolls the side",     1.0f, 40.0f, 50.0f, 1},
        {"no damage, no roll",               0.0f, 40.0f, 50.0f, 0},
        {"no side range, no roll",           1.0f, 0.0f, 0.0f, 0},
    };
    CVarnTitan* craft = giveCraft(1, {1.0f, 0.0f, 0.0f});
    craft->flying = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        playerAt(1)->hullPoints = 100.0f;
        CProjectile* projectile = shot();
        projectile->flyingCraftMult = c.flyingCraftMult;
        projectile->hitSideMin = c.sideMin;
        projectile->hitSideMax = c.sideMax;
        // Reseeded after the shot is built and set up, so only what the hit itself draws is
        // counted.
        lockstepRandomReseed();
        hit(projectile, craft, 1.0f);
        const LockstepLanes after = lockstepRandomLanes();
        // The expected state is made by starting from the same seed and drawing the expected
        // number of values. Equal lanes then mean the hit drew exactly that many.
        lockstepRandomReseed();
        for (int i = 0; i < c.expectDraws; ++i)
            lockstepRandom();
        EXPECT_TRUE(sameLanes(after, lockstepRandomLanes()));
    }
}

TEST_F(Projectiles, UnitsThatDodgeOrAreNotFliersLetTheShotPass) {
    CUnit* tank = addUnit(1, {1.0f, 0.0f, 0.0f});
    CUnit* flier = addUnit(1, {2.0f, 0.0f, 0.0f}, "Flier");

    CProjectile* antiAir = shot();
    antiAir->aaOnly = 1;
    // A false result and a living shot belong together here: the contact is refused and the shot
    // keeps its flight.
    EXPECT_FALSE(hit(antiAir, tank, 1.0f));
    EXPECT_FALSE(antiAir->IsDead()) << "an anti-air shot flies through ground units";
    hit(antiAir, flier, 1.0f);
    EXPECT_TRUE(antiAir->IsDead());

    // The definition is a local object, so the tank's pointer to it is cleared at the end of the
    // test, before the definition goes out of scope and while the tank still exists.
    CUnitSharedDef dodging(nullptr);
    dodging.ShotDodge = 1.0f;
    tank->sharedDef = &dodging;
    CProjectile* dodged = shot();
    dodged->SetDodgeable(2.0f);   // 2 x 1 beats any roll in [0, 1]
    hit(dodged, tank, 1.0f);
    EXPECT_FALSE(dodged->IsDead());
    CProjectile* struck = shot();
    // A factor of 0 makes the product 0 x 1 = 0, which beats no roll above it, so the same tank is
    // now struck.
    struck->SetDodgeable(0.0f);
    hit(struck, tank, 1.0f);
    EXPECT_TRUE(struck->IsDead());
    tank->sharedDef = nullptr;
}

TEST_F(Projectiles, DodgeRollsAreFourLockstepDrawsOnlyForSimulatedShots) {
    CProjectile* simulated = shot();
    // Puts the generator at the known seed, so that the copy of the lanes stepped below starts
    // from the same state.
    lockstepRandomReseed();
    simulated->SetDodgeable(0.5f);
    LockstepLanes expected = {kLockstepSeedZ, kLockstepSeedW};
    // Each roll is recomputed from the copy, in order, and mapped to the range 0 to 1. This fixes
    // both the values and the order in which they are drawn.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(simulated->dodgeRolls[i], lockstepRangeFromValue(lockstepLanesStep(expected), 0.0f, 1.0f));
    // After four steps of the copy the real generator must be in the same state, so a fifth draw
    // would fail here.
    EXPECT_TRUE(sameLanes(lockstepRandomLanes(), expected));

    CProjectile* local = shot(true);
    const LockstepLanes before = lockstepRandomLanes();
    local->SetDodgeable(0.5f);
    EXPECT_TRUE(sameLanes(lockstepRandomLanes(), before));
}

TEST_F(Projectiles, LocalOnlyShotsNeverTouchTheMatch) {
    float taken = 0.0f;
    CUnit* holder = addRecordingUnit(1, {1.0f, 0.0f, 0.0f}, kUnitCategoryCombat,
                                     [&](float amount, int, CPhysObj*, CPhysObj*) { taken += amount; });
    // The first target has to hold a unit, because a persisting contact with a unit that holds
    // none is ignored and the shot would not end.
    CUnit* held = addUnit(1, {1.0f, 0.0f, 0.0f}, "Soldier");
    holder->heldUnit = held;
    CVarnTitan* craft = giveCraft(1, {2.0f, 0.0f, 0.0f});
    playerAt(1)->hullPoints = 100.0f;
    CFortress* fort = fortress(1);

    const LockstepLanes before = lockstepRandomLanes();
    for (CPhysObj* target : std::vector<CPhysObj*>{holder, craft, fort}) {
        CProjectileMissile* pod = shot<CProjectileMissile>(true);
        // The damage and radius are large enough to reach the holder and the craft near the
        // origin, so any splash wrongly applied to the match would show in the checks below.
        pod->splashDamage = 100.0f;
        pod->splashRadius = 10.0f;
        // A simulated shot would draw four lockstep values here; the comparison of the lanes at
        // the end covers this call too.
        pod->SetDodgeable(1.0f);
        // The secondary world reports triggers only to the contact callback.
        PhysBodyExtra extra;
        // A multiplier of 2 would stamp a critical hit on an enemy fortress if the shot were
        // simulated.
        extra.damageMultiplier = 2.0f;
        if (target == holder)
            pod->OnContact(target, &extra, nullptr, 0);
        else
            pod->OnContactBegin(target, &extra, nullptr);
        // The shot still ends on its target; only the effects on the match are left out.
        EXPECT_TRUE(pod->IsDead());
    }
    EXPECT_EQ(taken, 0.0f);
    EXPECT_EQ(playerAt(1)->hullPoints, 100.0f);
    EXPECT_EQ(fort->hitPoints, kFortressHitPoints);
    EXPECT_EQ(fort->mCriticalHitFrame, 0u);
    EXPECT_TRUE(sameLanes(lockstepRandomLanes(), before));
    // The link between the two units is cut before the fixture tears them down.
    holder->heldUnit = nullptr;
}

TEST_F(Projectiles, PersistingContactCountsOnlyForUnitsHoldingAUnit) {
    float taken = 0.0f;
    CUnit* unit = addRecordingUnit(1, {1.0f, 0.0f, 0.0f}, kUnitCategoryCombat,
                                   [&](float amount, int, CPhysObj*, CPhysObj*) { taken += amount; });
    CProjectile* projectile = shot();
    // No extra data is given in these calls. A contact that does count then deals the plain 10
    // damage, as the last check shows.
    EXPECT_FALSE(projectile->OnContact(unit, nullptr, nullptr, 0));
    EXPECT_FALSE(projectile->IsDead());
    EXPECT_FALSE(projectile->OnContact(fortress(1), nullptr, nullptr, 0));
    EXPECT_FALSE(projectile->IsDead());

    // The same shot and the same unit are used again, so the held unit is the only thing that
    // changes the outcome.
    unit->heldUnit = addUnit(1, {1.0f, 0.0f, 0.0f}, "Soldier");
    projectile->OnContact(unit, nullptr, nullptr, 0);
    EXPECT_TRUE(projectile->IsDead());
    EXPECT_FLOAT_EQ(taken, 10.0f);
    unit->heldUnit = nullptr;
}

TEST_F(Projectiles, SlowShotsLoseDamage) {
    // Without a body the shot's speed is 0: the whole loss applies.
    float taken = 0.0f;
    CUnit* unit = addRecordingUnit(1, {1.0f, 0.0f, 0.0f}, kUnitCategoryCombat,
                                   [&](float amount, int, CPhysObj*, CPhysObj*) { taken += amount; });
    CProjectile* projectile = shot();
    projectile->slowDamageLoss = 0.25f;
    hit(projectile, unit, 2.0f);
    // The loss is a share of the base damage and comes off before the shape multiplies: 10 - 2.5 =
    // 7.5, times 2 is 15.
    EXPECT_FLOAT_EQ(taken, (10.0f - 0.25f * 10.0f) * 2.0f);
}

// ---------------------------------------------------------------- missiles

TEST_F(Projectiles, MissileSearchesOnlyWithATimerAndThenEvery60Milliseconds) {
    const float dt = 0.025f;
    CProjectileMissile* idle = shot<CProjectileMissile>();
    idle->retargetTimer = 0.0f;
    addUnit(1, {3.0f, 0.0f, 0.0f});
    // Ten ticks are 250 milliseconds, several times the search interval, with an enemy only 3
    // units away.
    for (int tick = 0; tick < 10; ++tick)
        idle->Update(dt);
    EXPECT_EQ(idle->target.Get(), nullptr) << "no timer: never searches";

    // Placed 100 units out so that the enemy added for the idle missile is beyond its reach and
    // the first search finds nothing.
    CProjectileMissile* searching = shot<CProjectileMissile>(false, {100.0f, 0.0f, 0.0f});
    searching->retargetTimer = 0.04f;
    searching->Update(dt);   // 0.015 left
    searching->Update(dt);   // expired: searches, finds nothing, 0.06 again
    EXPECT_FLOAT_EQ(searching->retargetTimer, 0.06f);
    CUnit* prey = addUnit(1, {103.0f, 0.0f, 0.0f});
    // The timer runs from 0.06 to 0.035 and then 0.01, so neither of these two updates searches.
    // The third takes it below zero and finds the unit 3 units away.
    searching->Update(dt);
    searching->Update(dt);
    EXPECT_EQ(searching->target.Get(), nullptr) << "waits for the next search";
    searching->Update(dt);
    EXPECT_EQ(searching->target.Get(), prey);
}

TEST_F(Projectiles, LockOnSearchSkipsMinesAlliesAndFarUnits) {
    struct Placed {
        int         slot;
        const char* type;
        Vec3        at;
    };
    struct Case {
        const char*         name;
        std::vector<Placed> units;
        int                 expect;   // index into units; -1: none
    };
    // The two distances of 14.1 and 14.2 close in on the reach from both sides. With two enemies,
    // the one at distance 3 wins over the one at 5 although it was added later.
    const Case cases[] = {
        {"a mine is never locked on", {{1, "Mine", {1.0f, 0.0f, 0.0f}}}, -1},
        {"within the reach",          {{1, "Tank", {14.1f, 0.0f, 0.0f}}}, 0},
        {"beyond the reach",          {{1, "Tank", {14.2f, 0.0f, 0.0f}}}, -1},
        {"the nearer of two",         {{1, "Tank", {5.0f, 0.0f, 0.0f}}, {1, "Tank", {0.0f, 3.0f, 0.0f}}}, 1},
        {"own and allied units",      {{0, "Tank", {1.0f, 0.0f, 0.0f}}, {2, "Tank", {2.0f, 0.0f, 0.0f}}}, -1},
        {"slots without a player",    {{6, "Creep", {4.0f, 0.0f, 0.0f}}}, 0},
    };
    // The third player takes slot 2 on team 0. Slot 6 has no player at all, and its units still
    // count as enemies.
    addPlayer(0);   // slot 2, allied with slot 0
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CUnit*> placed;
        for (const Placed& p : c.units)
            placed.push_back(addUnit(p.slot, p.at, p.type));
        CProjectileMissile* missile = shot<CProjectileMissile>();
        // The search is called directly, so no timer or update has a part in the result.
        EXPECT_EQ(missile->FindNearestEnemyUnit(), c.expect < 0 ? nullptr : placed[static_cast<size_t>(c.expect)]);
        for (CUnit* unit : placed) {
            // Units left in the lists would be found by the next case's search, so they are taken
            // out here.
            unit->RemoveFromLists();
        }
    }
}

TEST_F(Projectiles, LobRisesByTheFourthRootOfItsTimeThenEnds) {
    struct Case {
        float elapsed;
        float expectZ;
        bool  lobbing;
    };
    // The rise is the lob height times the fourth root of the elapsed share of the lob time. After
    // 0.5 of 1 second that is 5 x 0.8409, about 4.2 above the start.
    const Case cases[] = {
        {0.0625f, 5.0f * 0.5f, true},   // (1/16)^(1/4) = 1/2
        {0.5f,    5.0f * 0.8408964f, true},
        {1.0f,    5.0f, false},
        {2.0f,    5.0f, false},         // capped at the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        CProjectileMissile* missile = shot<CProjectileMissile>(false, {1.0f, 2.0f, 3.0f});
        missile->lobTime = 1.0f;
        missile->lobHeight = 5.0f;
        // The trail list is filled so that its state can be checked: it is kept during the lob and
        // emptied when the lob ends.
        missile->trailParticles = {"NoSuchTrail"};
        missile->Steer(c.elapsed);
        // The rise counts from the height where the shot was made, here 3, so the first case ends
        // at 5.5.
        EXPECT_NEAR(missile->Position().z, 3.0f + c.expectZ, 1e-5f);
        EXPECT_FLOAT_EQ(missile->Position().x, 1.0f);
        EXPECT_EQ(missile->lobTime > 0.0f, c.lobbing);
        EXPECT_EQ(missile->trailParticles.empty(), !c.lobbing);
    }
}

TEST_F(Projectiles, MissileOnACraftStampsItsLockTickUnlessHiddenGoneOrLocal) {
    struct Case {
        const char* name;
        bool        cloaked;
        bool        ownerDead;
        bool        localOnly;
        bool        expectStamp;
        bool        expectTargetKept;
    };
    const Case cases[] = {
        {"a visible craft is locked on",      false, false, false, true,  true},
        {"a cloaked craft is not",            true,  false, false, false, true},
        {"a dead owner's craft is let go",    false, true,  false, false, false},
        {"a local-only missile stamps nothing", false, false, true, false, true},
    };
    CVarnTitan* craft = giveCraft(1, {5.0f, 0.0f, 0.0f});
    craft->flying = 1;
    // The craft counts as cloaked only with this ability and an active special, so the loop below
    // switches the cloak through specialActive alone.
    craft->airSpecialKind = kAbilityCloak;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The craft is shared by all cases, so the stamp of the previous one is wiped before the
        // missile steers.
        craft->missileLockFrame = 0;
        craft->specialActive = c.cloaked ? 1 : 0;
        playerAt(1)->dead = c.ownerDead;
        stepCounter = 55;
        CProjectileMissile* missile = shot<CProjectileMissile>(c.localOnly);
        missile->SetTarget(craft);
        missile->Steer(1.0f / 60.0f);
        EXPECT_EQ(craft->missileLockFrame, c.expectStamp ? 55 : 0);
        // Losing the stamp and losing the target are separate: a cloaked craft stays the target
        // without being stamped, while the craft of a dead owner is dropped.
        EXPECT_EQ(missile->target.Get() != nullptr, c.expectTargetKept);
    }
    playerAt(1)->dead = false;
}

TEST_F(Projectiles, ShotDownMissileEndsWithTheEffectOfItsSource) {
    CVarnTitan* craft = giveCraft(1, {5.0f, 0.0f, 0.0f});
    CUnit* unit = addUnit(1, {5.0f, 0.0f, 0.0f});
    struct Case {
        const char* name;
        CPhysObj*   source;
        int         expect;
    };
    const Case cases[] = {
        {"by a player's craft",  craft,   kProjEffectShotDownMissile},
        {"by a unit",            unit,    kProjEffectAegisShotDownMissile},
        {"by nothing",           nullptr, kProjEffectAegisShotDownMissile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProjectileMissile* missile = shot<CProjectileMissile>();
        // The amount is 0 and the missile is still shot down, so the hit itself decides and not
        // the damage.
        EXPECT_TRUE(missile->TakeDamage(0.0f, nullptr, nullptr, kDamageKindMissileA2A, c.source, nullptr));
        EXPECT_EQ(missile->effectIndex, c.expect);
        EXPECT_FALSE(missile->IsDead()) << "flies on for the rest of the tick";
        // No time passes in this update, so it is the earlier hit and not the running out of life
        // that ends the missile.
        missile->Update(0.0f);
        EXPECT_TRUE(missile->IsDead());
    }
}

TEST_F(Projectiles, MissileListKeepsConstructionOrder) {
    CProjectileMissile* a = shot<CProjectileMissile>();
    CProjectileMissile* b = shot<CProjectileMissile>();
    CProjectileMissile* c = shot<CProjectileMissile>();
    a->Destroy();
    deleteAllPending();
    // Removal closes the gap and keeps the order. Filling the gap with the last entry, as the
    // pools do, would give c before b.
    EXPECT_EQ(missileList, (std::vector<CProjectileMissile*>{b, c}));
}

TEST_F(Projectiles, ReportNames) {
    CUnit* tank = addUnit(0, {0.0f, 0.0f, 0.0f});
    struct Case {
        const char* name;
        int         kind;
        bool        withShooter;
        int         size;
        const char* expect;
    };
    // The table below keeps a pointer into this string, so it has to outlive the cases.
    const std::string shooterName = std::string("3.") + tank->GetTypeName();
    // The name is the team number, a dot, and the shooter's type or else the name of the damage
    // kind. With a size of 4 there is room for "3.B" and the closing zero.
    const Case cases[] = {
        {"unit missile",           kDamageKindUnitMissile, false, 64, "3.UnitMissile"},
        {"quorvel shot",           kDamageKindQuorvelShot, false, 64, "3.QuorvelShot"},
        {"the EMP",                kDamageKindEMP,         false, 64, "3.EMP"},
        {"kind 10 has no name",    10,                     false, 64, "3.unknown"},
        {"out of the table",       40,                     false, 64, "3.unknown"},
        {"cut at the buffer",      kDamageKindBomb,        false, 4,  "3.B"},
        {"the shooter's type",     kDamageKindBomb,        true,  64, shooterName.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProjectile* projectile = shot();
        projectile->teamID = 3;
        projectile->shotKind = c.kind;
        if (c.withShooter) projectile->SetShooter(tank);
        char buffer[64];
        // Filled with a visible character so that a missing closing zero would show as trailing
        // text.
        std::memset(buffer, 'x', sizeof(buffer));
        projectile->GetDisplayName(buffer, c.size);
        EXPECT_STREQ(buffer, c.expect);
    }
}

TEST_F(Projectiles, ReportNameFallsBackToTheKindOnceTheShooterIsGone) {
    CUnit* tank = addUnit(0, {0.0f, 0.0f, 0.0f});
    CProjectile* projectile = shot();
    projectile->SetShooter(tank);
    tank->Destroy();
    // The order matches the fixture's teardown: the queue lets go of the unit before the pending
    // deletion frees it. After that the shot's reference reads as null.
    forgetQueuedUnits();
    deleteAllPending();
    EXPECT_EQ(projectile->shooter.Get(), nullptr);
    char buffer[32];
    projectile->WriteReportName(buffer, sizeof(buffer));
    // Team 0 and the unit missile kind come from the shot helper; nothing of the tank's type is
    // left in the name.
    EXPECT_STREQ(buffer, "0.UnitMissile");
}

// ---------------------------------------------------------------- pools and checksum

TEST_F(Projectiles, PoolOrderAfterRemovalAndTheChecksumInThatOrder) {
    CProjectile* first = shot(false, {1.0f, 0.0f, 0.0f});
    CProjectile* second = shot(false, {2.0f, 0.0f, 0.0f});
    CProjectile* third = shot(false, {3.0f, 0.0f, 0.0f});
    CProjectile* local = shot(true, {9.0f, 0.0f, 0.0f});
    EXPECT_EQ(projectilePool.Count(), 3);
    EXPECT_EQ(localProjectilePool.Count(), 1);
    // Local shots have a pool and a numbering of their own, so this one gets 0 although three
    // simulated shots already exist.
    EXPECT_EQ(local->poolHandle, 0);

    first->Destroy();
    deleteAllPending();
    ASSERT_EQ(projectilePool.Count(), 2);
    // The last entry moves into the freed place and its handle is updated to match. The order is
    // now third, second, and it is no longer the order of construction.
    EXPECT_EQ(projectilePool.At(0), third);
    EXPECT_EQ(projectilePool.At(1), second);
    EXPECT_EQ(third->poolHandle, 0);
    EXPECT_EQ(second->poolHandle, 1);

    uint32_t expected = 0;
    bool expectedParity = true;
    // The count goes in first, followed by the three position floats of each shot in pool order.
    // The x values 3 and 2 therefore appear in the order left by the removal.
    nameHashAppendU32(2, expected, expectedParity);
    for (const float x : {3.0f, 2.0f}) {
        const float xyz[3] = {x, 0.0f, 0.0f};
        nameHashAppend(xyz, sizeof(xyz), expected, expectedParity);
    }
    // The start values are the same as for the expected sum, since the checksum continues from
    // whatever state it is given.
    uint32_t state = 0;
    bool parity = true;
    projectilesAddToSyncChecksum(state, parity);
    EXPECT_EQ(state, expected);
    // The parity carries over into the next append, so a wrong one would spoil whatever is added
    // to the checksum afterwards.
    EXPECT_EQ(parity, expectedParity);
}

TEST_F(Projectiles, PoolsGrowByTheirStep) {
    EXPECT_EQ(projectilePool.Capacity(), 128);
    EXPECT_EQ(localProjectilePool.Capacity(), 32);
    // One more than the 32 places of the local pool, so the last shot forces a single growth to
    // 64.
    for (int i = 0; i < 33; ++i)
        shot(true);
    EXPECT_EQ(localProjectilePool.Capacity(), 64);
    EXPECT_EQ(projectilePool.Count(), 0);
}

TEST_F(Projectiles, LifeRunsOut) {
    CProjectile* projectile = shot();
    projectile->life = 0.05f;
    projectile->Update(0.025f);
    EXPECT_FALSE(projectile->IsDead());
    // The life goes from 0.05 to 0.025 and then to 0, so reaching zero is already the end; it does
    // not have to fall below.
    projectile->Update(0.025f);
    EXPECT_TRUE(projectile->IsDead());
}

}  // namespace
