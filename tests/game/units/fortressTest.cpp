// Fortresses: a hit through the shield, the armour and the mode rules; the
// damage triggers by crossed thresholds; the fall with its stats, symbols,
// signal and script; the heal over time, the bonus credits and the income;
// the shield recharge; the opposing links; the checksum's part.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/units/damageSource.h"
#include "game/units/fortress.h"
#include "game/units/projectile.h"
#include "game/units/unitCombat.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/testPacks.h"

namespace {

using test_units::UnitWorld;

// One tick at 60 ticks a second, so the tick counts below are sixtieths of a second.
constexpr float kDt = 1.0f / 60.0f;

// A player's count of the named stat.
int statCount(int slot, const char* name) {
    // An unknown stat name gives -1, so it cannot be taken for a count of zero.
    const int id = statCounterByName(name);
    return id >= 0 ? playerAt(slot)->record.counters[id] : -1;
}

// What the fortress's state controller and its script heard, in order.
std::vector<std::string> g_notes;
// Skips the command's own name and keeps the rest of the line as one note.
void noteCommand(CConsoleArgs& args, CBaseObject*) {
    g_notes.push_back(args.JoinArgs(1));
}
// A static object, so the command is registered before any test runs and the controller and script
// below can use it.
CConsoleRegistrar gNoteReg("fortNote", noteCommand, false, "fortNote <word>: notes the word (tests)");

// A state controller that notes every trigger a fortress fires, and a
// destruction script that notes its run.
test_packs::Members noteMembers() {
    // Builds one state for each trigger, and each state writes its own name through fortNote. The
    // notes are immediate, so they are in g_notes as soon as the hit returns. The destruction
    // script writes "script" through the same command, which lets one list show the order of both.
    std::string controller = "StateController FortNotes {\n";
    std::vector<std::string> triggers = {"Destroyed", "FortDamaged", "FortDamagedCritical"};
    // The thresholds run from 96 down to 4 percent in steps of 4. The two-digit format matters for
    // the last two, which are named D08 and D04.
    for (int t = 96; t > 0; t -= 4) {
        char name[8];
        std::snprintf(name, sizeof(name), "D%02d", t);
        triggers.push_back(name);
    }
    for (const std::string& trigger : triggers)
        controller += "    State " + trigger + " {\n        Do [immediate] \"fortNote " + trigger + "\"\n    }\n";
    controller += "}\n";
    return {{"data/stateControllers/FortNotes.txt", controller},
            {"data/gameScripts/console/baseDestructionTest.txt", "fortNote script\n"}};
}

// Adds fortresses to the common unit world, with players in slots 0 and 1. Tests build fortresses
// with fort(), or with notingFort() when they need to see the triggers, and strike them with
// hit(). The notes, the connection state and the float symbols are global, so they are reset
// around the tests.
class Fortress : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        floatSymResetForTest();
        g_notes.clear();
        addPlayer(0);
        addPlayer(1);
        inGame = true;
    }
    void TearDown() override {
        // The fortresses go first, while the world they were built in still stands.
        forts.clear();
        // The fall test ends with the connection switched on, which must not reach the next test.
        setNetConnectionState(false, false);
        g_notes.clear();
        UnitWorld::TearDown();
    }
    CFortress* fort(int team) {
        forts.push_back(std::make_unique<CFortress>(team));
        return forts.back().get();
    }
    // The pack has to be mounted before the controller is started, since its text comes from
    // there. Each call mounts the pack again, so a test that loops must unmount it between rounds.
    CFortress* notingFort(int team) {
        test_packs::mountMembers(noteMembers(), "fortNotes");
        CFortress* fortress = fort(team);
        EXPECT_TRUE(fortress->InitStateController("FortNotes"));
        return fortress;
    }
    // Strikes at a point 3 above the fortress's position. By default the hit has no kind, source
    // or unit. The result is that of TakeDamage: true only for the hit that fells the fortress.
    static bool hit(CFortress& fortress, float amount, int kind = -1, CPhysObj* source = nullptr,
                    CPhysObj* unit = nullptr) {
        const Vec3 at = fortress.Position() + Vec3{0.0f, 3.0f, 0.0f};
        return fortress.TakeDamage(amount, &at, nullptr, kind, source, unit);
    }

    std::vector<std::unique_ptr<CFortress>> forts;
};

