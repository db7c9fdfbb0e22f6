// The game object's own operations: the chat word masks, the stat table,
// named game objects, pause requests, the game camera and its switch blend,
// HUD anchors and conditions, room limits, map-load requests, player-slot
// removal, the store hooks and the contact callbacks it hands to physics.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoAsyncWait.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoPlayerCheck.h"
#include "game/frontend/progression.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoPhysContacts.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/hudServices.h"
#include "game/frontend/lobbyFrame.h"
#include "game/frontend/minimap.h"
#include "game/frontend/social.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/online/matching.h"
#include "tests/support/walletFeed.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/playerFixtures.h"

namespace {

// Fixture for the game object's tests: one CGameApp plus the global state its operations read and
// write, such as players, session flags, the symbol table, queued console lines and the input
// mode. A test arranges those globals, calls the app directly or through a console line, then
// checks the return value, the symbols or the queued lines. Anything a test changes outside what
// reset() covers it has to put back itself, as the tests using packs, the minimap or physics do.
class GameAppSlots : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Runs before and after each test, so neither state left by an earlier suite nor state left by
    // this one leaks across. gtest builds a new fixture object per test, which renews app, but the
    // globals outlive it and have to be rewound by hand.
    void reset() {
        destroyAllPlayers();
        matchStateReset();
        setSessionFlags(0);
        setNetLocalPlayerIndex(0);
        unitTypeTableResetForTest();
        progressionResetForTest();
        socialResetForTest();
        walletFeedReset();
        menuFocusReset();
        setInputUsingMouseKeyboard(true);
        script_test::drainPending();
        symTableReset();
        clearConsoleReports();
        app.pauseLevel = 0;
    }

    // Slots 0 .. count-1 exist.
    static void players(int count) {
        // createPlayer() takes no slot number, so the slots follow from the order of the calls on
        // a table that reset() has emptied. A test that wants a fresh set later calls
        // destroyAllPlayers() first.
        for (int i = 0; i < count; ++i)
            createPlayer()->SetExists(true);
    }

    CGameApp app;
};

// The texts of the console lines waiting to run, in queue order. Tests call drainPending() between
// steps so that each check sees only the lines its own step queued.
std::vector<std::string> pending() {
    std::vector<std::string> lines;
    for (const auto& p : script_test::pendingLines())
        lines.push_back(p.text);
    return lines;
}

// ---------------------------------------------------------------------------
// Chat word masks

TEST_F(GameAppSlots, TheWordMaskListStartsWithElevenWordsAndCanBeChanged) {
    const std::vector<std::string>& builtIn = builtInChatMaskWords();
    ASSERT_EQ(builtIn.size(), 11u);
    EXPECT_EQ(app.GetChatMaskWords(), builtIn);

    app.AddChatMaskWord("gank");
    // The empty and the null word are dropped without an entry: 11 built-in words plus "gank" make
    // 12.
    app.AddChatMaskWord("");
    app.AddChatMaskWord(nullptr);
    ASSERT_EQ(app.GetChatMaskWords().size(), 12u);
    EXPECT_EQ(app.GetChatMaskWords().back(), "gank");
    app.ClearChatMaskWords();
    EXPECT_TRUE(app.GetChatMaskWords().empty());
}

TEST_F(GameAppSlots, ChatLinesAreMaskedOnlyWithTheFilterOn) {
    // With the built-in words gone, "gank" is the only word that can cause masking below.
    app.ClearChatMaskWords();
    app.AddChatMaskWord("gank");
    const std::string line = "Pilot: no GANK please";
    std::string text = line;
    // The second argument does not switch the filter: the same call leaves the line alone here and
    // masks it once badLanguageFilter is set.
    app.DecorateChatText(text, true);
    EXPECT_EQ(text, line) << "filter off";

    matchToggles.badLanguageFilter = true;
    app.DecorateChatText(text, true);
    // Masking replaces character for character, so the length stays. "Pilot: no " is 10 characters
    // long, which puts the word at 10 to 13 and the untouched rest at 14. The word was added in
    // lower case and still matches "GANK".
    ASSERT_EQ(text.size(), line.size());
    EXPECT_EQ(text.substr(0, 10), "Pilot: no ");
    // Only the set of mask characters is pinned, not which one stands at which place.
    EXPECT_EQ(text.substr(10, 4).find_first_not_of("*!@#"), std::string::npos) << text;
    EXPECT_EQ(text.substr(14), " please");

    // A line longer than 255 characters is masked to its end and keeps it.
    std::string longLine = std::string(300, 'a') + " gank";
    app.DecorateChatText(longLine, false);
    // 300 letters, a blank and 4 masked characters make 305. The word begins at index 301, well
    // past the 255 mark, so a mask that stopped there would leave it readable.
    ASSERT_EQ(longLine.size(), 305u);
    EXPECT_EQ(longLine.find("gank"), std::string::npos);
    EXPECT_EQ(longLine.substr(0, 301), std::string(300, 'a') + " ");
}

// ---------------------------------------------------------------------------
// Stat table

TEST_F(GameAppSlots, TheStatTableNamesKeysAndSymbols) {
    // Valid indexes run from 0 to 131. The rows take in both ends and the first index beyond each,
    // where the answer is an empty string and not null, so callers can use the result unchecked.
    // Key and symbol may differ, as at 0 and 5, and an entry can hold "_" for both.
    EXPECT_EQ(app.GetStatCount(), 132);
    const struct { int index; const char* key; const char* symbol; } rows[] = {
        {0, "StatUsername", "P_Name"},
        {1, "StatReferredBy", "StatReferredBy"},
        {2, "_", "_"},
        {5, "StatPreferredQuorvel", "StatPrefQV"},
        {58, "StatVarnDamageDealt", "StatVarnDamageDealt"},
        {127, "Statmax_FoodP", "Statmax_FoodP"},
        {131, "_", "_"},
        {-1, "", ""},
        {132, "", ""},
    };
    for (const auto& r : rows) {
        EXPECT_STREQ(app.GetStatKey(r.index), r.key) << r.index;
        EXPECT_STREQ(app.GetStatSymbol(r.index), r.symbol) << r.index;
    }
}

