// The game command "varn": match set-up, modifiers, toggles, the host team
// swap and kicks (peer names handed over whole), presets, challenges pages,
// the army and drag-and-drop rules, faction previews, account checks, the
// creeps and wave sub-commands, and token counts that do not fit.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoClock.h"
#include "game/frontend/progression.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/world/tavoStateController.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/frontend/eventFeed.h"
#include "game/frontend/frontEndCommands.h"
#include "game/frontend/varnFrontEndServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "tests/support/menuRecordFixtures.h"
#include "game/online/serverLocations.h"
#include "tests/support/walletFeed.h"
#include "game/frontend/matchHud.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/varnCommand.h"
#include "game/online/matching.h"
#include "game/online/backendLogin.h"
#include "game/online/autoLogin.h"
#include "game/online/backendConnection.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/playerRecord.h"
#include "game/units/armySlots.h"
#include "game/units/fortress.h"
#include "game/units/pad.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "TavoEngine/net/tavoGameData.h"
#include "tests/support/tuningKeyWords.h"
#include "tests/support/unitTypeFixtures.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

using script_test::pendingLines;
using script_test::sym;

// The lines run through the front end's "customize" command: the
// drag-and-drop rules run it.
std::vector<std::string>& customizeLines() {
    // A function-local static is built on first use and then lives until the program ends, so
    // lines from one test would still be here in the next. reset() clears it for that reason.
    static std::vector<std::string> lines;
    return lines;
}

// Called for lines the console executes. Only those whose first token is "customize" are kept, and
// JoinArgs(0) joins from token 0, so the command word itself is part of the text the tests compare
// with.
void watchCustomize(const CConsoleArgs& args) {
    if (args.ArgIs(0, "customize")) customizeLines().push_back(args.JoinArgs(0));
}

// The watch is one process-wide hook. SetUp installs it, and TearDown takes it out again with a
// null pointer so that it does not go on recording after this fixture's tests.
void listenToCustomize() {
    setConsoleExecuteWatch(&watchCustomize);
}

// Keeps the order of the queue but drops the delays. A test that cares when a line runs reads
// pendingLines() itself, as the badge check in DragDropRules does.
std::vector<std::string> pendingTexts() {
    std::vector<std::string> out;
    for (const auto& p : pendingLines()) out.push_back(p.text);
    return out;
}

// The items of the account and room screens that the command touches,
// loaded as one menu: three buttons, and two items that count their
// refreshes ("sym inc" as their create command, which a refresh runs again).
void loadAccountAndRoomItems() {
    // The records give each item its name, filter and create command, and the menu file below
    // lists the same five names. Both go into one pack, because loading the menu needs the records
    // as well as the file.
    test_packs::Members members = menu_records::members(
        "add MenuObject\nset Name LoginButton\n"
        "add MenuObject\nset Name CreateButton\n"
        "add MenuObject\nset Name ReferButton\n"
        "add MenuObject\nset Name RoomItem FilterName NetGameRoom CommandOnCreate \"sym inc RoomRefreshes\"\n"
        "add MenuObject\nset Name VersionItem FilterName PN_Version CommandOnCreate \"sym inc VersionRefreshes\"\n");
    members.push_back({"data/menus/accountAndRoom.txt",
                       "MO LoginButton {\n}\nMO CreateButton {\n}\nMO ReferButton {\n}\n"
                       "MO RoomItem {\n}\nMO VersionItem {\n}\n"});
    // ASSERT macros return only from the function they stand in. A failure here ends this helper
    // alone, so callers wrap their call in ASSERT_NO_FATAL_FAILURE as well.
    ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
    loadMenu("accountAndRoom.txt", 0.0f);
    ASSERT_EQ(menuList().size(), 5u);
    // Zeroed after the load, not before it: creating an item runs its "sym inc" command, and
    // counts from that would be mixed up with the refreshes a test wants to see.
    symSet("RoomRefreshes", "0");
    symSet("VersionRefreshes", "0");
}

// Enabled: the item is loaded and not disabled.
bool itemEnabled(const char* name) {
    // A missing item counts as not enabled, so a false result alone does not show that a command
    // disabled it. The size check in loadAccountAndRoomItems() makes sure that the items are
    // there.
    const CMenuItem* item = findMenuItemByName(name);
    return item != nullptr && item->disabled == 0;
}

// The command works on process-wide state: symbols, session flags, match globals, menus and the
// player list. The fixture therefore resets that state on both sides of each test instead of
// building an object per test.
class VarnCommandTest : public testing::Test {
protected:
    void SetUp() override {
        setGameApp(&theGameApp());
        listenToCustomize();
        reset();
    }
    // Resets again after the test, so that other suites in the same program do not start with this
    // test's symbols, players or queued lines.
    void TearDown() override {
        reset();
        setConsoleExecuteWatch(nullptr);
    }

    // The order matters at the end: the recorded customize lines and the console reports are
    // cleared last, so anything the earlier resets ran or reported is gone too. State that is not
    // listed here has to be put back by the test that changes it, as is done for the level
    // experience factor, the server's game data and the unit filter.
    static void reset() {
        script_test::drainPending();
        symTableReset();
        walletFeedReset();
        matchStateReset();
        destroyAllPlayers();
        sessionResetForTest();
        setNetLocalPlayerIndex(0);
        varnCommand().Reset();
        setFortressEffectVariant(false);
        clearMenuList();
        menuRecordsResetForTest();
        recordScriptReset();
        serverLocationsResetForTest();
        eventFeedResetForTest();
        autoLoginForget();
        backendResetForTest();
        setLocalPlayerLevel(0);
        matchingResetForTest();
        setDoubleRewards(false);
        unitTypeTableResetForTest();
        physClearForceBoxes();
        levelRecordsResetForTest();
        unmountAllPacks();
        // The word list belongs to the game app and outlives a test. PromoListAndChatMaskWords
        // empties and refills it, so the built-in words are put back here.
        theGameApp().chatMaskWords = builtInChatMaskWords();
        customizeLines().clear();
        clearConsoleReports();
    }

    // Goes through the console, so the line is split into tokens first. Tests whose tokens hold
    // quotes, semicolons or dollar signs build a CConsoleArgs and call Execute directly instead.
    static void run(const std::string& line) { consoleExecute(line.c_str()); }
};

// ---------------------------------------------------------------------------
// Match set-up

TEST_F(VarnCommandTest, SetGameModeByName) {
    struct Case { const char* name; uint32_t sessionFlags; int mode; const char* prefix; };
    // The upper-case row shows that names match without regard to case. Only "default" depends on
    // the session flags here: the win-challenge flag gives mode 6, while no flags, or a
    // co-operative net game, give mode 0.
    const Case cases[] = {
        {"freeForAll", 0, 0, "SP"},
        {"SURVIVAL", 0, 1, "SP"},
        {"tutorial", 0, 2, "SP"},
        {"challengeCapture", 0, 3, "ChalPrefixCaptured"},
        {"challengeDestroy", 0, 4, "ChalPrefixDestroyed"},
        {"challengeMove", 0, 5, "ChalPrefixMoved"},
        {"challengeWin", 0, 6, "SP"},
        {"challengeBuild", 0, 7, "ChalPrefixBuilt"},
        {"mainmenu", 0, 8, "SP"},
        {"default", 0, 0, "SP"},
        {"default", kSessionWinChallenge, 6, "SP"},
        {"default", kSessionNetGame | kSessionCoop, 0, "SP"},
    };
    for (const Case& c : cases) {
        // Mode 3 and the prefix "old" are starting values that a successful command has to
        // replace. The challengeCapture row expects mode 3 as well, and there the changed prefix
        // is what shows that the command ran.
        GameMode = 3;
        symSet("_CPrefix_", "old");
        setSessionFlags(c.sessionFlags);
        run(std::string("varn setGameMode ") + c.name);
        EXPECT_EQ(GameMode, c.mode) << c.name << " flags " << c.sessionFlags;
        EXPECT_EQ(sym("_CPrefix_"), c.prefix) << c.name;
        EXPECT_EQ(sym("_ShowNextStarTime_"), "0") << c.name;
    }
    // Mode 2 is neither the start-up mode nor the one the loop ended with, so an unknown name that
    // fell back to a default would show up as a change.
    GameMode = 2;
    clearConsoleReports();
    run("varn setGameMode capture");
    EXPECT_EQ(GameMode, 2);
    EXPECT_NE(lastConsoleReport().find("unknown game mode"), std::string::npos);
}