TEST_F(Fortress, AHitGoesThroughTheShieldTheArmourAndTheModeRules) {
    struct Case {
        const char* name;
        int         team;
        float       shield;
        float       amount;
        int         kind;
        int         armor;
        int         mode;
        bool        ctf;
        float       hullTaken;
        float       shieldLeft;
    };
    // In the first case the shield takes 50 of the 100 and the hull the other 50. An EMP does not
    // pass its rest on: of 80 on a shield of 50, the remaining 30 are lost. The two Tutorial hits
    // on the enemy fit a factor of 8 with a limit of 400: 40 gives 320, and 60 would give 480.
    // Team 0 is the own side there, and its hit is unchanged.
    const Case cases[] = {
        {"100 on a 50 shield: 50 absorbed, 50 on", 0, 50.0f, 100.0f, -1, kArmorLight, 0, false, 50.0f, 0.0f},
        {"a shield that holds takes it all", 0, 50.0f, 30.0f, -1, kArmorLight, 0, false, 0.0f, 20.0f},
        {"an EMP only drains the shield", 0, 50.0f, 80.0f, kDamageKindEMP, kArmorLight, 0, false, 0.0f, 0.0f},
        {"an EMP on no shield does nothing", 0, 0.0f, 80.0f, kDamageKindEMP, kArmorLight, 0, false, 0.0f, 0.0f},
        {"heavy armour halves a medium hit", 0, 0.0f, 100.0f, -1, kArmorHeavy, 0, false, 50.0f, 0.0f},
        {"capture the flag: 3999 does nothing", 0, 0.0f, 3999.0f, -1, kArmorLight, 0, true, 0.0f, 0.0f},
        {"capture the flag: 4000 counts", 0, 0.0f, 4000.0f, -1, kArmorLight, 0, true, 4000.0f, 0.0f},
        {"Tutorial: 60 on the enemy deals 400", 1, 0.0f, 60.0f, -1, kArmorLight, kGameModeTutorial, false, 400.0f,
         0.0f},
        {"Tutorial: 40 on the enemy deals 320", 1, 0.0f, 40.0f, -1, kArmorLight, kGameModeTutorial, false, 320.0f,
         0.0f},
        {"Tutorial: 60 on the own fortress deals 60", 0, 0.0f, 60.0f, -1, kArmorLight, kGameModeTutorial, false,
         60.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMode = c.mode;
        ctfMode = c.ctf;
        CFortress* fortress = fort(c.team);
        fortress->shield = c.shield;
        fortress->ArmorType = c.armor;
        EXPECT_FALSE(hit(*fortress, c.amount, c.kind));
        // A new fortress has full hit points, so the difference is what the hull lost.
        EXPECT_FLOAT_EQ(kFortressHitPoints - fortress->hitPoints, c.hullTaken);
        EXPECT_FLOAT_EQ(fortress->shield, c.shieldLeft);
        // The timer is set to 3 seconds even by hits that take nothing, such as the EMP on an
        // empty shield or the 3999 in capture the flag.
        EXPECT_FLOAT_EQ(fortress->hitTimer, 3.0f) << "every hit restarts the timer";
        // Each case needs a fresh fortress, without the damage of the previous one.
        forts.clear();
    }
    // The mode and the flag are globals, so the values of the last case are taken back here.
    GameMode = kGameModeFreeForAll;
    ctfMode = false;
}

TEST_F(Fortress, TheSourceDecidesTheWeaponAndCountsItsDamage) {
    giveCraft(0, {0.0f, 0.0f, 0.0f});
    playerAt(0)->def.WeaponType = kWeaponLight;
    CFortress* fortress = fort(1);
    fortress->ArmorType = kArmorMedium;
    fortress->shield = 30.0f;
    // The shield takes 30 of the 130 at full value. The armour then halves the other 100, so the
    // hull loses 50. The two parts are counted apart, and the general damage count gets only the
    // hull's 50.
    hit(*fortress, 130.0f, 9, damageSourceOf(playerAt(0)));
    EXPECT_FLOAT_EQ(kFortressHitPoints - fortress->hitPoints, 50.0f) << "a light weapon on medium armour: half";
    EXPECT_EQ(statCount(0, "QVDmgToFortSld"), 30);
    EXPECT_EQ(statCount(0, "QVDmgToFort"), 50);
    EXPECT_EQ(statCount(0, "VarnDamageDealt"), 50);

    // A unit's hit is scaled by its factor and uses its weapon.
    CUnit* unit = addUnit(0, {5.0f, 0.0f, 0.0f});
    // The shield is already empty, and a heavy weapon is not weakened by medium armour, so only
    // the factor counts: 40 * 2 = 80.
    unit->WeaponType = kWeaponHeavy;
    unit->FortDamageScalar = 2.0f;
    const float before = fortress->hitPoints;
    hit(*fortress, 40.0f, 2, nullptr, unit);
    EXPECT_FLOAT_EQ(before - fortress->hitPoints, 80.0f);
}

TEST_F(Fortress, DamageTriggersFireForEveryCrossedThresholdInOrder) {
    struct Case {
        const char*              name;
        float                    from;    // hit points of 10000
        float                    amount;
        std::vector<std::string> fired;
    };
    // A threshold fires when the hit points were at or above it before the hit and are below it
    // afterwards. So 0.97 to 0.96 fires nothing, while 0.96 to 0.95 fires D96. From 0.06 to 0.01
    // only 0.04 is passed, since 0.08 was already behind.
    const Case cases[] = {
        {"0.97 to 0.83", 9700.0f, 1400.0f, {"D96", "D92", "D88", "D84"}},
        {"within one band", 9500.0f, 200.0f, {}},
        {"onto a threshold crosses nothing", 9700.0f, 100.0f, {}},
        {"from a threshold crosses it", 9600.0f, 100.0f, {"D96"}},
        {"down to 0.01", 600.0f, 500.0f, {"D04"}},
        {"a fall fires only Destroyed, then the script runs", 5000.0f, 5000.0f, {"Destroyed", "script"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setNetLocalPlayerIndex(1);   // not of the fortress's team: no local triggers
        CFortress* fortress = notingFort(0);
        // The figures in the cases are fractions of 10000, so they mean nothing with another
        // maximum.
        ASSERT_EQ(fortress->maxHitPoints, 10000.0f);
        fortress->hitPoints = c.from;
        // Drops whatever was noted before, so the list holds only what this hit causes.
        g_notes.clear();
        hit(*fortress, c.amount);
        // The destruction script is queued and not run by the hit itself. Running the pending
        // commands here is what puts "script" after "Destroyed".
        consoleRunPending(0.0f);
        EXPECT_EQ(g_notes, c.fired);
        forts.clear();
        // notingFort() mounts its pack again in the next case, so the packs are dropped here. The
        // combat catalogue is then loaded again for that case.
        unmountAllPacks();
        test_units::loadCatalogueText(test_units::combatCatalogue());
    }
}

TEST_F(Fortress, TheLocalTeamHearsItsFortressHit) {
    setNetLocalPlayerIndex(0);
    CFortress* fortress = notingFort(0);
    // A hit of 100 leaves 0.99 of the hit points, above the first threshold of 0.96, so only the
    // local trigger is heard.
    hit(*fortress, 100.0f);
    EXPECT_EQ(g_notes, std::vector<std::string>{"FortDamaged"});
    g_notes.clear();
    fortress->hitPoints = 0.3f * fortress->maxHitPoints;
    // From 0.3 to 0.2 the critical trigger replaces the ordinary one and comes before the
    // thresholds. D20 is missing because the hit ends on it without passing it.
    hit(*fortress, 0.1f * fortress->maxHitPoints);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"FortDamagedCritical", "D28", "D24"}));
}

