// Weapon fire control: the fire step and its gates, the tap that holds the
// gun, the damage of a shot (target kinds, falloff to 0 at full range,
// GunSpray, lock-on, after the match), the flying gun's choice of target,
// the missile it shoots down, the shoot-down roll and the walking gun's
// hits on structures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/player/playerEconomy.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "tests/support/outpostFixtures.h"
#include "game/units/projectile.h"
#include "game/units/shotSpawners.h"
#include "tests/game/player/craftPhysicsFixture.h"

namespace {

// One simulation tick at 60 steps a second. Rates given per second become round amounts per tick:
// a drain of 60 costs 60 * 1/60 = 1 energy.
constexpr float kDt = 1.0f / 60.0f;

// Indexes into the player's record.counters, read through stat(). The numbers must match the slots
// the weapon code counts in, or the tests compare the wrong counters.
constexpr int kStatAirShot     = 24;
constexpr int kStatGuardianAirShot = 25;
constexpr int kStatAirHit      = 26;
constexpr int kStatKillMissile = 27;
constexpr int kStatGroundShot  = 28;

// Fixture with the shooter in slot 0 and two enemy craft in slots 1 and 2. Guns, energy and hull
// points are round numbers, so an expected value in a case table can be worked out by hand from
// setGuns().
class PlayerFire : public craft_physics::CraftPhysicsTest {
protected:
    void SetUp() override {
        CraftPhysicsTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it has to be
        // checked here before the craft and player are used.
        if (HasFatalFailure())
            return;
        lockstepRandomReseed();
        inGame = true;
        resetMatchEconomy();
        player->allianceMask = 1u;
        player->record.Start(0, 1, player, 0.0f);
        player->totalStats = defaultItemStats();
        player->projectileCollideMask = static_cast<int>(physGroupCollideMaskByName("0TP"));
        player->invincibleTime = 0.0f;
        setGuns(player->def);
        control().energy = 100.0f;
        // Both enemies start behind the shooter, at y = -50 and y = -100, while the shooter faces
        // +y. Tests that don't move them therefore have no craft in front of the gun. Their
        // alliance mask 6 (bits 1 and 2) shares no bit with the shooter's mask 1.
        for (int slot = 1; slot <= 2; ++slot) {
            ensurePlayerCount(slot);
            CPlayer* enemy = playerAt(slot);
            enemy->team = 1;
            enemy->allianceMask = 6u;
            enemy->SetExists(true);
            enemy->def.AirCollisionDef = {"Box 1 1 0.5"};
            enemy->def.HullMaxStrength = 1000.0f;
            enemy->record.Start(slot, 1, enemy, 0.0f);
            CVarnTitan* enemyCraft = spawnPlayerCraft({0.0f, -50.0f * static_cast<float>(slot), 0.0f}, slot, false);
            ASSERT_NE(enemyCraft, nullptr);
            // Set after the spawn, so these values hold whatever the spawn itself assigned: full
            // hull points to measure losses from, and no spawn protection to swallow a shot.
            enemy->hullPoints = 1000.0f;
            enemy->invincibleTime = 0.0f;
        }
    }
    void TearDown() override {
        // The loop runs over a copy of missileList, so it stays valid even if Destroy() changes
        // the list itself.
        for (CProjectileMissile* missile : std::vector<CProjectileMissile*>(missileList))
            missile->Destroy();
        for (CPhysObj* structure : structures)
            structure->Destroy();
        // Destroy() comes first for missiles and structures, and the pending objects are deleted
        // here, before the base fixture takes down what it set up.
        deleteAllPending();
        shotEffectsFree();
        // The match economy and inGame are globals that the tests write to, such as the winning
        // team, so both are put back for the next test.
        resetMatchEconomy();
        inGame = false;
        CraftPhysicsTest::TearDown();
    }