// ---------------------------------------------------------------------------
// Objects, match flags, pause

TEST_F(GameAppSlots, PBaseAndADigitNamesTheFortressOfThatTeam) {
    // Constructing a fortress with its team number is enough for the lookup to find it; nothing
    // else registers it here.
    CFortress team1(1);
    CFortress team3(3);
    // The name must be "pBase" and exactly one digit, case ignored. "pBase2" is well formed but
    // team 2 has no fortress, "pBase31" has a digit too many, and "tower" does not have the form
    // at all; each gives null.
    const struct { const char* name; CPhysObj* found; } cases[] = {
        {"pBase3", &team3}, {"PBASE1", &team1}, {"pBase2", nullptr}, {"pBase", nullptr},
        {"pBase31", nullptr}, {"Base3", nullptr}, {"tower", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app.FindNamedGameObject(c.name), c.found) << c.name;
    EXPECT_EQ(app.FindNamedGameObject(nullptr), nullptr);
}

TEST_F(GameAppSlots, MatchFlagsAndModeQueries) {
    for (const bool over : {false, true}) {
        matchOver = over;
        EXPECT_EQ(app.IsMatchOver(), over);
        EXPECT_EQ(app.IsMatchOverToo(), over);
    }
    for (const int mode : {0, 1, 2, 5, 8}) {
        GameMode = mode;
        EXPECT_TRUE(app.MatchesGameMode(0)) << "current mode " << mode;
        // Mode 0 matches whatever mode is current, and the other modes asked for here do not
        // match, even when they are the current one: with GameMode 5, MatchesGameMode(5) is false.
        // For current mode 0 the question is put with 1, since 0 would match.
        EXPECT_FALSE(app.MatchesGameMode(mode == 0 ? 1 : mode)) << "current mode " << mode;
    }
}

TEST_F(GameAppSlots, PauseRequestsNeedALocalPlayerAndNeverGoBelowZero) {
    app.RequestPause(true);
    EXPECT_EQ(app.pauseLevel, 0) << "no local player";
    players(1);
    app.RequestPause(true);
    app.RequestPause(true);
    EXPECT_EQ(app.pauseLevel, 2);
    // Requests are counted, so two pauses need two releases. Four releases take the level from 2
    // to 1 to 0, and the last two leave it at 0; a negative level would swallow the next pause
    // request.
    for (int i = 0; i < 4; ++i)
        app.RequestPause(false);
    EXPECT_EQ(app.pauseLevel, 0);
}

// The "pausegame" line reaches the same request, so a script cannot pause a
// game that has no local player.
TEST_F(GameAppSlots, PauseGameLinesAreRequestsOfTheGameObject) {
    consoleExecute("pausegame 1");
    EXPECT_EQ(app.pauseLevel, 0) << "no local player";
    players(1);
    consoleExecute("pausegame 1");
    consoleExecute("pausegame 1");
    EXPECT_EQ(app.pauseLevel, 2);
    consoleExecute("pausegame 0");
    EXPECT_EQ(app.pauseLevel, 1);
}

TEST_F(GameAppSlots, OnlyUnitsOfAWalkableTypeAreWalkable) {
    // A fatal failure inside the helper ends only the helper. The wrapper ends the test as well,
    // so the type ids below are not looked up in a catalogue that failed to load.
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogue("walkable.txt"));
    const int tank = test_units::typeId("Tank");
    const int bridge = test_units::typeId("Bridge");
    CUnit tankUnit(tank, 0);
    CUnit bridgeUnit(bridge, 0);
    // Type 99 is not in the catalogue. The query must answer false for such a unit, as it does for
    // an object that is no unit and for null.
    CUnit unknownUnit(99, 0);
    CFortress fortress(0);
    EXPECT_TRUE(app.IsWalkableUnit(&bridgeUnit));
    EXPECT_FALSE(app.IsWalkableUnit(&tankUnit));
    EXPECT_FALSE(app.IsWalkableUnit(&unknownUnit));
    EXPECT_FALSE(app.IsWalkableUnit(&fortress));
    EXPECT_FALSE(app.IsWalkableUnit(nullptr));
    // reset() does not unmount packs, so the test does it before the next one runs.
    unmountAllPacks();
}

// ---------------------------------------------------------------------------
// The game camera

TEST_F(GameAppSlots, TheCameraFollowsAnExistingWatchedPlayer) {
    CGameCameraPose pose;
    EXPECT_FALSE(app.UpdateGameCamera(pose)) << "no players";

    players(3);
    CVarnTitan craft0(playerAt(0));
    craft0.SetPosition({10.0f, 0.0f, 0.0f});
    playerAt(0)->craft = &craft0;
    watchedPlayer = 7;
    ASSERT_TRUE(app.UpdateGameCamera(pose));
    EXPECT_EQ(watchedPlayer, 0) << "a slot that does not exist is replaced by slot 0";
    EXPECT_EQ(pose.lookAt.x, 10.0f);

    // Slots 1 and 2 still exist, yet there is no camera: the fallback goes to slot 0 alone and
    // does not look for another player.
    playerAt(0)->SetExists(false);
    EXPECT_FALSE(app.UpdateGameCamera(pose));
}

