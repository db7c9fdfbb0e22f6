// The player's hull and energy: repairs and their warnings, the energy
// operations and warnings, hull damage and the loss of the craft with its
// loss reset.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "game/online/netClient.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/playerMatch.h"
#include "game/player/playerRecord.h"
#include "game/units/unit.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/heardSounds.h"
#include "tests/support/testPacks.h"

namespace {

// Every trigger the hull code fires counts itself in the symbol "t_<name>".
const char* const kTriggers[] = {
    "HealthOk_Me",    "HealthOk_All",       "LowHealth_Me",       "LowHealth_All", "VarnDmg_Me",
    "OutOfEnergy_Me", "OutOfEnergy_All",    "LowEnergy_Me",       "LowEnergy_All", "EnergyOk_Me",
    "EnergyOk_All",   "FullyRecharged_Me",  "FullyRecharged_All", "VarnDestroyed", "VarnDestroyed_Me",
};

// Builds the text of a state controller with one state per trigger, whose immediate action adds 1
// to that trigger's symbol. Tests can then count triggers by reading symbols, without a hook in
// the player code.
std::string countingController() {
    std::string text = "StateController Hull.sc {\n    State initial {\n    }\n";
    for (const char* trigger : kTriggers)
        text += std::string("    State ") + trigger + " {\n        Do [immediate] \"sym inc t_" + trigger + "\"\n    }\n";
    return text + "}\n";
}

// Gives each test a local player in slot 0 with one flying craft, full hull and full energy, on a
// real physics world and the counting controller. Results are read from the player, its record,
// the trigger counts and the published HUD values.
class PlayerHull : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Global state is cleared before the setup as well as after the test, so leftovers of an
        // earlier test cannot reach this one.
        Reset();
        setVisLatency(true);   // the secondary world exists
        script_test::mountScripts(
            {{kCollisionGroupsFile, test_packs::sourceText("data/gameScripts/Physics/CollisionGroups.txt")},
             {kMaterialsFile, test_packs::sourceText("data/gameScripts/Physics/Materials.txt")},
             {"data/stateControllers/Hull.txt", countingController()}});
        physInit(nullptr, nullptr);
        setNetLocalPlayerIndex(0);
        watchedPlayer = 0;
        inGame = true;
        ensurePlayerCount(0);
        player = playerAt(0);
        player->team = 0;
        player->SetExists(true);
        player->record.Start(0, 1, player, 0.0f);
        CVarnDef& def = player->def;
        // Two shapes, a box and a sphere, make a compound body. The loss test depends on the
        // number, as it expects the wreck to go from two child shapes to one.
        def.AirCollisionDef = {"Box 1 2 0.5", "at 0 -1 0 Sphere 0.5"};
        def.VarnStateController = "Hull.sc";
        // With a hull and a tank of 100, points and percent are the same number, which keeps the
        // thresholds of 20 and 10 percent easy to read in the tables.
        def.HullMaxStrength = 100.0f;
        def.FuelCapacity = 100.0f;
        def.ShipLinearDamping = 0.25f;
        def.PreRespawnTimer = 1.5f;
        def.RespawnTimer = 4.0f;
        CItemStatBlock& stats = player->totalStats;
        // A bonus of 1 leaves amounts unchanged, so a test sees a factor only where it sets one.
        // The respawn bonus differs on purpose and shortens a wait of 4 to 2.
        stats.hullRepairBonus = 1.0f;
        stats.rechargeRateBonus = 1.0f;
        stats.energyCapacityBonus = 1.0f;
        stats.respawnTimeBonus = 0.5f;
        craft = spawnPlayerCraft({0.0f, 0.0f, 10.0f}, 0, false);
        ASSERT_NE(craft, nullptr);
        // Hull and energy are set after the spawn and the counts cleared last, so nothing that
        // happened during the setup shows up in a test.
        player->hullPoints = 100.0f;
        player->control[0].energy = 100.0f;
        ClearCounts();
    }
    void TearDown() override {
        Reset();
        sound_test::resetHeard();
        ScriptTest::TearDown();
    }
    // Takes the world down from the inside out: crafts, pending deletions and players go before
    // the physics world that holds their bodies. Collision groups, materials and cached
    // controllers follow, as the next SetUp loads them anew.
    static void Reset() {
        playersDestroyCrafts();
        // Deleting objects may queue further ones, so the queue is emptied in rounds. The limit of
        // 8 keeps a queue that refills itself from hanging the test run.
        for (int i = 0; i < 8 && pendingDeleteCount() > 0; ++i)
            deleteAllPending();
        destroyAllPlayers();
        physShutdown();
        physResetCollisionGroups();
        physClearMaterials();
        stateControllerCacheClear();
        setVisLatency(false);
        setNetLocalPlayerIndex(0);
        matchStateReset();
        inGame = false;
    }
    static void ClearCounts() {
        for (const char* trigger : kTriggers)
            symSetInt((std::string("t_") + trigger).c_str(), 0);
    }
    static int Count(const char* trigger) { return symGetInt((std::string("t_") + trigger).c_str()); }
    // A missing symbol fails the test without stopping it, and the -1 that is then returned lies
    // outside the range of 0 to 1 that the HUD shares use.
    static float FloatSym(const char* name) {
        float value = -1.0f;
        EXPECT_TRUE(floatSymGet(name, value)) << name;
        return value;
    }
    // Returns -1 for a craft without a body or with a shape that is not a compound, so that
    // neither can be mistaken for a compound with no children.
    static int ChildShapes(const CVarnTitan* object) {
        const CPhysBody* body = physFirstBody(object, kPhysWorldPrimary);
        const auto* compound = body != nullptr ? dynamic_cast<const btCompoundShape*>(body->getCollisionShape())
                                               : nullptr;
        return compound != nullptr ? compound->getNumChildShapes() : -1;
    }

    CPlayer*    player = nullptr;
    CVarnTitan* craft  = nullptr;
};