    // Guns of round numbers: 10 damage a shot, a range of 100 without
    // falloff, no spread, no energy cost.
    static void setGuns(CVarnDef& def) {
        // Damage per shot is DPS divided by fire rate: 100 / 10 = 10 for the flying gun and 80 / 8
        // = 10 for the walking gun. The rates differ on purpose of telling the guns apart by
        // cooldown: 1 / 10 = 0.1 s against 1 / 8 = 0.125 s.
        def.AirProjDPS = 100.0f;
        def.AirProjFireRate = 10.0f;
        def.GndProjDPS = 80.0f;
        def.GndProjFireRate = 8.0f;
        // Range is projectile speed times lifespan, 100 * 1 = 100 for both guns. A test can shrink
        // the range through the lifespan alone; a lifespan of 0 gives a range of 0.
        def.AirProjSpeed = 100.0f;
        def.AirProjLifespan = 1.0f;
        def.GndProjSpeed = 100.0f;
        def.GndProjLifespan = 1.0f;
        // The fraction of the range at which damage starts to drop. At 1 the drop starts only at
        // the very end, so a shot keeps its full damage anywhere inside the range.
        def.AirDmgFalloffAtRange = 1.0f;
        def.GndDmgFalloffAtRange = 1.0f;
        // With 10 damage a shot, the target kinds give different results: 20 on a unit, 5 on a
        // fortress, 2.5 on an outpost. A wrong multiplier shows up in the number.
        def.UnitMultDPS = 2.0f;
        def.FortMultDPS = 0.5f;
        def.OutpostMultDPS = 0.25f;
        def.AutoTargetDmgMult = 3.0f;
        def.GunSprayDmgMult = 0.5f;
        def.AirProjWiggle = 0;
        def.GndProjWiggle = 0;
        def.GunSprayWiggle = 0;
        def.FuelUseWhenFiringAir = 0.0f;
        def.FuelUseWhenFiringGnd = 0.0f;
        def.GndMeleeAnimation.clear();
    }

    CCraftControl& control() { return *craft->control; }
    // Counters keep adding up across the rows of a case table, so tests read them before and after
    // a shot and compare the difference.
    int stat(int id) const { return player->record.counters[id]; }
    static CPlayer* enemy(int slot) { return playerAt(slot); }

    // A point relative to the shooter's craft (which hovers above the
    // origin, facing +y).
    Vec3 ahead(const Vec3& offset) const { return craft->Position() + offset; }

    // The enemy's craft `distance` away at `degrees` to the right of the
    // shooter's forward axis (+y), at the shooter's height.
    void placeEnemy(int slot, float distance, float degrees) {
        // The factor is pi / 180. Zero degrees lies straight ahead, so sine gives x and cosine
        // gives y: distance 10 at 30 degrees is the offset (5, 8.66, 0).
        const float radians = degrees * 0.017453292f;
        place(enemy(slot)->craft, ahead({distance * mSin(radians), distance * mCos(radians), 0.0f}));
    }

    // An enemy missile (team 1 unless told) at the point.
    CProjectileMissile* missileAt(const Vec3& offset, int side = 1, bool interceptable = true) {
        // Owned by the enemy in slot 1 whatever side is passed. The side is written to both team
        // fields afterwards, so a row can turn the missile into one of the shooter's own.
        auto* missile = new CProjectileMissile(20.0f, playerAt(1), nullptr, ahead(offset), false);
        missile->teamID = side;
        missile->alliedTeamID = side;
        missile->interceptable = interceptable ? 1 : 0;
        return missile;
    }

    // A structure with a static box body in the structure group.
    template <class T>
    T* structureAt(T* object, const Vec3& at) {
        CPhysBodyDesc desc;
        // The body's transform and the object's position are set to the same point, so the physics
        // shape and the game object agree on where the structure stands.
        desc.transform = matTranslation(at);
        desc.AddShape("Box 1 1 1", {1.0f, 1.0f, 1.0f});
        desc.group = physGroupIndexByName("Structure");
        object->SetPosition(at);
        physCreateBodies(desc, object);
        structures.push_back(object);
        return object;
    }