TEST_F(Fortress, AFallCountsTheBaseKillAndEndsAllDamage) {
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "offline");
        setNetConnectionState(connected, false);
        giveCraft(0, {0.0f, 0.0f, 0.0f});
        giveCraft(1, {0.0f, 0.0f, 0.0f});
        CFortress* enemy = fort(1);
        CFortress* own = fort(0);
        // The counts go on from the offline round to the connected one, so each round compares
        // with its own start.
        const int killsBefore = statCount(0, "TeamDestroyedEnemyBase");
        const int lostBefore = statCount(1, "TeamDestroyedEnemyBase");
        const int blowsBefore = statCount(0, "QVDmgToFortKB");

        // Leaves one hit point, which shows that the fortress stands until the last point is gone.
        // The next hit of 5 then fells it.
        EXPECT_FALSE(hit(*enemy, kFortressHitPoints - 1.0f, 9, damageSourceOf(playerAt(0))));
        EXPECT_TRUE(enemy->IsAlive());
        EXPECT_TRUE(hit(*enemy, 5.0f, 9, damageSourceOf(playerAt(0)))) << "the hit that fells it answers true";
        EXPECT_FALSE(enemy->IsAlive());
        EXPECT_EQ(statCount(0, "TeamDestroyedEnemyBase"), killsBefore + 1);
        EXPECT_EQ(statCount(1, "TeamDestroyedEnemyBase"), lostBefore) << "not its own team";
        // This stat is counted only while connected, unlike the base kill above, which counts in
        // both rounds.
        EXPECT_EQ(statCount(0, "QVDmgToFortKB"), blowsBefore + (connected ? 1 : 0));
        // The symbol holds the name of another symbol: pBase1 is the float symbol with the fallen
        // fortress's health ratio, which must be 0 by now.
        EXPECT_STREQ(symGetPtr("BaseDestruction"), "pBase1");
        float ratio = -1.0f;
        EXPECT_TRUE(floatSymGet("pBase1", ratio));
        EXPECT_EQ(ratio, 0.0f);

        // The value is stored and compared, so the test does not depend on whether the last hit
        // leaves exactly 0 or less.
        const float left = enemy->hitPoints;
        EXPECT_FALSE(hit(*enemy, 100.0f)) << "a fallen fortress takes nothing";
        EXPECT_EQ(enemy->hitPoints, left);
        EXPECT_EQ(fortressOfTeam(1), enemy) << "it stays listed";

        // The other fortress is undamaged, so only the end of the match can stop this hit and the
        // recharge.
        matchOver = true;
        EXPECT_FALSE(hit(*own, 100.0f));
        EXPECT_EQ(own->hitPoints, kFortressHitPoints) << "nothing once the match is decided";
        EXPECT_FALSE(own->CanRechargeShield());
        matchOver = false;
        forts.clear();
        crafts.clear();
    }
}