TEST_F(PlayerHull, InvincibleOrDeadDamageIsIgnoredCompletely) {
    struct Case {
        const char* name;
        float       invincible;
        bool        dead;
    } cases[] = {{"spawn protection", 0.5f, false}, {"already dead", 0.0f, true}};
    for (const Case& c : cases) {
        player->invincibleTime = c.invincible;
        player->dead = c.dead;
        player->hullPoints = 30.0f;
        // A hit that counts sets this timer back to 0, so the 7 must survive to show that the
        // damage was dropped before any of its side effects.
        player->control[0].autoRepairTimer = 7.0f;
        ClearCounts();
        player->ApplyHullDamage(25.0f);
        EXPECT_EQ(player->hullPoints, 30.0f) << c.name;
        EXPECT_EQ(player->control[0].autoRepairTimer, 7.0f) << c.name;
        EXPECT_EQ(Count("LowHealth_All"), 0) << c.name;
        EXPECT_EQ(Count("VarnDmg_Me"), 0) << c.name;
    }
}

TEST_F(PlayerHull, AHullOfExactlyZeroSurvivesAndTheNextHitDestroys) {
    player->hullPoints = 30.0f;
    player->control[0].autoRepairTimer = 7.0f;
    // The craft is lost only when the hull would fall below 0: 30 - 30 leaves it alive with an
    // armour share missing of 1, and the next 0.01 destroys it.
    player->ApplyHullDamage(30.0f);
    EXPECT_EQ(player->hullPoints, 0.0f);
    EXPECT_FALSE(player->dead);
    EXPECT_EQ(player->control[0].autoRepairTimer, 0.0f) << "the auto-repair starts again";
    EXPECT_EQ(Count("VarnDmg_Me"), 1);
    EXPECT_EQ(FloatSym("pArmor0"), 1.0f);
    player->ApplyHullDamage(0.01f);
    EXPECT_TRUE(player->dead);
    EXPECT_EQ(player->hullPoints, 0.0f) << "never left below 0";
    EXPECT_EQ(Count("VarnDestroyed"), 1);
    EXPECT_EQ(Count("VarnDestroyed_Me"), 1);
    EXPECT_EQ(symGetInt("QVA0"), 0) << "marked dead";
}

