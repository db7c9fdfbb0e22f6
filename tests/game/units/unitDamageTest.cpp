// Unit damage and destruction: the filters and scaling of a hit (shields,
// armour, latched infantry, the defend animation, owner resistance), the
// damage book and the kill rewards, the damage states of environmental
// objects, the detonations of the "kill" command, the stacked units a
// dying unit drops and the removal of a unit from play.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/player/varnTitan.h"
#include "game/units/damageSource.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitCombat.h"
#include "game/units/unitLists.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/outpostFixtures.h"

namespace {

using test_units::UnitWorld;

// The triggers the units' state controllers fired, in order.
std::vector<std::string> g_notes;
// Joins the arguments from index 1 on, leaving out the command's own name, so "unitNote D66" notes
// "D66".
void noteCommand(CConsoleArgs& args, CBaseObject*) {
    g_notes.push_back(args.JoinArgs(1));
}
// Registered while the program's globals are built, so the state controllers and signal links of
// the tests can run it by name like any other console command.
CConsoleRegistrar gNoteReg("unitNote", noteCommand, false, "unitNote <word>: notes the word (tests)");

// Four players stand on two sides, slots 0 and 2 against 1 and 3, since each slot's side is its
// number modulo 2. Hits come in through the two helpers, whose result tells whether the hit
// destroyed the unit.
class UnitDamage : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        g_notes.clear();
        for (int i = 0; i < 4; ++i)
            addPlayer(i % 2);
    }
    void TearDown() override {
        g_notes.clear();
        UnitWorld::TearDown();
    }
    // A hit from the object, with no player.
    static bool hit(CUnit& unit, float amount, CPhysObj* from = nullptr, int kind = 7) {
        // Kept in a local because TakeDamage wants an address. The hit lands at the unit's own
        // position, so what sets the direction of an attack is the attacker's place.
        const Vec3 at = unit.Position();
        return unit.TakeDamage(amount, &at, nullptr, kind, nullptr, from);
    }
    // A hit from the player's craft.
    static bool hitBy(CUnit& unit, float amount, int slot, int kind = 9) {
        // The player is passed as damage source and the attacking object is null, which is what
        // enters the damage in the book under that player's slot.
        const Vec3 at = unit.Position();
        return unit.TakeDamage(amount, &at, nullptr, kind, damageSourceOf(playerAt(slot)), nullptr);
    }
};

TEST_F(UnitDamage, ShieldHitsAreSwallowedWhole) {
    CUnit* unit = addUnit(1, {0.0f, 0.0f, 0.0f});
    // Shield hits are counted and not measured: 5000 and 1 use up one each. The second clears the
    // flag, and only the third hit reaches the hit points, 100 - 30 = 70.
    unit->shieldHits = 2;
    unit->configFlags |= kObjCfgPowerShield;
    EXPECT_FALSE(hit(*unit, 5000.0f));
    EXPECT_NE(unit->configFlags & kObjCfgPowerShield, 0u);
    EXPECT_FALSE(hit(*unit, 1.0f));
    EXPECT_EQ(unit->configFlags & kObjCfgPowerShield, 0u);   // spent: the shield is gone
    EXPECT_EQ(unit->hitPoints, 100.0f);
    EXPECT_FALSE(hit(*unit, 30.0f));
    EXPECT_FLOAT_EQ(unit->hitPoints, 70.0f);
}

