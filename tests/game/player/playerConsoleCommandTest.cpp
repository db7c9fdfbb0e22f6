// The "player" console command: which player a line reaches, what each
// sub-command does or submits, the tutorial action mask, the queries into
// symbols, and what it reports.

#include "game/player/playerConsoleCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/match/tutorial.h"
#include "game/player/player.h"
#include "game/units/pad.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

using script_test::sym;

// Fixture that owns the units and pads a test adds and frees them in TearDown. Every seat starts
// as a computer player, so a submitted command can be read back from that seat's queue with
// taken(). A test that needs a human seat clears computerPlayer itself and has to look elsewhere
// for the result.
class PlayerCommand : public match_test::MatchTest {
protected:
    // Eight existing players; their commands land in their own queues.
    void SetUp() override {
        MatchTest::SetUp();
        for (int slot = 0; slot < kMaxPlayerSlots; ++slot) {
            CPlayer* player = createPlayer();
            player->SetExists(true);
            player->computerPlayer = true;
        }
    }
    // The order matters. Pads let go of their units before anything is deleted, and the unit lists
    // are emptied before the units are freed, so neither is left holding a dangling pointer. The
    // base fixture is torn down last because it was set up first.
    void TearDown() override {
        for (CPad* pad : pads) {
            pad->mLatchedUnit = nullptr;
            delete pad;
        }
        pads.clear();
        unitListsClear();
        for (CUnit* unit : units) delete unit;
        units.clear();
        matchClockResetForTest();
        MatchTest::TearDown();
    }

    // The slot must hold a player, since the pointer is dereferenced unchecked. SetUp fills every
    // slot up to kMaxPlayerSlots.
    static CPlayer& p(int slot) { return *playerAt(slot); }

    // The unit takes the player's team as it is at this moment, so a test that changes the team
    // must do so before adding units. The unit list gets a plain pointer, while the fixture's
    // vector is what frees the unit.
    CUnit* addUnit(int slot, const Vec3& at) {
        CUnit* unit = new CUnit(0, p(slot).team);
        unit->SetPosition(at);
        unitListAdd(slot, unit);
        units.push_back(unit);
        return unit;
    }

    // A pad of the side with a latched unit or none.
    void addPad(int side, CUnit* latched) {
        // The latch is written straight into the pad, which lets several pads name the same unit.
        // The side is a team number, not a player slot.
        CPad* pad = new CPad(kPadKindPad, -1);
        pad->alliedTeamID = side;
        pad->mLatchedUnit = latched;
        pads.push_back(pad);
    }

    // The commands queued for the slot, as (type, arg), and the queue emptied.
    static std::vector<std::pair<uint32_t, uint32_t>> taken(int slot) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        CPlayerCommandQueue& queue = p(slot).commandQueue;
        for (int i = 0; i < queue.Count(); ++i)
            out.emplace_back(queue.At(i).type, queue.At(i).arg);
        // Emptying the queue makes each call return just what was submitted since the previous
        // one, which the table tests depend on from row to row.
        queue.Clear();
        return out;
    }

    // Owned by the fixture and deleted in TearDown.
    std::vector<CUnit*> units;
    std::vector<CPad*>  pads;
};

using Commands = std::vector<std::pair<uint32_t, uint32_t>>;

// ---------------------------------------------------------------------------
// Reaching a player, and the reports