// The level is 20 points of 100, and the side on which the hull starts decides. A repair must
// start below 20 to report health, damage must start above 20 and may end exactly on it. The _Me
// trigger is for the local player, _All fires for any slot.
TEST_F(PlayerHull, TheTwentyPercentCrossingsFireOnce) {
    struct Case {
        const char* name;
        bool        repair;      // RepairHull, else ApplyHullDamage
        float       from, amount;
        int         local;       // the local player's slot
        int         me, all;     // "HealthOk" or "LowHealth" counts
    } cases[] = {
        {"repair from 19 to 21", true, 19.0f, 2.0f, 0, 1, 1},
        {"repair from exactly 20", true, 20.0f, 1.0f, 0, 0, 0},
        {"repair below 20", true, 10.0f, 5.0f, 0, 0, 0},
        {"repair of another client's player", true, 19.0f, 2.0f, 1, 0, 1},
        {"damage from 21 to 20", false, 21.0f, 1.0f, 0, 1, 1},
        {"damage from exactly 20", false, 20.0f, 1.0f, 0, 0, 0},
        {"damage from 50 to 10", false, 50.0f, 40.0f, 0, 1, 1},
    };
    for (const Case& c : cases) {
        setNetLocalPlayerIndex(c.local);
        player->hullPoints = c.from;
        ClearCounts();
        if (c.repair) {
            EXPECT_FLOAT_EQ(player->RepairHull(craft, c.amount), c.amount) << c.name;
            EXPECT_EQ(Count("HealthOk_Me"), c.me) << c.name;
            EXPECT_EQ(Count("HealthOk_All"), c.all) << c.name;
        } else {
            player->ApplyHullDamage(c.amount);
            EXPECT_EQ(Count("LowHealth_Me"), c.me) << c.name;
            EXPECT_EQ(Count("LowHealth_All"), c.all) << c.name;
        }
    }
}

// A hit on the hull passes to each living guardian by the guardian's own
// chance, one lockstep number per living guardian in list order; a guardian
// the share kills does not stop the walk.
TEST_F(PlayerHull, EachLivingGuardianTakesItsShareByItsOwnChance) {
    struct Guardian {
        int   chance;
        float hitPoints;
        bool  dead;
    };
    // Chances of 100 and 0 leave nothing to luck. The first guardian has 5 hit points, few enough
    // for its share to kill it, and the last one stands behind it to show whether the walk goes
    // on.
    const Guardian table[] = {{100, 5.0f, false}, {0, 50.0f, false}, {100, 50.0f, true}, {100, 50.0f, false}};
    std::vector<CUnit*> units;
    for (const Guardian& g : table) {
        CUnit* unit = new CUnit(-1, 0);
        unit->DmgPassThroughChance = g.chance;
        unit->hitPoints = g.hitPoints;
        if (g.dead)
            unit->flags |= kObjDead;
        player->guardians.emplace_back(unit);
        units.push_back(unit);
    }
    lockstepRandomReseed();
    // The expected generator state is worked out in advance with three steps on a separate set of
    // lanes. Reseeding afterwards lets the hit start from the same seed, so equal lanes mean that
    // exactly three numbers were drawn.
    LockstepLanes lanes = lockstepRandomLanes();
    for (int draw = 0; draw < 3; ++draw)
        lockstepLanesStep(lanes);
    lockstepRandomReseed();

    player->ApplyHullDamage(10.0f);
    // The guardian with chance 0 still draws its number and the dead one draws none. The count
    // matters because lockstep clients must use up random numbers in the same order.
    EXPECT_EQ(lockstepRandomLanes().z, lanes.z) << "three living guardians, three numbers";
    EXPECT_TRUE(units[0]->IsDead()) << "its share killed it";
    EXPECT_FLOAT_EQ(units[1]->hitPoints, 50.0f) << "chance 0";
    EXPECT_FLOAT_EQ(units[2]->hitPoints, 50.0f) << "dead already";
    EXPECT_LT(units[3]->hitPoints, 50.0f) << "the walk went on past the dead one";
    // What the guardians take is not subtracted from the hit: the hull loses the full 10.
    EXPECT_FLOAT_EQ(player->hullPoints, 90.0f);
}