    // Structures the running test still has to destroy. TearDown() calls Destroy() on each entry,
    // so a test that deletes its structures earlier must also empty this list.
    std::vector<CPhysObj*> structures;
};

// ---------------------------------------------------------------------------
// The fire step

TEST_F(PlayerFire, TheFireStepPicksTheGunOrRefusesAndSetsTheCooldown) {
    struct Case {
        const char* name;
        bool        flying;
        int         special;        // the form's special kind, switched on; kAbilityNone: off
        float       energy;
        bool        melee;          // the walking form has a melee animation
        float       spin;           // the special spinner's speed (the gun needs 1)
        float       cooldown;       // after the step
        int         statShot;       // the stat counted, -1 none
        bool        firingEvent;
    };
    // The cooldown is 0.5 before each step, which makes the outcomes distinct: 0.1 or 0.125 means
    // that gun fired, 0 means the step cleared it, and 0.5 means it was left alone. A shot
    // replaces the old value and doesn't add to it.
    const Case cases[] = {
        {"flying: the flying gun", true, kAbilityNone, 100.0f, false, 1.0f, 0.1f, kStatAirShot, true},
        {"walking: the walking gun", false, kAbilityNone, 100.0f, false, 1.0f, 0.125f, kStatGroundShot, true},
        {"flying GunSpray: the walking gun", true, kAbilityGunSpray, 100.0f, false, 1.0f, 0.125f, kStatGroundShot,
         true},
        {"walking GunSpray: the flying gun", false, kAbilityGunSpray, 100.0f, false, 1.0f, 0.1f, kStatAirShot, true},
        {"shield on: the gun still fires", true, kAbilityShield, 100.0f, false, 1.0f, 0.1f, kStatAirShot, true},
        {"no energy: no shot, cooldown 0, events off", true, kAbilityNone, 0.0f, false, 1.0f, 0.0f, -1, false},
        {"a special that takes the trigger", true, kAbilityMissiles, 100.0f, false, 1.0f, 0.5f, -1, false},
        {"the spinner below its speed", true, kAbilityNone, 100.0f, false, 0.5f, 0.5f, -1, true},
        {"walking with a melee chain: no shot", false, kAbilityNone, 100.0f, true, 1.0f, 0.0f, -1, true},
    };
    // Both guns cost the same, 60 a second or 1 a tick, so the energy check holds for either gun,
    // also when GunSpray swaps them.
    player->def.FuelUseWhenFiringAir = 60.0f;   // one tick costs 1
    player->def.FuelUseWhenFiringGnd = 60.0f;
    player->def.ZSpinDef_Sp_FireReq = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->flying = c.flying ? 1 : 0;
        // Only the special slot of the current form is filled, and the other is cleared, so a kind
        // from the previous row can't affect this one.
        craft->airSpecialKind = c.flying ? c.special : kAbilityNone;
        craft->groundSpecialKind = c.flying ? kAbilityNone : c.special;
        craft->specialActive = c.special != kAbilityNone ? 1 : 0;
        craft->specialSpinSpeed = c.spin;
        // Switched on before the step, so a row that expects 0 proves the step turned the event
        // off, and a row that expects 1 proves it was left on or set.
        craft->firingEventOn = 1;
        player->def.GndMeleeAnimation = c.melee ? "Melee.aaf" : "";
        control().energy = c.energy;
        control().fireCooldown = 0.5f;
        // Given back for each row, because the step is expected to clear it in all of them,
        // including those where no shot leaves the gun.
        player->invincibleTime = 2.0f;
        const int air = stat(kStatAirShot);
        const int ground = stat(kStatGroundShot);
        player->FireWeapons(craft, kDt);
        EXPECT_FLOAT_EQ(control().fireCooldown, c.cooldown);
        EXPECT_EQ(stat(kStatAirShot) - air, c.statShot == kStatAirShot ? 1 : 0);
        EXPECT_EQ(stat(kStatGroundShot) - ground, c.statShot == kStatGroundShot ? 1 : 0);
        EXPECT_EQ(craft->firingEventOn, c.firingEvent ? 1 : 0);
        EXPECT_EQ(player->invincibleTime, 0.0f) << "firing ends the spawn protection";
        // Only rows with a shot are charged, and those start at 100 and end at 99. This also shows
        // that the swapped gun is paid for once.
        if (c.statShot >= 0) {
            EXPECT_FLOAT_EQ(control().energy, c.energy - 1.0f);
        }
    }
}

