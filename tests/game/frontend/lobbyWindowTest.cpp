// The lobbies drawn in the program's own 640 x 360 window on a private X
// server. The program joins the lockstep relay, served on a thread of the
// test, as slot 0 ("Ann") beside a scripted second player in slot 1
// ("Bob"); the relay's lobby lines (the room's size among them) and a
// ready line bring up the room's game lobby with both players' slots and
// ready marks, and Tab and the pad's d-pad move the focus round its
// buttons. The match-making lobby, with the group the service's lines
// would fill set directly, does the same, and so does the home screen.
// Without a display the cases skip.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/menuWindowScript.h"
#include "tests/support/peerHarness.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/relayClient.h"
#include "tests/support/windowScript.h"
#include "tools/lockstepRelay/lockstepRelay.h"

namespace {

using menu_window::differing;
using menu_window::focusedName;
using menu_window::loadShotFile;
using menu_window::pushMoves;
using menu_window::Shot;
using menu_window::startMenuUp;
using menu_window::symValue;

using window_script::once;
using window_script::settleThen;
using window_script::waitFor;

constexpr int      kSettleFrames = 30;
constexpr uint64_t kAnn          = 7101;   // the program's ticket (slot 0)
constexpr uint64_t kBob          = 7102;   // the scripted player's (slot 1)

// What one item of the lobby showed.
struct SSeen {
    bool        found  = false;
    bool        hidden = true;
    std::string text;   // its symbol's value, for a slot's name
};

// focus: when the lobby is up, then after each move.
struct SRun : menu_window::FocusScript {
    std::string                                shotBefore, shotLobby;
    std::vector<std::pair<std::string, SSeen>> seen;
    // The relay side (the game-server case only).
    std::unique_ptr<CLockstepRelay>                            relay;
    std::unique_ptr<peer_harness::CPeerThread<CLockstepRelay>> thread;
    std::unique_ptr<relay_client::CRelayClient>                bob;
};

// The first item named `item` below the first item named `parent`.
SSeen look(const char* parent, const char* item, const char* symbol = nullptr) {
    SSeen s;
    const CMenuItem* p = findMenuItemByName(parent);
    const CMenuItem* i = p != nullptr ? menu_records::findItem(p, item) : nullptr;
    if (i == nullptr) return s;
    s.found = true;
    for (const CMenuItem* at = i; at != nullptr; at = at->parent)
        if (isItemHidden(at)) return s;
    s.hidden = false;
    if (symbol != nullptr) s.text = symValue(symbol);
    return s;
}

SRelayScript lobbyScript() {
    SRelayScript s;
    s.tickets.push_back({kAnn, 0, "Ann", false, -1});
    s.tickets.push_back({kBob, 1, "Bob", false, -1});
    s.symbolLines = {"sym set max_players 2"};   // the room's size: the lobby shows the slots below it
    s.autoStart = false;   // the lobby stays: nobody starts the match
    return s;
}

class LobbyWindow : public program_window::PadProgramWindowTest {
protected:
    LobbyWindow() : PadProgramWindowTest("lobbyWindow") {}
    void TearDown() override {
        window_script::stop();
        PadProgramWindowTest::TearDown();
    }
    // The run, and the box (window pixels) the screen's panel covers.
    void Run(SRun& run, int left = 220, int top = 100, int w = 200, int h = 160) {
        run.pads       = &pads_;
        run.shotBefore = scratch_ + "/before.png";
        run.shotLobby  = scratch_ + "/lobby.png";
        window_script::start(run);
        ASSERT_EQ(runProgram(640, 360, false), 0);
        ASSERT_TRUE(run.done) << "the window closed before the script ended";
        ASSERT_EQ(run.failure, "");
        const Shot before = loadShotFile(run.shotBefore);
        const Shot lobby  = loadShotFile(run.shotLobby);
        ASSERT_EQ(lobby.w, 640);
        ASSERT_EQ(lobby.h, 360);
        EXPECT_GT(differing(before, lobby, left, top, w, h), w * h / 4) << "the screen's panel";
    }
    static const SSeen& seen(const SRun& run, const std::string& what) {
        for (const auto& s : run.seen)
            if (s.first == what) return s.second;
        static const SSeen none;
        ADD_FAILURE() << "not looked at: " << what;
        return none;
    }
};

TEST_F(LobbyWindow, TheRoomsLobbyOnTheRelayShowsBothPlayersAndTheirReadinessAndTakesTabAndTheDpad) {
    SRun run;
    run.beforeStep = [&run] {
        if (run.bob) run.bob->Read(0);
    };
    run.stallReport = [] {
        return std::string(": P_Name0 '") + symValue("P_Name0") + "', P_Name1 '" + symValue("P_Name1") +
               "', connected " + (netServices().IsConnected() ? "yes" : "no") + ", game lobby " +
               (isMenuLoaded("MF_NetGameSessionMaster.txt") ? "loaded" : "not loaded");
    };
    run.steps.push_back(waitFor(startMenuUp));
    run.steps.push_back(settleThen(kSettleFrames, [&run] { renderer::saveScreenShot(run.shotBefore.c_str()); }));
    run.steps.push_back(settleThen(5, [] {}));   // the screenshot is written
    run.steps.push_back(once([&run] {
        run.relay = std::make_unique<CLockstepRelay>();
        std::string error;
        if (!run.relay->Start(lobbyScript(), SLockstepRelayOptions(), &error)) {
            window_script::finish("the relay did not start: " + error);
            return;
        }
        run.thread = std::make_unique<peer_harness::CPeerThread<CLockstepRelay>>(*run.relay);
        run.thread->Start();
        const std::string port = std::to_string(run.relay->Ports().at(0));
        consoleExecute(("net connect_no_wait 127.0.0.1 " + port + " " + std::to_string(kAnn)).c_str());
        run.bob = std::make_unique<relay_client::CRelayClient>();
        if (!run.bob->Connect(run.relay->Ports().at(0))) {
            window_script::finish("the second player could not connect");
            return;
        }
        run.bob->Join(kBob);
    }));
    // Both players in the lobby, then the second one ready.
    run.steps.push_back(waitFor([] {
        return findMenuItemByName("SessionStart") != nullptr && symValue("P_Name1") == "Bob";
    }));
    run.steps.push_back(once([&run] { run.relay->SendServerLine(-1, "sym set P_Rdy1 1"); }));
    run.steps.push_back(waitFor([] { return symValue("P_Rdy1") == "1"; }));
    run.steps.push_back(settleThen(kSettleFrames, [&run] {
        run.focus.push_back(focusedName());
        run.seen = {{"slot 0", look("SessionSlot0", "SessionSlot0")},
                    {"slot 0 name", look("SessionSlot0", "LobbySlotName", "P_Name0")},
                    {"slot 0 ready", look("SessionSlot0", "LobbySlotReady")},
                    {"slot 1", look("SessionSlot1", "SessionSlot1")},
                    {"slot 1 name", look("SessionSlot1", "LobbySlotName", "P_Name1")},
                    {"slot 1 ready", look("SessionSlot1", "LobbySlotReady")},
                    {"own state not ready", look("SessionReadyState", "LobbyReadyNo")}};
        renderer::saveScreenShot(run.shotLobby.c_str());
    }));
    pushMoves(run);
    run.steps.push_back(once([] { consoleExecute("net disconnect"); }));

    Run(run);
    if (run.thread) run.thread->Stop();

    EXPECT_FALSE(seen(run, "slot 0").hidden);
    EXPECT_EQ(seen(run, "slot 0 name").text, "Ann");
    EXPECT_FALSE(seen(run, "slot 0 name").hidden);
    EXPECT_TRUE(seen(run, "slot 0 ready").hidden) << "Ann is not ready";
    EXPECT_FALSE(seen(run, "slot 1").hidden);
    EXPECT_EQ(seen(run, "slot 1 name").text, "Bob");
    EXPECT_FALSE(seen(run, "slot 1 ready").hidden) << "Bob is ready";
    EXPECT_FALSE(seen(run, "own state not ready").hidden);

    // Focus: Start first, Tab twice, then right twice and left once round
    // Start, Friends and Leave.
    const std::vector<std::string> expected = {"SessionStart", "SessionFriends", "SessionLeave",
                                               "SessionStart", "SessionFriends", "SessionStart"};
    EXPECT_EQ(run.focus, expected);
}

TEST_F(LobbyWindow, TheMatchMakingLobbyShowsTheGroupAndItsReadinessAndTakesTabAndTheDpad) {
    SRun run;
    run.steps.push_back(waitFor(startMenuUp));
    run.steps.push_back(settleThen(kSettleFrames, [&run] { renderer::saveScreenShot(run.shotBefore.c_str()); }));
    run.steps.push_back(settleThen(5, [] {}));   // the screenshot is written
    run.steps.push_back(once([] {
        // The group as the service's lines leave it: the player and one
        // member who is ready, one open slot, one closed; the countdown
        // running and the ready toggle offered.
        for (const auto& s : std::vector<std::pair<const char*, const char*>>{
                 {"P_Name0", "Ann"}, {"P_Level0", "5"}, {"P_Rdy0", "0"}, {"P_Name1", "Bob"}, {"P_Level1", "7"},
                 {"P_Rdy1", "1"}, {"Ally1Mode", "2"}, {"Ally2Mode", "1"}, {"Ally3Mode", "4"},
                 {"LocalPlayerIsReady", "0"}, {"MM_ReadyEnabled", "1"}, {"_PreGameTimer", "42"}})
            symSet(s.first, s.second);
        consoleExecute("loadmenu Singleton LobbyMatch.txt");
    }));
    run.steps.push_back(waitFor([] { return findMenuItemByName("MatchLobbyLeave") != nullptr; }));
    run.steps.push_back(settleThen(kSettleFrames, [&run] {
        run.focus.push_back(focusedName());
        run.seen = {{"own slot name", look("MatchLobbySlot0", "LobbySlotName", "P_Name0")},
                    {"own ready", look("MatchLobbySlot0", "LobbySlotReady")},
                    {"member name", look("MatchLobbySlot1", "LobbySlotName", "P_Name1")},
                    {"member ready", look("MatchLobbySlot1", "LobbySlotReady")},
                    {"open slot", look("MatchLobbySlot2", "MatchLobbyOpen")},
                    {"closed slot", look("MatchLobbySlot3", "MatchLobbySlot3")},
                    {"countdown", look("MatchLobbyCountdown", "MatchLobbyCountdown")}};
        renderer::saveScreenShot(run.shotLobby.c_str());
    }));
    pushMoves(run);

    Run(run);

    EXPECT_EQ(seen(run, "own slot name").text, "Ann");
    EXPECT_TRUE(seen(run, "own ready").hidden);
    EXPECT_EQ(seen(run, "member name").text, "Bob");
    EXPECT_FALSE(seen(run, "member name").hidden);
    EXPECT_FALSE(seen(run, "member ready").hidden);
    EXPECT_FALSE(seen(run, "open slot").hidden);
    EXPECT_TRUE(seen(run, "closed slot").hidden);
    EXPECT_FALSE(seen(run, "countdown").hidden);

    const std::vector<std::string> expected = {"MatchLobbyReady",  "MatchLobbyFriends", "MatchLobbyLeave",
                                               "MatchLobbyReady",  "MatchLobbyFriends", "MatchLobbyReady"};
    EXPECT_EQ(run.focus, expected);
}

// The home screen (which a log-in brings up in the start menu's place;
// here loaded directly): the offers the player does not own, the pilot's
// name, and its column of buttons, down and round with Tab and the d-pad.
TEST_F(LobbyWindow, TheHomeScreenShowsTheOffersAndTakesTabAndTheDpad) {
    SRun run;
    run.steps.push_back(waitFor(startMenuUp));
    run.steps.push_back(settleThen(kSettleFrames, [&run] { renderer::saveScreenShot(run.shotBefore.c_str()); }));
    run.steps.push_back(settleThen(5, [] {}));   // the screenshot is written
    run.steps.push_back(once([] {
        for (const auto& s : std::vector<std::pair<const char*, const char*>>{
                 {"P_Name", "Ann"}, {"StoreTile_BoosterPack", "1"}, {"StoreTile_SCRed", "1"},
                 {"StoreTile_SilverVIP", "0"}, {"StoreTile_Stealth_Steam", "0"}, {"StoreTile_FighterA_Steam", "0"},
                 {"StoreTile_Osprey_Steam", "0"}, {"StoreTile_Chopper_Steam", "0"},
                 {"StoreTile_Osprey_DeepSea", "0"}, {"StoreTile_Saucer_Nexus", "0"}})
            symSet(s.first, s.second);
        consoleExecute("clearmenu mainMenu.txt");
        consoleExecute("loadmenu Singleton home.txt");
    }));
    run.steps.push_back(waitFor([] { return findMenuItemByName("HomeQuit") != nullptr; }));
    run.steps.push_back(settleThen(kSettleFrames, [&run] {
        run.focus.push_back(focusedName());
        run.seen = {{"pilot", look("HomePilotName", "HomePilotName", "P_Name")},
                    {"booster", look("HomeStoreBooster", "HomeStoreBooster")},
                    {"red colour", look("HomeTileRed", "HomeTileRed")},
                    {"prime", look("HomePrimeBadge", "HomePrimeBadge")},
                    {"kudos light", look("HomeWallet", "HomeWalletGlow")},
                    {"vip", look("HomeTileVip", "HomeTileVip")}};
        renderer::saveScreenShot(run.shotLobby.c_str());
    }));
    pushMoves(run, kOsPadDpadDown, kOsPadDpadUp);

    Run(run, 200, 60, 300, 100);   // the promotions

    EXPECT_EQ(seen(run, "pilot").text, "Ann");
    EXPECT_FALSE(seen(run, "pilot").hidden);
    EXPECT_FALSE(seen(run, "booster").hidden);
    EXPECT_FALSE(seen(run, "red colour").hidden);
    EXPECT_TRUE(seen(run, "vip").hidden) << "an offer the player already has";
    EXPECT_TRUE(seen(run, "prime").hidden) << "no Prime bundle known";
    EXPECT_TRUE(seen(run, "kudos light").hidden) << "the counter stands still";

    const std::vector<std::string> expected = {"HomeFindMatch", "HomeRooms",  "HomePractice",
                                               "HomeFriends",   "HomeQuit",   "HomeFriends"};
    EXPECT_EQ(run.focus, expected);
}

}  // namespace
