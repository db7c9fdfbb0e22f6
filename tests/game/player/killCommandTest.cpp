// The "kill" command: the three deaths of the line's own unit, fortresses,
// a player's craft and a player's units with their options.

#include "game/player/killCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"

namespace {

// Gives each test four players and takes care of the objects it creates. Players, unit lists and
// match state are global, so they are reset on both sides of a test. Players 0 and 2 are on team
// 0, players 1 and 3 on team 1.
class KillCommand : public testing::Test {
protected:
    void SetUp() override {
        destroyAllPlayers();
        unitListsClear();
        matchStateReset();
        // Makes player 0 the local one, whose craft is the centre for the rad option.
        setNetLocalPlayerIndex(0);
        for (int i = 0; i < 4; ++i) {
            CPlayer* player = createPlayer();
            player->team         = i % 2;
            // One separate bit per player, 1, 2, 4 and 8, so no two players share an alliance, not
            // even on the same team.
            player->allianceMask = 1u << i;
            player->exists       = true;
        }
    }
    void TearDown() override {
        // Dead units already belong to the deletion queue, so their entries are nulled through the
        // reference and the later delete skips them. This has to happen before the queue is
        // emptied, because afterwards IsDead would be called on freed memory.
        for (CUnit*& unit : units) {
            if (unit->IsDead()) unit = nullptr;   // queued: the pass deletes it
        }
        deleteAllPending();
        for (CUnit* unit : units) delete unit;
        units.clear();
        // The test owns its crafts: gone before the players, which would
        // otherwise queue them for a deletion of their own.
        crafts.clear();
        destroyAllPlayers();
        unitListsClear();
    }
    // The unit takes its team from the slot's player and joins that slot's list, which is where
    // the units form of the command looks. The fixture deletes it unless it has died by then.
    CUnit* addUnit(int slot, const Vec3& at, float hitPoints = 100.0f, uint32_t flags = 0) {
        CUnit* unit = new CUnit(0, playerAt(slot)->team);
        unit->SetPosition(at);
        unit->hitPoints = hitPoints;
        unit->unitFlags = flags;
        unitListAdd(slot, unit);
        units.push_back(unit);
        return unit;
    }
    // The player gets a plain pointer while the vector keeps ownership. Growing the vector moves
    // the smart pointers but not the crafts, so pointers returned earlier remain valid.
    CVarnTitan* giveCraft(int slot, const Vec3& at) {
        crafts.push_back(std::make_unique<CVarnTitan>(playerAt(slot)));
        crafts.back()->SetPosition(at);
        playerAt(slot)->craft = crafts.back().get();
        return crafts.back().get();
    }
    std::vector<CUnit*>                      units;
    std::vector<std::unique_ptr<CVarnTitan>> crafts;
};

TEST_F(KillCommand, TheLinesUnitGoesTheNamedWay) {
    struct Case {
        const char* line;
        uint32_t    flags;
        bool        dies;
    };
    // The two kamikazee rows differ only in the charging flag, so the flag alone decides whether
    // the unit dies.
    const Case cases[] = {
        {"kill mine", 0, true},
        {"kill crushed", 0, true},
        {"kill kamikazee", 0, false},                    // not charging: nothing
        {"kill kamikazee", kUnitFlagCharging, true},
    };
    for (const Case& c : cases) {
        CUnit* unit = addUnit(3, {0.0f, 0.0f, 0.0f}, 100.0f, c.flags);
        // The second argument is the object the line runs on. The call returns true even when the
        // command finds nothing to do, so death is checked separately.
        EXPECT_TRUE(consoleExecute(c.line, unit)) << c.line;
        EXPECT_EQ(unit->IsDead(), c.dies) << c.line;
    }
    // Run on something that is not a unit: nothing happens.
    CFortress fortress(1);
    consoleExecute("kill mine", &fortress);
    EXPECT_FALSE(fortress.IsDead());
    EXPECT_EQ(fortress.hitPoints, kFortressHitPoints);
}

TEST_F(KillCommand, FortressesAndCrafts) {
    // The constructor argument is a team, while the command takes a player index and goes through
    // that player's team.
    CFortress blue(0);
    CFortress red(1);
    struct Case {
        const char* line;
        float       blueTaken;
        float       redTaken;
    };
    // Player 1 leads to red and player 2 to blue, while allforts hits both whatever the team. The
    // default damage is far above a fortress's hit points, yet the loss expected is exactly the
    // full amount, so hit points stop at 0 instead of going negative.
    const Case cases[] = {
        {"kill fort 1 hp 100", 0.0f, 100.0f},
        {"kill fort 2 hp 50", 50.0f, 0.0f},              // player 2 is on team 0
        {"kill fort 5", 0.0f, 0.0f},                     // no player 5: nothing
        {"kill allforts 0 hp 10", 10.0f, 10.0f},
        {"kill fort 0", kFortressHitPoints, 0.0f},       // default damage 100000
        {"kill fort", 0.0f, 0.0f},                       // no player index
    };
    for (const Case& c : cases) {
        // Both fortresses start full for every case, so the differences below are the damage of
        // this line alone.
        blue.hitPoints = red.hitPoints = kFortressHitPoints;
        consoleExecute(c.line);
        EXPECT_EQ(kFortressHitPoints - blue.hitPoints, c.blueTaken) << c.line;
        EXPECT_EQ(kFortressHitPoints - red.hitPoints, c.redTaken) << c.line;
    }
    // The player object stays in its slot; clearing exists is enough for the command to treat the
    // index as empty.
    playerAt(1)->exists = false;
    red.hitPoints = kFortressHitPoints;
    consoleExecute("kill fort 1");
    EXPECT_EQ(red.hitPoints, kFortressHitPoints) << "player 1 missing";
}

TEST_F(KillCommand, UnitsWithTheirOptions) {
    // The local player's craft is the centre for rad, so distances in the table count from x =
    // 100, not from the origin.
    giveCraft(0, {100.0f, 0.0f, 0.0f});
    struct Case {
        const char*        line;
        std::vector<float> expected;   // hit points of the four units after; -1 removed
    };
    // Units of player 3: near the local craft (10 away), far (30 away),
    // carried and near, and at the origin (100 away).
    const Case cases[] = {
        {"kill units 3 hpPercent 0.5", {40.0f, 30.0f, 80.0f, 20.0f}},
        {"kill units 3 hp 25", {55.0f, 35.0f, 80.0f, 15.0f}},
        {"kill units 3 silent rad 20", {-1.0f, 60.0f, 80.0f, 40.0f}},
        {"kill units 3 rad 31 hp 1", {79.0f, 59.0f, 80.0f, 40.0f}},
        {"kill units 3 bogus hp", {0.0f, 0.0f, 80.0f, 0.0f}},   // both words reported, default damage
        {"kill units 2 hp 5", {80.0f, 60.0f, 80.0f, 40.0f}},   // another player's units
    };
    for (const Case& c : cases) {
        // The order matches the columns of expected. The carried unit is only 1 away from the
        // craft, so its unchanged 80 in every row shows that carried units are skipped and not
        // merely out of range. With rad 31, the unit at 30 is hit and the one at 100 is not.
        std::vector<CUnit*> mine = {
            addUnit(3, {110.0f, 0.0f, 0.0f}, 80.0f),
            addUnit(3, {100.0f, 30.0f, 0.0f}, 60.0f),
            addUnit(3, {101.0f, 0.0f, 0.0f}, 80.0f, kUnitFlagCarried),
            addUnit(3, {0.0f, 0.0f, 0.0f}, 40.0f),
        };
        consoleExecute(c.line);
        for (size_t i = 0; i < mine.size(); ++i) {
            // Silent removal marks the unit dead but leaves its hit points alone. The 80 checked
            // here is the starting value of the first unit, the only one a row marks with -1.
            if (c.expected[i] < 0.0f) {
                EXPECT_TRUE(mine[i]->IsDead()) << c.line << " unit " << i;
                EXPECT_EQ(mine[i]->hitPoints, 80.0f) << c.line << ": removed without damage";
            } else if (c.expected[i] == 0.0f) {
                EXPECT_LE(mine[i]->hitPoints, 0.0f) << c.line << " unit " << i;   // killed
                EXPECT_TRUE(mine[i]->IsDead()) << c.line << " unit " << i;
            } else {
                EXPECT_EQ(mine[i]->hitPoints, c.expected[i]) << c.line << " unit " << i;
                EXPECT_FALSE(mine[i]->IsDead()) << c.line << " unit " << i;
            }
        }
        // Survivors would still be on player 3's list and be hit by the next line. Units that are
        // already dead are queued, so they are left alone.
        for (CUnit* unit : mine) {
            if (!unit->IsDead()) destroyPlacedObject(unit);   // out of the next case's way
        }
    }
}

// No craft is given to player 0 here, so the centre falls back to the origin: the unit at 5 lies
// within 10 and loses 1 point, the one at 50 keeps all of its points.
TEST_F(KillCommand, RadiusMeasuresFromTheOriginWithoutALocalCraft) {
    CUnit* near = addUnit(1, {5.0f, 0.0f, 0.0f}, 50.0f);
    CUnit* far  = addUnit(1, {50.0f, 0.0f, 0.0f}, 50.0f);
    consoleExecute("kill units 1 rad 10 hp 1");
    EXPECT_EQ(near->hitPoints, 49.0f);
    EXPECT_EQ(far->hitPoints, 50.0f);
}

TEST(KillCommandDeathTest, ASecondRegistrationIsFatal) {
    // Shows that the command is registered before any test asks for it, which makes the
    // registration below the second one.
    EXPECT_NE(consoleFindWord("kill"), nullptr);
    // The statement runs in a child process, so its exit does not end the test program. Both the
    // exit code 3 and the message on stderr have to match.
    EXPECT_EXIT(consoleRegisterFn(nameHashNoCase("kill"), [](CConsoleArgs&, CBaseObject*) {}, false),
                testing::ExitedWithCode(3), "console command registered twice");
}

}  // namespace