TEST_F(PlayerHull, RepairsStopAtTheMaximumAndCountTheirGain) {
    player->totalStats.hullRepairBonus = 2.0f;
    player->hullPoints = 90.0f;
    // 4 x 2 = 8 takes the hull from 90 to 98. The next call asks for 8 again but finds room for 2,
    // and the return value is the real gain, not the request.
    EXPECT_FLOAT_EQ(player->RepairHull(craft, 4.0f), 8.0f) << "times the repair bonus";
    EXPECT_FLOAT_EQ(player->RepairHull(craft, 4.0f), 2.0f) << "capped at MaxHull";
    EXPECT_EQ(player->RepairHull(craft, 4.0f), 0.0f) << "nothing at the maximum";
    // The gains of 8 and 2 make two steps only if the 3 points left over from the first repair are
    // carried into the second.
    EXPECT_EQ(player->record.counters[kStatVarnHPRestore], 10) << "10 points: two steps of 5";
    EXPECT_EQ(FloatSym("pArmor0"), 0.0f);
    player->hullPoints = 50.0f;
    player->totalStats.hullRepairBonus = 1.0f;
    EXPECT_FLOAT_EQ(player->RepairHullPercent(craft, 0.5f, 4.0f, 10.0f), 7.0f) << "(100 x 10% + 4) x 0.5";
}

TEST_F(PlayerHull, EnergyWarningsFollowTheActiveCraftsEnergy) {
    // The rows build on one another, since a trigger fires on a change of state: 0 is low, 1 is ok
    // and 2 is out. Exactly 10 percent still counts as ok, and leaving empty for 5 reports low
    // instead of ok.
    struct Step {
        const char* name;
        float       energy;
        int         state;
        const char* fired;      // null: nothing fires
    } steps[] = {
        {"full", 100.0f, 1, nullptr},
        {"emptied in one step: straight to out", 0.0f, 2, "OutOfEnergy"},
        {"still empty", 0.0f, 2, nullptr},
        {"refilled in one step: straight to ok", 100.0f, 1, "EnergyOk"},
        {"at exactly 10 percent", 10.0f, 1, nullptr},
        {"below 10 percent", 9.0f, 0, "LowEnergy"},
        {"empty", 0.0f, 2, "OutOfEnergy"},
        {"refilling passes low", 5.0f, 0, "LowEnergy"},
    };
    EXPECT_EQ(player->energyWarningState, 1);
    for (const Step& s : steps) {
        // Only the counts are cleared here. The warning state must carry over, or the rows that
        // expect silence would prove nothing.
        ClearCounts();
        player->control[0].energy = s.energy;
        player->UpdateEnergyWarnings(craft);
        EXPECT_EQ(player->energyWarningState, s.state) << s.name;
        for (const char* kind : {"OutOfEnergy", "LowEnergy", "EnergyOk"}) {
            const int expected = s.fired != nullptr && std::string(s.fired) == kind ? 1 : 0;
            EXPECT_EQ(Count((std::string(kind) + "_Me").c_str()), expected) << s.name << " " << kind;
            EXPECT_EQ(Count((std::string(kind) + "_All").c_str()), expected) << s.name << " " << kind;
        }
    }
}

TEST_F(PlayerHull, OnlyTheActiveCraftWarnsAndOnlyTheLocalPlayerHearsItsOwn) {
    CVarnTitan* echo = spawnPlayerCraft({0.0f, 0.0f, 10.0f}, 0, true);
    ASSERT_NE(echo, nullptr);
    player->control[0].energy = 0.0f;
    // Once the echo exists it is the active craft, so an empty primary changes neither the state
    // nor the counts.
    player->UpdateEnergyWarnings(craft);
    EXPECT_EQ(player->energyWarningState, 1) << "the primary is hidden behind its echo";
    setNetLocalPlayerIndex(1);
    player->control[1].energy = 0.0f;
    player->UpdateEnergyWarnings(echo);
    EXPECT_EQ(player->energyWarningState, 2);
    EXPECT_EQ(Count("OutOfEnergy_Me"), 0);
    EXPECT_EQ(Count("OutOfEnergy_All"), 1);
}

