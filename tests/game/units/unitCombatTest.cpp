// Unit combat values: the armour table, the damage shares of kill rewards
// and the unit's own combat operations (hit zones, healing, disarming, the
// co-op scaling, the age boost, shields, cooldowns, sustained fire, shot
// power, the pass-through roll).

#include <gtest/gtest.h>

#include "game/units/unitCombat.h"

#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "tests/game/units/unitTestFixtures.h"

namespace {

using test_units::UnitWorld;

// The expected shares follow the gap between the two classes: one step of heavier armour keeps
// 0.5, two steps 0.1, three steps nothing. Armour equal to or lighter than the weapon keeps the
// full damage and gives no bonus. From 40, a light weapon leaves 20 on medium armour, 4 on heavy
// and 0 on ultra-heavy.
TEST(ArmorTable, ScalesByHowFarTheArmourOutclassesTheWeapon) {
    struct Case {
        int   weapon;
        int   armor;
        float kept;
    };
    const Case cases[] = {
        {kWeaponHeavy, kArmorUHeavy, 0.5f},
        {kWeaponLight, kArmorUHeavy, 0.0f},
        {kWeaponMedium, kArmorLight, 1.0f},
        {kWeaponLight, kArmorMedium, 0.5f},
        {kWeaponLight, kArmorHeavy, 0.1f},
        {kWeaponMedium, kArmorUHeavy, 0.1f},
        {kWeaponMedium, kArmorHeavy, 0.5f},
        {kWeaponHeavy, kArmorLight, 1.0f},
        {kWeaponHeavy, kArmorHeavy, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weapon " << c.weapon << " armour " << c.armor);
        // The table scales this variable in place, so each case has to start again from 40.
        float damage = 40.0f;
        applyArmorTable(damage, c.weapon, c.armor);
        EXPECT_FLOAT_EQ(damage, 40.0f * c.kept);
    }
}

// A share is the amount times the slot's part of the total, with the fraction cut off: 10 * 75 /
// 100 = 7.5 gives 7, and 10 * 25 / 100 = 2.5 gives 2. Slots outside the book, -1 and 6 here, must
// answer 0 and false instead of reading past the array.
TEST(DamageShare, AtLeastOneForEverySlotThatDealtDamage) {
    const float book[kDamageBookSlots] = {75.0f, 25.0f, 0.0f, 10.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        float       total;
        int         slot;
        int         amount;
        int         share;
        bool        has;
    };
    const Case cases[] = {
        {"the killer's three quarters", 100.0f, 0, 10, 7, true},
        {"the assist's quarter", 100.0f, 1, 10, 2, true},
        {"a small share rounds up to one", 1000.0f, 3, 100, 1, true},
        {"no damage, no share", 100.0f, 2, 10, 0, false},
        {"slot 6 keeps no book", 100.0f, 6, 10, 0, false},
        {"a negative slot", 100.0f, -1, 10, 0, false},
        {"an empty total", 0.0f, 0, 10, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(damageShareOf(book, c.total, c.slot, c.amount), c.share);
        // This answer depends on the book alone. With a total of 0 the share is 0, as there is
        // nothing to divide by, yet slot 0 still counts as having dealt damage.
        EXPECT_EQ(hasDamageShare(book, c.slot), c.has);
    }
}

// ---------------------------------------------------------------------------
// The unit's own values

class UnitCombat : public UnitWorld {
protected:
    // The base fixture has to be up before players can be added. Slots 6 and 7 stay without a
    // player, and the tests below use them for units that no player owns. The Survival numbers
    // also rely on exactly two players.
    void SetUp() override {
        UnitWorld::SetUp();
        addPlayer(0);
        addPlayer(1);
    }
};

// A critical hit doubles the 10 points to 20 and a protected one halves them to 5. The back cone
// takes in (5, -10), about 27 degrees off straight behind, but not the side at 90 degrees. An
// attacker on the unit's own origin has no bearing, so neither zone may answer.
TEST_F(UnitCombat, HitZonesByTheAttackersBearing) {
    struct Case {
        const char* name;
        int         critical;
        int         protect;
        Vec3        attacker;       // the unit faces +y
        float       damage;
        bool        criticalHit;
        bool        protectedHit;
    };
    const Case cases[] = {
        {"Back, from straight behind", kHitZoneBack, kHitZoneNone, {0.0f, -10.0f, 0.0f}, 20.0f, true, false},
        {"Back, from the side", kHitZoneBack, kHitZoneNone, {10.0f, 0.0f, 0.0f}, 10.0f, false, false},
        {"Back, from just inside the cone", kHitZoneBack, kHitZoneNone, {5.0f, -10.0f, 0.0f}, 20.0f, true, false},
        {"no zone, from behind", kHitZoneNone, kHitZoneNone, {0.0f, -10.0f, 0.0f}, 10.0f, false, false},
        {"Front, from ahead", kHitZoneNone, kHitZoneFront, {0.0f, 10.0f, 0.0f}, 5.0f, false, true},
        {"Front, from behind", kHitZoneNone, kHitZoneFront, {0.0f, -10.0f, 0.0f}, 10.0f, false, false},
        {"both zones, from its own origin", kHitZoneBack, kHitZoneFront, {0.0f, 0.0f, 0.0f}, 10.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addUnit(1, {0.0f, 0.0f, 0.0f});
        unit->CriticalHitZone = c.critical;
        unit->ProtectedHitZone = c.protect;
        float damage = 10.0f;
        // Both calls work on the same damage variable, so the value checked at the end is the
        // product of the two. A miss has to leave it untouched.
        EXPECT_EQ(unit->CriticalZoneHit(c.attacker, damage), c.criticalHit);
        EXPECT_EQ(unit->ProtectedZoneHit(c.attacker, damage), c.protectedHit);
        EXPECT_FLOAT_EQ(damage, c.damage);
    }
}

// Heal returns what was really added, not what was offered: at 190 of 200 the offer of 25 is cut
// to 10. The flash of 4 frames starts when something was added, so a unit at full health shows
// none.
TEST_F(UnitCombat, HealingFlashesOnlyWhatItAdds) {
    struct Case {
        const char* name;
        float       hitPoints;
        float       healed;
        float       left;
        int         flash;
    };
    // Heal(1, flat 5, percent 10) of a 200-point unit: 20 + 5.
    const Case cases[] = {
        {"at full health", 200.0f, 0.0f, 200.0f, 0},
        {"room for all of it", 100.0f, 25.0f, 125.0f, 4},
        {"clamped at the top", 190.0f, 10.0f, 200.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addUnit(1, {0.0f, 0.0f, 0.0f});
        unit->maxHitPoints = 200.0f;
        unit->hitPoints = c.hitPoints;
        EXPECT_FLOAT_EQ(unit->Heal(1.0f, 5.0f, 10.0f), c.healed);
        EXPECT_FLOAT_EQ(unit->hitPoints, c.left);
        EXPECT_EQ(unit->flashFrames, c.flash);
    }
    // This unit keeps the fixture's maximum of 100. Flat points from 95 add 5 and then 0. The
    // percentage is taken of the maximum, not of the current points: 30 percent lifts 50 to 80,
    // and the next 30 stops at 100.
    CUnit* unit = addUnit(1, {0.0f, 0.0f, 0.0f});
    unit->hitPoints = 95.0f;
    EXPECT_FLOAT_EQ(unit->AddHitPoints(10.0f), 5.0f);
    EXPECT_FLOAT_EQ(unit->AddHitPoints(10.0f), 0.0f);
    unit->hitPoints = 50.0f;
    unit->AddHitPointsPercent(30.0f);
    EXPECT_FLOAT_EQ(unit->hitPoints, 80.0f);
    unit->AddHitPointsPercent(30.0f);
    EXPECT_FLOAT_EQ(unit->hitPoints, 100.0f);
}

// Shot and missile damage are summed to 40 before any factor. The tank modifier of 0.5 applies in
// all three calls, the first argument adds the owner's 1.5, and the second picks the air factor
// over the ground one. So 40 * 2 * 0.5 * 1.5 = 60, 40 * 0.5 * 0.5 = 10 and 40 * 2 * 0.5 = 40.
TEST_F(UnitCombat, WeaponDamageWithTheOwnersBonuses) {
    CUnit* tank = addUnit(0, {0.0f, 0.0f, 0.0f});
    tank->ShotDamage = 10.0f;
    tank->MissileDamage = 30.0f;
    tank->ShotDamageOnAirMult = 0.5f;
    tank->ShotDamageOnGndMult = 2.0f;
    playerAt(0)->totalStats.unitsDamageBonus = 1.5f;
    playerAt(0)->totalStats.tankDamageMod = 0.5f;
    playerAt(0)->totalStats.infantryDamageMod = 7.0f;   // not a tank's
    EXPECT_FLOAT_EQ(tank->GetWeaponDamage(true, false), 60.0f);
    EXPECT_FLOAT_EQ(tank->GetWeaponDamage(false, true), 10.0f);
    EXPECT_FLOAT_EQ(tank->GetWeaponDamage(false, false), 40.0f);
}

// Damage starts at 0.95 and grows by 0.007 for each wave past 10, with another 0.006 for each wave
// past 50. Wave 20 gives 0.95 + 10 * 0.007 = 1.02, wave 60 gives 0.95 + 0.35 + 0.06 = 1.36, and
// wave 5 stays at the base. Units of real players, guardians and other game modes keep a factor of
// 1.
TEST_F(UnitCombat, SurvivalScalesTheHordeByPlayersAndWave) {
    struct Case {
        const char* name;
        int         mode;
        int         slot;
        int         wave;
        bool        guardian;
        float       hp;
        float       damage;
    };
    // Two players in the fixture.
    const Case cases[] = {
        {"wave 20", kGameModeSurvival, 6, 20, false, 0.98f, 1.02f},
        {"wave 60", kGameModeSurvival, 7, 60, false, 1.61f, 0.95f + 50 * 0.007f + 10 * 0.006f},
        {"wave 5", kGameModeSurvival, 6, 5, false, 0.85f, 0.95f},
        {"a player's unit", kGameModeSurvival, 1, 20, false, 1.0f, 1.0f},
        {"a guardian", kGameModeSurvival, 6, 20, true, 1.0f, 1.0f},
        {"outside Survival", kGameModeFreeForAll, 6, 20, false, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMode = c.mode;
        // The wave number is read from this console symbol as text, so it must be set before the
        // scaling is applied.
        symSet("CSWave", std::to_string(c.wave).c_str());
        CUnit* unit = addUnit(c.slot, {0.0f, 0.0f, 0.0f});
        if (c.guardian)
            unit->unitFlags |= kUnitFlagGuardian;
        unit->ShotDamage = 10.0f;
        unit->MissileDamage = 20.0f;
        unit->ApplyCoopDifficulty();
        EXPECT_NEAR(unit->hitPoints, 100.0f * c.hp, 1e-3f);
        // Current and maximum hit points take the same factor, so a scaled unit still starts at
        // full health.
        EXPECT_NEAR(unit->maxHitPoints, 100.0f * c.hp, 1e-3f);
        EXPECT_NEAR(unit->ShotDamage, 10.0f * c.damage, 1e-4f);
        EXPECT_NEAR(unit->MissileDamage, 20.0f * c.damage, 1e-4f);
    }
}

// The age is stepCounter minus spawnTick and has to exceed the limit: 160 - 100 = 60 changes
// nothing, 161 - 100 = 61 boosts. The boost also takes abduction resistance from 1 to 0.
TEST_F(UnitCombat, AgeBoostRaisesOldUnitsUpTo500) {
    CUnit* unit = addUnit(6, {0.0f, 0.0f, 0.0f});
    unit->spawnTick = 100;
    unit->ShotDamage = 498.0f;
    unit->MissileDamage = 499.5f;
    stepCounter = 160;
    unit->AgeBoost(60);                       // not older than 60 ticks yet
    EXPECT_EQ(unit->ShotDamage, 498.0f);
    EXPECT_EQ(unit->AbductRes, 1.0f);
    stepCounter = 161;
    unit->AgeBoost(60);
    EXPECT_EQ(unit->ShotDamage, 500.0f);
    EXPECT_EQ(unit->MissileDamage, 500.0f);
    EXPECT_EQ(unit->AbductRes, 0.0f);
    // A second boost at the cap must hold 500, since a unit past the age limit can be boosted
    // again.
    unit->AgeBoost(60);
    EXPECT_EQ(unit->ShotDamage, 500.0f);

    // A guardian keeps the fixture's shot damage of 10 even with an age limit of 0.
    CUnit* guardian = addUnit(6, {0.0f, 0.0f, 0.0f});
    guardian->unitFlags |= kUnitFlagGuardian;
    guardian->AgeBoost(0);
    EXPECT_EQ(guardian->ShotDamage, 10.0f);
}

// The triggers a unit's controller fired.
std::vector<std::string> g_fired;
// Stores the words after the command name, in the order the commands ran. This is how a state
// controller script reports back to the test.
void firedCommand(CConsoleArgs& args, CBaseObject*) {
    g_fired.push_back(args.JoinArgs(1));
}
// Registration happens during static initialisation, so the command exists before a test mounts a
// script that uses it.
CConsoleRegistrar gFiredReg("combatNote", firedCommand, false, "combatNote <word>: notes the word (tests)");

// A factor of 30 at 60 ticks a second is 0.5 of work a tick. One tick is short of the 0.75 asked
// for and returns 0; the second brings the work to 1.0, which passes it, and the call returns 1.
TEST_F(UnitCombat, DisarmingAMineTakesItsResistance) {
    // The script must be mounted before InitStateController looks it up by name. Its commands are
    // marked immediate because the test runs no pending queue before it reads the notes.
    test_packs::mountMembers({{"data/stateControllers/MineStates.txt",
                               "StateController MineStates {\n"
                               "    State Disarming {\n        Do [immediate] \"combatNote Disarming\"\n    }\n"
                               "    State Disarmed {\n        Do [immediate] \"combatNote Disarmed\"\n    }\n"
                               "}\n"}},
                             "mineStates");
    // The list is a global and would carry notes over from an earlier run in the same process.
    g_fired.clear();
    CUnit* mine = addUnit(1, {0.0f, 0.0f, 0.0f}, "Mine");
    ASSERT_TRUE(mine->InitStateController("MineStates"));
    mine->mineDisarmFactor = 30.0f;      // half a second of work a tick
    stepCounter = 50;
    EXPECT_EQ(mine->DisarmTick(0.75f), 0.0f);
    // Each tick of work moves this two ticks ahead of the counter: 50 + 2 = 52.
    EXPECT_EQ(mine->kamikazeTick, 52);   // it cannot go off while worked on
    EXPECT_EQ(mine->DisarmTick(0.75f), 1.0f);
    // Two ticks of work note Disarming once, so the trigger belongs to the start of the work and
    // not to each tick.
    EXPECT_EQ(g_fired, (std::vector<std::string>{"Disarming", "Disarmed"}));
}

TEST_F(UnitCombat, ShieldsCooldownsAndTheFireLock) {
    CUnit* unit = addUnit(1, {0.0f, 0.0f, 0.0f});
    // One shield charge per full two seconds.
    EXPECT_TRUE(unit->ShieldRecharge(1.5f));
    // The call returns true while the charge is still building and false once one is there. Here
    // 1.5 + 0.6 = 2.1 passes two seconds, and the 0.1 left over is kept towards the next charge.
    EXPECT_FALSE(unit->ShieldRecharge(0.6f));
    EXPECT_EQ(unit->shieldHits, 1);
    EXPECT_NE(unit->configFlags & kObjCfgPowerShield, 0u);
    EXPECT_NEAR(unit->shieldRecharge, 0.1f, 1e-5f);
    unit->ShieldRecharge(2.0f);
    EXPECT_EQ(unit->shieldHits, 1);          // one charge at most

    // A guardian's cooldown of exactly 0 fires and becomes FireDelay.
    unit->FireDelay = 3.0f;
    unit->fireCooldown = 0.0f;
    // The shot sets the timer to the full FireDelay; the 0.5 s of this step is not taken off it.
    EXPECT_TRUE(unit->StepGuardianCooldown(0.5f, false));
    EXPECT_EQ(unit->fireCooldown, 3.0f);
    playerAt(1)->totalStats.unitsCooldownRateBonus = 2.0f;
    EXPECT_FALSE(unit->StepGuardianCooldown(0.5f, false));
    // The owner's rate bonus speeds up the countdown: 3.0 - 0.5 * 2.0 = 2.0.
    EXPECT_EQ(unit->fireCooldown, 2.0f);
    EXPECT_TRUE(unit->StepGuardianCooldown(0.5f, true));   // the second weapon's own timer
    EXPECT_EQ(unit->fireCooldown2, 3.0f);

    // Sustained fire locks at SustainFireTime.
    unit->ReloadTime = 0.0f;
    // Without a reload time there is no sustained-fire limit, so even a load of 100 is accepted
    // and not recorded.
    EXPECT_TRUE(unit->AddSustainLoad(100.0f));
    EXPECT_EQ(unit->sustainLoad, 0.0f);
    unit->ReloadTime = 1.0f;
    unit->SustainFireTime = 2.0f;
    EXPECT_TRUE(unit->AddSustainLoad(1.5f));
    // The load reaches 3.0 and is cut to SustainFireTime, 2.0. The call that hits the limit still
    // succeeds; the lock it sets refuses the next one, however small.
    EXPECT_TRUE(unit->AddSustainLoad(1.5f));
    EXPECT_EQ(unit->sustainLoad, 2.0f);
    EXPECT_NE(unit->unitFlags & kUnitFlagFireLocked, 0u);
    EXPECT_FALSE(unit->AddSustainLoad(0.1f));

    unit->GuardianPower = kGuardianPowerBlaster;
    EXPECT_TRUE(unit->IsBlasterGuardianReady());
    // Having the blaster power is not enough: the guardian also has to be in state 0.
    unit->guardianState = 1;
    EXPECT_FALSE(unit->IsBlasterGuardianReady());
}

// A store that exactly covers the cost is enough. Without enough power, a unit whose
// FireDelayNoPower is above 0 still fires but pays with that delay as its cooldown, while one with
// a delay of 0 must hold fire. A unit without a player has no store to check and fires freely.
TEST_F(UnitCombat, ShotPowerAndStasis) {
    struct Case {
        const char* name;
        int         slot;
        float       power;
        float       cost;
        float       noPowerDelay;
        bool        fires;
        float       cooldown;
    };
    const Case cases[] = {
        {"free shot", 1, 0.0f, 0.0f, 0.0f, true, 0.0f},
        {"enough power", 1, 5.0f, 5.0f, 0.0f, true, 0.0f},
        {"empty store, no delay", 1, 0.0f, 5.0f, 0.0f, false, 0.0f},
        {"empty store, delay 0.5", 1, 0.0f, 5.0f, 0.5f, true, 0.5f},
        {"no player owns it", 6, 0.0f, 5.0f, 0.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addUnit(c.slot, {0.0f, 0.0f, 0.0f});
        playerAt(1)->power = c.power;
        unit->FireDelayNoPower = c.noPowerDelay;
        EXPECT_EQ(unit->CanPayShotPower(c.cost), c.fires);
        EXPECT_FLOAT_EQ(unit->fireCooldown, c.cooldown);
    }

    CUnit* unit = addUnit(1, {0.0f, 0.0f, 0.0f});
    playerAt(1)->totalStats.unitsFireSpeedBonus = 2.0f;
    unit->FireDelayStasisMult = 0.5f;
    stepCounter = 1000;
    EXPECT_FLOAT_EQ(unit->StasisFactor(), 1.0f);           // never hit by stasis
    // The argument is multiplied by the owner's fire speed bonus: 0.25 * 2.0 = 0.5.
    EXPECT_FLOAT_EQ(unit->FireRateFactor(0.25f), 0.5f);
    unit->stasisTick = 800;
    EXPECT_FLOAT_EQ(unit->StasisFactor(), 0.333f);         // 200 ticks ago
    // During stasis the fire rate takes the unit's own FireDelayStasisMult, not the general 0.333:
    // 0.25 * 2.0 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(unit->FireRateFactor(0.25f), 0.25f);
    unit->stasisTick = 760;
    EXPECT_FLOAT_EQ(unit->StasisFactor(), 1.0f);           // 240 ticks ago: over
}

// A unit's bytes in the sync checksum: the walk adds its position, then the
// unit its hit points' bits. The value is fixed: a change to what a unit
// adds shows here.
TEST_F(UnitCombat, TheChecksumTakesPositionThenHitPointBits) {
    CUnit* unit = addUnit(1, {1.0f, 2.0f, 3.0f});
    unit->hitPoints = 37.5f;
    uint32_t state = kNameHashStart;
    bool parity = true;
    // These are the IEEE 754 bits of the position. They are fed in by hand because
    // AddToSyncChecksum adds just the unit's part. The hash state and the parity flag both carry
    // on from one append to the next, so the order matters.
    for (const uint32_t bits : {0x3f800000u, 0x40000000u, 0x40400000u})   // 1, 2, 3
        nameHashAppendU32(bits, state, parity);
    unit->AddToSyncChecksum(state, parity);
    EXPECT_EQ(state, 0xf59d8619u);

    // Only the hit points count of the unit's own state.
    const uint32_t before = state;
    uint32_t again = kNameHashStart;
    // The first pass changed the flag, and the second has to start from the same value to be
    // comparable.
    parity = true;
    for (const uint32_t bits : {0x3f800000u, 0x40000000u, 0x40400000u})
        nameHashAppendU32(bits, again, parity);
    // Neither the team nor the flags may reach the checksum, so the result must equal the first
    // pass.
    unit->TeamID = 5;
    unit->unitFlags ^= kUnitFlagPanicking;
    unit->AddToSyncChecksum(again, parity);
    EXPECT_EQ(again, before);
}

// The roll succeeds when the number's last two digits are below the chance. If they are 37, a
// chance of 38 passes through and a chance of 37 does not, so a chance of 0 can't succeed.
TEST_F(UnitCombat, PassThroughRollsOneLockstepNumber) {
    CUnit* unit = addUnit(1, {0.0f, 0.0f, 0.0f});
    lockstepRandomReseed();
    LockstepLanes lanes = lockstepRandomLanes();
    // Stepping a copy of the lanes shows the coming number without touching the shared generator.
    // The mask clears the sign bit, so the remainder is not negative.
    const uint32_t next = lockstepLanesStep(lanes) & 0x7fffffffu;
    lockstepRandomReseed();
    unit->DmgPassThroughChance = static_cast<int>(next % 100u) + 1;
    EXPECT_TRUE(unit->RollPassThrough());
    // The shared lane matches a copy stepped once, which shows that the roll drew a single number.
    // An extra draw would put lockstep peers out of step.
    EXPECT_EQ(lockstepRandomLanes().z, lanes.z);
    lockstepRandomReseed();
    unit->DmgPassThroughChance = static_cast<int>(next % 100u);
    EXPECT_FALSE(unit->RollPassThrough());
}

}  // namespace