TEST_F(Fortress, HealthSymbolsReachTheTeam) {
    addPlayer(0);   // slot 2 shares team 0
    CFortress* fortress = fort(0);
    fortress->shield = 0.0f;
    fortress->hitPoints = 0.25f * fortress->maxHitPoints;
    // Returns the health ratio and also writes it to the symbols of each slot on the team, here 0
    // and 2.
    EXPECT_FLOAT_EQ(fortress->PublishHealth(), 0.25f);
    struct Case {
        const char* symbol;
        float       value;
    };
    // The shield symbols run backwards: an empty shield gives 254/255 and a full one 1/255.
    const Case cases[] = {
        {"pBase0", 0.25f}, {"pBase2", 0.25f}, {"pBaseS0", 254.0f / 255.0f}, {"pBaseS2", 254.0f / 255.0f},
    };
    for (const Case& c : cases) {
        float value = -1.0f;
        EXPECT_TRUE(floatSymGet(c.symbol, value)) << c.symbol;
        EXPECT_FLOAT_EQ(value, c.value) << c.symbol;
    }
    float other = -1.0f;
    EXPECT_FALSE(floatSymGet("pBase1", other)) << "another team's slot is left alone";
    EXPECT_FALSE(floatSymGet("pBaseS1", other));
    // The amount is far above the capacity, to reach the limit. AddShield also writes the shield
    // symbol itself, as the value read below has changed without another PublishHealth call.
    fortress->AddShield(1.0e6f);
    EXPECT_EQ(fortress->shield, fortress->maxShield) << "the shield stops at its capacity";
    float gone = -1.0f;
    floatSymGet("pBaseS0", gone);
    EXPECT_FLOAT_EQ(gone, 1.0f / 255.0f);
}