TEST_F(PlayerHull, SpendingTakesByTheEnergyFactorsAndNeverGoesBelowZero) {
    // The factors 2 and 0.5 cancel out. If one of them were left out, the cost of 4 would turn
    // into 2 or 8 and the table would show it.
    player->energyUseMult = 2.0f;
    player->totalStats.energyCapacityBonus = 0.5f;   // the cost is the amount
    struct Case {
        const char* name;
        int         op;          // 0 SpendEnergy, 1 TrySpendEnergy
        float       energy, amount, left;
        bool        taken;
    } cases[] = {
        {"spend", 0, 10.0f, 4.0f, 6.0f, true},
        {"spend more than is left", 0, 3.0f, 4.0f, 0.0f, true},
        {"try with enough", 1, 10.0f, 4.0f, 6.0f, true},
        {"try with exactly enough", 1, 4.0f, 4.0f, 0.0f, true},
        {"try with too little", 1, 3.0f, 4.0f, 3.0f, false},
    };
    for (const Case& c : cases) {
        player->control[0].energy = c.energy;
        // SpendEnergy reports nothing, so its rows keep this value. The two differ when energy
        // runs short: spending 4 from 3 empties the tank, while trying to leaves the 3 untouched
        // and returns false.
        bool taken = true;
        if (c.op == 0)
            player->SpendEnergy(craft, c.amount);
        else
            taken = player->TrySpendEnergy(craft, c.amount);
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_FLOAT_EQ(player->control[0].energy, c.left) << c.name;
    }
}

TEST_F(PlayerHull, DrainTakesFromBothCraftsAndCountsOnlyThePrimary) {
    CVarnTitan* echo = spawnPlayerCraft({0.0f, 0.0f, 10.0f}, 0, true);
    ASSERT_NE(echo, nullptr);
    player->control[0].energy = 5.0f;
    player->control[1].energy = 1.0f;
    // The amount is taken from both control blocks separately: 5 - 2 = 3 for the primary, while
    // the echo's 1 stops at 0.
    player->DrainEnergy(2.0f);
    EXPECT_FLOAT_EQ(player->control[0].energy, 3.0f);
    EXPECT_FLOAT_EQ(player->control[1].energy, 0.0f) << "not below 0";
    EXPECT_EQ(player->record.counters[kStatVarnFuelUsed], 1);
    player->SpendEnergy(echo, 1.0f);
    player->SpendEnergy(echo, 1.0f);
    EXPECT_EQ(player->record.counters[kStatVarnFuelUsed], 1) << "the echo counts nothing";
}

TEST_F(PlayerHull, RechargingEnergyStampsTheFrameUnlessAlreadyFull) {
    player->powerMult = 2.0f;
    player->control[0].energy = 100.0f;
    // The stamp holds an old value so that a write would show. A full tank returns false and
    // leaves it alone; a real recharge sets it to the current frame.
    player->control[0].energyChangeFrame = 3;
    EXPECT_FALSE(player->RechargeEnergy(craft, 5.0f));
    EXPECT_EQ(player->control[0].energyChangeFrame, 3);

    player->control[0].energy = 50.0f;
    EXPECT_TRUE(player->RechargeEnergy(craft, 5.0f));
    EXPECT_FLOAT_EQ(player->control[0].energy, 60.0f) << "times the power multiplier";
    EXPECT_EQ(player->control[0].energyChangeFrame, static_cast<int32_t>(frameCounter));
    // The HUD value is the missing share, so 60 of 100 is published as 0.4.
    EXPECT_FLOAT_EQ(FloatSym("pFuel0"), 0.4f);
    EXPECT_TRUE(player->RechargeEnergy(craft, 500.0f));
    EXPECT_FLOAT_EQ(player->control[0].energy, 100.0f) << "capped at MaxFuel";
}

TEST_F(PlayerHull, ALevelUpRefillKeepsTheRechargeFrame) {
    player->hullPoints = 10.0f;
    player->control[0].energy = 10.0f;
    player->control[0].energyChangeFrame = -40;
    // Moves the frame on so that a recharge would write a recognisable number. The refill at level
    // 2 fills hull and energy without going through that stamp.
    frameCounter += 7;
    player->AwardStat(kStatFamilyCraftKills + 3, {0.0f, 0.0f, 0.0f}, -1, 600);
    ASSERT_EQ(player->record.level, 2);
    // Compared with MaxHull and MaxFuel instead of 100, so the check also holds if the new level
    // changes the maximum.
    EXPECT_FLOAT_EQ(player->hullPoints, player->MaxHull());
    EXPECT_FLOAT_EQ(player->control[0].energy, player->MaxFuel());
    EXPECT_EQ(player->control[0].energyChangeFrame, -40);
}