TEST_F(PlayerCommand, ASlotOutsideThePlayersOrOneThatDoesNotExistDoesNothing) {
    // Slot 3 stays within range but is out of the match, so it tests the existence check apart
    // from the range check.
    p(3).SetExists(false);
    match_test::spawnTestCraft(0);
    const char* const subCommands[] = {
        "reset", "toggleai on", "wonSpecialGameMode", "do transform", "do lvlAbility 1",
        "disableFn all", "iDistTo 1 2 3 Dist", "iCarryCount Carry", "countBuiltUnits Built",
        "payFastRespawn", "dance",
    };
    // With eight slots, 8 and 9 lie above the range and -1 below it. The word "someone" is no
    // number at all. If it were read as 0 the line would reach player 0, and the checks on every
    // slot would show it.
    for (const char* slotWord : {"9", "8", "-1", "3", "someone"}) {
        for (const char* sub : subCommands) {
            const std::string line = std::string("player ") + slotWord + " " + sub;
            SCOPED_TRACE(line);
            clearConsoleReports();
            // The line counts as executed even though it does nothing, so the return value tells a
            // caller nothing about whether a player was reached.
            EXPECT_TRUE(consoleExecute(line.c_str()));
            // Every slot is checked, not just the one named, so a line that lands on the wrong
            // player is caught too.
            for (int slot = 0; slot < playerCount(); ++slot) {
                EXPECT_TRUE(taken(slot).empty());
                EXPECT_EQ(p(slot).tutorialActionMask, kTutorialAllowAll);
                EXPECT_EQ(p(slot).aiController, nullptr);
                EXPECT_EQ(p(slot).exists, slot != 3);
            }
            EXPECT_FALSE(matchClockState().survivalWon);
            // A query that reaches no player leaves its symbol unset instead of writing 0.
            for (const char* symbol : {"Dist", "Carry", "Built"})
                EXPECT_EQ(sym(symbol), "<missing>");
            // The slot is settled before the sub-command is looked at: even "dance", which is
            // reported for player 0, stays silent here.
            EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        }
    }
}

TEST_F(PlayerCommand, ALineThatFitsNoSubCommandIsReportedAtItsWordAndChangesNothing) {
    // The number in brackets is the word's place counted from "player" as 0. In "player 0 do jump"
    // the word "jump" is number 3, and in "player 0 do setorder Dance" the word "Dance" is number
    // 4. When the count of words fits no form, the blame falls on the sub-command word instead, as
    // with "setorder" followed by one word too many.
    const struct {
        const char* line;
        const char* report;   // the start of the report
    } cases[] = {
        {"player 0 dance", " - unknown Arg [2], [dance]"},
        {"player 0 activate", " - unknown Arg [2], [activate]"},              // a word short: falls through
        {"player 0 iDistTo 1 2 3", " - unknown Arg [2], [iDistTo]"},
        {"player 0 do", " - unknown Arg [2], [do]"},
        {"player 0 do jump", " - unknown Arg [3], [jump]"},
        {"player 0 do setorder HoldPosition now", " - unknown Arg [3], [setorder]"},   // six words
        {"player 0 do setorder", " - unknown Arg [3], [setorder]"},
        {"player 0 do lvlAbility 1 2", " - unknown Arg [3], [lvlAbility]"},
        {"player 0 do setorder Dance", " - unknown Arg [4], [Dance]"},
        {"player 0 toggleai maybe", " - unknown Arg [3], [maybe]"},
        {"player 0 enableFn move fly fire", " - unknown Arg [4], [fly] [msg: unknown enableFn]"},
        {"player 0 disableFn land", " - unknown Arg [3], [land] [msg: unknown disableFn]"},
        {"player 0", " >> ValidArg(2)"},
    };
    // Without a load a set-order submits nothing anyway, and the empty queue checked below would
    // prove nothing about the malformed lines.
    match_test::spawnTestCraft(0)->carriedLoad = 1.0f;   // a set-order has something to go to
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        clearConsoleReports();
        // Cleared for each row because the enableFn row does set bits. The last row therefore
        // leaves the mask at 0 for the check after the loop.
        p(0).tutorialActionMask = 0;
        EXPECT_TRUE(consoleExecute(c.line));
        ASSERT_EQ(consoleReportCount(), 1);
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test and the rest of the report is free to vary.
        EXPECT_EQ(lastConsoleReport().rfind(c.report, 0), 0u) << lastConsoleReport();
        EXPECT_TRUE(taken(0).empty());
        EXPECT_EQ(p(0).aiController, nullptr);
    }
    // The known words around an unknown one still count.
    EXPECT_EQ(p(0).tutorialActionMask, 0u);
    // "fly" is reported but does not end the line: "fire" after it is still applied.
    consoleExecute("player 0 enableFn move fly fire");
    EXPECT_EQ(p(0).tutorialActionMask, kTutActionMove | kTutActionFire);
}

// ---------------------------------------------------------------------------
// The tutorial action mask