TEST_F(UnitDamage, ArmourAgainstTheAttackersWeapon) {
    struct Case {
        const char* name;
        int         armor;
        int         weapon;     // -1: the attacker is no unit (class Medium)
        float       taken;
    };
    // Of a hit of 40, heavy armour lets a tenth of a light weapon's through, which is 4, and ultra
    // heavy armour nothing. Light armour takes a heavy weapon's hit in full. An attacker without a
    // weapon class counts as Medium, which heavy armour halves to 20.
    const Case cases[] = {
        {"Heavy armour, Light weapon", kArmorHeavy, kWeaponLight, 4.0f},
        {"UHeavy armour, Light weapon", kArmorUHeavy, kWeaponLight, 0.0f},
        {"Light armour, Heavy weapon", kArmorLight, kWeaponHeavy, 40.0f},
        {"Heavy armour, no unit attacking", kArmorHeavy, -1, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* target = addUnit(1, {0.0f, 0.0f, 0.0f});
        target->ArmorType = c.armor;
        CUnit* attacker = addUnit(0, {5.0f, 0.0f, 0.0f});
        attacker->WeaponType = c.weapon;
        // An outpost is a physical object but not a unit, so it has no WeaponType to read. The
        // attacker built above is left unused in that case.
        CTestOutpost plain(-1);
        hit(*target, 40.0f, c.weapon < 0 ? static_cast<CPhysObj*>(&plain) : attacker);
        EXPECT_FLOAT_EQ(100.0f - target->hitPoints, c.taken);
    }
}

// A unit with a model instance of its own (no model: channels only).
class CAnimatedUnit : public CUnit {
public:
    CModelInstance instance{nullptr, 0, nullptr};
    explicit CAnimatedUnit(int type, int slot) : CUnit(type, slot) {}
    // Lets the damage code find the playing animation although the unit has no model loaded.
    CModelInstance* GetModelInstance() override { return &instance; }
};

TEST_F(UnitDamage, DefendingAndHitZonesSetTheHighlight) {
    CAnimation defend;
    defend.name = "defend";
    defend.duration = 1.0f;
    CAnimation other;
    other.duration = 1.0f;
    struct Case {
        const char* name;
        CAnimation* playing;        // on channel 4
        int         critical;
        float       taken;
        int         highlight;
    };
    // Defending leaves a tenth of the hit, 40 to 4, and a hit in the critical zone doubles it, 40
    // to 80. Both together give 40 x 2 x 0.1 = 8, and the highlight is then that of the defence,
    // 2, not the 1 of the critical hit.
    const Case cases[] = {
        {"defending", &defend, kHitZoneNone, 4.0f, 2},
        {"defending beats the back zone", &defend, kHitZoneBack, 8.0f, 2},
        {"another animation", &other, kHitZoneNone, 40.0f, 0},
        {"hit in the back", nullptr, kHitZoneBack, 80.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* unit = place(new CAnimatedUnit(test_units::typeId("Tank"), 1), 1, {0.0f, 0.0f, 0.0f});
        unit->DefendAnim = &defend;
        unit->CriticalHitZone = c.critical;
        unit->hitPoints = unit->maxHitPoints = 200.0f;
        if (c.playing != nullptr)
            unit->instance.PlayAnim(c.playing, kPlayLooping, 4);
        CUnit* attacker = addUnit(0, {0.0f, -10.0f, 0.0f});   // straight behind
        hit(*unit, 40.0f, attacker);
        EXPECT_FLOAT_EQ(200.0f - unit->hitPoints, c.taken);
        // The cast reads the two fields as CPhysObj declares them. The flash lasts 8 frames in
        // each case, and only its value tells the kinds of hit apart.
        EXPECT_EQ(static_cast<CPhysObj*>(unit)->flashFrames, 8);
        EXPECT_EQ(static_cast<CPhysObj*>(unit)->flashValue, c.highlight);
    }
}

TEST_F(UnitDamage, IgnoredHitsChangeNothing) {
    struct Case {
        const char* name;
        uint32_t    flags;
        uint32_t    flags2;
        int         kind;
        bool        dead;
    };
    // Kind 13 is the blast of a mine. The row shows that a steamroller ignores it, and the check
    // after the loop shows that kind 14 still hurts one.
    const Case cases[] = {
        {"carried", kUnitFlagCarried, 0, 7, false},
        {"a CTF core", kUnitFlagCore, 0, 7, false},
        {"dead", 0, 0, 7, true},
        {"a steamroller over a mine", 0, kUnitFlag2Steamroller, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = addUnit(1, {0.0f, 0.0f, 0.0f});
        unit->unitFlags |= c.flags;
        unit->unitFlags2 |= c.flags2;
        // Kill marks the unit dead and leaves its hit points alone, which is why the dead case
        // also expects 100 below.
        if (c.dead)
            unit->Kill();
        EXPECT_FALSE(hit(*unit, 500.0f, nullptr, c.kind));
        EXPECT_EQ(unit->hitPoints, 100.0f);
        EXPECT_EQ(unit->damageTaken, 0.0f);
    }
    // A steamroller still takes other blasts.
    CUnit* roller = addUnit(1, {0.0f, 0.0f, 0.0f});
    roller->unitFlags2 |= kUnitFlag2Steamroller;
    hit(*roller, 30.0f, nullptr, 14);
    EXPECT_FLOAT_EQ(roller->hitPoints, 70.0f);
}

TEST_F(UnitDamage, LatchedInfantryAndTheOwnersResistance) {
    CUnit* soldier = addUnit(1, {0.0f, 0.0f, 0.0f}, "Soldier");
    // Infantry latched on a pad takes half the damage, so 40 costs it 20.
    soldier->latchMode = kUnitLatchPad;
    hit(*soldier, 40.0f);
    EXPECT_FLOAT_EQ(soldier->hitPoints, 80.0f);

    CUnit* tank = addUnit(1, {0.0f, 0.0f, 0.0f});
    // The tank modifier is subtracted from the bonus, 0.9 - 0.4 = 0.5, and 40 becomes 20. Had the
    // infantry modifier counted as well, the factor would be 0.2 and 92 hit points would be left.
    // damageTaken adds up the scaled amount, not the raw one.
    playerAt(1)->totalStats.unitsDamageTakenBonus = 0.9f;
    playerAt(1)->totalStats.tankArmorMod = 0.4f;
    playerAt(1)->totalStats.infantryArmorMod = 0.3f;    // not a tank's
    hit(*tank, 40.0f);
    EXPECT_FLOAT_EQ(tank->hitPoints, 80.0f);            // x (0.9 - 0.4)
    EXPECT_FLOAT_EQ(tank->damageTaken, 20.0f);
}

TEST_F(UnitDamage, EnvironmentalObjectsReportTheirDamageStates) {
    test_packs::mountMembers({{"data/stateControllers/RockStates.txt",
                               "StateController RockStates {\n"
                               "    State D66 {\n        Do [immediate] \"unitNote D66\"\n    }\n"
                               "    State D50 {\n        Do [immediate] \"unitNote D50\"\n    }\n"
                               "    State D33 {\n        Do [immediate] \"unitNote D33\"\n    }\n"
                               "}\n"}},
                             "rockStates");
    struct Case {
        float                    amount;
        float                    left;
        std::vector<std::string> fired;
        bool                     destroyed;
    };
    // All cases start from 70. A hit reports each threshold it passes, from the highest down: 42
    // lies below 66 and 50, and 30 below 33 as well. At 67 nothing is passed yet. A hit that
    // destroys the rock reports no state at all.
    const Case cases[] = {
        {28.0f, 42.0f, {"D66", "D50"}, false},
        {40.0f, 30.0f, {"D66", "D50", "D33"}, false},
        {3.0f, 67.0f, {}, false},
        {70.0f, 0.0f, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        g_notes.clear();
        CUnit* rock = addUnit(6, {0.0f, 0.0f, 0.0f}, "Rock");
        ASSERT_TRUE(rock->InitStateController("RockStates"));
        // Written straight into the field, so the drop to 70 is not itself a hit and fires
        // nothing.
        rock->hitPoints = 70.0f;
        EXPECT_EQ(hit(*rock, c.amount), c.destroyed);
        EXPECT_FLOAT_EQ(rock->hitPoints, c.left);
        EXPECT_EQ(g_notes, c.fired);
        EXPECT_EQ(rock->IsDead(), c.destroyed);
    }
}

TEST_F(UnitDamage, KillRewardsAreSharedByTheDamageBook) {
    inGame = true;
    giveCraft(0, {0.0f, 0.0f, 0.0f});
    giveCraft(2, {0.0f, 0.0f, 0.0f});
    CUnit* tank = addUnit(1, {0.0f, 5.0f, 0.0f});
    const int lostBefore = playerAt(1)->record.counters[kStatLostAnyUnit];
    EXPECT_FALSE(hitBy(*tank, 25.0f, 2));
    // Both scores are read between the two hits, so the differences below hold only what the kill
    // itself brings in.
    const int assistBefore = playerAt(2)->record.score;
    const int killerBefore = playerAt(0)->record.score;
    // Kind 6 makes this count as a rocket kill. Slot 0 deals 75 of the 100 points and the killing
    // blow, though slot 2 stays on record as the first attacker.
    EXPECT_TRUE(hitBy(*tank, 75.0f, 0, 6));
    EXPECT_TRUE(tank->IsDead());
    EXPECT_FLOAT_EQ(tank->damageByPlayer[0], 75.0f);
    EXPECT_FLOAT_EQ(tank->damageByPlayer[2], 25.0f);
    EXPECT_FLOAT_EQ(tank->damageByPlayers, 100.0f);
    EXPECT_EQ(tank->firstAttacker, 2);

    const CPlayerRecord& killer = playerAt(0)->record;
    const CPlayerRecord& assist = playerAt(2)->record;
    EXPECT_EQ(killer.counters[kStatVarnDestroyedAnyUnit], 1);
    EXPECT_EQ(killer.counters[kStatFamilyCraftKills + kUnitCategoryCombat], 1);
    EXPECT_EQ(killer.counters[95], 1);      // KillTanks
    EXPECT_EQ(killer.counters[105], 1);     // RocketKills
    EXPECT_EQ(killer.counters[76], 1);      // TeamDestroyedAnyUnit
    EXPECT_EQ(assist.counters[32], 1);      // VarnKUnitAssist
    // The assisting player gets the assist counter but not the kill by category, which belongs to
    // the killer.
    EXPECT_EQ(assist.counters[kStatFamilyCraftKills + kUnitCategoryCombat], 0);
    EXPECT_EQ(playerAt(1)->record.counters[kStatLostAnyUnit], lostBefore + 1);
    // The assist's score grows by its share alone: max(1, int(10 x 0.25)).
    EXPECT_EQ(assist.score - assistBefore, 2);
    // The killer's by the stats' own scores and its share, int(10 x 0.75).
    const int killerStats = statDefaultScore(30) + statDefaultScore(88) + statDefaultScore(0) +
                            statDefaultScore(76) + statDefaultScore(95) + statDefaultScore(105);
    // The two shares are cut to whole numbers one by one, 2.5 to 2 and 7.5 to 7, so together they
    // pay out 9 of the 10.
    EXPECT_EQ(killer.score - killerBefore, killerStats + 7);
}

TEST_F(UnitDamage, UnitKillsCountForTheKillersSide) {
    inGame = true;
    giveCraft(0, {0.0f, 0.0f, 0.0f});
    giveCraft(2, {0.0f, 0.0f, 0.0f});
    giveCraft(1, {0.0f, 0.0f, 0.0f});
    CUnit* grinder = addUnit(0, {0.0f, 0.0f, 0.0f}, "Grinder");
    CUnit* victim = addUnit(1, {0.0f, 2.0f, 0.0f}, "Soldier");
    EXPECT_TRUE(hit(*victim, 500.0f, grinder, 0));
    // A kill by a unit counts for each player on its owner's side, here slots 0 and 2. The counter
    // for the grinder's own kind goes to the owner alone.
    for (const int slot : {0, 2}) {
        EXPECT_EQ(playerAt(slot)->record.counters[kStatUnitDestroyedAnyUnit], 1) << slot;
        EXPECT_EQ(playerAt(slot)->record.counters[76], 1) << slot;
        EXPECT_EQ(playerAt(slot)->record.counters[kStatFamilyUnitKills + kUnitCategoryInfantry], 1) << slot;
    }
    EXPECT_EQ(playerAt(0)->record.counters[110], 1);   // GrinderKills, for the grinder's owner
    EXPECT_EQ(playerAt(2)->record.counters[110], 0);

    // A unit of the same side, or of no player, kills without stats.
    CUnit* own = addUnit(3, {0.0f, 0.0f, 0.0f});
    CUnit* friendVictim = addUnit(1, {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(hit(*friendVictim, 500.0f, own, 13));
    EXPECT_EQ(playerAt(3)->record.counters[108], 0);
    EXPECT_EQ(playerAt(1)->record.counters[kStatUnitDestroyedAnyUnit], 0);
    // A flier has no category kill stat.
    CUnit* flier = addUnit(1, {0.0f, 0.0f, 0.0f}, "Flier");
    EXPECT_TRUE(hit(*flier, 500.0f, grinder, 13));
    // The kill of the flier raises the general counter from 1 to 2 and the one for the kind of
    // damage, even though no category counter goes with it.
    EXPECT_EQ(playerAt(0)->record.counters[kStatUnitDestroyedAnyUnit], 2);
    EXPECT_EQ(playerAt(0)->record.counters[108], 1);   // MineKills
}

TEST_F(UnitDamage, DetonationsBlastTheirSurroundings) {
    struct Case {
        const char* line;
        uint32_t    flags;
        bool        goesOff;
    };
    // Only a charging unit goes off on "kill kamikazee"; without the flag the command leaves even
    // the unit itself alive. "kill crushed" destroys the unit without hurting its neighbours.
    const Case cases[] = {
        {"kill mine", 0, true},
        {"kill kamikazee", kUnitFlagCharging, true},
        {"kill kamikazee", 0, false},                // not charging: nothing
        {"kill crushed", 0, false},                  // no blast, only the unit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CUnit* bomb = addUnit(1, {0.0f, 0.0f, 0.0f}, "Mine");
        bomb->unitFlags |= c.flags;
        bomb->ShotDamage = 50.0f;
        bomb->Range = 10.0f;
        // The blast reaches out to 8 with full damage up to 8 x 0.5 = 4. The enemy at 3 loses the
        // whole 50 and the one at 7 half of it, leaving 75. The unit at 1 is nearest of all but is
        // on the bomb's side and loses nothing.
        bomb->RangeBlast = 8.0f;
        bomb->RangeFalloff = 0.5f;                   // full damage out to 4
        CUnit* nearEnemy = addUnit(0, {3.0f, 0.0f, 0.0f});
        CUnit* farEnemy = addUnit(0, {7.0f, 0.0f, 0.0f});
        CUnit* friendUnit = addUnit(3, {1.0f, 0.0f, 0.0f});
        consoleExecute(c.line, bomb);
        const bool gone = c.goesOff || std::string(c.line) == "kill crushed";
        EXPECT_EQ(bomb->IsDead(), gone);
        EXPECT_FLOAT_EQ(nearEnemy->hitPoints, c.goesOff ? 50.0f : 100.0f);
        EXPECT_FLOAT_EQ(farEnemy->hitPoints, c.goesOff ? 100.0f - 50.0f * 0.5f : 100.0f);
        EXPECT_EQ(friendUnit->hitPoints, 100.0f);
        for (CUnit* unit : {nearEnemy, farEnemy, friendUnit})
            unit->Kill();                            // out of the next case's way
    }
}

TEST_F(UnitDamage, DestructionFiresTheSignalAndDropsTheStack) {
    CUnit* carrier = addUnit(1, {4.0f, 5.0f, 0.0f});
    CUnit* a = addUnit(1, {0.0f, 0.0f, 0.0f}, "Soldier");
    CUnit* b = addUnit(1, {0.0f, 0.0f, 0.0f}, "Soldier");
    // Stacked by hand, with flags and a speed that the drop must undo; left at their defaults, the
    // checks below would prove little.
    for (CUnit* unit : {a, b}) {
        unit->unitFlags |= kUnitFlagCarried | kUnitFlagPatrolRouteChosen;
        unit->speed = 3.0f;
        carrier->stackedUnits.push_back(unit);
    }
    SignalLink link;
    link.signalHash = 1;
    link.line = "unitNote destroyed";
    carrier->AddSignalLink(link);
    carrier->DestroyWithEffects();
    EXPECT_TRUE(carrier->IsDead());
    EXPECT_EQ(g_notes, std::vector<std::string>{"destroyed"});
    EXPECT_TRUE(carrier->stackedUnits.empty());
    for (CUnit* unit : {a, b}) {
        EXPECT_FALSE(unit->IsDead());
        // The soldiers were placed at x 0, so 4 shows that they were put down where the carrier
        // died.
        EXPECT_EQ(unit->Position().x, 4.0f);
        EXPECT_EQ(unit->unitFlags & (kUnitFlagCarried | kUnitFlagPatrolRouteChosen), 0u);
        EXPECT_EQ(unit->speed, 0.0f);
        EXPECT_EQ(unit->moveState, 4);
        EXPECT_EQ(unit->order, kOrderCaptureOutpost);
    }
    // Once only: a second destruction fires nothing.
    carrier->DestroyWithEffects();
    EXPECT_EQ(g_notes.size(), 1u);

    // A carried unit's stack goes with it.
    CUnit* carried = addUnit(1, {0.0f, 0.0f, 0.0f});
    // The carrier is itself being carried here, so there is no place to drop its stack and the
    // soldier dies with it.
    carried->unitFlags |= kUnitFlagCarried;
    CUnit* c = addUnit(1, {0.0f, 0.0f, 0.0f}, "Soldier");
    carried->stackedUnits.push_back(c);
    carried->RemoveFromPlay();
    EXPECT_TRUE(c->IsDead());
    EXPECT_TRUE(carried->IsDead());

    // A CTF core is sent home, not removed.
    CUnit* core = addUnit(1, {0.0f, 0.0f, 0.0f});
    // A core that is carried when it is removed stays alive and loses the carried flag, so the
    // pointers to it remain valid.
    core->unitFlags |= kUnitFlagCore | kUnitFlagCarried;
    core->RemoveFromPlay();
    EXPECT_FALSE(core->IsDead());
    EXPECT_EQ(core->unitFlags & kUnitFlagCarried, 0u);
}

}  // namespace