TEST_F(PlayerHull, TheBaseRechargeRepairsTheHullOnlyThroughThePrimary) {
    CVarnTitan* echo = spawnPlayerCraft({0.0f, 0.0f, 10.0f}, 0, true);
    ASSERT_NE(echo, nullptr);
    player->powerMult = 2.0f;
    player->totalStats.rechargeRateBonus = 0.5f;
    player->hullPoints = 19.0f;
    player->control[1].energyChangeFrame = -1;
    // The echo's call stamps its frame but returns false and leaves the shared hull alone. If both
    // crafts repaired it, one recharge would count twice.
    EXPECT_FALSE(player->RechargeHull(echo, 1.0f, 2.0f, 0.0f));
    EXPECT_EQ(player->control[1].energyChangeFrame, static_cast<int32_t>(frameCounter)) << "the line is drawn";
    EXPECT_EQ(player->hullPoints, 19.0f);
    // 19 + 3 = 22 also crosses the 20 percent level, so the base recharge reports health just as a
    // direct repair does.
    EXPECT_TRUE(player->RechargeHull(craft, 1.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(player->hullPoints, 22.0f) << "(1 + 2) x 0.5 x 2";
    EXPECT_EQ(Count("HealthOk_All"), 1);
    player->control[0].energyChangeFrame = -1;
    player->hullPoints = 100.0f;
    EXPECT_TRUE(player->RechargeHull(craft, 1.0f, 2.0f, 0.0f));
    EXPECT_EQ(player->control[0].energyChangeFrame, -1) << "a full hull draws no line";
}

TEST_F(PlayerHull, FullyRechargedOnlyForTheLocalPlayersFullCraft) {
    struct Case {
        const char* name;
        int         local;
        float       hull, energy;
        int         fired;
    } cases[] = {
        {"full", 0, 100.0f, 100.0f, 1},
        {"hull short", 0, 99.0f, 100.0f, 0},
        {"energy short", 0, 100.0f, 99.0f, 0},
        {"another client's player", 1, 100.0f, 100.0f, 0},
    };
    for (const Case& c : cases) {
        setNetLocalPlayerIndex(c.local);
        player->hullPoints = c.hull;
        player->control[0].energy = c.energy;
        ClearCounts();
        player->CheckFullyRecharged(craft);
        EXPECT_EQ(Count("FullyRecharged_Me"), c.fired) << c.name;
        EXPECT_EQ(Count("FullyRecharged_All"), c.fired) << c.name;
    }
}

TEST_F(PlayerHull, TheHudValuesAreTheMissingShares) {
    player->hullPoints = 25.0f;
    player->control[0].energy = 40.0f;
    player->PublishArmor(craft);
    player->PublishFuel(craft);
    EXPECT_FLOAT_EQ(FloatSym("pArmor0"), 0.75f);
    EXPECT_FLOAT_EQ(FloatSym("pFuel0"), 0.6f);

    // Each index publishes under its own names, the player's index as it is
    // now, however often it published before; the others keep theirs.
    const struct {
        int         index;
        float       hull;
        const char* armor;
        const char* fuel;
    } cases[] = {{3, 50.0f, "pArmor3", "pFuel3"}, {0, 10.0f, "pArmor0", "pFuel0"},
                 {40, 80.0f, "pArmor40", "pFuel40"}, {3, 90.0f, "pArmor3", "pFuel3"}};
    // Index 3 comes up twice with index 0 and 40 in between, so a name kept from the first
    // publication would send a later value to the wrong symbol. The craft and its control block
    // stay the same throughout.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.armor);
        player->index = c.index;
        player->hullPoints = c.hull;
        player->control[0].energy = c.hull;
        player->PublishArmor(craft);
        player->PublishFuel(craft);
        EXPECT_FLOAT_EQ(FloatSym(c.armor), 1.0f - c.hull / 100.0f);
        EXPECT_FLOAT_EQ(FloatSym(c.fuel), 1.0f - c.hull / 100.0f);
    }
    EXPECT_FLOAT_EQ(FloatSym("pArmor0"), 0.9f) << "index 0 kept its last value";
    EXPECT_FLOAT_EQ(FloatSym("pArmor40"), 0.2f);
    player->index = 0;
}

// The loss of the craft: what a destroyed craft holds until its respawn.
TEST_F(PlayerHull, ALostCraftWaitsForItsRespawnTrimmedAndWithItsSpecialOff) {
    sound_test::resetHeard();
    sound_test::listenFor({"boom"});
    player->def.AirVarnDestroyedSounds = "boom";
    player->killStreak.lifeKills = 3;
    player->patrolDrawing = true;
    ASSERT_EQ(ChildShapes(craft), 2);
    // The fields below start nonzero, so the zeros after the loss come from the reset and not from
    // a fresh craft.
    craft->specialActive = 1;
    craft->specialEnterTimer = 0.5f;
    craft->specialLeaveTimer = 0.25f;
    craft->abilityCooldown = 2.0f;
    craft->carriedLoad = 300.0f;
    craft->carriedCount = 1;
    craft->reservedPickups = 2;
    player->control[0].fireHeld = 1;
    player->control[0].fireHeldPrev = 1;
    // Three different coordinates let the checks on the death position and the sound's place tell
    // the axes apart.
    craft->SetPosition({4.0f, 5.0f, 6.0f});

    player->ApplyHullDamage(150.0f);

    EXPECT_TRUE(player->dead);
    const CCraftControl& block = player->control[0];
    EXPECT_FLOAT_EQ(block.preRespawnDelay, 1.5f) << "PreRespawnTimer";
    // The bonus shortens only this wait, 4 x 0.5 = 2. The delay before it stays at the 1.5 of the
    // definition.
    EXPECT_FLOAT_EQ(block.respawnCountdown, 2.0f) << "RespawnTimer x respawnTimeBonus";
    EXPECT_EQ(ChildShapes(craft), 1) << "the compound keeps one child shape";
    EXPECT_EQ(craft->specialActive, 0);
    EXPECT_EQ(craft->specialEnterTimer, 0.0f);
    EXPECT_EQ(craft->specialLeaveTimer, 0.0f);
    EXPECT_EQ(craft->abilityCooldown, 0.0f);
    EXPECT_EQ(craft->carriedLoad, 0.0f);
    EXPECT_EQ(craft->carriedCount, 0);
    EXPECT_EQ(craft->reservedPickups, 0);
    EXPECT_EQ(symGetInt("CarryW0"), 0) << "the carry display follows";
    EXPECT_EQ(block.fireHeld, 0);
    EXPECT_EQ(block.fireHeldPrev, 0);
    EXPECT_FLOAT_EQ(physFirstBody(craft, kPhysWorldPrimary)->getLinearDamping(), 0.25f);
    EXPECT_EQ(player->deathPosition.y, 5.0f);
    EXPECT_FALSE(player->patrolDrawing);
    EXPECT_EQ(player->killStreak.lifeKills, 0) << "the streak ends";
    EXPECT_EQ(player->record.counters[kStatLostVarn], 1);
    EXPECT_EQ(player->record.counters[kStatLostVarnInAir], 1);
    EXPECT_EQ(player->record.counters[kStatLostVarnOnGround], 0);
    EXPECT_EQ(player->respawnStartTick, stepCounter) << "the HUD's respawn timer runs";
    const auto sounds = sound_test::heardVoices();
    // This must stop the test when nothing was heard, since back() on an empty list is undefined.
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back().name, "boom");
    EXPECT_EQ(sounds.back().voice.x, 4.0f);
    EXPECT_EQ(physFirstBody(craft, kPhysWorldPrimary)->group, physGroupIndexByName("0QV"))
        << "a craft that respawns keeps its group";

    // Lost: further hits are ignored until the respawn.
    ClearCounts();
    player->ApplyHullDamage(10.0f);
    EXPECT_EQ(Count("VarnDestroyed"), 0);
    EXPECT_EQ(player->record.counters[kStatLostVarn], 1);
}