TEST_F(GameAppSlots, SwitchingPlayersBlendsFromThePreviousCamera) {
    players(2);
    CVarnTitan craft0(playerAt(0));
    CVarnTitan craft1(playerAt(1));
    craft0.SetPosition({0.0f, 0.0f, 0.0f});
    craft1.SetPosition({30.0f, 0.0f, 0.0f});   // under 35 units: a blend, not a cut
    playerAt(0)->craft = &craft0;
    playerAt(1)->craft = &craft1;

    // The switch from slot 0 to slot 1 is what starts the blend; spectatorCamera.previousWatched
    // holds the old slot until the blend is over and is negative from then on.
    setWatchedPlayer(1);
    CGameCameraPose pose;
    ASSERT_TRUE(app.UpdateGameCamera(pose));
    // (The follow camera keeps the eye inside the level's camera bounds,
    // whose default minimum is the smallest positive float.)
    EXPECT_NEAR(pose.lookAt.x, 0.0f, 1e-6f) << "the blend starts on the previous player";
    // Starts at 1 because the update above was already the first call of the blend. The limit of
    // 1000 keeps a blend that never finishes from hanging the test.
    int calls = 1;
    while (spectatorCamera.previousWatched >= 0 && calls < 1000) {
        const float before = pose.lookAt.x;
        app.UpdateGameCamera(pose);
        // The aim may rest or move towards the new player, but must not swing back.
        EXPECT_GE(pose.lookAt.x, before);
        ++calls;
    }
    // Half a turn is about 3.1416. 89 steps of 0.035 come to 3.115 and 90 come to 3.15, so the
    // 90th call is the one that passes the end. A change to the step changes this count.
    EXPECT_EQ(calls, 90) << "half a turn in steps of 0.035";
    app.UpdateGameCamera(pose);
    // Compared exactly: once the blend is over, the aim is the craft's own position and no longer
    // a mix of two.
    EXPECT_EQ(pose.lookAt.x, 30.0f);

    // A previous player that leaves ends the blend at once.
    setWatchedPlayer(0);
    // The blend back to slot 0 has only been requested when slot 1 goes. The next update has to
    // drop the previous player and show slot 0 at its full position, rather than start from a
    // player that no longer exists.
    playerAt(1)->SetExists(false);
    app.UpdateGameCamera(pose);
    EXPECT_EQ(spectatorCamera.previousWatched, -1);
    EXPECT_NEAR(pose.lookAt.x, 0.0f, 1e-6f);
}

TEST_F(GameAppSlots, TheCraftPositionIsThatOfTheActiveCraft) {
    Vec3 position = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(app.GetPlayerCraftPosition(0, position));
    players(2);
    EXPECT_FALSE(app.GetPlayerCraftPosition(1, position)) << "no craft";
    CVarnTitan primary(playerAt(1));
    CVarnTitan second(playerAt(1), true);
    primary.SetPosition({1.0f, 2.0f, 3.0f});
    second.SetPosition({4.0f, 5.0f, 6.0f});
    playerAt(1)->craft = &primary;
    ASSERT_TRUE(app.GetPlayerCraftPosition(1, position));
    EXPECT_EQ(position.x, 1.0f);
    // From here the player has two craft. The second one counts as active while it is set, so the
    // x read below is 4 and not the primary's 1.
    playerAt(1)->secondCraft = &second;
    watchedPlayer = 1;
    // Index -1 stands for the watched player, which is slot 1 here.
    ASSERT_TRUE(app.GetPlayerCraftPosition(-1, position));
    EXPECT_EQ(position.x, 4.0f);
    EXPECT_FALSE(app.GetPlayerCraftPosition(5, position));
}

// ---------------------------------------------------------------------------
// HUD

TEST_F(GameAppSlots, HudAnchorsOfBuildTabsAndLocationPins) {
    // x and y go in as the element's own position and come out adjusted. A name the resolver does
    // not know, or a build tab without a local player, returns true and leaves them as they were.
    float x = 10.0f;
    float y = 20.0f;
    EXPECT_TRUE(app.ResolveHudAnchor("bt0", x, y)) << "no local player";
    EXPECT_EQ(y, 20.0f);
    EXPECT_TRUE(app.ResolveHudAnchor("somethingElse", x, y));
    EXPECT_EQ(x, 10.0f);

    players(2);
    CBuildEntry front = test_players::buildEntry(1, 0, 3.0f);
    front.total = 3.0f;
    front.tab = 1;
    CBuildEntry waiting = front;
    waiting.tab = 0;
    // The front entry is on tab 1 and the one behind it on tab 0. So "bt1" keeps y at 20, "bt0"
    // goes from 20 to 4, and "bt2", with no entry in the queue, returns false.
    playerAt(0)->buildQueue = {front, waiting};
    EXPECT_TRUE(app.ResolveHudAnchor("bt1", x, y));
    EXPECT_EQ(y, 20.0f) << "the front tab stays";
    EXPECT_TRUE(app.ResolveHudAnchor("bt0", x, y));
    EXPECT_EQ(y, 4.0f) << "a tab waiting behind the front moves up 16";
    EXPECT_FALSE(app.ResolveHudAnchor("bt2", x, y));

    // A stale pin clears the slot's pin symbols.
    CVarnTitan craft(playerAt(1));
    craft.markerScreenPos[0] = 300.0f;
    craft.markerScreenPos[1] = 200.0f;
    craft.markerVisible = 1;
    playerAt(1)->craft = &craft;
    symSet("P_LocPin1", "1");
    symSet("P_Loc1", "1");
    // The craft's marker is visible, but the player has no pin set, so the request fails and both
    // symbols go from "1" to "0". The "pn:" request below fails too.
    EXPECT_FALSE(app.ResolveHudAnchor("os:1", x, y));
    EXPECT_EQ(script_test::sym("P_LocPin1"), "0");
    EXPECT_EQ(script_test::sym("P_Loc1"), "0");
    EXPECT_FALSE(app.ResolveHudAnchor("pn:1", x, y));

    playerAt(1)->locPinSet = true;
    // Stamping the pin with the current step makes it fresh. The anchor then takes the craft's
    // marker position, 300 and 200, in place of the values passed in.
    playerAt(1)->lastLocPinFrame = stepCounter;
    EXPECT_TRUE(app.ResolveHudAnchor("os:1", x, y));
    EXPECT_EQ(x, 300.0f);
    EXPECT_EQ(y, 200.0f);
    // The stale request above set this symbol to "0" and the fresh pin did not raise it again. The
    // "os:" form does not need it, the "pn:" form does.
    EXPECT_FALSE(app.ResolveHudAnchor("pn:1", x, y)) << "\"P_LocPin1\" is not true";
    symSet("P_LocPin1", "1");
    craft.onScreen = 1;
    EXPECT_TRUE(app.ResolveHudAnchor("pn:1", x, y));
}