TEST_F(Fortress, BonusCreditsArePaidOnePaymentATick) {
    struct Case {
        const char*      name;
        int              pending;
        std::vector<int> payments;
        int              left;
    };
    // Each tick pays a 30th of what is still pending, rounded down, but at least 13 or the whole
    // rest. For 900 that is 30, then 870 / 30 = 29, then 841 / 30 = 28, which leaves 813. For 100
    // it is seven times 13 and then 9. The final 0 shows that payment stops.
    const Case cases[] = {
        {"100: a 30th is 3, raised to 13; the last pays the rest", 100, {13, 13, 13, 13, 13, 13, 13, 9, 0}, 0},
        {"900: a 30th is 30", 900, {30, 29, 28}, 813},
        {"5: less than 13 pays it all", 5, {5, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFortress* fortress = fort(1);
        // Switches off the regular income, so the player's credits change only through the pending
        // ones.
        fortress->creditsEarned = 0;
        fortress->AddPendingCredits(c.pending, 3);
        for (size_t i = 0; i < c.payments.size(); ++i) {
            const int before = playerAt(1)->credits;
            fortress->Update(kDt);
            EXPECT_EQ(playerAt(1)->credits - before, c.payments[i]) << "payment " << i;
        }
        EXPECT_EQ(fortress->pendingCredits, c.left);
        forts.clear();
    }
}

TEST_F(Fortress, HealOverTimeAddsWhatIsStillDue) {
    CFortress* fortress = fort(0);
    fortress->AddHealOverTime(600.0f, 60);
    EXPECT_FLOAT_EQ(fortress->healPerStep, 10.0f);
    // What is still due is 20 * 5 = 100. The new heal adds 600, and the 700 are spread over the
    // new 60 steps; the old 20 steps are not added to them.
    fortress->healPerStep = 5.0f;   // 20 steps of 5 left
    fortress->healSteps = 20;
    fortress->AddHealOverTime(600.0f, 60);
    EXPECT_EQ(fortress->healSteps, 60);
    EXPECT_FLOAT_EQ(fortress->healPerStep * 60.0f, 700.0f);

    // It heals one step a tick, never past the full hit points.
    fortress->hitPoints = fortress->maxHitPoints - 20.0f;
    fortress->healPerStep = 15.0f;
    // The first step heals 15 of the missing 20. The second is cut to the last 5 but still uses up
    // a step, so one of the three is left.
    fortress->healSteps = 3;
    fortress->Update(kDt);
    EXPECT_FLOAT_EQ(fortress->hitPoints, fortress->maxHitPoints - 5.0f);
    fortress->Update(kDt);
    EXPECT_FLOAT_EQ(fortress->hitPoints, fortress->maxHitPoints);
    EXPECT_EQ(fortress->healSteps, 1);
}

TEST_F(Fortress, TheOwnerEarnsEverySecondWhileItStands) {
    CFortress* fortress = fort(0);
    // Income for each second, so two seconds pay 14.
    fortress->creditsEarned = 7;
    const int before = playerAt(0)->credits;
    // The five extra ticks cover a float sum that falls just short of 2 seconds. The third payment
    // would need about 180 ticks, so they cannot cause one.
    for (int tick = 0; tick < 125; ++tick)   // two whole seconds of ticks, summed in floats
        fortress->Update(kDt);
    EXPECT_EQ(playerAt(0)->credits - before, 14);
    fortress->hitPoints = 0.0f;
    // Another two seconds would have paid again if the fortress still stood.
    for (int tick = 0; tick < 120; ++tick)
        fortress->Update(kDt);
    EXPECT_EQ(playerAt(0)->credits - before, 14) << "a fallen fortress pays nothing";
}

TEST_F(Fortress, TheShieldRechargesOnlyAfterTheHitTimer) {
    CFortress* fortress = fort(0);
    EXPECT_TRUE(fortress->CanRechargeShield());
    hit(*fortress, 10.0f);
    EXPECT_FALSE(fortress->CanRechargeShield()) << "hit lately";
    // The hit timer of 3 seconds takes 180 ticks; one more covers rounding in the float steps.
    for (int tick = 0; tick < 181; ++tick)
        fortress->Update(kDt);
    EXPECT_TRUE(fortress->CanRechargeShield());
    // Only the full shield can be the reason now, because the timer has run out.
    fortress->AddShield(fortress->maxShield);
    EXPECT_FALSE(fortress->CanRechargeShield()) << "full";
}

TEST_F(Fortress, OpposingFortressesAreLinkedWhateverTheOrder) {
    for (const bool enemyFirst : {false, true}) {
        SCOPED_TRACE(enemyFirst ? "team 1 built first" : "team 0 built first");
        CFortress* first = fort(enemyFirst ? 1 : 0);
        CFortress* second = fort(enemyFirst ? 0 : 1);
        // The second fortress has to set both links when it is built, since the first had no
        // opponent to link to.
        EXPECT_EQ(first->opposingFortress, second);
        EXPECT_EQ(second->opposingFortress, first);
        // Deletes the second fortress alone. It must clear the link in the first, which would
        // otherwise point to a destroyed object.
        forts.pop_back();
        EXPECT_EQ(first->opposingFortress, nullptr) << "a deleted fortress is let go";
        forts.clear();
    }
}

TEST_F(Fortress, ItsChecksumPartFollowsItsState) {
    CFortress* fortress = fort(0);
    // Starts from the same state and parity each time, so a difference between two results comes
    // only from the fortress.
    auto checksum = [] {
        uint32_t state = kNameHashStart;
        bool parity = true;
        fortressesAddToSyncChecksum(state, parity);
        return state;
    };
    const uint32_t start = checksum();
    fortress->shield = 1.0f;
    const uint32_t shielded = checksum();
    EXPECT_NE(shielded, start);
    // Compared with the shielded result and not with the first one, so this change must count by
    // itself.
    fortress->AddPendingCredits(10, 60);
    EXPECT_NE(checksum(), shielded);
}

}  // namespace