// The loss of the followed player's craft brings up its respawn countdown
// (menus/RespawnInfo.txt); a loss elsewhere, a spectator's seat and a
// decided match leave the menus alone.
TEST_F(PlayerHull, TheFollowedPlayersLossShowsItsRespawnWait) {
    struct Case {
        const char* name;
        int         watched;
        bool        spectating;
        bool        over;
        const char* queued;   // null: nothing queued
    } cases[] = {
        {"the own craft", 0, false, false, "loadmenu Singleton RespawnInfo.txt"},
        {"another player's craft", 1, false, false, nullptr},
        {"spectating", 0, true, false, nullptr},
        {"after the match", 0, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the queue of console lines, so a menu line from the previous case is not counted
        // again.
        script_test::drainPending();
        watchedPlayer = c.watched;
        setNetConnectionState(c.spectating, c.spectating);
        matchOver = c.over;
        // Brings the player back by hand for the next loss. Damage to a dead player is ignored, so
        // without this the later cases would queue nothing for the wrong reason.
        player->dead = false;
        player->hullPoints = 10.0f;
        player->ApplyHullDamage(20.0f);
        ASSERT_TRUE(player->dead);
        std::vector<std::string> menuLines;
        // Destroying a craft may queue other lines as well, so the comparison is limited to those
        // that name the respawn menu.
        for (const script_test::Pending& line : script_test::pendingLines())
            if (line.text.find("RespawnInfo") != std::string::npos) menuLines.push_back(line.text);
        EXPECT_EQ(menuLines, c.queued != nullptr ? std::vector<std::string>{c.queued} : std::vector<std::string>{});
        setNetConnectionState(false, false);
        matchOver = false;
    }
}

TEST_F(PlayerHull, AWreckThatWillNotRespawnBecomesDebris) {
    struct Case {
        const char* name;
        float       hardcore;
        int         mode;
        const char* group;
        const char* selfDestroyed;
    } cases[] = {
        {"a normal match", 0.0f, kGameModeFreeForAll, "0QV", "0"},
        {"a hardcore player", 1.0f, kGameModeFreeForAll, "Debris", "0"},
        {"the tutorial", 0.0f, kGameModeTutorial, "Debris", "1"},
    };
    for (const Case& c : cases) {
        symSet("TASelfDestroyed", "0");
        // The hardcore case leaves the body in the debris group, so group and symbol are set back
        // before each loss and the result belongs to its own row.
        physSetCollisionGroup(craft, physGroupIndexByName("0QV"));
        player->totalStats.hardcore = c.hardcore;
        GameMode = c.mode;
        player->dead = false;
        player->hullPoints = 10.0f;
        player->ApplyHullDamage(20.0f);
        ASSERT_TRUE(player->dead) << c.name;
        EXPECT_EQ(physFirstBody(craft, kPhysWorldPrimary)->group, physGroupIndexByName(c.group)) << c.name;
        EXPECT_EQ(script_test::sym("TASelfDestroyed"), c.selfDestroyed) << c.name;
    }
    GameMode = kGameModeFreeForAll;
}

TEST_F(PlayerHull, ALostWalkingCraftCountsItsLossOnTheGround) {
    // The form at the moment of the loss picks the counter: the flying craft of the earlier test
    // counted in the air, this one counts on the ground.
    craft->flying = 0;
    player->ApplyHullDamage(500.0f);
    EXPECT_EQ(player->record.counters[kStatLostVarnInAir], 0);
    EXPECT_EQ(player->record.counters[kStatLostVarnOnGround], 1);
}

// The player's cosmetic destruction effects take turns as the extra
// description of the craft's destruction effects.
TEST_F(PlayerHull, TheCosmeticDestructionEffectsTakeTurns) {
    player->cosmetics.destructionEffects = {"A", "B"};
    // One simulated piece, only while the extra description is "A".
    player->def.DestructionEffects = {"1 1 2 2 0 5 0 /if_fxSym==A /simcol"};
    // Counts the collision objects of the primary world. Pieces of earlier losses may still be
    // there, so each loss is compared with the number just before it and not with a fixed total.
    auto bodies = [] { return physWorld(kPhysWorldPrimary).dynamics->getNumCollisionObjects(); };
    struct Loss {
        const char* name;
        int         pieces;
    } losses[] = {{"first loss: A", 1}, {"second loss: B", 0}, {"third loss: A again", 1}};
    // Two entries and three losses show both the turn to "B", which adds no piece, and the wrap
    // back to "A", which adds one again.
    for (const Loss& l : losses) {
        player->dead = false;
        player->hullPoints = 10.0f;
        const int before = bodies();
        player->ApplyHullDamage(20.0f);
        EXPECT_EQ(bodies(), before + l.pieces) << l.name;
    }
}

}  // namespace