TEST_F(VarnCommandTest, SetUnitFilterReachesTheDrawer) {
    // The filter lives in the army drawer's own state, which the fixture's reset() does not name,
    // so this test clears it before and after.
    armySlotsResetForTest();
    run("varn setUnitFilter 3");
    EXPECT_EQ(unitFilter(), 3);
    run("varn setUnitFilter -1");
    EXPECT_EQ(unitFilter(), 3) << "a negative filter is out of range";
    armySlotsResetForTest();
}

TEST_F(VarnCommandTest, SetChallengeInfoThresholdsAndOptions) {
    // The stars array runs from the best result to the worst: stars[0] is the time for three
    // stars, and stars[2] the longest time that still earns one.
    struct Case { const char* line; float stars[3]; float loseTime; const char* craft; bool respawn; };
    // The third argument is the three-star time, and the other two follow from it in whole numbers
    // as target + target / 8 and target + target / 5. A target of 100 gives 112 and 120, and 7
    // gives 7 and 8 because 7 / 8 is 0 and 7 / 5 is 1. The options /2star and /1star replace
    // stars[1] and stars[2].
    const Case cases[] = {
        {"varn setChallengeInfo Ch1 40 100", {100, 112, 120}, 0, "", false},
        {"varn setChallengeInfo Ch1 40 7", {7, 7, 8}, 0, "", false},
        {"varn setChallengeInfo Ch1 40 0", {0, 0, 0}, 0, "", false},
        {"varn setChallengeInfo Ch1 40 100 /2star 130 /1star 150 /loseTime 90", {100, 130, 150}, 90, "", false},
        {"varn setChallengeInfo Ch1 40 100 /useQuorvel Kite /allowRespawn t", {100, 112, 120}, 0, "Kite", true},
        // an unknown option is skipped, the rest applies; a last option without value is not read
        {"varn setChallengeInfo Ch1 40 100 /bogus 3 /2star 101 /1star", {100, 101, 120}, 0, "", false},
    };
    for (const Case& c : cases) {
        challengeInfo = SChallengeInfo{};
        // A lose time from an earlier challenge. The rows without /loseTime expect 0, so the
        // command has to clear the old value and not merely leave it alone.
        challengeInfo.loseTime = 5.0f;
        run(c.line);
        EXPECT_EQ(challengeInfo.name, "Ch1") << c.line;
        EXPECT_EQ(challengeInfo.par, 40.0f) << c.line;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(challengeInfo.stars[i], c.stars[i]) << c.line << " star " << i;
        EXPECT_EQ(challengeInfo.loseTime, c.loseTime) << c.line;
        EXPECT_EQ(challengeInfo.craft, c.craft) << c.line;
        EXPECT_EQ(challengeInfo.respawnAllowed, c.respawn) << c.line;
    }
}