// A ready Blaster guardian pays its drain and fires through the gun of the
// craft's form on its own timer (one per craft); others stay silent.
TEST_F(PlayerFire, ReadyBlasterGuardiansPayAndFireOnTheirTimers) {
    struct Case {
        const char* name;
        int         power;
        int         state;
        float       timer;       // the primary craft's timer of the guardian
        float       energy;
        bool        fires;
        float       energyLeft;
    };
    // Paying and firing are separate steps. A ready guardian whose timer still runs pays its 1
    // energy (100 to 99) without a shot, while a busy one pays nothing. With 0.5 energy the drain
    // of 1 can't be met, so nothing is taken and nothing fires.
    const Case cases[] = {
        {"ready, its timer run out", kGuardianPowerBlaster, 0, 0.0f, 100.0f, true, 99.0f},
        {"ready, its timer still running", kGuardianPowerBlaster, 0, 0.3f, 100.0f, false, 99.0f},
        {"busy", kGuardianPowerBlaster, 1, 0.0f, 100.0f, false, 100.0f},
        {"a repair guardian", kGuardianPowerRepair, 0, 0.0f, 100.0f, false, 100.0f},
        {"the drain not affordable", kGuardianPowerBlaster, 0, 0.0f, 0.5f, false, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit guardian(-1, 0);
        guardian.GuardianPower = c.power;
        guardian.guardianState = static_cast<uint8_t>(c.state);
        guardian.GuardianEnergyDrain = 60.0f;   // 1 a tick
        guardian.FireDelay = 0.5f;
        // A guardian keeps two timers, this one for the primary craft and fireCooldown2 for the
        // second. The shot is fired for the primary craft, so the other timer must still read 0
        // afterwards.
        guardian.fireCooldown = c.timer;
        guardian.fireCooldown2 = 0.0f;
        player->guardians.clear();
        player->guardians.emplace_back();
        player->guardians.back() = &guardian;
        control().energy = c.energy;
        control().gunSide = 0;
        const int shots = stat(kStatGuardianAirShot);
        player->FireGuardians(craft, kDt);
        EXPECT_EQ(stat(kStatGuardianAirShot) - shots, c.fires ? 1 : 0);
        EXPECT_FLOAT_EQ(control().energy, c.energyLeft);
        EXPECT_EQ(guardian.fireCooldown2, 0.0f) << "the second craft's timer is its own";
        EXPECT_EQ(control().gunSide, 0) << "a guardian's shot leaves the gun side alone";
        // The guardian is a local of this loop pass and the list holds a pointer to it, so the
        // list must be emptied before the pass ends.
        player->guardians.clear();
    }
}

// A fire button held for one tick keeps the gun firing for 0.15 s; the
// release comes on the tick the hold runs out.
TEST_F(PlayerFire, AOneTickTapHoldsTheGunAndReleasesItWhenTheHoldRunsOut) {
    // Runs one input tick. The queue is cleared first so that a command is handed over only once,
    // and each command is stamped with the current step so that it is due at once.
    auto tick = [&](std::vector<uint32_t> types) {
        player->commandQueue.Clear();
        for (const uint32_t type : types) {
            CPlayerCommand command;
            command.type = type;
            command.execTick = stepCounter;
            player->commandQueue.Append(command);
        }
        player->ProcessInputEvents(kDt, player->commandQueue, craft);
        // The test counts the cooldown down itself, one tick per call, so the gun can come round
        // to its next shot while the hold lasts.
        control().fireCooldown -= kDt;
    };
    tick({kCmdFireOn});
    ASSERT_EQ(craft->firingEventOn, 1) << "the tap fired";
    tick({kCmdFireOff});
    std::vector<int> firing;
    // The hold of 0.15 s is 9 ticks of 1/60 s. The press and the release took ticks 1 and 2, so
    // entry i is tick i + 3: entries 0 to 6 must still be firing, and entry 9, tick 12, must be
    // released. The ticks between are left open, since sums of 1/60 don't hit 0.15 exactly.
    for (int i = 0; i < 10; ++i) {
        tick({});
        firing.push_back(craft->firingEventOn);
    }
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(firing[static_cast<size_t>(i)], 1) << "still held after " << i + 2 << " ticks";
    EXPECT_EQ(firing[9], 0) << "released once the hold ran out";
    // An exact comparison: the hold must stop at 0 and not run on below it.
    EXPECT_EQ(control().fireHoldTime, 0.0f);
}

// ---------------------------------------------------------------------------
// Damage

TEST_F(PlayerFire, ShotDamageByTargetKindFalloffGunSprayAndLockOn) {
    struct Case {
        const char* name;
        bool        airGun;
        bool        gunSpray;
        bool        lockOn;
        int         kind;
        float       distance;
        float       falloff;      // fraction of the range
        float       lifespan;     // the range is 100 x this
        float       expected;
    };
    // Damage falls in a straight line from the falloff start to 0 at full range. With fraction 0.5
    // and range 100, a hit at 75 is halfway from 50 to 100, so 10 becomes 5. With fraction 1 or a
    // range of 0 that stretch has no length, so those rows pin the result at the edge: 0 at 100,
    // still 10 at 99. Multipliers stack, as GunSpray on a unit shows: 10 * 2 * 0.5 = 10.
    const Case cases[] = {
        {"a craft near", true, false, false, kCraftKind, 5.0f, 0.5f, 1.0f, 10.0f},
        {"a unit", true, false, false, kUnitKind, 5.0f, 0.5f, 1.0f, 20.0f},
        {"a fortress", true, false, false, kFortressKind, 5.0f, 0.5f, 1.0f, 5.0f},
        {"an outpost", true, false, false, kOutpostKind, 5.0f, 0.5f, 1.0f, 2.5f},
        {"the walking gun", false, false, false, kCraftKind, 5.0f, 0.5f, 1.0f, 10.0f},
        {"at the start of the falloff", true, false, false, kCraftKind, 50.0f, 0.5f, 1.0f, 10.0f},
        {"halfway through the falloff", true, false, false, kCraftKind, 75.0f, 0.5f, 1.0f, 5.0f},
        {"at full range", true, false, false, kCraftKind, 100.0f, 0.5f, 1.0f, 0.0f},
        {"beyond the range", false, false, false, kUnitKind, 130.0f, 0.5f, 1.0f, 0.0f},
        {"full range with lock-on", true, false, true, kCraftKind, 100.0f, 0.5f, 1.0f, 0.0f},
        {"falloff fraction 1 at full range", true, false, false, kCraftKind, 100.0f, 1.0f, 1.0f, 0.0f},
        {"falloff fraction 1 inside the range", true, false, false, kCraftKind, 99.0f, 1.0f, 1.0f, 10.0f},
        {"a range of 0", true, false, false, kCraftKind, 0.0f, 0.5f, 0.0f, 0.0f},
        {"lock-on", true, false, true, kCraftKind, 5.0f, 0.5f, 1.0f, 30.0f},
        {"GunSpray", false, true, false, kUnitKind, 5.0f, 0.5f, 1.0f, 10.0f},
    };
    CVarnDef& def = player->def;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both guns get the same falloff and lifespan, so a row needs to choose only the gun and
        // not which fields apply to it.
        def.AirDmgFalloffAtRange = def.GndDmgFalloffAtRange = c.falloff;
        def.AirProjLifespan = def.GndProjLifespan = c.lifespan;
        control().lockOnAim = c.lockOn ? 1 : 0;
        // Measured from the craft's own position, so the distance in the row is the exact distance
        // the falloff works with.
        const Vec3 at = ahead({0.0f, c.distance, 0.0f});
        const float damage = player->ShotDamageAt(craft, nullptr, c.airGun, c.gunSpray, &at, c.kind);
        EXPECT_FLOAT_EQ(damage, c.expected);
    }
}