// "mm:" and a size: the watched craft on a size-by-size minimap of the map
// frame, from its top-left corner, scaled from the menus' canvas to the
// screen (here the same).
TEST_F(GameAppSlots, TheMinimapAnchorFollowsTheWatchedCraft) {
    setScreenSize(1920, 1080);
    players(1);
    CVarnTitan craft(playerAt(0));
    playerAt(0)->craft = &craft;
    watchedPlayer = 0;
    struct Row {
        const char* name;
        Vec3        min, max, at;
        float       dx, dy;
    };
    // World y points up and screen y down, so the map's top-left corner is minimum x with maximum
    // y. On the 240-unit frame a craft at 0, 0 is 120 units from the left and from the top, and
    // 120 / 240 * 100 gives 50 for both offsets. The last frame has a width of 0, by which nothing
    // can be scaled: x and y stay, and the call still returns true.
    const Row rows[] = {
        {"the map's top-left corner", {-120, -120, 0}, {120, 120, 0}, {-120, 120, 0}, 0, 0},
        {"its centre", {-120, -120, 0}, {120, 120, 0}, {0, 0, 0}, 50, 50},
        {"its bottom-right corner", {-120, -120, 0}, {120, 120, 0}, {120, -120, 0}, 100, 100},
        {"a frame without width places nothing", {5, -120, 0}, {5, 120, 0}, {5, 0, 0}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setMinimapExtents(row.min, row.max);
        craft.SetPosition(row.at);
        float x = 10.0f;
        float y = 20.0f;
        EXPECT_TRUE(app.ResolveHudAnchor("mm:100", x, y));
        EXPECT_NEAR(x, 10.0f + row.dx, 1e-4f);
        EXPECT_NEAR(y, 20.0f + row.dy, 1e-4f);
    }
    // The slot must not keep the address of a craft that ends with this test. The minimap frame
    // and the screen size are not among the things reset() rewinds by name, so they are put back
    // here.
    playerAt(0)->craft = nullptr;
    minimapResetForTest();
    viewResetForTest();
}

// The menus hand the draw slot the names their callbacks do not know.
TEST_F(GameAppSlots, TheDrawSlotAnswersForTheGamesDrawNames) {
    MenuTextBlock block;
    // The result tells whether the name is known, not whether anything was drawn: the health bar
    // has no player to show and still returns true. Only the unknown name gives false.
    EXPECT_TRUE(app.DrawMinimap("_HudMiniMap", 0.0f, 0.0f, block));
    EXPECT_TRUE(app.DrawMinimap("_draw_g3x3_healthbar", 0.0f, 0.0f, block)) << "no player: nothing drawn";
    EXPECT_FALSE(app.DrawMinimap("NoSuchDraw", 0.0f, 0.0f, block));
}

// The right mouse button (mask 4) held or released.
void holdSelectButton(bool held) {
    // The state passed is the reverse of the parameter: 0 for a held button, 1 for a released one.
    // Button index 2 is mask 1 << 2, which is 4. The two calls after it drop the press and change
    // marks, so the checks see a steady button and not a fresh click.
    setMenuMouseButton(2, held ? 0 : 1);
    clearMenuMouseEdges();
    clearMenuMouseChangesSeen();
}

// Each name of the "VarnPlayerCheck" value map reaches its own test: the
// arrangement makes that check true; from the plain state (a craft carrying
// nothing, no build tabs, nothing under the mouse) the check is false, or,
// for the two that hold there, false once the craft carries a unit and a
// unit is building.
TEST_F(GameAppSlots, PlayerChecksAnswerByTheirValueMapNames) {
    players(1);
    CVarnTitan craft(playerAt(0));
    playerAt(0)->craft = &craft;
    CUnit ownUnit(99, 0);
    CUnit otherUnit(99, 1);
    struct Case {
        const char*           name;
        std::function<void()> arrange;
        bool                  holdsInPlainState;
    };
    // The lambdas run inside the loop below, while craft and ownUnit still live, so holding them
    // by reference is fine. The last number given to buildEntry tells the two queue checks apart:
    // 2.0 is a unit still building, 0.0 one that is ready. An empty arrangement belongs to a check
    // that already holds in the plain state.
    const Case cases[] = {
        {"ModeAsyncWait",     [] { consoleExecute("timer setAsyncWait 1"); netStateWatch(clockStep()); }, false},
        {"CarryingUnit",      [&craft] { craft.carriedLoad = 1.0f; }, false},
        {"NotCarryingUnit",   [] {}, true},
        {"ReadyToPickupUnit", [this, &ownUnit] { holdSelectButton(true); app.mouseHitObject = &ownUnit; }, false},
        {"ReadyToDropUnit",   [&craft] { holdSelectButton(true); craft.carriedLoad = 1.0f; }, false},
        {"ModeDefault",       [] {}, true},
        {"ModeUnitBuilding",  [] { playerAt(0)->buildQueue = {test_players::buildEntry(0, 0, 2.0f)}; }, false},
        {"ModeUnitReady",     [] { playerAt(0)->buildQueue = {test_players::buildEntry(0, 0, 0.0f)}; }, false},
        {"ToolTipVisible",    [] { setActiveToolTipText("Drop the unit here"); }, false},
        {"BadPing",           [] { lobbyFrameState().slowIndicator = 2.0f; }, false},
        {"LobbyReady",        [] { symSet("P_Rdy0", "1"); }, false},
        {"ModeActiveRegion",  [] { setMouseOverClickable(true); }, false},
    };
    // Undoes what the arrangements set, and runs before and after each one. A new case that
    // touches other state needs its undoing here, or it leaks into the cases that follow: a
    // slowIndicator left at 2.0, for example, would keep "BadPing" true in its negative check.
    const auto plain = [this, &craft] {
        craft.carriedLoad = 0.0f;
        playerAt(0)->buildQueue.clear();
        app.mouseHitObject = nullptr;
        holdSelectButton(false);
        setActiveToolTipText(nullptr);
        setMouseOverClickable(false);
        lobbyFrameState().slowIndicator = 0.0f;
        resetClockForTest();
        symTableReset();
    };
    for (const Case& c : cases) {
        EPlayerCheck check = EPlayerCheck::None;
        ASSERT_TRUE(playerCheckFromName(c.name, check)) << c.name;
        const int value = static_cast<int>(check);
        // The name goes to a value and back, so a map that gave two names the same value would
        // show up here and not as a puzzling condition result below.
        EXPECT_STREQ(playerCheckName(value), c.name);

        plain();
        c.arrange();
        EXPECT_TRUE(app.HudConditionHolds(value)) << c.name;

        plain();
        if (c.holdsInPlainState) {
            // One arrangement serves both checks that hold in the plain state: the load makes
            // "NotCarryingUnit" false, and a hand or queue in use rules out "ModeDefault".
            craft.carriedLoad = 1.0f;
            playerAt(0)->buildQueue = {test_players::buildEntry(0, 0, 2.0f)};
        }
        EXPECT_FALSE(app.HudConditionHolds(value)) << c.name << " without its state";
    }

    // Another team's unit under the mouse is not one to pick up.
    plain();
    // The same steps as in the "ReadyToPickupUnit" case, with only the unit's team changed from 0
    // to 1, so the team alone explains the different answer.
    holdSelectButton(true);
    app.mouseHitObject = &otherUnit;
    EXPECT_FALSE(app.HudConditionHolds(static_cast<int>(EPlayerCheck::ReadyToPickupUnit)));
    plain();
}

// "ToolTipVisible" and "ModeActiveRegion" follow the menu layer's tool-tip
// text and hover flag from frame to frame, with or without a player; with
// pad input neither answers, while the wait, slow-connection and lobby
// checks do not depend on the input mode.
TEST_F(GameAppSlots, ToolTipAndHoverChecksFollowTheMenuState) {
    const int toolTip = static_cast<int>(EPlayerCheck::ToolTipVisible);
    const int hover = static_cast<int>(EPlayerCheck::ModeActiveRegion);
    const int modeDefault = static_cast<int>(EPlayerCheck::ModeDefault);
    // The round without a player has to come first, because the player made in the second round
    // stays until it is destroyed below.
    for (int withPlayer = 0; withPlayer < 2; ++withPlayer) {
        if (withPlayer == 1)
            players(1);
        setActiveToolTipText("Build a tank");
        EXPECT_TRUE(app.HudConditionHolds(toolTip)) << withPlayer;
        setActiveToolTipText("");
        EXPECT_FALSE(app.HudConditionHolds(toolTip)) << "emptied by the next mouse update " << withPlayer;
        setMouseOverClickable(true);
        EXPECT_TRUE(app.HudConditionHolds(hover)) << withPlayer;
        setMouseOverClickable(false);
        EXPECT_FALSE(app.HudConditionHolds(hover)) << withPlayer;
    }
    // "ModeDefault" was only asked with a player in the test above. Without one it still gives way
    // to a visible tool-tip, and null clears the text just as the empty string did.
    destroyAllPlayers();
    setActiveToolTipText("Build a tank");
    EXPECT_FALSE(app.HudConditionHolds(modeDefault)) << "without a player: a tool-tip is showing";
    setActiveToolTipText(nullptr);
    EXPECT_TRUE(app.HudConditionHolds(modeDefault));

    players(1);
    setActiveToolTipText("Build a tank");
    setMouseOverClickable(true);
    lobbyFrameState().slowIndicator = 2.0f;
    // The tool-tip text and the hover flag are both still set, so the input mode alone makes the
    // two checks false. The slow-connection check keeps its answer.
    setInputUsingMouseKeyboard(false);
    EXPECT_FALSE(app.HudConditionHolds(toolTip));
    EXPECT_FALSE(app.HudConditionHolds(hover));
    EXPECT_TRUE(app.HudConditionHolds(static_cast<int>(EPlayerCheck::BadPing)));
    setActiveToolTipText(nullptr);
    setMouseOverClickable(false);
    lobbyFrameState().slowIndicator = 0.0f;

    // The twelve checks named in the test above leave 0 and 13 just outside on either side. Such a
    // value answers false.
    for (int outside : {-1, 0, 13, 99})
        EXPECT_FALSE(app.HudConditionHolds(outside)) << outside;
}

// The chat notices show only while a match is being played and neither the
// session-master nor the lobby-match menu is up; the game's tool-tip toggle
// counts only in a match (the menu backdrop level keeps the tool-tips).
TEST_F(GameAppSlots, ChatNoticesAndToolTipsFollowTheMatch) {
    struct Case {
        const char* what;
        bool        game, realMatch, over, sessionMaster, lobbyMatch;
        bool        notices, toolTips;
    };
    const Case cases[] = {
        {"front end", false, false, false, false, false, false, true},
        {"menu backdrop level", true, false, false, false, false, false, true},
        {"match running", true, true, false, false, false, true, false},
        {"match over", true, true, true, false, false, false, false},
        {"session-master menu up", true, true, false, true, false, false, false},
        {"lobby-match menu up", true, true, false, false, true, false, false},
    };
    // The toggle is off for the whole table, so tool-tips show just in the rows where no real
    // match is loaded. They stay hidden once the match is over, while the chat notices need a
    // match that is still running.
    matchToggles.gameToolTips = false;
    for (const Case& c : cases) {
        inGame = c.game;
        inRealMatch = c.realMatch;
        matchOver = c.over;
        // Forgets the menu entered by the row before. Otherwise the session-master menu would
        // still count as up in the lobby-match row and hide a failure there.
        lobbyFrameResetForTest();
        if (c.sessionMaster) menuEntered("MF_NetGameSessionMaster");
        if (c.lobbyMatch) menuEntered("LobbyMatch");
        EXPECT_EQ(app.ChatShowsInGame(), c.notices) << c.what;
        EXPECT_EQ(app.ShowGameToolTips(), c.toolTips) << c.what;
    }
    inGame = inRealMatch = true;
    matchOver = false;
    matchToggles.gameToolTips = true;
    EXPECT_TRUE(app.ShowGameToolTips()) << "toggle on";
    lobbyFrameResetForTest();
}

// A speaker is ignored when the text after its first blank (a tag or a
// time stamp comes first), or the whole text, is an ignored name, case
// ignored and '?' matching any one character; marked-up text is from an
// ignored player when it holds the name's tag ">name<", case counting.
TEST_F(GameAppSlots, IgnoredSpeakers) {
    socialIgnore("Griefer", false);
    struct Case {
        const char* speaker;
        bool        ignored;
        bool        markedUp;
    };
    // The two columns belong to two separate tests, and no row passes both. "[Blue] The Griefer"
    // fails the first because the text after its first blank is "The Griefer", and "Griefer2"
    // because the whole name has to match. "[Red] <W>griefer</>" fails the second only by its
    // case.
    const Case cases[] = {
        {"Griefer", true, false},
        {"griefer", true, false},
        {"[Blue] Griefer", true, false},
        {"12:01 Griefer", true, false},
        {"[Blue] Gri?fer", true, false},
        {"[Blue] Friend", false, false},
        {"Griefer2", false, false},
        {"[Blue] The Griefer", false, false},
        {"<W>Griefer</>", false, true},
        {"[Red] <W>Griefer</>", false, true},
        {"[Red] <W>griefer</>", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app.IsIgnoredSender(c.speaker), c.ignored) << c.speaker;
        EXPECT_EQ(app.IsChatFromIgnored(c.speaker), c.markedUp) << c.speaker;
    }
    EXPECT_FALSE(app.IsIgnoredSender(nullptr));
    EXPECT_FALSE(app.IsChatFromIgnored(nullptr));
}

// The chat window asks the game object: a line of an ignored sender never
// reaches a window.
TEST_F(GameAppSlots, TheChatDropsLinesOfIgnoredSenders) {
    socialIgnore("Griefer", false);
    struct Case {
        const char* line;
        size_t      posted;
    };
    const Case cases[] = {
        {"[Blue] Griefer: hello", 0},
        {"[Blue] GRIEFER: hello", 0},
        {"[Blue] Friend: hello", 1},
    };
    for (const Case& c : cases) {
        chatLogResetForTest();
        formatChatLine(c.line, kChatGlobal, 0);
        // An accepted line may sit in the delayed list or already be in a window, so both places
        // are added up. The log is reset for each case, which keeps the counts apart.
        size_t posted = delayedChatLines().size();
        for (int w = 0; w < kChatWindowCount; ++w) posted += chatWindow(w).lines.size();
        EXPECT_EQ(posted, c.posted) << c.line;
    }
    chatLogResetForTest();
}

// The shadow extent follows the eye-to-aim distance in a match, to its end
// screen, and never on the menu backdrop level or outside a map session.
TEST_F(GameAppSlots, ShadowsFollowTheAimDistanceOnlyInAMatch) {
    struct Case {
        const char* what;
        bool        game, realMatch, over;
        bool        follows;
    };
    const Case cases[] = {
        {"no map session", false, false, false, false},
        {"menu backdrop level", true, false, false, false},
        {"match running", true, true, false, true},
        {"match won or lost", true, true, true, true},
    };
    for (const Case& c : cases) {
        inGame = c.game;
        inRealMatch = c.realMatch;
        matchOver = c.over;
        EXPECT_EQ(app.ShadowFollowsDistance(), c.follows) << c.what;
        // Asks again through a const reference to the base class. If the signatures drifted apart,
        // the derived method would hide the base one instead of overriding it, and the direct call
        // above would still pass.
        const CGameAppBase& base = app;
        EXPECT_EQ(base.ShadowFollowsDistance(), c.follows) << c.what << " through the slot";
    }
}

// ---------------------------------------------------------------------------
// The spectator's wait

// The spectator's lockstep wait holds while a match is being played, and
// not once it is over or outside a match.
TEST_F(GameAppSlots, SpectatorPlaybackIsReadyOnlyWhileAMatchIsPlayed) {
    struct Case { const char* what; bool game, realMatch, over, ready; };
    const Case cases[] = {
        {"a match being played", true,  true,  false, true},
        {"the match is over",    true,  true,  true,  false},
        {"the menu map",         true,  false, false, false},
        {"no map",               false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inGame = c.game;
        inRealMatch = c.realMatch;
        matchOver = c.over;
        EXPECT_EQ(app.SpectatorPlaybackReady(), c.ready);
    }
}

// ---------------------------------------------------------------------------
// Rooms

TEST_F(GameAppSlots, RoomLimitsCheckLevelAndRating) {
    struct Case {
        const char* what;
        const char* restrictLevel;
        int         levelMin, levelMax;
        const char* restrictRank;
        int         rankMin, rankMax;
        bool        allowed;
    };
    // The local player is level 10 with a rating of 1500. Both bounds are inclusive, so 10 to 10
    // lets the player in, while 11 to 20 and 1 to 9 do not. A negative bound refuses even where
    // the range would fit, as -1 to 20 does. With both switches at "0" the bounds are not looked
    // at, so -5 and -9 do no harm.
    const Case cases[] = {
        {"no limits", "0", -5, -9, "0", -5, -9, true},
        {"level within", "1", 5, 20, "0", 0, 0, true},
        {"level below", "1", 11, 20, "0", 0, 0, false},
        {"level above", "1", 1, 9, "0", 0, 0, false},
        {"level bounds reversed", "1", 20, 5, "0", 0, 0, false},
        {"level bound negative", "1", -1, 20, "0", 0, 0, false},
        {"rating within", "0", 0, 0, "1", 1000, 2000, true},
        {"rating below", "0", 0, 0, "1", 1600, 2000, false},
        {"rating bounds reversed", "0", 0, 0, "1", 2000, 1000, false},
        {"rating above", "0", 0, 0, "1", 1000, 1400, false},
        {"rating bound negative", "0", 0, 0, "1", -1, 2000, false},
        {"level upper bound negative", "1", 5, -1, "0", 0, 0, false},
        {"rating upper bound negative", "0", 0, 0, "1", 1000, -2000, false},
        {"both within", "1", 10, 10, "1", 1500, 1500, true},
    };
    setLocalPlayerLevel(10);
    consoleExecute("matching elos 1500");
    for (const Case& c : cases) {
        // Clearing the symbols for each row makes sure "_mylvl_" and "_myelo_" were written by
        // this call. They are written whether the room is allowed or not.
        symTableReset();
        script_test::drainPending();
        symSet("RoomRestrictLevel", c.restrictLevel);
        symSetInt("RoomLevelMin", c.levelMin);
        symSetInt("RoomLevelMax", c.levelMax);
        symSet("RoomRestrictRank", c.restrictRank);
        symSetInt("RoomRankMin", c.rankMin);
        symSetInt("RoomRankMax", c.rankMax);
        EXPECT_EQ(app.CheckRoomRestrictions(), c.allowed) << c.what;
        EXPECT_EQ(script_test::sym("_mylvl_"), "10");
        EXPECT_EQ(script_test::sym("_myelo_"), "1500");
        const std::vector<std::string> lines = pending();
        // A refusal queues exactly one line, which opens the bad-configuration menu; an allowed
        // room queues nothing.
        EXPECT_EQ(lines.size(), c.allowed ? 0u : 1u) << c.what;
        if (!c.allowed && !lines.empty()) {
            EXPECT_EQ(lines[0], "menucmd MF_NetGameSessionActivateBadCfg");
        }
    }
}

// ---------------------------------------------------------------------------
// Map-load requests and player slots

TEST_F(GameAppSlots, ALoadRequestRecordsTheMapAndItsOptions) {
    struct Case {
        const char* line;
        uint32_t    flags;
        float       prep;
        const char* tutorial;
        const char* inNetGame;
        int         reports;
    };
    // The top byte is the player mask, 0xFF unless "pmask" gives one: 5 becomes 0x05, and 300,
    // which is 0x12C, keeps its low eight bits, 0x2C. The low bits collect the option words;
    // "nowait" alone gives 2. An unknown word is reported and skipped, so the "nowait" after
    // "bogus" still counts. A "prep" without its number is reported too and sets neither flag nor
    // time.
    const Case cases[] = {
        {"loadmap arena.lvl", 0xFF000000u, 0.0f, "", "0", 0},
        {"loadmap arena.lvl NETGAME coop nowait nodraw", 0xFF00000Fu, 0.0f, "", "1", 0},
        {"loadmap arena.lvl prep 7.5 /noReplaySave /winChallenge", 0xFF0000D0u, 7.5f, "", "0", 0},
        {"loadmap arena.lvl pmask 5 /tutScript intro", 0x05000000u, 0.0f, "intro", "0", 0},
        {"loadmap arena.lvl pmask 300", 0x2C000000u, 0.0f, "", "0", 0},
        {"loadmap arena.lvl bogus nowait", 0xFF000002u, 0.0f, "", "0", 1},
        {"loadmap arena.lvl prep", 0xFF000000u, 0.0f, "", "0", 1},
    };
    for (const Case& c : cases) {
        clearConsoleReports();
        // A value from an earlier request: lines without "/tutScript" must empty it, or the next
        // map would start with the wrong script.
        app.requestedTutorialScript = "left over";
        app.LoadMapWithOptions("arena.lvl", CConsoleArgs(c.line));
        EXPECT_TRUE(app.loadPending) << c.line;
        EXPECT_EQ(app.requestedMapName, "arena.lvl");
        EXPECT_EQ(app.requestedLoadFlags, c.flags) << c.line;
        EXPECT_EQ(app.requestedPreGameSeconds, c.prep) << c.line;
        EXPECT_EQ(app.requestedTutorialScript, c.tutorial) << c.line;
        EXPECT_EQ(script_test::sym("IsInNetGame"), c.inNetGame) << c.line;
        EXPECT_EQ(consoleReportCount(), c.reports) << c.line;
        EXPECT_EQ(script_test::sym("_Map_"), "arena");
    }
}

TEST_F(GameAppSlots, RemovingAPlayerSlotClearsItsBitsAndItsPlayer) {
    players(3);
    app.requestedLoadFlags = 0xFF000001u;
    setSessionFlags(0xFF000001u);
    // Slot n owns bit 24 + n in both flag words. Slot 2 is 0x04000000, which turns 0xFF into 0xFB;
    // slot 7 is 0x80000000, which turns 0xFB into 0x7B.
    app.RemovePlayerSlot(2);
    EXPECT_EQ(app.requestedLoadFlags, 0xFB000001u);
    EXPECT_EQ(getSessionFlags(), 0xFB000001u);
    EXPECT_FALSE(playerExists(2));
    EXPECT_EQ(script_test::sym("P_Player2Exists"), "0");

    app.RemovePlayerSlot(7);   // no player there: only the bits
    EXPECT_EQ(app.requestedLoadFlags, 0x7B000001u);
    // Slots run from 0 to 7. Slot 8 would need bit 32 of a 32-bit word, so numbers outside the
    // range must return before any shift and leave the flags alone.
    for (const int outside : {-1, 8, 40}) {
        app.RemovePlayerSlot(outside);
        EXPECT_EQ(app.requestedLoadFlags, 0x7B000001u) << outside;
    }
}

// ---------------------------------------------------------------------------
// Store hooks

TEST_F(GameAppSlots, AWalletUpdateReplacesLockedChoices) {
    // Only GoldWings is unlocked, so slot 0 keeps it. SilverWings and LockedTank are not, and fall
    // back to "NoItem" and "NoUnit".
    feedUnlockedItem("GoldWings", true);
    symSet("ItemLocal", "SilverWings");
    symSet("ArmySlot0Custom0", "GoldWings");
    symSet("ArmySlot3Custom0", "LockedTank");
    symSet("ArmySlot4Custom0", "NoUnit");
    app.OnWalletUpdated();
    EXPECT_EQ(script_test::sym("ItemLocal"), "NoItem");
    EXPECT_EQ(script_test::sym("ArmySlot0Custom0"), "GoldWings");
    EXPECT_EQ(script_test::sym("ArmySlot3Custom0"), "NoUnit");
    // The presets' loadout slots and the collection follow every update.
    const std::vector<std::string> always = {"customize reinitLockedSlotItemState", "collection scrollUpdate paged"};
    std::vector<std::string> refreshed = {"gameui refreshFilterName Customize"};
    refreshed.insert(refreshed.end(), always.begin(), always.end());
    EXPECT_EQ(pending(), refreshed);

    // Nothing left to replace, or a match running: no refresh of the loadout.
    script_test::drainPending();
    // The first update already replaced the locked choices, so this one finds nothing to change
    // and queues only the two standing lines.
    app.OnWalletUpdated();
    EXPECT_EQ(pending(), always);
    script_test::drainPending();
    inGame = true;
    inRealMatch = true;
    // A locked choice is put back on purpose: it would bring the filter refresh again, were it not
    // for the running match.
    symSet("ItemLocal", "SilverWings");
    app.OnWalletUpdated();
    EXPECT_EQ(pending(), always);
}

TEST_F(GameAppSlots, PricesAnnounceTheStoreOnlyOnce) {
    // Like every symbol test, a missing "_GotPrices_" reads as true: the
    // announcement waits until the flag was cleared.
    app.OnPricesReceived();
    EXPECT_TRUE(pending().empty());
    // Setting the flag back arms the announcement. Four lines follow the next price update, the
    // flag becomes "1", and further updates stay silent until it is cleared again.
    app.ClearPricesReceived();
    app.OnPricesReceived();
    EXPECT_EQ(pending(), (std::vector<std::string>{"gamelog whatsnew", "gamelog timeLimited", "gamelog onsale",
                                                   "varn initBoostPriceSymbols"}));
    EXPECT_EQ(script_test::sym("_GotPrices_"), "1");
    script_test::drainPending();
    app.OnPricesReceived();
    EXPECT_TRUE(pending().empty());
    app.ClearPricesReceived();
    app.OnPricesReceived();
    EXPECT_EQ(pending().size(), 4u);
}

TEST_F(GameAppSlots, PricesRebuildTheBoxOdds) {
    unmountAllPacks();
    // The box's script offers A and B, and only A has an entry in this catalogue. Each gets half
    // the odds, so the text lists A at 50% and the choice without an entry as "NA" at 50%.
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(
        {{kUnlockCatalogueFile, "unlockType Box {\n category Misc\n openScript \"addrand_m L A B\"\n}\n"
                                "unlockType A {\n category Item\n}\n"}}));
    loadUnlockCatalogue();
    localizationResetForTest();
    FedBundle box;
    box.name = "_Box";
    feedBundles({box}, {});
    app.OnPricesReceived();
    std::u16string text;
    EXPECT_TRUE(getLocalizedString(nameHash("MMod_Box"), text));
    // Copying each 16-bit unit into a char is enough here because the expected text is plain
    // ASCII.
    EXPECT_EQ(std::string(text.begin(), text.end()), "<Y>50%</> <.i>A<.>\n<Y>50%</> NA");
    unlockCatalogueResetForTest();
    localizationResetForTest();
    unmountAllPacks();
}

// ---------------------------------------------------------------------------
// Physics

TEST_F(GameAppSlots, ContactRegistrationStartsPhysicsWithTheObjectCallbacks) {
    // Physics may still be running from an earlier test. Shutting it down first makes the
    // readiness check below prove that the registration started it.
    physShutdown();
    app.RegisterContactCallbacks();
    ASSERT_TRUE(physIsReady());
    EXPECT_EQ(physContactBeginCallback(), &physContactBeginToObjects);
    EXPECT_EQ(physContactCallback(), &physContactToObjects);
    app.RegisterContactCallbacks();   // already started: nothing changes
    EXPECT_TRUE(physIsReady());
    physShutdown();
}

}  // namespace