// A target of 60 s gives the star times 60, 67 and 72 (integer divisions),
// and the stars a finishing time earns follow them to the millisecond.
TEST_F(VarnCommandTest, StarsForTimeFollowTheThresholdsOfASixtySecondTarget) {
    challengeInfo = SChallengeInfo{};
    run("varn setChallengeInfo Ch1 40 60");
    // The field next is the time that would have earned one star more, or 0 when all three are
    // earned. Limits are inclusive: 67000 ms still earns two stars, while 67001 ms earns one and
    // names 67 as the time to beat.
    struct Case { int ms; int stars; float next; };
    const Case cases[] = {
        {0, 3, 0.0f},      {60000, 3, 0.0f},  {60001, 2, 60.0f}, {67000, 2, 60.0f},
        {67001, 1, 67.0f}, {72000, 1, 67.0f}, {72001, 0, 72.0f}, {600000, 0, 72.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(challengeInfo.StarsForTime(c.ms), c.stars) << c.ms;
        EXPECT_EQ(challengeInfo.NextStarTime(c.ms), c.next) << c.ms;
    }
    challengeInfo = SChallengeInfo{};
}

TEST_F(VarnCommandTest, MatchPlanesLimitsAndCameraExtents) {
    run("varn setCreepLimit 35");
    run("varn setKillPlane -12.5");
    run("varn setTransformPlane -3");
    run("varn addTransformPlaneZone 0 1 10 11 4.5");
    // A second zone is added behind the first, not in its place. The arguments are both minimums,
    // then both maximums, then the height.
    run("varn addTransformPlaneZone -5 -5 5 5 2");
    // The order differs from the zones above: both x bounds come first, then both y bounds, then
    // the strength.
    run("varn setForceBox -100 100 -50 60 7");
    // The camera extents are kept in the session record as targetMin and targetMax, which is where
    // the checks below look for them.
    run("varn setCamExtMin -30 -40");
    run("varn setCamExtMax 30 40");
    run("varn setLevelExpReqMult 1.5");
    EXPECT_EQ(creepLimit, 35);
    EXPECT_EQ(killPlaneHeight, -12.5f);
    EXPECT_EQ(transformPlaneHeight, -3.0f);
    ASSERT_EQ(transformPlaneZones.size(), 2u);
    EXPECT_EQ(transformPlaneZones[0].xMin, 0.0f);
    EXPECT_EQ(transformPlaneZones[0].yMin, 1.0f);
    EXPECT_EQ(transformPlaneZones[0].xMax, 10.0f);
    EXPECT_EQ(transformPlaneZones[0].yMax, 11.0f);
    EXPECT_EQ(transformPlaneZones[0].height, 4.5f);
    const ForceBox& box = forceBoxRecord(0);
    EXPECT_EQ(box.enabled, 1);
    EXPECT_EQ(box.minX, -100.0f);
    EXPECT_EQ(box.maxX, 100.0f);
    EXPECT_EQ(box.minY, -50.0f);
    EXPECT_EQ(box.maxY, 60.0f);
    EXPECT_EQ(box.strength, 7.0f);
    // The command fills record 0 only, so the next one has to stay off.
    EXPECT_EQ(forceBoxRecord(1).enabled, 0);
    EXPECT_EQ(sessionRecord().targetMin.x, -30.0f);
    EXPECT_EQ(sessionRecord().targetMin.y, -40.0f);
    EXPECT_EQ(sessionRecord().targetMax.x, 30.0f);
    EXPECT_EQ(sessionRecord().targetMax.y, 40.0f);
    EXPECT_EQ(levelExpReqMult(), 1.5f);
    CPlayerRecord record;
    record.Start(0, 3, nullptr, 0.0f);   // level 3 needs 1350 x 1.5
    EXPECT_EQ(record.experience, 2025);
    // The factor is global and reset() does not name it. Left at 1.5, it would scale the
    // experience a record starts with in later tests.
    setLevelExpReqMult(1.0f);
}

TEST_F(VarnCommandTest, ModifiersSetIncAndIncToMax) {
    // A null grew means that the line names no result symbol, and "_grew" must then keep the
    // "unset" it was given before the run.
    struct Case { const char* sub; float start; const char* args; float value; const char* grew; };
    // incToMax adds and then caps: 9 + 2 is 11, cut to 10, and the symbol reads 1 because the
    // value still rose. From 10 the result is 10 again, so it reads 0.
    const Case cases[] = {
        {"commandPointMod", 1, "set 4", 4, nullptr},
        {"commandPointMod", 1, "inc 2.5", 3.5f, nullptr},
        {"commandPointMod", 1, "incToMax 2 10 _grew", 3, "1"},
        {"commandPointMod", 9, "incToMax 2 10 _grew", 10, "1"},
        {"commandPointMod", 10, "incToMax 2 10 _grew", 10, "0"},
        {"commandPointMod", 12, "incToMax 1 10 _grew", 10, "0"},   // above the cap: lowered, did not grow
        {"powerGenMod", 0, "incToMax 0.5 1 _grew", 0.5f, "1"},
        {"creditsIncomeMod", 3, "inc 4", 7, nullptr},
        {"creditsIncomeMod", 3, "incToMax 4 5 _grew", 5, "1"},
        {"creditsIncomeMod", 5, "incToMax 4 5 _grew", 5, "0"},
    };
    for (const Case& c : cases) {
        // All three modifiers get the same start value, and only the one named by the row is read
        // back. The credits modifier is an int, so its start is cast here and its result is cast
        // back to float for the comparison.
        commandPointMod  = c.start;
        powerGenMod      = c.start;
        creditsIncomeMod = static_cast<int>(c.start);
        symSet("_grew", "unset");
        run(std::string("varn ") + c.sub + " " + c.args);
        const std::string sub = c.sub;
        const float value = sub == "commandPointMod" ? commandPointMod
                          : sub == "powerGenMod"     ? powerGenMod
                                                     : static_cast<float>(creditsIncomeMod);
        EXPECT_EQ(value, c.value) << c.sub << " " << c.args;
        EXPECT_EQ(sym("_grew"), c.grew != nullptr ? c.grew : "unset") << c.sub << " " << c.args;
    }
}

// ---------------------------------------------------------------------------
// Token counts

TEST_F(VarnCommandTest, WrongCountsAndUnknownSubCommandsChangeNothing) {
    // Each line has too few or too many tokens, or a word the command does not know. They run one
    // after another without a reset between them, so a line that did change something would make
    // the lines after it fail too.
    const char* lines[] = {
        "varn",
        "varn noSuchSub 1 2",
        "varn setGameMode",
        "varn setGameMode survival extra",
        "varn setChallengeInfo Ch1 40",
        "varn setCreepLimit",
        "varn setCreepLimit 5 6",
        "varn setKillPlane",
        "varn addTransformPlaneZone 1 2 3 4",
        "varn addTransformPlaneZone 1 2 3 4 5 6",
        "varn commandPointMod set",
        "varn commandPointMod inc 1 2",
        "varn commandPointMod incToMax 1 2",
        "varn commandPointMod incToMax 1 2 _g extra",
        "varn commandPointMod double 2",
        "varn compute",
        "varn compute survivalInfNext",
        "varn compute survivalInfRange 1",
        "varn compute survivalHard",
        "varn setForceBox 1 2 3 4",
        "varn spawnCreep 0 1 2",
        "varn gi map mode",
        "varn p 0 10",
        "varn roomHost",
        "varn latest",
        "varn latest 1 2",
        "varn loginInfoCheck item",
        "varn genLocalTeams _A",
        "varn setArmy a b c d e f g",
        "varn setArmy a b c d e f g h i",
        "varn challenges page",
        "varn challenges page 1 2",
        "varn buyBoost",
        "varn addLaunchHistory mode map",
        "varn updateFactionPreview _S _F",
        "varn dragDrop Friend.1",
        "varn reqUpsellState",
        "varn statsScrollUpdate list",
        "varn addDPromo",
    };
    // Gives "challenges page" a page to move to and "dragDrop Friend.1" a friend to name. Without
    // these symbols the lines could do nothing simply for want of data, and the count check would
    // go untested.
    symSet("_ChalCurrPage", "2");
    symSet("_ChalTotalPages", "3");
    symSet("FR_Name1", "Al");
    // Taken after the symbols above are set. Comparing the total catches a new symbol under
    // whatever name, such as the _A, _S or _g given in the lines, but not a changed value, so the
    // page symbol is compared separately.
    const int symbolsBefore = symCount();
    for (const char* line : lines) {
        clearConsoleReports();
        run(line);
        EXPECT_GE(consoleReportCount(), 1) << line;
        EXPECT_EQ(GameMode, 0) << line;
        EXPECT_EQ(creepLimit, kDefaultCreepLimit) << line;
        EXPECT_EQ(killPlaneHeight, kDefaultKillPlaneHeight) << line;
        EXPECT_TRUE(transformPlaneZones.empty()) << line;
        EXPECT_EQ(commandPointMod, 0.0f) << line;
        EXPECT_EQ(challengeInfo.name, "") << line;
        EXPECT_EQ(forceBoxRecord(0).enabled, 0) << line;
        EXPECT_EQ(symCount(), symbolsBefore) << line;
        EXPECT_EQ(sym("_ChalCurrPage"), "2") << line;
        EXPECT_TRUE(pendingLines().empty()) << line;
        EXPECT_TRUE(varnCommand().dynamicPromos.empty()) << line;
    }
}

// ---------------------------------------------------------------------------
// Host team swap and kicks: peer names are handed over whole

// Stands in for the network client while it lives and records the match
// chat handed to it (the front end's requests reach it by direct call).
class ChatRecorder : public INetServices {
public:
    // The initialiser stores the current services before the body installs this object. The other
    // way round, previous_ would point at the recorder itself and the destructor would restore
    // nothing.
    ChatRecorder() : previous_(&netServices()) { installNetServices(this); }
    // Restores what was installed at construction, so nested recorders must end in reverse order.
    // As a local variable, a recorder does this even when an ASSERT leaves the test early.
    ~ChatRecorder() override { installNetServices(previous_); }
    // A copy would restore the previous services in its own destructor while the first recorder
    // still expects to receive chat.
    ChatRecorder(const ChatRecorder&)            = delete;
    ChatRecorder& operator=(const ChatRecorder&) = delete;
    // Constructing a std::string from a null pointer is undefined behaviour, so null is recorded
    // as an empty text.
    void SendChat(const char* text) override { texts.emplace_back(text != nullptr ? text : ""); }

    std::vector<std::string> texts;

private:
    // Borrowed, not owned: it has to outlive the recorder.
    INetServices* previous_;
};

TEST_F(VarnCommandTest, HostTeamSwapQueuesSwapsWithTheFirstSlot) {
    ChatRecorder sent;
    // Three of the names hold a quote, a dollar sign or a semicolon, which a console line would
    // treat as syntax. They must reach the chat text unchanged.
    const char* names[] = {"Al", "Bo", "Peer \"Two\"", "Di", "$OstrelPassword;exit", "Ed; net chat x"};
    for (int i = 0; i < 6; ++i) symSet(("P_Name" + std::to_string(i)).c_str(), names[i]);
    // The fifth name starts with a reference to this symbol. Defining it means that an expansion
    // would visibly change the text sent.
    symSet("OstrelPassword", "hunter2");

    // The first slot chosen is only remembered. Each later slot is swapped with it, so slot 2
    // stays first and takes part in both swaps below.
    run("varn hostTeamSwap 2");
    EXPECT_TRUE(sent.texts.empty());
    run("varn hostTeamSwap 4");
    run("varn hostTeamSwap 5");
    EXPECT_EQ(varnCommand().hostSwapFirst, 2);
    EXPECT_EQ(varnCommand().hostSwapSecond, 5);
    const std::vector<std::string> chat = {"/teamswap Peer \"Two\" $OstrelPassword;exit",
                                           "/teamswap Peer \"Two\" Ed; net chat x"};
    EXPECT_EQ(sent.texts, chat);
    // The chat went out by direct call. A queued console line would be tokenised again and cut at
    // the semicolons in the names.
    EXPECT_TRUE(pendingLines().empty());

    // The same slot twice, or a slot without a name, asks for nothing.
    run("varn hostTeamSwap 2");
    run("varn hostTeamSwap 7");
    EXPECT_EQ(sent.texts.size(), 2u);

    // After the init the next slot is the first again.
    run("varn hostTeamSwapInit");
    EXPECT_EQ(varnCommand().hostSwapFirst, -1);
    EXPECT_EQ(varnCommand().hostSwapSecond, -1);
    // After the init, slot 0 is merely remembered and slot 1 sends the swap, so the last text
    // pairs "Al" with "Bo". Had slot 2 still been held, slot 0 would already have been swapped
    // with it.
    run("varn hostTeamSwap 0");
    run("varn hostTeamSwap 1");
    EXPECT_EQ(sent.texts.back(), "/teamswap Al Bo");
}

TEST_F(VarnCommandTest, KickIndexHandsTheNameOverWhole) {
    ChatRecorder sent;
    // The name holds a quote, a semicolon and a symbol reference. Put into a console line it would
    // fall apart into several commands, while the direct call keeps it as one text.
    symSet("P_Name3", "x\" ; exec evil.txt $P_Name0");
    run("varn kickIndex 3");
    run("varn kickIndex 4");   // no name: nothing
    EXPECT_EQ(sent.texts, (std::vector<std::string>{"/kick x\" ; exec evil.txt $P_Name0"}));
    EXPECT_TRUE(pendingLines().empty());
}

// ---------------------------------------------------------------------------
// Rooms and lobby

TEST_F(VarnCommandTest, RoomSymbols) {
    ASSERT_NO_FATAL_FAILURE(loadAccountAndRoomItems());
    // Slot 3 is the local player here. That decides which pings count towards the average and
    // which column of army symbols armyNetCfg fills.
    setNetLocalPlayerIndex(3);
    symSet("P_Name", "Me");
    run("varn gi Canyon.lvl coop 2");
    // The arguments are the slot, its ping and its ping to the host. A negative number means no
    // measurement and is shown as N/A, in either position.
    run("varn p 3 45 -1");
    run("varn p 1 -5 30");
    run("varn roomHost Me");
    EXPECT_EQ(sym("NetMap"), "Canyon.lvl");
    EXPECT_EQ(sym("NetMode"), "coop");
    EXPECT_EQ(netLocalPlayerCount(), 1) << "a player's client keeps its own count";
    EXPECT_EQ(sym("Ping3"), "45");
    EXPECT_EQ(sym("HostPing3"), "N/A");
    EXPECT_EQ(sym("Ping1"), "N/A");
    EXPECT_EQ(sym("HostPing1"), "30");
    EXPECT_EQ(sym("ServerAggrPings"), "1");   // only the local slot's ping counts
    EXPECT_EQ(sym("ServerAggrPingAvg"), "45");
    EXPECT_EQ(sym("IsHost"), "1");
    // The host's name is compared with P_Name exactly, so "me" is not "Me". The result goes back
    // to 0 and does not stay at its last match.
    run("varn roomHost me");
    EXPECT_EQ(sym("IsHost"), "0");

    run("varn genLocalTeams _TeamA _TeamB");
    EXPECT_EQ(sym("_TeamA"), "1");
    EXPECT_EQ(sym("_TeamB"), "0");

    // armyNetCfg copies the local army, column 0, into the column of the local slot, here 3. Slot
    // 1 has no unit set, and no symbol is made for it.
    symSet("ArmySlot0Custom0", "Tank");
    symSet("ArmySlot5Custom0", "Jeep");
    run("varn armyNetCfg");
    EXPECT_EQ(sym("ArmySlot0Custom3"), "Tank");
    EXPECT_EQ(sym("ArmySlot5Custom3"), "Jeep");
    EXPECT_EQ(sym("ArmySlot1Custom3"), "<missing>");

    struct Latest { const char* version; const char* update; };
    for (const Latest& l : {Latest{"16891", "0"}, Latest{"16892", "1"}, Latest{"100", "0"}}) {
        run(std::string("varn latest ") + l.version);
        EXPECT_EQ(sym("UpdateAvailable"), l.update) << l.version;
        EXPECT_EQ(sym("_NewVersion_"), l.version);
    }

    symSet("_LobbyReady_", "0");
    run("varn roomUpdate");
    // The ready mark is queued as a console line and not set at once, so _LobbyReady_ itself is
    // not what the test compares. The ping count, 1 before, is cleared directly.
    EXPECT_EQ(pendingTexts(), (std::vector<std::string>{"sym set _LobbyReady_ 1"}));
    EXPECT_EQ(sym("ServerAggrPings"), "0");
    EXPECT_EQ(sym("RoomRefreshes"), "1") << "the room's items show the new symbols";
    EXPECT_EQ(sym("VersionRefreshes"), "0");

    // A spectator shows the count the room gives.
    setNetConnectionState(true, true);
    // The same line as at the start of the test. There the count stayed 1 for a playing client,
    // and now the 2 from the line is taken over.
    run("varn gi Canyon.lvl coop 2");
    EXPECT_EQ(netLocalPlayerCount(), 2);
    // Neither the player count nor the connection state is named in reset(), so both are put back
    // here.
    netSetLocalPlayerCount(1);
    setNetConnectionState(false, false);
}

// The local slot's pings add up in 64 bits, and "N/A" pings are no
// measurement: they change neither the count nor the sum.
TEST_F(VarnCommandTest, ServerPingAverageSkipsUnmeasuredPingsAndNeverOverflows) {
    setNetLocalPlayerIndex(2);
    // The sum grows past 32 bits at the second measured ping: 2 x 2147483647 is 4294967294. The
    // average is a whole-number division that drops the remainder, so 6442450946 / 4 gives
    // 1610612736. The steps build on each other and must stay in this order.
    const struct {
        const char* line;
        const char* count;
        const char* sum;
        const char* average;
    } steps[] = {
        {"varn p 2 -1 0", "<missing>", "<missing>", "<missing>"},   // nothing counted yet
        {"varn p 2 2147483647 0", "1", "2147483647", "2147483647"},
        {"varn p 2 2147483647 0", "2", "4294967294", "2147483647"},
        {"varn p 2 -7 0", "2", "4294967294", "2147483647"},
        {"varn p 2 99999999999 0", "3", "6442450941", "2147483647"},   // read as the largest int
        {"varn p 2 5 0", "4", "6442450946", "1610612736"},
    };
    for (const auto& step : steps) {
        run(step.line);
        EXPECT_EQ(sym("ServerAggrPings"), step.count) << step.line;
        EXPECT_EQ(sym("ServerAggrPing"), step.sum) << step.line;
        EXPECT_EQ(sym("ServerAggrPingAvg"), step.average) << step.line;
    }
    // The slot's own symbol shows the latest ping alone, not the sum or the average.
    EXPECT_EQ(sym("Ping2"), "5");
}

// ---------------------------------------------------------------------------
// Toggles

TEST_F(VarnCommandTest, TogglesFlipOrSetAndShowTheirSymbol) {
    // The pointer to member lets one loop check all the toggles, each against its own symbol and
    // its own field.
    struct Case { const char* sub; const char* symbol; bool SMatchToggles::*field; };
    const Case cases[] = {
        {"toggleColorBlind", "ColorBlind", &SMatchToggles::colorBlind},
        {"toggleShowJoinTabs", "GameShowJoinTabs", &SMatchToggles::showJoinTabs},
        {"toggleBadLangFilter", "BadLangFilter", &SMatchToggles::badLanguageFilter},
        {"toggleRightClickUnitOps", "RightClickUnitOps", &SMatchToggles::rightClickOrders},   // on at start-up
        {"toggleDefaultTC", "DefaultTC", &SMatchToggles::defaultTeamChat},
        {"toggleSpecChat", "SpecChat", &SMatchToggles::spectatorChat},
        {"toggleGameShowTT", "GameShowTT", &SMatchToggles::gameToolTips},
    };
    struct Step { const char* arg; bool value; };
    // Each step starts from the result of the one before. No argument flips the value, while an
    // argument sets it: " t" twice stays on, which a flip would not. The leading space belongs to
    // the argument, so the empty case adds nothing to the line.
    const Step steps[] = {{"", true}, {"", false}, {" t", true}, {" t", true}, {" 0", false}, {" f", false}, {" 3", true}};
    for (const Case& c : cases) {
        matchToggles = SMatchToggles{};
        // Not every toggle is off in a fresh SMatchToggles. Clearing the field makes the first
        // flip give true in every row.
        matchToggles.*c.field = false;
        for (const Step& s : steps) {
            run(std::string("varn ") + c.sub + s.arg);
            EXPECT_EQ(matchToggles.*c.field, s.value) << c.sub << s.arg;
            EXPECT_EQ(sym(c.symbol), s.value ? "1" : "0") << c.sub << s.arg;
        }
    }
}

// ---------------------------------------------------------------------------
// Store, presets and pages

TEST_F(VarnCommandTest, ChallengesPageIsClampedToThePages) {
    // The page is current + delta, held between 1 and total: 3 + 5 is 8 and becomes 3, 3 - 9 is -6
    // and becomes 1. The field prev is 1 while the page is above 1, and next is 1 while it is
    // below the total, so a single page offers neither.
    struct Case { int current; int total; const char* delta; int page; const char* prev; const char* next; };
    const Case cases[] = {
        {1, 3, "-1", 1, "0", "1"},
        {1, 3, "1", 2, "1", "1"},
        {2, 3, "1", 3, "1", "0"},
        {3, 3, "5", 3, "1", "0"},
        {3, 3, "-9", 1, "0", "1"},
        {1, 1, "1", 1, "0", "0"},
    };
    for (const Case& c : cases) {
        symSetInt("_ChalCurrPage", c.current);
        symSetInt("_ChalTotalPages", c.total);
        run(std::string("varn challenges page ") + c.delta);
        const std::string where = std::to_string(c.current) + "/" + std::to_string(c.total) + " " + c.delta;
        EXPECT_EQ(sym("_ChalCurrPage"), std::to_string(c.page)) << where;
        EXPECT_EQ(sym("ChalPagePrevOk"), c.prev) << where;
        EXPECT_EQ(sym("ChalPageNextOk"), c.next) << where;
        EXPECT_EQ(sym("ChalPagesCurr"), std::to_string(c.page) + "/" + std::to_string(c.total)) << where;
    }
    symSetInt("_ChalCurrPage", 2);
    symSet("ChalPagesCurr", "x");
    // The token count is right but the word is not "page". Neither the page nor the text built
    // from it may change.
    run("varn challenges slide 1");
    EXPECT_EQ(sym("_ChalCurrPage"), "2");
    EXPECT_EQ(sym("ChalPagesCurr"), "x");
}

TEST_F(VarnCommandTest, DiamondPriceSymbols) {
    // The currency is read when the prices are written, so it has to be set before the command
    // runs.
    symSet("P_Currency", "USD");
    // Each pair is a diamond count and a price in hundredths: 499 becomes "4.99 USD", and 2000
    // becomes "20 USD" with no decimals.
    feedDiamondPackages({{100, 499}, {550, 2000}});
    run("varn initDiamondPriceSymbols");
    EXPECT_EQ(sym("BuyHidden0"), "0");
    EXPECT_EQ(sym("BuyCount0"), "100");
    EXPECT_EQ(sym("BuyPrice0"), "4.99 USD");
    EXPECT_EQ(sym("BuyHidden1"), "0");
    EXPECT_EQ(sym("BuyCount1"), "550");
    EXPECT_EQ(sym("BuyPrice1"), "20 USD");
    // The menu has six places and only two packages were fed. The other four are marked hidden,
    // and no count symbol is made for them.
    for (int k = 2; k < 6; ++k) {
        EXPECT_EQ(sym(("BuyHidden" + std::to_string(k)).c_str()), "1") << k;
        EXPECT_EQ(sym(("BuyCount" + std::to_string(k)).c_str()), "<missing>") << k;
    }
}

TEST_F(VarnCommandTest, PromoListAndChatMaskWords) {
    run("varn setDPromo A B");
    // addDPromo appends and skips what is already held, so the second B is dropped. Names compare
    // with case, which is why "a" goes in beside "A".
    run("varn addDPromo B C a");
    EXPECT_EQ(varnCommand().dynamicPromos, (std::vector<std::string>{"A", "B", "C", "a"}));
    // With no names, setDPromo empties the list. addDPromo without names is refused as a wrong
    // count instead, as the token count test shows.
    run("varn setDPromo");
    EXPECT_TRUE(varnCommand().dynamicPromos.empty());

    run("varn clearProfanity");
    EXPECT_TRUE(theGameApp().GetChatMaskWords().empty());
    run("varn addProfanity darn heck");
    EXPECT_EQ(theGameApp().GetChatMaskWords(), (std::vector<std::string>{"darn", "heck"}));
}

TEST_F(VarnCommandTest, UpsellStateNeedsTheLevelAndTheChance) {
    // Shown when the level is at least minLevel and a draw from 0 to 99 is at most chance. The
    // chances used here, 99, 100 and -1, make the result the same whatever is drawn, so the test
    // needs no fixed random seed.
    struct Case { int level; int minLevel; int chance; const char* shown; };
    const Case cases[] = {
        {5, 5, 99, "1"},    // every draw modulo 100 is at most 99
        {4, 5, 99, "0"},    // level too low
        {9, 5, -1, "0"},    // no draw is at most -1
        {15, 15, 100, "1"}, // the level exactly at the minimum, every draw
        {-1, 0, 99, "0"},   // no account data yet: the level is not known
    };
    for (const Case& c : cases) {
        setLocalPlayerLevel(c.level);
        // The server's game data carries both.
        const std::string data = tuning_words::rowLine(kTuningUpsellMinLevel, std::to_string(c.minLevel)) +
                                 tuning_words::rowLine(kTuningUpsellChance, std::to_string(c.chance));
        ASSERT_TRUE(gameDataParseText(data.data(), data.size()));
        run("varn reqUpsellState _Upsell");
        EXPECT_EQ(sym("_Upsell"), c.shown) << c.level << " " << c.minLevel << " " << c.chance;
    }
    // Drops the parsed rows so that the built-in values apply, and keeps them from later tests,
    // since reset() does not name this data. Level 9 then passes and level 4 fails.
    serverGameDataResetForTest();
    setLocalPlayerLevel(9);
    run("varn reqUpsellState _Upsell");
    EXPECT_EQ(sym("_Upsell"), "1") << "without game data: from level 5, every time";
    setLocalPlayerLevel(4);
    run("varn reqUpsellState _Upsell");
    EXPECT_EQ(sym("_Upsell"), "0");
}

// ---------------------------------------------------------------------------
// Army and faction

TEST_F(VarnCommandTest, SetArmyWritesTheSlotsWholeAndRestoreArmyPutsThemBack) {
    // Both sets of symbols get the old names, because setArmy writes the slot and its preview, and
    // restoreArmy has to bring both back.
    for (int i = 0; i < 8; ++i) {
        symSet(("ArmySlot" + std::to_string(i) + "Custom0").c_str(), ("Old" + std::to_string(i)).c_str());
        symSet(("AS" + std::to_string(i) + "P0").c_str(), ("Old" + std::to_string(i)).c_str());
    }
    // Each unit name goes in whole: never re-tokenised or expanded.
    const char* expected[] = {"Tank", "Jeep", "Big Gun", "Mech", "a;b", "Walker \"W\"", "Drone", "$ArmySlot0Custom0"};
    // The names are added as finished tokens. In a typed line "a;b" would be cut in two, and the
    // last name would turn into the unit held by slot 0.
    CConsoleArgs args("varn setArmy");
    for (const char* unit : expected) args.AddToken(unit, static_cast<int>(std::strlen(unit)), 0);
    varnCommand().Execute(args);
    for (int i = 0; i < 8; ++i) {
        const std::string slot = "ArmySlot" + std::to_string(i) + "Custom0";
        const std::string preview = "AS" + std::to_string(i) + "P0";
        EXPECT_EQ(sym(slot.c_str()), expected[i]) << i;
        EXPECT_EQ(sym(preview.c_str()), expected[i]) << i;
        // setArmy keeps the former unit under the slot's name with "__r" at the end. restoreArmy
        // relies on that copy, so it has to be taken before the slot is overwritten.
        EXPECT_EQ(sym((slot + "__r").c_str()), "Old" + std::to_string(i)) << i;
    }
    run("varn restoreArmy");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(sym(("ArmySlot" + std::to_string(i) + "Custom0").c_str()), "Old" + std::to_string(i)) << i;
        EXPECT_EQ(sym(("AS" + std::to_string(i) + "P0").c_str()), "Old" + std::to_string(i)) << i;
    }
}