TEST_F(PlayerFire, AfterTheMatchOnlyTheWinnersHitTenTimesAsHard) {
    struct Case {
        const char* name;
        bool        running;
        int         winningTeam;
        float       expected;
    } cases[] = {
        {"during the match", true, -1, 10.0f},
        {"over, won", false, 0, 100.0f},
        {"over, lost", false, 1, 0.0f},
        {"over, no winner", false, -1, 0.0f},
    };
    // The shooter is on team 0, so a winning team of 0 turns 10 damage into 100. Once the match is
    // over, -1 counts like a loss and gives 0, while during the match the same -1 leaves the
    // damage alone.
    for (const Case& c : cases) {
        inGame = c.running;
        matchEconomy().winningTeam = c.winningTeam;
        EXPECT_FLOAT_EQ(player->ShotDamage(craft, true), c.expected) << c.name;
    }
}

// ---------------------------------------------------------------------------
// The flying gun

// A locked craft counts its squared distance half and may lie up to 36
// degrees off the aim; every other craft needs 27 degrees.
TEST_F(PlayerFire, TheLockedCraftWinsOverANearerOneWithinItsWiderCone) {
    struct Case {
        const char* name;
        bool        lock;         // slot 2's craft is the lock target
        float       distance2;    // slot 2's craft, off the aim by degrees2
        float       degrees2;
        int         hit;          // the slot whose craft took the shot
    };
    // Slot 1 stands at 7.5, squared 56.25. The locked craft at 10 counts as 100 / 2 = 50 and wins;
    // at 11 it counts as 121 / 2 = 60.5 and loses. Its 30 degrees are allowed only by the wider
    // cone, and 40 degrees exceed that one too.
    const Case cases[] = {
        {"locked at d beats unlocked at 0.75 d", true, 10.0f, 30.0f, 2},
        {"unlocked, the nearer wins", false, 10.0f, 0.0f, 1},
        {"locked, but beyond 36 degrees", true, 10.0f, 40.0f, 1},
        {"locked, but its half square is farther", true, 11.0f, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeEnemy(1, 7.5f, 0.0f);
        placeEnemy(2, c.distance2, c.degrees2);
        // The lock target is passed as the object id of the craft, with 0 for no lock. It affects
        // the choice of target only: the hit still costs 10 and not 30, because the damage bonus
        // depends on lockOnAim.
        control().eventValue = c.lock ? static_cast<int16_t>(enemy(2)->craft->EnsureObjectId()) : 0;
        enemy(1)->hullPoints = enemy(2)->hullPoints = 1000.0f;
        const int hits = stat(kStatAirHit);
        player->FireAirWeapon(craft, nullptr);
        EXPECT_EQ(stat(kStatAirHit) - hits, 1);
        EXPECT_FLOAT_EQ(enemy(c.hit)->hullPoints, 990.0f);
        // 3 - hit is the other slot (1 gives 2, 2 gives 1), so the craft that wasn't chosen is
        // shown to be unharmed.
        EXPECT_FLOAT_EQ(enemy(3 - c.hit)->hullPoints, 1000.0f);
    }
}

// Without a target, the shoot-down takes the last enemy missile of the list
// in the cone and range, however far it is.
TEST_F(PlayerFire, TheLaterMissileInTheListIsShotDown) {
    struct Missile {
        Vec3 at;
        int  side;
        bool interceptable;
    };
    struct Case {
        const char*          name;
        std::vector<Missile> missiles;
        int                  shotDown;   // index, -1 none
    };
    // The first missile is a valid target in every row but the last, so a result of 0 shows that
    // the later one was skipped for the reason named. (2, 40) is about 3 degrees off the aim, (10,
    // 10) is 45 degrees off, and 101 lies just past the range of 100.
    const Case cases[] = {
        {"two in the cone: the later, farther one", {{{0, 5, 0}, 1, true}, {{2, 40, 0}, 1, true}}, 1},
        {"the later one is of the own side", {{{0, 5, 0}, 1, true}, {{2, 40, 0}, 0, true}}, 0},
        {"the later one cannot be intercepted", {{{0, 5, 0}, 1, true}, {{2, 40, 0}, 1, false}}, 0},
        {"the later one is outside the cone", {{{0, 5, 0}, 1, true}, {{10, 10, 0}, 1, true}}, 0},
        {"the later one is out of range", {{{0, 5, 0}, 1, true}, {{0, 101, 0}, 1, true}}, 0},
        {"none in the cone", {{{0, -5, 0}, 1, true}}, -1},
    };
    // A chance of 1 makes the roll succeed every time, so the outcome depends only on which
    // missile is picked.
    player->def.AirMissileShootDownChance = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CProjectileMissile*> missiles;
        for (const Missile& m : c.missiles)
            missiles.push_back(missileAt(m.at, m.side, m.interceptable));
        const int downed = stat(kStatKillMissile);
        player->FireAirWeapon(craft, nullptr);
        for (size_t i = 0; i < missiles.size(); ++i)
            EXPECT_EQ(missiles[i]->life == 0.0f, static_cast<int>(i) == c.shotDown) << "missile " << i;
        EXPECT_EQ(stat(kStatKillMissile) - downed, c.shotDown >= 0 ? 1 : 0);
        // All missiles of the row go, including the one shot down. The gun prefers later entries
        // of the list, so leftovers would change which missile the next row expects.
        for (CProjectileMissile* missile : missiles)
            missile->Destroy();
        deleteAllPending();
    }
}

