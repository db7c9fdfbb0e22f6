// Map loading and match set-up: the load request and its options, the
// loader's steps and its failure, the "quorvel" block, the slot rules for
// humans and computer players, the team colours, the session start and the
// room symbols.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/frontend/lobbyFrame.h"
#include "game/match/matchClock.h"
#include "game/match/replayStream.h"
#include "game/player/playerMatch.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoPads.h"
#include "tests/game/match/matchTestUtil.h"
#include "tests/support/onlineTestKit.h"

namespace {

using match_test::MatchTest;
using script_test::sym;

// "testGameMode <n>": what the game command's "setGameMode" does, for
// levels that set their mode in their console lines.
void testGameModeCommand(CConsoleArgs& args, CBaseObject*) {
    // Token 0 is the command's own name, so the mode is token 1: "testGameMode 8" stores 8.
    GameMode = args.ArgInt(1);
}
// A namespace-scope object, so its constructor registers the command before the tests run; a
// level's console line can only reach the function through this name.
CConsoleRegistrar gTestGameModeReg("testGameMode", testGameModeCommand, false,
                                   "testGameMode <n>: sets the game mode (tests)");

// Each line is a slot followed by x, y and z, so slot 0 starts at x -40 and slot 1 at x 40, both
// at z 2. Tests that check craft positions or present slots depend on these numbers.
const char* const kTwoStarts =
    "quorvel {\n"
    "    P_START 0 -40 0 2\n"
    "    P_START 1 40 0 2\n"
    "}\n";

// Looks at the latest report only. A caller that asks about one particular step has to clear the
// reports first, or an older text can answer for it.
bool reported(const std::string& text) {
    return lastConsoleReport().find(text) != std::string::npos;
}

// Map loads record replays into the debug folder; they are removed again.
class MapLoad : public MatchTest {
protected:
    // The replay is closed before its folder is removed, since an open file can keep a folder from
    // being deleted on some platforms. The base class tears down last.
    void TearDown() override {
        replayClose();
        // The overload with an error code does not throw, so a folder that was never made, as in
        // tests that load nothing, does not fail the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(replayFolder(), ignored);
        MatchTest::TearDown();
    }
};

// ---------------------------------------------------------------------------
// The request

TEST_F(MapLoad, TheLoadOptionsBecomeTheRequestedSessionFlags) {
    struct Case {
        const char* line;
        // The whole expected word. The top byte holds one bit for each of the eight slots, so
        // 0xFF000000 means every slot is wanted; the options set bits in the low byte.
        uint32_t    flags;
        float       prep;
        const char* tutorial;
        bool        reportsUnknown;
    };
    // Options add up whatever their letter case: "netgame" is 1, "nowait" is 2, and "COOP NoWait
    // nodraw" together give 0xE. "pmask" writes the top byte instead, so 3 gives 0x03000000 and,
    // with two of them, the later one counts.
    const Case cases[] = {
        {"Duel.lvl", 0xFF000000u, 0.0f, "", false},
        {"Duel.lvl netgame", 0xFF000001u, 0.0f, "", false},
        {"Duel.lvl COOP NoWait nodraw", 0xFF00000Eu, 0.0f, "", false},
        {"Duel.lvl prep 12.5", 0xFF000010u, 12.5f, "", false},
        {"Duel.lvl pmask 3", 0x03000000u, 0.0f, "", false},            // replaced, not or-ed
        {"Duel.lvl pmask 3 pmask 0", 0x00000000u, 0.0f, "", false},
        {"Duel.lvl /noReplaySave /winChallenge", 0xFF0000C0u, 0.0f, "", false},
        {"Duel.lvl /tutScript Lesson1", 0xFF000000u, 0.0f, "Lesson1", false},
        {"Duel.lvl bogus nowait", 0xFF000002u, 0.0f, "", true},        // skipped, the rest read
        {"Duel.lvl nowait prep", 0xFF000002u, 0.0f, "", true},         // a value option standing last
        {"Duel.lvl /tutScript", 0xFF000000u, 0.0f, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Without this, the unknown-flag report of one row would still be found by the next row
        // that expects none.
        clearConsoleReports();
        CConsoleArgs args;
        // The command word goes in front so that the tokens stand where the real command has them:
        // the map name is token 1 and the options follow it.
        args.TokenizeString(std::string("loadmap ") + c.line);
        // This only records a request. No level is mounted in this test, and the checks below read
        // the pending fields rather than a loaded map.
        app.LoadMapWithOptions(args.Arg(1), args);
        EXPECT_TRUE(app.loadPending);
        EXPECT_EQ(app.requestedMapName, "Duel.lvl");
        EXPECT_EQ(app.requestedLoadFlags, c.flags);
        EXPECT_EQ(app.requestedPreGameSeconds, c.prep);
        EXPECT_EQ(app.requestedTutorialScript, c.tutorial);
        EXPECT_EQ(reported("unknown loadmap flag"), c.reportsUnknown) << lastConsoleReport();
        // The symbol mirrors bit 0 of the flags, and it is already set when the request is made,
        // before any load.
        EXPECT_EQ(sym("IsInNetGame"), (c.flags & 1u) != 0 ? "1" : "0");
        // The symbol drops the extension that requestedMapName keeps.
        EXPECT_EQ(sym("_Map_"), "Duel");
    }
}

TEST_F(MapLoad, AnotherRequestBeforeTheNextFrameReplacesTheFirst) {
    mountLevels({{"First.lvl", kTwoStarts}, {"Second.lvl", kTwoStarts}});
    // The first request carries a pre-game time and a tutorial script, which the second does not
    // name. Either one showing up after the load would mean that options leak from one request to
    // the next.
    CConsoleArgs first;
    first.TokenizeString("loadmap First.lvl prep 5 /tutScript Intro");
    app.LoadMapWithOptions(first.Arg(1), first);
    loadMap("Second.lvl nowait");

    EXPECT_EQ(getCurrentMapName(), "Second.lvl");
    EXPECT_FALSE(app.loadPending);
    // All eight slots plus "nowait" (2), exactly the second line's options.
    EXPECT_EQ(getSessionFlags(), 0xFF000002u);
    EXPECT_EQ(preGameSeconds, 0.0f);
    EXPECT_EQ(tutorialLog().lastScript, "") << "the first request's tutorial went with it";
    // Each load resets the lockstep once, so a count of 1 shows that the first request was never
    // carried out.
    EXPECT_EQ(netClient().Log().lockstepResets, 1);
}

TEST_F(MapLoad, APlayerMaskOfThreePlaysSlotsZeroAndOne) {
    mountLevels({{"Two.lvl", kTwoStarts}});
    loadMap("Two.lvl pmask 3");
    // The mask 3 is binary 11, moved up into the top byte: 3 << 24 is 0x03000000, which is slots 0
    // and 1.
    EXPECT_EQ(getSessionFlags() & kSessionSlotMask, 0x03000000u);
    EXPECT_TRUE(isSlotPresent(0));
    EXPECT_TRUE(isSlotPresent(1));
    for (int slot = 2; slot < 8; ++slot)
        EXPECT_FALSE(isSlotPresent(slot)) << slot;
}

// ---------------------------------------------------------------------------
// The loader

TEST_F(MapLoad, ALoadedMapSetsUpTheMatchAndPublishesIt) {
    // The first list holds the levels and the second the other files. The level's own console line
    // stands after the block, and the menu script sets two symbols, so each source leaves a mark
    // that can be told from the other.
    mountLevels({{"Arena.lvl", std::string(kTwoStarts) + "CONSOLE_IMMEDIATE sym set FromLevel 1\n"}},
                {{"data/gameScripts/MenuCmdsBase.txt",
                  "Script OnLoadMap {\n\tcmd \"sym set NetMode PVE\"\n\tcmd \"sym set Hooked 1\"\n}\n"}});
    ASSERT_TRUE(loadMenuCmdScripts("data/gameScripts/MenuCmdsBase.txt"));
    // A slot left over from an earlier match that this map has no start for.
    ensurePlayerCount(3);
    // The map has starts for slots 0 and 1 only, so slot 3 can disappear only through the clean-up
    // the load does.
    playerAt(3)->SetExists(true);
    // Set to co-op first, because the OnLoadMap script changes it to PVE: the mode flags checked
    // below tell whether the symbol was read before or after that script.
    symSet("NetMode", "coop");
    app.pauseLevel = 2;

    loadMap("Arena.lvl prep 3 /tutScript Lesson1");

    EXPECT_EQ(getCurrentMapName(), "Arena.lvl");
    EXPECT_TRUE(inGame);
    EXPECT_TRUE(inRealMatch);
    EXPECT_FALSE(loadingMap);
    EXPECT_FALSE(app.loadPending);
    EXPECT_EQ(sym("FromLevel"), "1");
    EXPECT_EQ(sym("Hooked"), "1") << "the OnLoadMap script ran";
    EXPECT_TRUE(pveMode) << "NetMode is read again after OnLoadMap";
    EXPECT_FALSE(coopMode);
    EXPECT_EQ(sym("_LoadingMap_"), "Arena.lvl");
    EXPECT_EQ(sym("_inNetGame_"), "0");
    EXPECT_EQ(sym("_Mode_"), "Free-For-All") << "the pause menu names the mode";
    EXPECT_EQ(app.pauseLevel, 0);
    EXPECT_EQ(preGameSeconds, 3.0f);
    // Three seconds at 60 ticks a second.
    EXPECT_EQ(preGameTicks(), 180);
    EXPECT_EQ(sym("_PreGameTimer"), "3");
    // The current menu is kept as a hash of its name that ignores case, so the expected name is
    // hashed the same way.
    EXPECT_EQ(lobbyFrameState().currentMenu, nameHashNoCase("_inGame_"));
    EXPECT_EQ(online_kit::lastPresenceSent(), "state=inspgame");
    EXPECT_EQ(sym("VarnIndex"), "0") << "the HUD follows the local player";
    EXPECT_TRUE(isMenuLoaded("hudMain"));
    float statBar = -1.0f;
    EXPECT_TRUE(floatSymGet("_u7Cst5", statBar)) << "the army stat bars are published";
    EXPECT_EQ(tutorialLog().lastScript, "Lesson1");
    EXPECT_EQ(netClient().Log().lockstepResets, 1);

    // The load's end of the previous game destroyed its players: only the
    // map's starts made new ones.
    ASSERT_EQ(playerCount(), 2);
    // The starts are at z 2 and the crafts are expected at 7.5, so the respawn lifts them by 5.5.
    // The x values, -40 and 40, show that each slot got its own start.
    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(playerExists(slot));
        ASSERT_NE(playerAt(slot)->craft, nullptr);
        EXPECT_FLOAT_EQ(playerAt(slot)->craft->Position().x, slot == 0 ? -40.0f : 40.0f);
        EXPECT_FLOAT_EQ(playerAt(slot)->craft->Position().z, 7.5f) << "the start, lifted by the respawn";
    }
    // Slot 3 existed before the load, so this fails if the old players survive it.
    EXPECT_FALSE(playerExists(3));
    EXPECT_EQ(sym("P_Player3Exists"), "0");
}

TEST_F(MapLoad, TheModeIsResetByTheLoadSoOnlyTheLevelsOwnLineSetsIt) {
    mountLevels({{"Plain.lvl", kTwoStarts},
                 {"Menu.lvl", std::string(kTwoStarts) + "CONSOLE_IMMEDIATE testGameMode 8\n"}});
    // A mode left by something earlier. Plain.lvl has no mode line, so the free-for-all expected
    // after it can only come from the reset.
    GameMode = kGameModeTutorial;
    loadMap("Plain.lvl");
    EXPECT_EQ(GameMode, kGameModeFreeForAll);
    EXPECT_TRUE(inRealMatch);

    // The level's line runs after the reset; in the other order the 8 would be lost and the map
    // would count as a match.
    loadMap("Menu.lvl");
    EXPECT_EQ(GameMode, kGameModeMenu);
    EXPECT_TRUE(inGame);
    EXPECT_FALSE(inRealMatch) << "the map behind the menu is no match";
}

TEST_F(MapLoad, AMapThatDoesNotOpenLeavesTheMatchAsItWas) {
    mountLevels({{"Good.lvl", kTwoStarts}});
    loadMap("Good.lvl");
    // The address is kept to compare after each failed load: the same craft means that the players
    // were neither destroyed nor made again.
    CVarnTitan* craft = playerAt(0)->craft;
    ASSERT_NE(craft, nullptr);

    struct Case {
        const char* name;
        const char* report;
    };
    // The report quotes the name exactly as asked for, put behind "data/levels/", which is why the
    // absolute path shows two slashes. The trailing space belongs to the text, since the whole
    // string is compared.
    const Case cases[] = {
        {"Missing.lvl", "** failed to open map file data/levels/Missing.lvl ** "},
        {"../Good.lvl", "** failed to open map file data/levels/../Good.lvl ** "},   // refused
        {"/data/levels/Good.lvl", "** failed to open map file data/levels//data/levels/Good.lvl ** "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearConsoleReports();
        loadMap(c.name);
        EXPECT_EQ(lastConsoleReport(), c.report);
        // A failed load has to lower this flag again, although no map came of it.
        EXPECT_FALSE(loadingMap);
        EXPECT_EQ(getCurrentMapName(), "Good.lvl");
        EXPECT_TRUE(inGame);
        EXPECT_EQ(playerAt(0)->craft, craft);
        EXPECT_FALSE(craft->IsDead());
        EXPECT_TRUE(playerExists(1));
    }
}

// "TC1" is changed only when it is exactly "TC0".
TEST_F(MapLoad, EqualTeamColoursAreMadeDifferent) {
    mountLevels({{"Two.lvl", kTwoStarts}});
    struct Case {
        const char* tc0;
        const char* tc1;
        const char* expected;
    };
    // "TC0" always keeps its value and "TC1" gives way: it becomes "Red", or "Blue" when both are
    // "Red". The comparison minds letter case, so "Red" and "red" count as different and stay.
    const Case cases[] = {
        {"Blue", "Blue", "Red"},
        {"Red", "Red", "Blue"},
        {"Red", "red", "red"},
        {"Green", "Blue", "Blue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tc0) + "/" + c.tc1);
        // Both are set again for each row, since the load of an earlier row may have rewritten
        // "TC1".
        symSet("TC0", c.tc0);
        symSet("TC1", c.tc1);
        loadMap("Two.lvl");
        EXPECT_EQ(sym("TC0"), c.tc0);
        EXPECT_EQ(sym("TC1"), c.expected);
    }
}

// The session start leaves nothing of the previous session that could make
// two runs of a match differ.
TEST_F(MapLoad, TheSessionStartRestartsTheClockTheInputsAndTheLanes) {
    // The argument is the highest slot needed rather than a number of players: slot 0 is used
    // below.
    ensurePlayerCount(0);
    // Moves the clock and the random lanes away from their starting values; otherwise the checks
    // for a restart would hold even if nothing was restarted.
    for (int i = 0; i < 5; ++i) {
        clockTick();
        lockstepRandom();
    }
    // Taken here and compared as a difference at the end, because earlier sessions in the same
    // process may already have raised it.
    const int32_t replay = sessionRecord().replayNumber;

    struct Case {
        uint32_t flags;
        bool     network;
    };
    // No replay is recorded (0x40), so no file already on disk can move the
    // replay number on.
    for (const Case& c : {Case{0xFF000040u, false}, Case{0xFF000041u, true}}) {
        char name[kMapNameBufferSize] = "Duel.lvl";
        uint32_t flags = c.flags;
        float prep = 0.0f;
        // From here to the start of the session every input source is made dirty: the player's
        // held bits and stick, a key, a pad button, a thumb stick and a pad in use. A reset that
        // skips one of them fails its own check below.
        playerAt(0)->input.held = 0x81;
        playerAt(0)->input.SetMoveStick(200, 0);
        setKeyBits(0, keyCodeByName("W"), false);
        setPadButtons(0, 1u << 1, 0);
        setPadThumbs(0, 9000, 0, 0, 0);
        setPadInUse(3, true);
        startMapSession(name, flags, prep);
        EXPECT_FALSE(isKeyDown(0, keyCodeByName("W"))) << "the session starts from a clean keyboard";
        EXPECT_FALSE(padButtonDown(1, 0) || padButtonPressed(1, 0)) << "and clean pads";
        EXPECT_EQ(getPadThumbLX(0), 0);
        EXPECT_FALSE(isPadInUse(3));
        EXPECT_EQ(stepCounter, 0u);
        EXPECT_EQ(isNetworkSession(), c.network);
        EXPECT_EQ(getSessionFlags(), c.flags);
        // Both lanes are compared with the fixed seeds, because clients that begin with different
        // lanes would draw different numbers and drift apart.
        EXPECT_EQ(lockstepRandomLanes().z, kLockstepSeedZ);
        EXPECT_EQ(lockstepRandomLanes().w, kLockstepSeedW);
        EXPECT_EQ(playerAt(0)->input.held, 0u);
        EXPECT_EQ(playerAt(0)->input.moveStick.x, 0);
        // Draws once more so that the second round, the network one, also has something to
        // restart.
        lockstepRandom();
    }
    // Two rounds, one number each, offline and network alike.
    EXPECT_EQ(sessionRecord().replayNumber, replay + 2);
}

// ---------------------------------------------------------------------------
// The "quorvel" block

TEST_F(MapLoad, TheQuorvelBlockReadsStartsAndExtentsAndReportsTheRest) {
    // Slots 0 to 3 may be played, so the start for slot 5 is well formed and yet beyond the limit.
    symSetInt("max_players", 4);
    mountLevels({{"Block.lvl",
                  "quorvel {\n"
                  "    P_START 0 -40 0 2\n"
                  "    P_START 1 40 0 2 9\n"      // six tokens: not a setting
                  "    P_START 9 1 1 1\n"         // no slot 9
                  "    P_START 5 3 3 3\n"         // beyond max_players
                  "    MAPEXTMIN -64 -64 0\n"
                  "    MAPEXTMAX 64 64 20\n"
                  "    MAPEXTMAX 1 2\n"           // three tokens: not a setting
                  "    Bogus 1\n"
                  "}\n"
                  "P_START 2 5 5 5\n"}});          // outside the block: nobody's line
    loadMap("Block.lvl");

    EXPECT_EQ(consoleReportCount(), 4) << "three lines, then \"map loaded\"";
    ASSERT_TRUE(playerExists(0));
    EXPECT_TRUE(playerStart(0).set);
    // The line for slot 1 has one token too many and is dropped whole; its first five tokens are
    // not used. With no start, the slot has no player either.
    EXPECT_FALSE(playerStart(1).set);
    EXPECT_FALSE(playerStart(2).set);
    EXPECT_TRUE(playerStart(5).set) << "the start is stored";
    EXPECT_FALSE(playerExists(5)) << "but the slot is not played";
    EXPECT_FALSE(playerExists(1));
    EXPECT_EQ(mapExtentMin().x, -64.0f);
    // The later "MAPEXTMAX 1 2" is malformed and leaves the earlier values alone: x stays 64 and
    // does not become 1.
    EXPECT_EQ(mapExtentMax().z, 20.0f);
    EXPECT_EQ(mapExtentMax().x, 64.0f);

    // The report names the line.
    const std::string block = "quorvel {\nBogus 1\n}\nP_START 0 1 1 1\n";
    CScriptFile file;
    file.OpenBuffer(block.data(), static_cast<int>(block.size()));
    // Steps onto the "quorvel {" line. The block reader works from the file's current line, so a
    // line has to be read before it is called.
    ASSERT_TRUE(file.NextLine());
    clearConsoleReports();
    // True means that the current line opened a block and the block was read, even though a line
    // inside it was reported.
    EXPECT_TRUE(readQuorvelBlock(file));
    EXPECT_TRUE(reported("[Bogus] [msg: expecting quorvel setting]")) << lastConsoleReport();
    EXPECT_EQ(consoleReportCount(), 1);
    // The reader stopped at the closing brace, so the next line is the P_START behind it.
    ASSERT_TRUE(file.NextLine());
    EXPECT_FALSE(readQuorvelBlock(file)) << "a line outside the block is not the block's";
}

TEST_F(MapLoad, AComputerStartNeverTakesTheLocalSlot) {
    mountLevels({{"Ai.lvl",
                  "quorvel {\n"
                  "    AISTART 0 5 6 0 aiHard.txt Striker\n"
                  "    AISTART 1 7 8 0\n"
                  "}\n"}});
    struct Case {
        const char* name;
        int         local;
        bool        network;
        const char* aiMask;        // null: not set
        bool        computer[2];   // slots 0 and 1 end up as computer players
    };
    // "ai_mask" is a decimal bit mask: "2" is slot 1, "3" is slots 0 and 1, "0" is none. In a
    // network game the mask has to name the slot; offline both lines count without one. The local
    // slot is left out in every row, even when the mask has it.
    const Case cases[] = {
        {"offline, local 0", 0, false, nullptr, {false, true}},
        {"offline, local 1", 1, false, nullptr, {true, false}},
        {"network, slot 1 a computer slot", 0, true, "2", {false, true}},
        {"network, slot 1 a human slot", 0, true, "0", {false, false}},
        {"network, local slot in the mask", 0, true, "3", {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes first, because the local slot and the mask are set for this row right
        // after it.
        match_test::resetMatchState();
        setNetLocalPlayerIndex(c.local);
        if (c.aiMask != nullptr)
            symSet("ai_mask", c.aiMask);
        loadMap(c.network ? "Ai.lvl netgame" : "Ai.lvl");
        for (int slot = 0; slot < 2; ++slot) {
            SCOPED_TRACE(slot);
            // A slot without a player counts as not computer-played, and the test for existence
            // comes first so that the player is read only when there is one.
            const bool computer = playerExists(slot) && playerAt(slot)->computerPlayer;
            EXPECT_EQ(computer, c.computer[slot]);
            if (computer) {
                EXPECT_NE(playerAt(slot)->craft, nullptr);
            }
        }
    }
    // The settings file and the craft position of the line.
    match_test::resetMatchState();
    // With slot 1 local, the line for slot 0, the one that names a settings file, is the one that
    // makes a computer player.
    setNetLocalPlayerIndex(1);
    loadMap("Ai.lvl");
    ASSERT_TRUE(playerExists(0));
    EXPECT_EQ(playerAt(0)->aiSettingsFile, "AI/aiHard.txt");
    // The numbers after the slot are x, y and z, so "0 5 6 0" puts slot 0 at y 6.
    EXPECT_FLOAT_EQ(playerAt(0)->craft->Position().y, 6.0f);
}

// The local player flies a second craft in the secondary world while its
// commands take more than a tick to arrive.
TEST_F(MapLoad, TheLocalStartGetsASecondCraftWhileCommandsLag) {
    // Paired with physShutdown at the end; the second craft lives in the secondary world.
    physInit(nullptr, nullptr);
    mountLevels({{"Two.lvl", kTwoStarts}});
    for (const bool lagging : {false, true}) {
        SCOPED_TRACE(lagging);
        setSpLatency(lagging);
        loadMap("Two.lvl");
        ASSERT_TRUE(playerExists(0));
        const CVarnTitan* second = playerAt(0)->secondCraft;
        EXPECT_EQ(second != nullptr, lagging);
        if (second != nullptr) {
            EXPECT_TRUE(second->IsSecondary());
        }
        EXPECT_EQ(playerAt(1)->secondCraft, nullptr) << "only the local slot";
    }
    // The map is cleared while the physics is still up, so that its crafts do not outlive the
    // worlds they are in.
    app.ClearMap(false);
    physShutdown();
}

// ---------------------------------------------------------------------------
// Slot rules

TEST_F(MapLoad, WhichSlotsArePlayed) {
    struct Case {
        const char* name;
        bool        network;
        int         mode;
        const char* netMode;
        // Null leaves the symbol unset and "" sets it to the empty text. The rows need both, since
        // the two are meant to read the same.
        const char* maxPlayers;
        const char* netPlayers;
        const char* aiMask;
        const char* fullTeam;
        int         slot;
        bool        allowed;
    };
    // In co-op the limit is twice "net_players": with 2, slot 3 is below 4 and plays, while slot 5
    // does not. A full team lets the odd slots through beyond that, so 5 plays and 6 does not.
    // Offline, "max_players" 4 ends at slot 3, but the local slot plays even with 0.
    const Case cases[] = {
        {"co-op, full team false", true, 0, "coop", nullptr, "2", nullptr, "0", 5, false},
        {"offline, default 8", false, 0, "", nullptr, nullptr, nullptr, nullptr, 7, true},
        {"offline, max 4", false, 0, "", "4", nullptr, nullptr, nullptr, 4, false},
        {"the local slot always", false, 0, "", "0", nullptr, nullptr, nullptr, 0, true},
        {"network without net_players", true, 0, "", "3", nullptr, nullptr, nullptr, 3, false},
        {"network, net_players and max_players empty: the defaults", true, 0, "", "", "", nullptr, nullptr, 3, true},
        {"co-op, full team empty: as false", true, 0, "coop", nullptr, "2", nullptr, "", 5, false},
        {"network ffa", true, 0, "", "3", "2", nullptr, nullptr, 2, true},
        {"co-op below 2 net_players", true, 0, "coop", nullptr, "2", nullptr, nullptr, 3, true},
        {"co-op above", true, 0, "coop", nullptr, "2", nullptr, nullptr, 5, false},
        {"co-op full team, odd", true, 0, "coop", nullptr, "2", nullptr, "1", 5, true},
        {"co-op full team, even", true, 0, "coop", nullptr, "2", nullptr, "1", 6, false},
        {"survival, mask bit clear", true, 1, "", nullptr, "2", "6", nullptr, 3, true},
        {"survival, default mask", true, 1, "", nullptr, "2", nullptr, nullptr, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        match_test::resetMatchState();
        setSessionFlags(c.network ? kSessionNetGame : 0u);
        GameMode = c.mode;
        symSet("NetMode", c.netMode);
        // Setting the symbol is not enough: the mode flags are filled from it by this call.
        readNetMode();
        const std::pair<const char*, const char*> symbols[] = {
            {"max_players", c.maxPlayers}, {"net_players", c.netPlayers},
            {"ai_mask", c.aiMask}, {"ai_fullteam", c.fullTeam}};
        for (const auto& s : symbols)
            if (s.second != nullptr)
                symSet(s.first, s.second);
        EXPECT_EQ(playerSlotAllowed(c.slot), c.allowed);
    }
}

// In Survival a slot the computer players hold is taken out of the match.
TEST_F(MapLoad, ASurvivalSlotOfTheComputerIsRemoved) {
    setSessionFlags(0xFF000000u | kSessionNetGame);
    // The request keeps its own copy of the slot bits, apart from the session flags, and the
    // removal has to reach both.
    app.requestedLoadFlags = 0xFF000000u;
    GameMode = kGameModeSurvival;
    symSet("net_players", "2");
    // 6 is binary 110, so slots 1 and 2 belong to the computer.
    symSet("ai_mask", "6");
    ensurePlayerCount(2);
    playerAt(2)->SetExists(true);

    // More than a question: a refusal here also takes the slot out of the session flags, the
    // request and the player list, as the next lines check.
    EXPECT_FALSE(playerSlotAllowed(2));
    EXPECT_FALSE(isSlotPresent(2));
    // Bit 2 of the top byte is gone: 0xFF less 4 is 0xFB.
    EXPECT_EQ(app.requestedLoadFlags, 0xFB000000u);
    EXPECT_FALSE(playerExists(2));
    EXPECT_TRUE(playerSlotAllowed(0)) << "the local slot stays";
}

TEST_F(MapLoad, WhichSlotsTheComputerPlays) {
    struct Case {
        const char*       name;
        bool              network;
        int               mode;
        const char*       netMode;
        const char*       maxPlayers;
        const char*       netPlayers;
        const char*       aiMask;
        const char*       fullTeam;
        std::vector<bool> computer;   // slots 0..7
    };
    const std::vector<bool> none(8, false);
    // Outside co-op the computer gets the slots from "net_players" up to 5, so 2 gives slots 2 to
    // 5 and the default 6 gives none. In co-op it gets the first "max_players" odd slots, 1, 3 and
    // 5 for 3, and a full team adds 7. The mask 129 is bits 0 and 7, but slot 0 is local, so only
    // 7 remains.
    const Case cases[] = {
        {"co-op, max 3", true, 0, "coop", "3", nullptr, nullptr, nullptr,
         {false, true, false, true, false, true, false, false}},
        {"co-op, max 3, full team", true, 0, "COOP", "3", nullptr, nullptr, "1",
         {false, true, false, true, false, true, false, true}},
        {"network, default mask: slots from net_players 6", true, 0, "", nullptr, nullptr, nullptr, nullptr, none},
        {"network, net_players 2", true, 0, "", nullptr, "2", nullptr, nullptr,
         {false, false, true, true, true, true, false, false}},
        {"network, ai_mask replaces", true, 0, "", nullptr, "2", "129", nullptr,
         {false, false, false, false, false, false, false, true}},
        // The defaults create the settings empty: empty reads as unset.
        {"network, every setting empty: the defaults", true, 0, "", "", "", "", "", none},
        {"network, net_players 2, the rest empty", true, 0, "", "", "2", "", "",
         {false, false, true, true, true, true, false, false}},
        {"co-op, max 3, full team empty", true, 0, "coop", "3", "", "", "",
         {false, true, false, true, false, true, false, false}},
        {"survival", true, 1, "", nullptr, "2", nullptr, nullptr, none},
        {"offline, defaults", false, 0, "", nullptr, nullptr, nullptr, nullptr, none},
        {"offline, net_players 2 of 6", false, 0, "", nullptr, "2", nullptr, nullptr,
         {false, false, true, true, true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        match_test::resetMatchState();
        setSessionFlags(c.network ? kSessionNetGame : 0u);
        GameMode = c.mode;
        symSet("NetMode", c.netMode);
        readNetMode();
        const std::pair<const char*, const char*> symbols[] = {
            {"max_players", c.maxPlayers}, {"net_players", c.netPlayers},
            {"ai_mask", c.aiMask}, {"ai_fullteam", c.fullTeam}};
        for (const auto& s : symbols)
            if (s.second != nullptr)
                symSet(s.first, s.second);
        for (int slot = 0; slot < 8; ++slot)
            EXPECT_EQ(isComputerSlot(slot), c.computer[static_cast<size_t>(slot)]) << "slot " << slot;
    }
}

// ---------------------------------------------------------------------------
// Names and room symbols

TEST_F(MapLoad, GameModeNames) {
    // The values just outside the known range, 9 and -1, must give a name too instead of reading
    // past a table.
    const std::pair<int, const char*> cases[] = {
        {0, "Free-For-All"},       {1, "Survival"},        {2, "Tutorial"},
        {3, "Challenge: Capture"}, {4, "Challenge: Destroy"}, {5, "Challenge: Move"},
        {6, "Challenge: Win"},     {7, "Challenge: Build"}, {8, "menu"},
        {9, "unknown"},            {-1, "unknown"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(gameModeName(c.first), c.second) << c.first;
    // The form without an argument names the current GameMode.
    GameMode = kGameModeSurvival;
    EXPECT_STREQ(gameModeName(), "Survival");
}

// The army unit names are the account's own text: they become symbol
// values as they are, never console lines.
TEST_F(MapLoad, TheRoomSymbolsOfTheLocalPlayer) {
    setNetLocalPlayerIndex(2);
    const std::string longName(50, 'x');
    // Run as a console line, the semicolon would start a second command and set "Hacked"; the
    // check that this symbol is missing shows that the text was only stored.
    symSet("ArmySlot0Custom0", "Tank; sym set Hacked 1");
    symSet("ArmySlot1Custom0", longName.c_str());
    symSet("ArmySlot2Custom0", "ScoutU");
    feedBoosts(true, false);

    symSet("NetMode", "PvE");
    setLocalPlayerSyms();
    EXPECT_EQ(sym("MyId"), "2");
    // The allies are the other three of slots 0 to 3 in rising order, so local slot 2 gets 0, 1
    // and 3.
    EXPECT_EQ(sym("Ally1Id") + sym("Ally2Id") + sym("Ally3Id"), "013");
    EXPECT_EQ(sym("AS0P2"), "Tank; sym set Hacked 1");
    EXPECT_EQ(sym("Hacked"), "<missing>");
    // Fifty characters go in and 47 come out: a long name is cut, not refused.
    EXPECT_EQ(sym("AS1P2"), std::string(47, 'x'));
    EXPECT_EQ(sym("AS2P2"), "ScoutU") << "offline the unlock marker stays";
    EXPECT_EQ(sym("AS7P2"), "");
    EXPECT_EQ(sym("P_BoostKd2"), "1");
    EXPECT_EQ(sym("P_BoostXp2"), "0");

    symSet("NetMode", "ctf");
    symSet("u_game", "0");   // what the game's defaults set
    setSessionFlags(kSessionNetGame);
    setLocalPlayerSyms();
    // In "ctf" the allies come from the local slot's own side, the even slots 0 and 4 here, and -1
    // fills the place that has no ally.
    EXPECT_EQ(sym("Ally1Id") + " " + sym("Ally2Id") + " " + sym("Ally3Id"), "0 4 -1");
    EXPECT_EQ(sym("AS2P2"), "Scout") << "online it is cut";
    symSet("u_game", "1");
    setLocalPlayerSyms();
    EXPECT_EQ(sym("AS2P2"), "ScoutU") << "unless the unlocks are switched on";
    // The test itself never calls readNetMode after changing the symbol, so the flag has to follow
    // from setLocalPlayerSyms.
    EXPECT_TRUE(ctfMode);
}

}  // namespace