TEST_F(PlayerCommand, EnableFnAndDisableFnEditTheTutorialActionMask) {
    // Words are applied from left to right, each to the mask the previous one left. After
    // "disableFn all" and "enableFn transform all" every bit is set, and dropping pickup and
    // dropunit clears 0x40 and 0x80, which gives 0xFFFFFF3F. "disableFn move all" ends at 0
    // because "all" is accepted in any place.
    const struct {
        const char*              name;
        std::vector<const char*> lines;
        uint32_t                 mask;
    } cases[] = {
        {"all off, then move and fire", {"disableFn all", "enableFn move fire"}, 0x1u | 0x4u},
        {"one off", {"disableFn move"}, ~0x1u},
        {"all on again", {"disableFn all", "enableFn all"}, kTutorialAllowAll},
        {"words ignore case", {"DISABLEFN ALL", "EnableFn BUILD Earn"}, 0x20u | 0x4000u},
        {"orders and abilities", {"disableFn all", "enableFn setorder setorder_hld lvlability1 lvlability5"},
         0x100u | 0x800u | 0x10000u | 0x100000u},
        {"later words win", {"disableFn all", "enableFn transform all", "disableFn pickup dropunit"},
         ~(0x40u | 0x80u)},
        {"all in the middle", {"disableFn move all"}, 0u},
        {"the other player untouched", {"disableFn all"}, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from everything allowed. That is why the "ignore case" row must first
        // turn all off before its two bits, 0x4020 together, can stand alone.
        p(2).tutorialActionMask = kTutorialAllowAll;
        for (const char* line : c.lines)
            consoleExecute((std::string("player 2 ") + line).c_str());
        EXPECT_EQ(p(2).tutorialActionMask, c.mask);
        // A neighbouring player is checked in every row, so an edit that spills over to another
        // slot would show up anywhere in the table.
        EXPECT_EQ(p(1).tutorialActionMask, kTutorialAllowAll);
    }
}

TEST_F(PlayerCommand, LocalMeansThisClientsPlayer) {
    // Slot 5 is used because a "local" that fell back to 0 would otherwise go unnoticed. The
    // second line also shows that the word ignores case and builds on the mask left by the first.
    setNetLocalPlayerIndex(5);
    consoleExecute("player local disableFn all");
    consoleExecute("player LOCAL enableFn recycle");
    EXPECT_EQ(p(5).tutorialActionMask, kTutActionRecycle);
    EXPECT_EQ(p(0).tutorialActionMask, kTutorialAllowAll);
}

// ---------------------------------------------------------------------------
// Commands submitted for the player

TEST_F(PlayerCommand, SubCommandsSubmitTheirCommands) {
    // Each row lists what slot 0 should have queued, and an empty list means the line was refused.
    // Order names turn into numbers, AttackEnemy into 4 and patrolarea into 1, while the ability
    // number is passed on as typed. Fast respawn and the hand-over work for slot 0 but not when
    // slot 1 is named, and not while spectating. The hand-over also needs a connection.
    const struct {
        const char* name;
        const char* line;
        bool        carrying;
        bool        connected;
        bool        spectating;
        Commands    expected;
    } cases[] = {
        {"transform", "player 0 do transform", false, false, false, {{kCmdTransform, 0}}},
        {"order while carrying", "player 0 do setorder AttackEnemy", true, false, false, {{kCmdGiveOrder, 4}}},
        {"order names ignore case", "player 0 do SETORDER patrolarea", true, false, false, {{kCmdGiveOrder, 1}}},
        {"no order without cargo", "player 0 do setorder AttackEnemy", false, false, false, {}},
        {"level an ability", "player 0 do lvlAbility 3", false, false, false, {{kCmdSpendAbilityPoint, 3}}},
        {"fast respawn", "player 0 payFastRespawn", false, false, false, {{kCmdFastRespawn, 0}}},
        {"no fast respawn spectating", "player 0 payFastRespawn", false, true, true, {}},
        {"no fast respawn for another", "player 1 payFastRespawn", false, false, false, {}},
        {"hand over online", "player 0 goai", false, true, false, {{kCmdPlayerDropped, 0}}},
        {"no hand-over offline", "player 0 goai", false, false, false, {}},
        {"no hand-over spectating", "player 0 goai", false, true, true, {}},
        {"no hand-over for another", "player 1 goai", false, true, false, {}},
    };
    CVarnTitan* craft = match_test::spawnTestCraft(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One craft serves all rows, so its load is set both ways each time and a carrying row
        // cannot help the next one.
        craft->carriedLoad = c.carrying ? 1.0f : 0.0f;
        setNetConnectionState(c.connected, c.spectating);
        clearConsoleReports();
        consoleExecute(c.line);
        EXPECT_EQ(taken(0), c.expected);
        // Checked for every row, because the lines that name player 1 must not queue anything
        // there either.
        EXPECT_TRUE(taken(1).empty());
        // A refusal is silent. Reports are for lines that cannot be understood, not for commands
        // that do not apply at the moment.
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    }
    // The connection state is global and would otherwise carry over into later tests.
    setNetConnectionState(false, false);
}

TEST_F(PlayerCommand, SubmittedCommandsPassTheTutorialFilter) {
    CPlayer& local = p(0);
    // A human seat's command goes out as a local net message instead of landing in the player's
    // own queue, so this test counts pending messages.
    local.computerPlayer = false;
    match_test::spawnTestCraft(0);
    // The mask is put to the test in the Tutorial mode, starting with no action allowed.
    GameMode = kGameModeTutorial;
    local.tutorialActionMask = 0;
    // Starts the pending count at 0, so that the 0 and the 1 expected below come from these lines
    // alone.
    netMessagesResetForTest();
    consoleExecute("player 0 do lvlAbility 0");
    EXPECT_EQ(netLocalMessagesPending(), 0) << "refused";
    // The mask words count abilities from 1 while the command counts from 0: "lvlability1" is what
    // lets "lvlAbility 0" through.
    consoleExecute("player 0 enableFn lvlability1");
    consoleExecute("player 0 do lvlAbility 0");
    EXPECT_EQ(netLocalMessagesPending(), 1) << "allowed";
    GameMode = kGameModeFreeForAll;
}

// ---------------------------------------------------------------------------
// The match itself

TEST_F(PlayerCommand, ToggleAIMakesAHumanSeatAComputerSeatAndBack) {
    CPlayer& seat = p(0);
    // The fixture makes every seat a computer seat, so the human starting point has to be set
    // here.
    seat.computerPlayer = false;
    // Without a further word the line flips the current state, so the same line is used for both
    // directions. The controller, the flag and the symbol must move together each time.
    consoleExecute("player 0 toggleai");
    ASSERT_NE(seat.aiController, nullptr);
    EXPECT_TRUE(seat.computerPlayer);
    EXPECT_EQ(seat.aiSettingsFile, "AI/aiSettingsCommon.txt") << "the common settings, not a hand-over";
    EXPECT_FALSE(seat.switchedToAI);
    EXPECT_EQ(sym("P_Player0IsAI"), "1");
    consoleExecute("player 0 toggleai");
    EXPECT_EQ(seat.aiController, nullptr);
    EXPECT_FALSE(seat.computerPlayer);
    EXPECT_EQ(sym("P_Player0IsAI"), "0");

    // With a word it only goes the named way.
    const struct {
        const char* line;
        bool        computer;
    } steps[] = {
        {"player 0 toggleai off", false}, {"player 0 toggleai ON", true}, {"player 0 toggleai on", true},
        {"player 0 toggleai Off", false}, {"player 0 toggleai maybe", false},
    };
    // The seat is human again when the steps begin. The first "off" therefore repeats the present
    // state, as does the second "on", and neither may flip it. "maybe" is reported and leaves the
    // seat as the step before did.
    for (const auto& s : steps) {
        consoleExecute(s.line);
        EXPECT_EQ(seat.aiController != nullptr, s.computer) << s.line;
    }
}

TEST_F(PlayerCommand, ActivateAndTheSurvivalFlagChangeTheMatch) {
    // The rows alternate between out and in, starting from a player who exists, so each one has to
    // make a real change. Any number but 0 counts as yes, as "2" shows.
    const struct {
        const char* word;
        bool        exists;
    } cases[] = {{"f", false}, {"t", true}, {"0", false}, {"2", true}, {"false", false}, {"true", true}};
    for (const auto& c : cases) {
        consoleExecute((std::string("player 4 activate ") + c.word).c_str());
        EXPECT_EQ(p(4).exists, c.exists) << c.word;
        // The symbol is the copy that scripts can read, and it has to follow the flag both ways.
        EXPECT_EQ(sym("P_Player4Exists"), c.exists ? "1" : "0") << c.word;
    }
    p(4).SetExists(false);
    // Put to 0 so that an "enableFn all" that got through would be visible. "activate" is the
    // exception that does reach a player out of the match, since otherwise nobody could be brought
    // back by it.
    p(4).tutorialActionMask = 0;
    consoleExecute("player 4 enableFn all");
    EXPECT_EQ(p(4).tutorialActionMask, 0u) << "nothing else reaches a player out of the match";
    consoleExecute("player 4 activate 1");
    EXPECT_TRUE(p(4).exists) << "a player out of the match is brought in";
    consoleExecute("player 9 activate 1");
    // A slot beyond the range is ignored; activating it does not add a ninth player.
    EXPECT_EQ(playerCount(), kMaxPlayerSlots);

    EXPECT_FALSE(matchClockState().survivalWon);
    consoleExecute("player 2 wonSpecialGameMode");
    EXPECT_TRUE(matchClockState().survivalWon);
}

TEST_F(PlayerCommand, ResetPutsBothCraftsAtTheStart) {
    CVarnTitan* primary = match_test::spawnTestCraft(0);
    CVarnTitan* second = match_test::spawnTestCraft(0, true);
    p(0).computerPlayer = false;
    // Set after both crafts were spawned, so they can get to this start through the reset line
    // alone.
    setPlayerStart(0, {30.0f, 40.0f, 2.0f});
    consoleExecute("player 0 reset");
    for (const CVarnTitan* craft : {primary, second}) {
        EXPECT_FLOAT_EQ(craft->Position().x, 30.0f);
        EXPECT_FLOAT_EQ(craft->Position().y, 40.0f);
        EXPECT_GT(craft->Position().z, 2.0f) << "lifted above the start";
    }
}

// ---------------------------------------------------------------------------
// Queries into symbols

TEST_F(PlayerCommand, QueriesSetTheirSymbols) {
    CVarnTitan* craft = match_test::spawnTestCraft(1);
    craft->SetPosition({1.0f, 2.0f, 3.0f});
    // Must come before the units are added, because addUnit copies the team into each of them.
    p(1).team = 1;
    addUnit(1, {100.0f, 0.0f, 0.0f});
    addUnit(1, {0.0f, 100.0f, 0.0f});
    CUnit* onPad = addUnit(1, {0.0f, 0.0f, 100.0f});
    // One unit is latched to three pads: two of side 1 and one of side 0. Together with the empty
    // pad of side 1 this gives 2 held sockets for player 1 and 1 for player 0. The count goes by
    // the pad's side, because the unit itself belongs to team 1.
    addPad(1, onPad);
    addPad(1, nullptr);
    addPad(0, onPad);
    addPad(1, onPad);

    // Distances run from the craft at (1, 2, 3) and are cut to whole numbers. To (4, 6, 15) the
    // differences are 3, 4 and 12, so the result is 13, and without the height it is 5. Half a
    // unit becomes 0. Player 0 has no craft: its distance stays unset, whereas its carry count is
    // written as 0.
    const struct {
        const char* line;
        const char* symbol;
        const char* value;
    } cases[] = {
        {"player 1 iDistTo 4 6 15 D3", "D3", "13"},            // 3, 4, 12
        {"player 1 iDistTo 1.5 2 3 Near", "Near", "0"},        // truncated
        {"player 1 iDistToXY 4 6 D2", "D2", "5"},
        {"player 1 iCarryCount Carry", "Carry", "0"},
        {"player 1 countBuiltUnits Built", "Built", "3"},
        {"player 0 countBuiltUnits None", "None", "0"},
        {"player 1 countOccupiedSockets Held", "Held", "2"},
        {"player 0 countOccupiedSockets Held0", "Held0", "1"},
        {"player 0 iDistTo 0 0 0 NoCraft", "NoCraft", "<missing>"},
        {"player 0 iCarryCount NoCargo", "NoCargo", "0"},
    };
    for (const auto& c : cases) {
        consoleExecute(c.line);
        EXPECT_EQ(sym(c.symbol), c.value) << c.line;
    }
    craft->carriedLoad = 1.0f;
    // The same symbol was written as 0 by the table, so this also shows that a query overwrites an
    // older value.
    consoleExecute("player 1 iCarryCount Carry");
    EXPECT_EQ(sym("Carry"), "1");
}

TEST_F(PlayerCommand, IncIfUnitNearCountsOnceWhenAnyUnitIsWithinReach) {
    // The marker is found by its name and belongs to slot 7, while player 0 asks about it. The
    // units in reach belong to slots 2 and 3, so the asking player needs to own none of them.
    CVarnTitan* marker = match_test::spawnTestCraft(7);
    marker->SetPosition({50.0f, 0.0f, 0.0f});
    marker->SetName("Beacon");
    addUnit(6, {50.0f, 0.0f, 0.0f});          // the horde's lists are not looked at
    addUnit(2, {50.0f, 0.0f, 10.0f});
    addUnit(3, {50.0f, 6.0f, 8.0f});

    // Starts above 0 and is not reset between rows, so each value builds on the last. Both units
    // are exactly 10 away, one straight up and one by 6 and 8, and a reach of 10 includes them.
    // The symbol goes from 4 to 5 and not to 6. A name that finds nothing leaves it alone.
    symSetInt("Seen", 4);
    const struct {
        const char* line;
        int         seen;
    } cases[] = {
        {"player 0 incIfUnitNear Beacon 5 Seen", 4},
        {"player 0 incIfUnitNear Beacon 10 Seen", 5},   // 3-D: both at 10, counted once
        {"player 0 incIfUnitNear Beacon 100 Seen", 6},
        {"player 0 incIfUnitNear Nowhere 100 Seen", 6},
    };
    for (const auto& c : cases) {
        consoleExecute(c.line);
        EXPECT_EQ(symGetInt("Seen"), c.seen) << c.line;
    }
}

TEST_F(PlayerCommand, TheCockpitAndBuildMenusOpenOnlyWhenBuildingIsAllowed) {
    test_packs::mountMembers({{"data/gameScripts/Cockpit.txt",
                               "Script OpenCockpit {\n    cmd \"sym set Opened 1\"\n}\n"
                               "Script BuildMenu {\n    cmd \"sym set Built 1\"\n}\n"}});
    ASSERT_TRUE(loadMenuCmdScripts("data/gameScripts/Cockpit.txt"));
    // Both lines need the build bit. The cockpit is also kept shut once the match is over or while
    // spectating, but the build menu is not, hence the two rows where just the second one opens.
    const struct {
        const char* name;
        uint32_t    mask;
        bool        over;
        bool        spectating;
        bool        opened;
        bool        built;
    } cases[] = {
        {"allowed", kTutActionBuild, false, false, true, true},
        {"not allowed", ~kTutActionBuild, false, false, false, false},
        {"the match is over", kTutActionBuild, true, false, false, true},
        {"spectating", kTutActionBuild, false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripts can set their symbols but not clear them, so an opening in one row would
        // still show in the next without this.
        symTableReset();
        p(0).tutorialActionMask = c.mask;
        matchOver = c.over;
        setNetConnectionState(c.spectating, c.spectating);
        consoleExecute("player 0 tryOpenCockpit OpenCockpit");
        consoleExecute("player 0 tryBuild BuildMenu");
        EXPECT_EQ(sym("Opened"), c.opened ? "1" : "<missing>");
        EXPECT_EQ(sym("Built"), c.built ? "1" : "<missing>");
    }
    // The match-over flag and the connection state are global, so both are put back for the tests
    // that follow.
    matchOver = false;
    setNetConnectionState(false, false);
}

// ---------------------------------------------------------------------------
// Registration

TEST(PlayerCommandDeathTest, ASecondRegistrationIsFatal) {
    // The command is already registered when the test program runs, so one more registration is
    // enough. The exit is checked in a child process, which leaves this one running, and both the
    // exit code 3 and the message have to match.
    EXPECT_NE(consoleFindWord("player"), nullptr);
    EXPECT_EXIT(consoleRegisterFn(nameHashNoCase("player"), [](CConsoleArgs&, CBaseObject*) {}, false),
                testing::ExitedWithCode(3), "console command registered twice");
}

// Looks at the entry's own settings instead of sending a remote line: the gate admits local lines
// alone, and the entry is not bound to a level.
TEST(PlayerCommandGate, NoRemoteLineRunsIt) {
    const CConsoleEntry* entry = consoleFindWord("player");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->gate, ConsoleGate::localOnly);
    EXPECT_FALSE(entry->levelBound);
}

}  // namespace