// The number of draws matters as much as the result: the generator is shared by the lockstep
// simulation, and one draw more or less would shift every later random value.
TEST_F(PlayerFire, TheShootDownRollDrawsOnceAndOnlyForThePrimaryCraft) {
    CVarnTitan* second = spawnPlayerCraft({0.0f, 0.0f, 0.0f}, 0, true);
    ASSERT_NE(second, nullptr);
    struct Case {
        const char* name;
        bool        secondCraft;
        float       chance;
        bool        draws;
    } cases[] = {
        {"a certain roll", false, 1.0f, true},
        {"no chance: no draw", false, 0.0f, false},
        {"the second craft never rolls", true, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->def.AirMissileShootDownChance = c.chance;
        const LockstepLanes before = lockstepRandomLanes();
        EXPECT_EQ(player->RollMissileShootDown(c.secondCraft ? second : craft), c.draws);
        const LockstepLanes after = lockstepRandomLanes();
        // A draw shows as a change in the z or w lane. Since the successful roll has chance 1 and
        // the others must fail without drawing, one flag serves for both the result and the draw.
        EXPECT_EQ(before.z != after.z || before.w != after.w, c.draws);
        if (c.draws) {
            // Puts the generator back to its state before the roll and draws once by hand. Ending
            // on the same z lane shows that the roll took a single draw.
            lockstepRandomSetLanes(before);
            lockstepRandom();
            EXPECT_EQ(lockstepRandomLanes().z, after.z) << "exactly one draw";
        }
    }
}

// ---------------------------------------------------------------------------
// The walking gun

// An own fortress or outpost and a neutral outpost take nothing and count
// as misses; the enemy's are damaged, the fortress by the struck shape's
// factor.
TEST_F(PlayerFire, AWalkingShotAtAnOwnStructureCountsAsAMiss) {
    struct Case {
        const char* name;
        int         kind;        // kFortressKind, kOutpostKind, or 0 for nothing in the way
        int         team;
        int         misses;      // after one earlier miss
        int         ownOutpostHits;
        float       fortressLoss;
    };
    // Each row starts with one earlier miss, so 2 means another miss was counted and 0 means a hit
    // reset the count. A neutral outpost raises the own-outpost counter just as an own one does.
    // The enemy fortress loses 10 * 0.5 = 5.
    const Case cases[] = {
        {"nothing in the way", 0, 0, 2, 0, 0.0f},
        {"the own fortress", kFortressKind, 0, 2, 0, 0.0f},
        {"the enemy fortress", kFortressKind, 1, 0, 0, 5.0f},
        {"an own outpost", kOutpostKind, 0, 2, 1, 0.0f},
        {"a neutral outpost", kOutpostKind, -1, 2, 1, 0.0f},
        {"an enemy outpost", kOutpostKind, 1, 0, 0, 0.0f},
    };
    craft->flying = 0;
    // Aims straight along +y, where the structures are placed 5 units ahead. The enemy craft stay
    // behind the shooter, so the first row really has nothing in the way.
    control().viewDirection = {0.0f, 1.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFortress* fortress = nullptr;
        if (c.kind == kFortressKind)
            fortress = structureAt(new CFortress(c.team), ahead({0.0f, 5.0f, 1.0f}));
        else if (c.kind == kOutpostKind)
            structureAt(new CTestOutpost(c.team), ahead({0.0f, 5.0f, 1.0f}));
        player->missCount = 1;
        player->ownOutpostHitCount = 0;
        player->FireGroundWeapon(craft, nullptr);
        EXPECT_EQ(player->missCount, c.misses);
        EXPECT_EQ(player->ownOutpostHitCount, c.ownOutpostHits);
        // The loss is checked only when the row built a fortress; in the other rows fortressLoss
        // is just a filler.
        if (fortress != nullptr) {
            EXPECT_FLOAT_EQ(fortress->maxHitPoints - fortress->hitPoints, c.fortressLoss);
        }
        for (CPhysObj* structure : structures)
            structure->Destroy();
        // The objects are about to be deleted, so their pointers must leave the list, or the next
        // row and TearDown() would call Destroy() on them again.
        structures.clear();
        deleteAllPending();
    }
}

}  // namespace