TEST_F(VarnCommandTest, DragDropRules) {
    symSet("FR_Name3", "Al \"the\" $Pal");
    struct Case {
        const char* dragged;
        const char* target;
        std::vector<std::string> queued;
        const char* selSlot;           // "_ArmySelSlot" afterwards
        const char* customized;        // the "customize" line run, or null
        const char* invited;           // the party line of the invitation, or null
        const char* posted;            // the backend endpoint posted, or ""
    };
    // Some drops queue a console line and others act at once, so the two are checked separately. A
    // unit dropped on a slot, or a slot on a unit, selects the slot and runs "customize"
    // immediately, while swapping two slots is queued. Slot targets match without regard to case.
    // A unit name with a dollar sign is refused, and Friend.9 does nothing because FR_Name9 is not
    // set.
    const Case cases[] = {
        {"Unit.3", "ArmySlot5", {"customize swapArmySlots 3 5"}, "<missing>", nullptr, nullptr, ""},
        {"Tank", "armyslot2", {}, "2", "customize slotExec units Tank _CustomSymbol _CustomValue", nullptr, ""},
        {"Tank$x", "ArmySlot2", {}, "<missing>", nullptr, nullptr, ""},
        {"Slot.4", "ArmyItem.Jeep", {}, "4", "customize slotExec units Jeep _CustomSymbol _CustomValue", nullptr, ""},
        {"Jeep", "ArmyItem.Jeep", {}, "<missing>", nullptr, nullptr, ""},
        {"Friend.3", "Party", {"menuCmd ChatFocusParty"}, "<missing>", nullptr, "/invite Al \"the\" $Pal", ""},
        {"Friend.9", "Party", {}, "<missing>", nullptr, nullptr, ""},
        {"Friend.3", "Lobby", {}, "<missing>", nullptr, nullptr, ""},
        {"Badge.Q", "Party", {"timer setAsyncWait 1", "timer clearAsyncWait"}, "<missing>", nullptr, nullptr, "setBadge"},
        {"DiamondRoll.1", "Party", {"net gchat /diamondroll"}, "<missing>", nullptr, nullptr, ""},
        {"Pebble.1", "Party", {}, "<missing>", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        script_test::drainPending();
        serverLocationsResetForTest();
        backendResetForTest();
        customizeLines().clear();
        symSet("_ArmySelSlot", "");
        symTableReset();
        // The table reset above also removed the friend's name, so it is set again for each case.
        symSet("FR_Name3", "Al \"the\" $Pal");
        const std::string where = std::string(c.dragged) + " -> " + c.target;
        // The dragged and target names are added as whole tokens after the fixed part. Typed into
        // the line, "Tank$x" could be changed before the rule that refuses it ever saw it.
        CConsoleArgs args;
        args.TokenizeStr("varn dragDrop");
        args.AddToken(c.dragged, static_cast<int>(std::strlen(c.dragged)), 0);
        args.AddToken(c.target, static_cast<int>(std::strlen(c.target)), 0);
        varnCommand().Execute(args);
        EXPECT_EQ(pendingTexts(), c.queued) << where;
        EXPECT_EQ(sym("_ArmySelSlot"), c.selSlot) << where;
        if (c.customized != nullptr)
            EXPECT_EQ(customizeLines(), std::vector<std::string>{c.customized}) << where;
        else
            EXPECT_TRUE(customizeLines().empty()) << where;
        // Invitations go to the backend as a pair of channel and text, not through the console.
        // The friend's quotes and dollar sign must therefore arrive as they are.
        const auto& invites = backendDiscardLog().chat;
        if (c.invited != nullptr)
            EXPECT_EQ(invites, (std::vector<std::pair<std::string, std::string>>{{"party", c.invited}})) << where;
        else
            EXPECT_TRUE(invites.empty()) << where;
        EXPECT_EQ(backendLastDiscardedForTest(), c.posted) << where;
    }
    // The badge's wait timer lines run after 0.1 s and 2 s.
    script_test::drainPending();
    run("varn dragDrop Badge.Q Party");
    const auto pending = pendingLines();
    // Checked with ASSERT because the two lines below index into the queue.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_FLOAT_EQ(pending[0].delay, 0.1f);
    EXPECT_FLOAT_EQ(pending[1].delay, 2.0f);

    // The pause menu's marker goes only into its own slot.
    script_test::drainPending();
    for (const char* target : {"Party", "PauseSlot2", "pauseslot"}) {
        // Calls the rule directly, without a console line. Here the target must match in full and
        // in case: neither "PauseSlot2" nor "pauseslot" counts, unlike the army slots above.
        varnCommand().DragDrop("PauseMarker", target);
        EXPECT_EQ(sym("PauseSlotHolds"), "<missing>") << target;
    }
    varnCommand().DragDrop("PauseMarker", "PauseSlot");
    EXPECT_EQ(sym("PauseSlotHolds"), "1");
    EXPECT_TRUE(pendingTexts().empty());
}

TEST_F(VarnCommandTest, FactionPreviewBrackets) {
    symSet("P_Name", "Zed");
    symSet("_Faction", "WOLF");
    // The style argument names a symbol whose value picks the brackets. A literal 0 gives none,
    // even though _Style still says "bracket" in that row.
    struct Case { const char* style; const char* styleValue; const char* out; const char* out2; };
    const Case cases[] = {
        {"_Style", "bracket", "{WOLF} Zed", "{WOLF}"},
        {"_Style", "paren", "(WOLF) Zed", "(WOLF)"},
        {"_Style", "square", "[WOLF] Zed", "[WOLF]"},
        {"0", "bracket", "WOLF Zed", "WOLF"},
    };
    for (const Case& c : cases) {
        symSet("_Style", c.styleValue);
        symSet("_Out2", "unset");
        // Without a fourth argument only the full text is written, so _Out2 has to keep "unset".
        // The second run names it and gets the tag alone, in the same brackets.
        run(std::string("varn updateFactionPreview ") + c.style + " _Faction _Out");
        EXPECT_EQ(sym("_Out"), c.out) << c.style << " " << c.styleValue;
        EXPECT_EQ(sym("_Out2"), "unset");
        run(std::string("varn updateFactionPreview ") + c.style + " _Faction _Out _Out2");
        EXPECT_EQ(sym("_Out2"), c.out2) << c.style << " " << c.styleValue;
    }
}

TEST_F(VarnCommandTest, FactionNameTakesTheRestOfTheLine) {
    // The name is the raw rest of the line. Joining separate tokens with single spaces would lose
    // the three blanks in front of "Wolves".
    run("varn factionName The Iron   Wolves");
    EXPECT_EQ(sym("MenuFactionCreate"), "0");
    EXPECT_EQ(sym("CreateFactionName"), "The Iron   Wolves");
    run("varn factionTag IRW");
    EXPECT_EQ(sym("CreateFactionTag"), "IRW");
    run("varn noFaction");
    EXPECT_EQ(sym("MenuFactionCreate"), "1");
    EXPECT_EQ(sym("CreateFactionName"), "");
    EXPECT_EQ(sym("CreateFactionTag"), "");
    // Each of the three commands queues its own refresh of the tag preview, and equal lines are
    // not merged, so three copies are waiting.
    EXPECT_EQ(pendingTexts(), std::vector<std::string>(3, "menucmd UpdateFactionTagPreviewInternal"));
}

// ---------------------------------------------------------------------------
// Account checks and the automatic log-in

TEST_F(VarnCommandTest, LoginAndAccountChecksDriveItemAndSymbol) {
    ASSERT_NO_FATAL_FAILURE(loadAccountAndRoomItems());
    // The check needs a non-empty password and a login that looks like a mail address; "pilot"
    // alone fails. The symbol and the button have to agree in every row.
    struct Case { const char* login; const char* password; const char* ok; };
    const Case cases[] = {
        {"pilot@example.com", "pw", "1"},
        {"pilot@example.com", "", "0"},
        {"pilot", "pw", "0"},
        {"", "pw", "0"},
    };
    for (const Case& c : cases) {
        symSet("OstrelLogin", c.login);
        symSet("OstrelPassword", c.password);
        run("varn loginInfoCheck LoginButton _LoginOk");
        EXPECT_EQ(sym("_LoginOk"), c.ok) << c.login << " / " << c.password;
        EXPECT_EQ(itemEnabled("LoginButton"), std::string(c.ok) == "1") << c.login;
    }
    // A missing item: only the symbol.
    symSet("OstrelLogin", "pilot@example.com");
    symSet("OstrelPassword", "pw");
    // The item is optional: the result symbol is still written when no menu item has the given
    // name.
    run("varn loginInfoCheck NoSuchButton _LoginOk");
    EXPECT_EQ(sym("_LoginOk"), "1");
    EXPECT_EQ(findMenuItemByName("NoSuchButton"), nullptr);

    // The agree symbol tells whether consent is still needed, so "1" blocks the button and "0"
    // lets it through. "ThirteenChars" is 13 letters long and is refused although it holds nothing
    // but letters.
    struct Create { const char* agree; const char* user; const char* ok; };
    for (const Create& c : {Create{"0", "Pilot7", "1"}, Create{"1", "Pilot7", "0"}, Create{"0", "P!", "0"},
                            Create{"0", "ThirteenChars", "0"}}) {
        symSet("OstrelCreateAccountNeedAgree", c.agree);
        symSet("OstrelUsername", c.user);
        run("varn createAccountInfoCheck CreateButton _CreateOk");
        EXPECT_EQ(sym("_CreateOk"), c.ok) << c.agree << " " << c.user;
        EXPECT_EQ(itemEnabled("CreateButton"), std::string(c.ok) == "1") << c.user;
    }

    // The first argument names the symbol that holds the referrer, not the name itself. This check
    // has no result symbol and shows its answer only through the button.
    symSet("_Referrer", "Friend1");
    run("varn referredByCheck _Referrer ReferButton");
    EXPECT_TRUE(itemEnabled("ReferButton"));
    symSet("_Referrer", "no way");
    run("varn referredByCheck _Referrer ReferButton");
    EXPECT_FALSE(itemEnabled("ReferButton"));
}

TEST_F(VarnCommandTest, AutoLoginUsesTheHeldCredentialsOnce) {
    // Switched on first, because a log-in with held credentials turns it off. While it stays on,
    // no log-in was started.
    backendSetRemember(true);
    run("varn autoLogin");   // nothing held
    EXPECT_TRUE(backendRemembersLogin()) << "nothing held: the choice stays";
    EXPECT_TRUE(pendingLines().empty());

    autoLoginSetCredentials("pilot@example.com", "s3cret");
    run("varn autoLogin");
    EXPECT_FALSE(backendRemembersLogin()) << "a log-in from the command line is never kept";
    EXPECT_EQ(sym("OstrelLogin"), "pilot@example.com");
    EXPECT_EQ(sym("OstrelPassword"), "s3cret");
    // The command only fills the two symbols and queues the menu's log-in, which reads them when
    // it runs. The held credentials are already given up at this point.
    EXPECT_EQ(pendingTexts(), std::vector<std::string>{"menucmd DoLogin"});
    EXPECT_FALSE(autoLoginPending());

    // The password stays in memory: never persisted, journalled or printed.
    EXPECT_FALSE(addRegSym("OstrelPassword"));
    EXPECT_FALSE(symIsPersisted("OstrelPassword"));
    EXPECT_FALSE(symJournalAdd(nameHash("OstrelPassword")));
    // With the debug log off, symPrint might report nothing at all and the search below would pass
    // for the wrong reason. The former setting is put back straight afterwards.
    const bool logWas = consoleDebugLogEnabled();
    setConsoleDebugLog(true);
    clearConsoleReports();
    symPrint("OstrelPassword");
    setConsoleDebugLog(logWas);
    EXPECT_EQ(lastConsoleReport().find("s3cret"), std::string::npos);

    script_test::drainPending();
    // Turned on again after the first log-in switched it off. It stays on only if the second call
    // finds no credentials.
    backendSetRemember(true);
    run("varn autoLogin");   // the credentials were used up
    EXPECT_TRUE(backendRemembersLogin());
    EXPECT_TRUE(pendingLines().empty());
}

// ---------------------------------------------------------------------------
// Services reached by name

TEST_F(VarnCommandTest, AddEventPutsAScriptedEntryAtTheFrontOfTheFeed) {
    struct Case {
        const char* line;
        int         kind;
        const char* textA;
        const char* textB;
    };
    // The two texts are optional and become empty when left out. Quotes keep the trailing blank of
    // "Now: ", and the second text is stored as the name given, not as something looked up.
    const Case cases[] = {
        {"varn addEvent 4 Alpha", 4, "Alpha", ""},
        {"varn addEvent 6 \"Now: \" Feed_Key", 6, "Now: ", "Feed_Key"},
        {"varn addEvent 2", 2, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Cleared for each line, so that entry 0 is the one this line added and the size check can
        // expect exactly one.
        eventFeedResetForTest();
        run(c.line);
        ASSERT_EQ(eventFeedEntries().size(), 1u);
        const EventFeedEntry& entry = eventFeedEntries()[0];
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.team, 0) << "scripts add for team 0";
        EXPECT_EQ(entry.textA, c.textA);
        EXPECT_EQ(entry.textB, c.textB);
    }
}

TEST_F(VarnCommandTest, TheEventFeedTakesNothingWhileNothingIsDrawn) {
    const uint32_t saved = getSessionFlags();
    // The case without flags comes last and shows that the same line does add an entry when
    // drawing is on. Otherwise an empty feed could also mean that the line is wrong.
    for (uint32_t flags : {kSessionNoDraw, kSessionSkipping, 0u}) {
        eventFeedResetForTest();
        setSessionFlags(flags);
        // The command still succeeds while nothing is drawn. Only the feed drops the entry, so a
        // script does not see an error.
        EXPECT_TRUE(consoleExecute("varn addEvent 4 Alpha"));
        EXPECT_EQ(eventFeedEntries().size(), flags == 0 ? 1u : 0u) << flags;
    }
    setSessionFlags(saved);
}

TEST_F(VarnCommandTest, ServiceSubCommandsReachTheirOperations) {
    ASSERT_NO_FATAL_FAILURE(loadAccountAndRoomItems());
    run("varn PN_Version 12");
    EXPECT_EQ(sym("PN_Version"), "12");
    EXPECT_EQ(sym("VersionRefreshes"), "1") << "the version's items show it";
    EXPECT_EQ(sym("RoomRefreshes"), "0");
    // Takes no argument: the number is part of the sub-command's name.
    run("varn setFortPfx45");
    EXPECT_TRUE(fortressEffectVariant());
    run("varn connected");
    EXPECT_EQ(sym("_Connected_"), "1");
}

// The economy sub-commands reach the players: the fortress event heals and
// pays, the experience event awards every player with a craft, and the
// three modifiers change the team's generation, the command-point cap and
// the income paid once a second.
TEST_F(VarnCommandTest, EconomySubCommandsReachThePlayers) {
    inGame = true;
    inRealMatch = true;
    // A player built by hand with just what the events look at: it exists, belongs to alliance bit
    // 1, has a started record and, below, a craft.
    CPlayer* player = createPlayer();
    player->exists = true;
    player->allianceMask = 1;
    player->record.Start(0, 1, player, 0.0f);
    auto craft = std::make_unique<CVarnTitan>(player);
    // The player only borrows the craft, and the unique_ptr frees it at the end of the test. The
    // pointer is cleared before that, because TearDown destroys the players later.
    player->craft = craft.get();
    CFortress fortress(0);

    struct Case {
        const char* line;
        float       missing;
        float       healed;
        int         credits;
        float       secondsLeft;
    };
    // The event heals first and pays for what was not needed. Of 500 points 100 are used, and the
    // 400 left over are 80 percent, so 800 of the 1000 credits are paid. A positive /over puts
    // everything off for that many seconds; without a value, or with a negative one, the event
    // happens at once.
    const Case cases[] = {
        {"varn fortHealAndCreditsEvent 500 1000", 100.0f, 100.0f, 800, 0.0f},
        {"varn fortHealAndCreditsEvent 500 1000 /over 3", 100.0f, 0.0f, 0, 3.0f},
        {"varn fortHealAndCreditsEvent 500 1000 /over", 100.0f, 100.0f, 800, 0.0f},
        {"varn fortHealAndCreditsEvent 500 1000 /over -2", 100.0f, 100.0f, 800, 0.0f},
    };
    for (const Case& c : cases) {
        resetMatchEconomy();
        fortress.hitPoints = fortress.maxHitPoints - c.missing;
        fortress.healSteps = 0;
        player->credits = 0;
        run(c.line);
        // Healing is spread over steps and not added to hitPoints at once, so the total promised
        // is the size of a step times the number of steps.
        EXPECT_NEAR(fortress.healPerStep * static_cast<float>(fortress.healSteps), c.healed, 1e-3f) << c.line;
        EXPECT_EQ(player->credits, c.credits) << c.line;
        EXPECT_EQ(matchEconomy().fortEventSecondsLeft, c.secondsLeft) << c.line;
    }

    run("varn allXPEvent 250");
    EXPECT_EQ(player->record.counters[kStatXPAward], 1);
    EXPECT_EQ(player->record.experience, 250);

    // The cap is the craft definition's points plus the modifier, 50 + 4. The modifier does not
    // overwrite the definition.
    player->def.CommandPoints = 50.0f;
    run("varn commandPointMod set 4");
    EXPECT_EQ(player->CommandPointCap(), 54);
    run("varn powerGenMod set 7.5");
    // The modifier reaches the player's own figure only when the team's power is worked out again.
    player->UpdateTeamPower();
    EXPECT_EQ(player->powerGen, 7.5f);
    run("varn creditsIncomeMod set 9");
    player->credits = 0;
    // One step short of 60, so that a single update makes the once-a-second income due. From 0 the
    // update would pay nothing yet.
    stepCounter = 59;
    matchStateUpdate(1.0f / 60.0f);
    EXPECT_EQ(player->credits, 9);
    stepCounter = 0;
    player->craft = nullptr;
    resetMatchEconomy();
    inGame = false;
    inRealMatch = false;
}

// ---------------------------------------------------------------------------
// Creeps and survival waves: the lines reach the creeps functions

TEST_F(VarnCommandTest, ComputeSubCommandsReachTheWaveFunctions) {
    // Two units, a wave number of 4 and, in the next symbol, a size of 3. Wave 2 picks B and the
    // range from 1 to 3 picks A, and the final total of 12 is 4 x 3.
    symSet("CSWaveProgT0", "/unit A /unit B /unitWaveMod 2 /waveNum 4");
    symSet("CSWaveSizeT0", "3");
    run("varn compute survivalInfNext 2");
    EXPECT_EQ(sym("CSWaveUnitT0"), "B");
    EXPECT_EQ(sym("CSWaveMaxT0"), "4");
    run("varn compute survivalInfRange 1 3");
    EXPECT_EQ(sym("CSWaveUnitT0"), "A");
    run("varn compute survivalinf");
    EXPECT_EQ(sym("S_DCount_ForInf"), "12");
    EXPECT_EQ(sym("S_Total"), "/12");
}

TEST_F(VarnCommandTest, WaveNumbersReachTheWaveFunctionsUnchanged) {
    // The count is the wave itself (divisor 1, bounds wide apart), so the
    // count shows which wave number arrived.
    symSet("CSWaveProgT0", "/waveMinMaxDiv -100 100 1");
    struct Case { const char* line; const char* count; };
    // Zero and negative waves must arrive as they are, neither refused nor raised to 1. With a
    // range the later wave shows in the count: -5 to -2 gives -2, and 4 to 9 gives 9.
    const Case cases[] = {
        {"varn compute survivalInfNext 7", "7"},
        {"varn compute survivalInfNext -3", "-3"},
        {"varn compute survivalInfNext 0", "0"},
        {"varn compute survivalInfRange -5 -2", "-2"},
        {"varn compute survivalInfRange 4 9", "9"},
    };
    for (const Case& c : cases) {
        run(c.line);
        EXPECT_EQ(sym("CSWaveMaxT0"), c.count) << c.line;
    }
}

TEST_F(VarnCommandTest, SpawnCreepReachesTheSpawner) {
    ensurePlayerCount(1);
    playerAt(1)->SetExists(true);
    run("varn spawnCreep 1 10 0 0 /type 1");
    // Queues nothing, so the size check below finds only the line from slot 1.
    run("varn spawnCreep 4 10 0 0");   // no such slot
    const auto lines = pendingTexts();
    ASSERT_EQ(lines.size(), 1u);
    // Only the start of the line and its team are compared, which leaves the rest of the spawn
    // line free to vary.
    EXPECT_EQ(lines[0].rfind("spawn ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("/team 1"), std::string::npos) << lines[0];

    script_test::drainPending();
    run("varn genCreep");   // no target object
    EXPECT_TRUE(pendingLines().empty());

    // With a placed object as the line's target, its team spawns there.
    CPhysObj* post = new CPhysObj(false);
    // The command takes both the team and the place from its target object, so they are set before
    // it runs.
    post->team = 1;
    post->SetPosition({0.0f, 5.0f, 0.0f});
    // Calls the console directly, because the fixture's run() passes no target object.
    consoleExecute("varn genCreep", post);
    const auto generated = pendingTexts();
    ASSERT_EQ(generated.size(), 1u);
    EXPECT_EQ(generated[0].rfind("spawn ", 0), 0u) << generated[0];
    EXPECT_NE(generated[0].find("/team 1"), std::string::npos) << generated[0];
    delete post;
}

// ---------------------------------------------------------------------------
// Level state controller

TEST_F(VarnCommandTest, LevelStateControllerIsMadeOnceAndTriggered) {
    ASSERT_NO_FATAL_FAILURE(script_test::mountScripts({
        {"data/stateControllers/VarnLevelTest.txt",
         "StateController VarnLevelTest {\n"
         "    State initial {\n"
         "    }\n"
         "    State Init {\n"
         "        Do [immediate] \"sym set _InitRan yes\"\n"
         "    }\n"
         "    State Boom {\n"
         "        Do [immediate] \"sym set _Boom yes\"\n"
         "    }\n"
         "}\n"},
    }));
    // Making the controller also triggers its Init state at once, which is why _InitRan is set
    // without a further command.
    run("varn setLevelStateController VarnLevelTest");
    ASSERT_NE(levelStateController, nullptr);
    CStateController* first = levelStateController;
    ASSERT_NE(first->CurrentState(), nullptr);
    // Init ran its action, yet the current state is still "initial": triggering a state does not
    // move the controller into it.
    EXPECT_EQ(first->CurrentState(), first->FindState(nameHash("initial")));
    EXPECT_EQ(sym("_InitRan"), "yes");

    // Changed by hand so that a second run of Init would show, because it would write "yes" again.
    symSet("_InitRan", "again?");
    run("varn setLevelStateController VarnLevelTest");   // one is held: nothing
    EXPECT_EQ(levelStateController, first);
    EXPECT_EQ(sym("_InitRan"), "again?");

    run("varn doLevelState Boom");
    EXPECT_EQ(sym("_Boom"), "yes");
}

// ---------------------------------------------------------------------------
// Fortify set-up

TEST_F(VarnCommandTest, FortifyLocationsGoToTheTeamsComputerPlayersInTurn) {
    // The catalogue has to be loaded first, since the type ids and the lookup of the names in the
    // level text depend on it.
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogue("fortify.txt"));
    const int turretId = test_units::typeId("Turret");
    const int wallId = test_units::typeId("Wall");

    // Slots 0-3: teams 0, 1, 0, 1; slots 1, 2 and 3 are computer players.
    for (int slot = 0; slot < 4; ++slot) {
        CPlayer* player = createPlayer();
        player->SetExists(true);
        player->team = slot % 2;
        // Slot 0 stays without AI settings or a controller. It stands for a human player, who must
        // get no notices.
        if (slot == 0) continue;
        player->aiSettings = new CVarnAIInfo();
        player->aiSettings->fortifyFitnessWeightMult = 1.0f;
        player->aiController = new CAIController(player, player->aiSettings);
    }
    CScriptFile file;
    // Each line gives the team, the position, one more number and an optional unit name. The x
    // values are all different, so a notice can be traced back to its line by x alone.
    const std::string level = "gamelocations {\n"
                              "gl 1 0 0 0 1 Turret\n"
                              "gl 1 5 0 0 1\n"          // no name
                              "gl 1 6 0 0 1 Ghost\n"    // not a unit type
                              "gl 1 10 0 0 1 Wall\n"
                              "gl 0 15 0 0 1 Turret\n"  // the other team's
                              "gl 1 20 0 0 1 Turret\n"
                              "gl 1 30 0 0 1 Turret\n"  // a free pad of the team covers it
                              "gl 1 40 0 0 1 Wall\n"    // only the other team's pad is near
                              "gl 1 50 0 0 1 Turret\n"  // only a landing pad of the team is near
                              "gl 1 60 0 0 1 Wall\n"    // the team's core pad is taken
                              "}\n";
    file.OpenBuffer(level.data(), static_cast<int>(level.size()));
    LevelObjectList signals, children;
    readLevelFile(file, signals, children);
    // The reader keeps all ten lines, also the nameless one and the one with the unknown type.
    // Leaving those out is the command's work and not the reader's.
    ASSERT_EQ(gameLocations().size(), 10u);
    // Only a free core pad of the team covers a location.
    CPad* ownPad = new CPad(kPadKindCore, 1);
    ownPad->SetPosition({31.0f, 1.0f, 0.0f});
    // Each of the other three pads misses exactly one condition: this one is near x 40 but of the
    // wrong team, the next is not a core pad, and the last is occupied. The locations beside them
    // must still be handed out.
    CPad* otherPad = new CPad(kPadKindCore, 0);
    otherPad->SetPosition({41.0f, 0.0f, 0.0f});
    CPad* landingPad = new CPad(kPadKindPad, 1);
    landingPad->SetPosition({51.0f, 0.0f, 0.0f});
    CPad* takenPad = new CPad(kPadKindCore, 1);
    takenPad->SetPosition({60.0f, 1.0f, 0.0f});
    CUnit* parked = new CUnit(turretId, 1);
    Vec3 latchPoint;
    // Latching a unit is what makes the pad taken. If this failed, the pad would cover the
    // location at x 60 and the lists below would be wrong for another reason.
    ASSERT_TRUE(takenPad->Latch(parked, latchPoint, 1, false));

    // Reduces a player's notices to pairs of x and unit type, in the order they arrived. It reads
    // aiController without a null check, so it may be used for slots 1 to 3 only.
    auto notes = [](int slot) {
        std::vector<std::pair<float, int>> out;
        for (const SAINotice& n : playerAt(slot)->aiController->notices) {
            EXPECT_EQ(n.order, 2);
            out.push_back({n.position.x, n.unitType});
        }
        return out;
    };

    preGameSeconds = 0.0f;   // only during the pre-game countdown
    run("varn aiFortifySetup 1");
    EXPECT_TRUE(notes(1).empty());
    EXPECT_TRUE(notes(3).empty());

    preGameSeconds = 10.0f;
    run("varn aiFortifySetup 1");
    // Six locations remain, at x 0, 10, 20, 40, 50 and 60, and they go to slots 1 and 3 by turns.
    // Those passed over use up no turn: 20 goes to slot 1 although three unusable lines and one of
    // the other team's stand before it.
    EXPECT_EQ(notes(1), (std::vector<std::pair<float, int>>{{0.0f, turretId}, {20.0f, turretId}, {50.0f, turretId}}));
    EXPECT_EQ(notes(3), (std::vector<std::pair<float, int>>{{10.0f, wallId}, {40.0f, wallId}, {60.0f, wallId}}));
    EXPECT_TRUE(notes(2).empty());

    // The old notices stay, so an unchanged size of 3 shows that nothing was added.
    run("varn aiFortifySetup 2");   // a team without computer players: nothing
    EXPECT_EQ(notes(1).size(), 3u);

    delete ownPad;
    delete otherPad;
    delete landingPad;
    delete takenPad;
    delete parked;
}

}  // namespace
