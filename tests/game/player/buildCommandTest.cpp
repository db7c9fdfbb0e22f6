// The "build" console command: what it submits for which player, and what
// it refuses.

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/player/player.h"
#include "game/units/unitTypeInfo.h"
#include "tests/support/unitTypeFixtures.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/playerFixtures.h"

namespace {

// Runs "build" lines through the console and checks which commands reach each player's command
// queue. The set-up loads a two-type unit catalogue, creates two computer players and puts the
// types into known army slots, so the packed build argument can be predicted. No tick runs in
// these tests: a line that is accepted leaves a command waiting in the queue, and a refused one
// leaves the queue empty. The tear-down resets the unit type table and unmounts the packs before
// the base class cleans up the match.
class BuildCommand : public match_test::MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogue("infantryAndTank.txt"));
        infantry = test_units::typeId("Infantry");
        tank = test_units::typeId("Tank");
        for (int slot = 0; slot < 2; ++slot) {
            CPlayer* player = createPlayer();
            player->SetExists(true);
            player->computerPlayer = true;   // commands land in the queue
        }
        playerAt(1)->armySlotTypes[3] = tank;
        playerAt(0)->armySlotTypes[2] = infantry;   // the local player's army
        playerAt(0)->armySlotTypes[5] = tank;
    }
    void TearDown() override {
        unitTypeTableResetForTest();
        unmountAllPacks();
        MatchTest::TearDown();
    }

    int infantry = -1;
    int tank = -1;
};

TEST_F(BuildCommand, SubmitsABuildForThePlayer) {
    struct Case {
        const char* line;
        int         slot;
        uint32_t    type;
        uint32_t    arg;
    };
    // The literals in the expected arguments are type id, order and army slot. Tank is 1 and
    // Infantry 0, so the rows depend on the order of types in the loaded catalogue. Player 1 holds
    // Tank in slot 3, yet its rows expect slot 0, which shows that no lookup is made for it.
    const Case cases[] = {
        // Another client's or a computer player: army slot 0.
        {"build 1 Tank HoldPosition", 1, kCmdBuild, playerCommandBuildArg(1, 2, 0)},
        {"build 1 Tank attackenemy",  1, kCmdBuild, playerCommandBuildArg(1, 4, 0)},   // order names ignore case
        {"build 1 Infantry",          1, kCmdBuild, playerCommandBuildArg(0, 2, 0)},   // its default order
        // The local player: the army slot that holds the type.
        {"build 0 Infantry LinkUnit", 0, kCmdBuild, playerCommandBuildArg(0, 5, 2)},
        {"build me Tank",             0, kCmdBuild, playerCommandBuildArg(1, 2, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Both queues are cleared for each row, so the count of 1 below belongs to this line
        // alone.
        playerAt(0)->commandQueue.Clear();
        playerAt(1)->commandQueue.Clear();
        EXPECT_TRUE(consoleExecute(c.line));
        const CPlayerCommandQueue& queue = playerAt(c.slot)->commandQueue;
        ASSERT_EQ(queue.Count(), 1);
        EXPECT_EQ(queue.At(0).type, c.type);
        EXPECT_EQ(queue.At(0).arg, c.arg);
        // With two players, 1 - slot is the other one; a command sent to the wrong player fails
        // here.
        EXPECT_TRUE(playerAt(1 - c.slot)->commandQueue.Empty());
    }
}

TEST_F(BuildCommand, RefusesWhatItCannotBuildAndSaysSo) {
    struct Case {
        const char* line;
        bool        reported;
    };
    const Case cases[] = {
        {"build 5 Tank",               true},    // no such player
        {"build -1 Tank",              true},
        {"build 1 Dragon",             true},    // no such unit type
        {"build 1 Tank Dance",         true},    // no such order
        {"build 1",                    true},    // too short
        {"build 0 Dragon Dance",       true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Reports are cleared before each line, so an earlier refusal cannot satisfy this row's
        // check.
        clearConsoleReports();
        consoleExecute(c.line);
        EXPECT_EQ(consoleReportCount() > 0, c.reported) << lastConsoleReport();
        EXPECT_TRUE(playerAt(0)->commandQueue.Empty());
        EXPECT_TRUE(playerAt(1)->commandQueue.Empty());
    }
    // The local player builds only what its army holds; nothing to report.
    playerAt(0)->armySlotTypes[5] = -1;
    // Tank has just left slot 5 and player 0 holds it nowhere else. The names in the line are
    // valid, so it is dropped without a report, unlike the rows above.
    clearConsoleReports();
    consoleExecute("build 0 Tank");
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    EXPECT_TRUE(playerAt(0)->commandQueue.Empty());
    // Set last, because from here on even a line that worked in the first test submits nothing.
    matchOver = true;
    consoleExecute("build 1 Tank");
    EXPECT_TRUE(playerAt(1)->commandQueue.Empty()) << "nothing once the match is over";
}

TEST_F(BuildCommand, CancelsOnlyWhatIsQueued) {
    // With no build queued, both cancel forms must add no command.
    consoleExecute("build 1 cancel");
    consoleExecute("build 1 cancelAll");
    EXPECT_TRUE(playerAt(1)->commandQueue.Empty());
    // The entry goes straight into the build queue, so there is something to cancel without buying
    // it or running a tick.
    playerAt(1)->buildQueue.push_back(test_players::buildEntry(tank, 0, 5.0f));
    consoleExecute("build 1 cancel");
    consoleExecute("build 1 CANCELALL");
    // Cancelling only submits a command and the entry stays until a tick handles it, so the second
    // line still finds a build and the count reaches 2, in the order typed.
    ASSERT_EQ(playerAt(1)->commandQueue.Count(), 2);
    EXPECT_EQ(playerAt(1)->commandQueue.At(0).type, static_cast<uint32_t>(kCmdCancelLastBuild));
    EXPECT_EQ(playerAt(1)->commandQueue.At(1).type, static_cast<uint32_t>(kCmdCancelAllBuilds));
}

}  // namespace
