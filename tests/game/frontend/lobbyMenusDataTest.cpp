// The home screen, the deposit notices and the two lobbies as the game's
// own data builds them: every menu loads without a report and holds the
// items the lobby frame's symbols drive; every menucmd script, menu and
// focus target their buttons and scripts name exists; and the start menu
// gives way to the home screen only once the player is logged in to a
// backend.

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/lobbyFrame.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/netClient.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testPacks.h"
#include "tests/support/walletFeed.h"

namespace {

namespace fs = std::filesystem;
using menu_records::findLoaded;

const char* const kLobbyMenus[] = {"home", "MF_NetGameSessionMaster", "LobbyMatch", "DepositKudos",
                                   "DepositDiamonds", "DepositLockedDiamonds", "MM_Wait"};

// The scripts the program's code runs by name for these screens.
const char* const kScriptsTheCodeRuns[] = {"HomeShow", "showGameLobby", "showGameLobbySpectator",
                                           "ExitMatchmaking", "MatchingPlayerSetupReady",
                                           "net_clientLeaveDueToBadConnection", "net_clientLeaveDueToAFK"};

// Every record file, every menu file and the two menucmd script files of
// the source tree, mounted as one pack; the scripts read as the game reads
// them.
void mountGameMenus() {
    test_packs::Members more;
    for (const char* folder : {"data/gameScripts/MenuObjects", "data/menus"})
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / folder)) {
            const std::string path = std::string(folder) + "/" + entry.path().filename().string();
            more.push_back({path, test_packs::sourceText(path)});
        }
    for (const char* file : {kMenuCmdBaseFile, kMenuCmdGameFile}) more.push_back({file, test_packs::sourceText(file)});
    test_packs::Members members = menu_records::base();
    members.insert(members.end(), more.begin(), more.end());
    ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
    reloadMenuCmdScripts();
    ASSERT_GT(menuCmdScriptCount(), 0);
}

bool menuFileExists(std::string name) {
    if (name.find('.') == std::string::npos) name += ".txt";
    return fs::exists(fs::path(QUORVEL_SOURCE_DIR) / "data" / "menus" / name);
}

void collectItems(const CMenuItem* item, std::vector<const CMenuItem*>& out) {
    out.push_back(item);
    for (const CMenuItem* child : item->children) collectItems(child, out);
}

// What one console line names: a script, a menu file or an item to focus.
struct SNamed {
    std::set<std::string> scripts, menus, focus;
};

void noteLine(const std::string& line, SNamed& named) {
    CConsoleArgs args(line.c_str());
    int at = 0;
    // "if <condition...> runNow <line>": the line after "runNow".
    if (args.ArgIs(0, "if")) {
        for (int i = 1; i < args.tokenCount; ++i)
            if (args.ArgIs(i, "runNow")) {
                noteLine(args.GetRestFrom(i + 1), named);
                return;
            }
        return;
    }
    if (args.tokenCount < 2) return;
    if (args.ArgIs(at, "menucmd")) named.scripts.insert(args.Arg(1));
    if (args.ArgIs(at, "loadmenu")) named.menus.insert(args.ArgIs(1, "Singleton") ? args.Arg(2) : args.Arg(1));
    if (args.ArgIs(at, "gameui") && args.tokenCount >= 3 && args.ArgIs(1, "focusName")) named.focus.insert(args.Arg(2));
}

class LobbyMenusData : public testing::Test {
protected:
    void SetUp() override {
        reset();
        ASSERT_NO_FATAL_FAILURE(mountGameMenus());
    }
    void TearDown() override { reset(); }
    static void reset() {
        clearMenuList();
        mapMenuStateReset();
        unmountAllPacks();
        menuRecordsResetForTest();
        clearMenuCmdScripts();
        consoleCancelAll();
        symTableReset();
        backendResetForTest();
        clearConsoleReports();
    }
    static void settle() {
        for (int i = 0; i < 4; ++i) consoleFlushPending();
    }
    static std::string sym(const char* name) {
        const char* value = symGetPtr(name);
        return value != nullptr ? value : "(missing)";
    }
};

TEST_F(LobbyMenusData, EachMenuLoadsWithTheItemsItsSymbolsDrive) {
    const struct {
        const char*              menu;
        std::vector<std::string> items;
    } cases[] = {
        {"home",
         {"HomeWallet", "HomeFindMatch", "HomeRooms", "HomePractice", "HomeFriends", "HomeQuit", "PromoTabLeft",
          "PromoTabRight", "HomePromoStarter", "HomeStoreBooster", "HomeTileVip", "HomeTileRed", "HomeDowntime"}},
        {"MF_NetGameSessionMaster",
         {"SessionSlot0", "SessionSlot5", "SessionAISlot0", "SessionAISlot5", "SessionWaiting", "SessionPingSlow",
          "SessionPingBad", "SessionReadyState", "SessionStart", "SessionFriends", "SessionLeave"}},
        {"LobbyMatch",
         {"MatchLobbySlot0", "MatchLobbySlot1", "MatchLobbySlot3", "MatchLobbyCountdown", "MatchLobbyReadyState",
          "MatchLobbyReady", "MatchLobbyFriends", "MatchLobbyLeave"}},
        {"DepositKudos", {"DepositNotice"}},
        {"DepositDiamonds", {"DepositNotice"}},
        {"DepositLockedDiamonds", {"DepositNotice"}},
        {"MM_Wait", {"MatchWaitPanel", "MatchWaitTitle", "MatchWaitText", "MatchWaitCancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        clearMenuList();
        mapMenuStateReset();
        consoleExecute((std::string("loadmenu ") + c.menu).c_str());
        settle();
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        clearConsoleReports();
        for (const std::string& name : c.items) {
            const CMenuItem* item = findLoaded(name);
            ASSERT_NE(item, nullptr) << name;
            EXPECT_NE(item->record, nullptr) << name << " is built from a record";
        }
    }
}

// The home screen's booster pack tile, shown to an owner of a starter
// pack, offers the booster pack: its press opens that bundle's buy dialog.
// Once the booster pack is owned the tile goes.
TEST_F(LobbyMenusData, TheBoosterPackTileSellsTheBoosterPack) {
    walletFeedReset();
    FedBundle starter, booster;
    starter.name = "StarterPack";
    booster.name = "BoosterPack";
    starter.price = booster.price = 999;
    feedBundles({starter, booster}, {});
    feedBoughtBundle("StarterPack");
    updateStoreTileSyms();
    consoleExecute("loadmenu home");
    settle();
    const CMenuItem* tile = findLoaded("HomeStoreBooster");
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(isItemHidden(tile));
    consoleCancelAll();
    for (const std::string& press : tile->CommandPress) consoleExecute(press.c_str());
    EXPECT_EQ(sym("_UnlockMode"), "bundle");
    EXPECT_EQ(sym("UnlockObjectNameRef"), "BoosterPack");
    EXPECT_EQ(sym("_UnlockDlgTitle"), "UnlockDialogTitle");

    feedBoughtBundle("BoosterPack");
    updateStoreTileSyms();
    EXPECT_TRUE(isItemHidden(tile));
    walletFeedReset();
}

// The end-of-match screen names the team the match decided for and the
// time it took; a match no team won (a lost challenge) leaves the line out.
TEST_F(LobbyMenusData, TheEndOfMatchScreenNamesTheWinningTeam) {
    const struct {
        const char* team;
        bool        hidden;
    } cases[] = {{"1", false}, {"0", false}, {"-1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.team);
        clearMenuList();
        mapMenuStateReset();
        symSet("_WinnerTeam", c.team);
        symSet("_CTime_", "03:48.00");
        consoleExecute("loadmenu Singleton endMatch");
        settle();
        const CMenuItem* result = findLoaded("EndMatchResult");
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->RenderCB_Text, std::string("Team ") + c.team + " won after 03:48.00");
        EXPECT_EQ(isItemHidden(result), c.hidden);
    }
}

// The lobby frame's symbols show and hide the slots, marks, notices and
// offers they stand for. Each row sets one symbol and looks at one item
// (the first of that name below the parent item).
TEST_F(LobbyMenusData, TheLobbyFramesSymbolsShowAndHideTheirItems) {
    const struct {
        const char* menu;
        const char* symbol;
        const char* value;
        const char* parent;
        const char* item;
        bool        hidden;
    } cases[] = {
        {"MF_NetGameSessionMaster", "HideSlot3", "1", "SessionSlot3", "SessionSlot3", true},
        {"MF_NetGameSessionMaster", "HideSlot3", "0", "SessionSlot3", "SessionSlot3", false},
        {"MF_NetGameSessionMaster", "HideAISlot4", "0", "SessionAISlot4", "SessionAISlot4", false},
        {"MF_NetGameSessionMaster", "HideAISlot4", "1", "SessionAISlot4", "SessionAISlot4", true},
        {"MF_NetGameSessionMaster", "P_Rdy5", "1", "SessionSlot5", "LobbySlotReady", false},
        {"MF_NetGameSessionMaster", "P_Rdy5", "0", "SessionSlot5", "LobbySlotReady", true},
        {"MF_NetGameSessionMaster", "P_Rdy4", "1", "SessionSlot5", "LobbySlotReady", true},
        {"MF_NetGameSessionMaster", "_LobbyWaitingPlayers", "1", "SessionWaiting", "SessionWaiting", false},
        {"MF_NetGameSessionMaster", "_LobbyWaitingPlayers", "0", "SessionWaiting", "SessionWaiting", true},
        {"MF_NetGameSessionMaster", "LobbyStateW1", "1", "SessionPingSlow", "SessionPingSlow", false},
        {"MF_NetGameSessionMaster", "LobbyStateW1", "1", "SessionPingBad", "SessionPingBad", true},
        {"MF_NetGameSessionMaster", "LobbyStateW2", "1", "SessionPingBad", "SessionPingBad", false},
        {"MF_NetGameSessionMaster", "P_RdyL", "1", "SessionReadyState", "LobbyReadyYes", false},
        {"MF_NetGameSessionMaster", "P_RdyL", "1", "SessionReadyState", "LobbyReadyNo", true},
        {"MF_NetGameSessionMaster", "P_RdyL", "0", "SessionReadyState", "LobbyReadyYes", true},
        {"LobbyMatch", "Ally2Mode", "4", "MatchLobbySlot2", "MatchLobbySlot2", true},
        {"LobbyMatch", "Ally2Mode", "1", "MatchLobbySlot2", "MatchLobbyOpen", false},
        {"LobbyMatch", "Ally2Mode", "1", "MatchLobbySlot2", "MatchLobbyTaken", true},
        {"LobbyMatch", "Ally2Mode", "2", "MatchLobbySlot2", "MatchLobbyTaken", false},
        {"LobbyMatch", "Ally2Mode", "2", "MatchLobbySlot2", "MatchLobbyOpen", true},
        {"LobbyMatch", "P_Rdy1", "1", "MatchLobbySlot1", "LobbySlotReady", false},
        {"LobbyMatch", "LocalPlayerIsReady", "1", "MatchLobbyReadyState", "LobbyReadyYes", false},
        {"LobbyMatch", "_PreGameTimer", "0", "MatchLobbyCountdown", "MatchLobbyCountdown", true},
        {"LobbyMatch", "_PreGameTimer", "12", "MatchLobbyCountdown", "MatchLobbyCountdown", false},
        {"home", "StoreTile_SCRed", "0", "HomeTileRed", "HomeTileRed", true},
        {"home", "StoreTile_SCRed", "1", "HomeTileRed", "HomeTileRed", false},
        {"home", "StoreTile_BoosterPack", "0", "HomeStoreBooster", "HomeStoreBooster", true},
        {"home", "P_DiamondsDispPulse", "1", "HomeWallet", "HomeWalletGlow", true},   // the kudos light
        {"home", "P_KudosDispPulse", "1", "HomeWallet", "HomeWalletGlow", false},
        {"home", "CurrentPromo", "PromoGothic", "HomePromoGothic", "HomePromoGothic", false},
        {"home", "CurrentPromo", "PromoGothic", "HomePromoStarter", "HomePromoStarter", true},
        {"home", "DowntimeHidden", "0", "HomeDowntime", "HomeDowntime", false},
        {"home", "DowntimeHidden", "1", "HomeDowntime", "HomeDowntime", true},
        {"home", "HasQuorvelPrime", "0", "HomePrimeBadge", "HomePrimeBadge", true},
    };
    for (const char* menu : {"home", "MF_NetGameSessionMaster", "LobbyMatch"})
        consoleExecute((std::string("loadmenu ") + menu).c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + ": " + c.symbol + " " + c.value + ", " + c.item);
        symSet("P_KudosDispPulse", "0");
        symSet(c.symbol, c.value);
        const CMenuItem* parent = findLoaded(c.parent);
        ASSERT_NE(parent, nullptr);
        const CMenuItem* item = menu_records::findItem(parent, c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(isItemHidden(item), c.hidden);
    }
    // Ready is there to press only while the service lets the player
    // change it.
    const CMenuItem* ready = findLoaded("MatchLobbyReady");
    ASSERT_NE(ready, nullptr);
    symSet("MM_ReadyEnabled", "0");
    EXPECT_TRUE(isItemDisabled(ready));
    symSet("MM_ReadyEnabled", "1");
    EXPECT_FALSE(isItemDisabled(ready));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// The deposit notice names its currency, replaces the one shown before
// (repeated rises pile nothing up) and fades out once its ticker's light
// is off. Loading it over the home screen, again and again as the ticker
// does, leaves that screen's focus where it is and its keys working: no
// input time is taken from the menus shown with it.
TEST_F(LobbyMenusData, ADepositNoticeNamesItsCurrencyAndLeavesTheFocusAndKeysAlone) {
    const struct {
        const char* menu;
        const char* light;
        const char* text;
    } cases[] = {
        {"DepositKudos", "P_KudosDispPulse", "Kudos deposited"},
        {"DepositDiamonds", "P_DiamondsDispPulse", "Diamonds deposited"},
        {"DepositLockedDiamonds", "P_LockedDiamondsDispPulse", "Locked diamonds deposited"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        clearMenuList();
        mapMenuStateReset();
        uiInputTimersResetForTest();
        consoleExecute("loadmenu home");
        settle();
        const CMenuItem* home = findLoaded("HomeFindMatch");
        ASSERT_NE(home, nullptr);
        ASSERT_EQ(getFocusedMenuItem(), home);

        symSet(c.light, "1");
        for (int pulse = 0; pulse < 3; ++pulse) {
            consoleExecute((std::string("loadmenu ") + c.menu).c_str());
            settle();
        }
        int notices = 0;
        for (const CMenuItem* root : menuList()) notices += root->Name == "DepositNotice" ? 1 : 0;
        EXPECT_EQ(notices, 1) << "each load replaces the notice shown before";
        const CMenuItem* text = findLoaded("DepositNoticeText");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->RenderCB_Text, c.text);
        EXPECT_FALSE(isItemDisabled(text)) << "shown while the light is on";

        EXPECT_EQ(uiIgnoreInputTime(), 0.0f) << "the notice holds back no input";
        EXPECT_EQ(getFocusedMenuItem(), home) << "the focus stays on the home screen";
        ASSERT_TRUE(getFocusedMenuItem()->OnKey(kKeyTab, 0)) << "Tab still reaches the focused button";
        settle();
        const CMenuItem* focused = getFocusedMenuItem();
        EXPECT_EQ(focused != nullptr ? focused->Name : "(none)", "HomeRooms");

        symSet(c.light, "0");
        EXPECT_TRUE(isItemDisabled(findLoaded("DepositNotice"))) << "fades out once the light is off";
        EXPECT_TRUE(isItemDisabled(text));
    }
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// What the buttons of the loaded menus and the scripts the code runs name,
// and the scripts those name in turn: every script, menu file and focus
// target exists.
TEST_F(LobbyMenusData, EveryScriptMenuAndFocusTargetTheyNameExists) {
    for (const char* menu : kLobbyMenus) consoleExecute((std::string("loadmenu ") + menu).c_str());
    ASSERT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    std::vector<const CMenuItem*> items;
    for (const CMenuItem* root : menuList()) collectItems(root, items);

    SNamed named;
    for (const CMenuItem* item : items) {
        for (const std::vector<std::string>* list :
             {&item->CommandPress, &item->CommandEnterKey, &item->CommandCancel, &item->CommandFocusUp,
              &item->CommandFocusDown, &item->CommandFocusLeft, &item->CommandFocusRight})
            for (const std::string& line : *list) noteLine(line, named);
        noteLine(item->CommandTabCycle, named);
        noteLine(item->CommandTabCycleRev, named);
    }
    for (const char* script : kScriptsTheCodeRuns) named.scripts.insert(script);

    // The scripts named, followed through the scripts they run.
    std::set<std::string> seen;
    std::vector<std::string> open(named.scripts.begin(), named.scripts.end());
    while (!open.empty()) {
        const std::string name = open.back();
        open.pop_back();
        if (!seen.insert(name).second) continue;
        const CMenuCmdScript* script = findMenuCmdScript(name.c_str());
        ASSERT_NE(script, nullptr) << "no menucmd script " << name;
        SNamed inner;
        for (const auto* lines : {&script->cmdLines, &script->rcmdLines})
            for (const std::string& line : *lines) noteLine(line, inner);
        open.insert(open.end(), inner.scripts.begin(), inner.scripts.end());
        named.menus.insert(inner.menus.begin(), inner.menus.end());
        named.focus.insert(inner.focus.begin(), inner.focus.end());
    }
    for (const std::string& menu : named.menus) EXPECT_TRUE(menuFileExists(menu)) << "no menu file " << menu;
    // Focus targets: items of these menus (or of the start menu and the
    // room browser, which the scripts name as well).
    consoleExecute("loadmenu mainMenu");
    consoleExecute("loadmenu roomBrowser");
    for (const std::string& focus : named.focus) EXPECT_NE(findLoaded(focus), nullptr) << "no item " << focus;
    EXPECT_TRUE(named.scripts.count("HomeFindMatch")) << "the walk reached the buttons";
}

// Every menu file a "loadmenu" line of the program's code or of the game's
// scripts and menus names (as written out; a name built at run time is
// not followed) is there to load.
TEST(ProgramMenus, EveryMenuTheCodeAndScriptsLoadExists) {
    const std::regex loadmenu(R"(loadmenu\s+(?:Singleton\s+)?([A-Za-z0-9_./$@%]+))");
    std::set<std::string> named;
    const auto scan = [&](const char* folder, const char* extension) {
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != extension) continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator it(text.begin(), text.end(), loadmenu), end; it != end; ++it) {
                const std::string name = (*it)[1];
                if (name.find_first_of("$@%") == std::string::npos) named.insert(name);
            }
        }
    };
    scan("game", ".cpp");
    scan("TavoEngine", ".cpp");
    scan("data", ".txt");
    EXPECT_TRUE(named.count("MM_Wait.txt")) << "the scan reached the match-making's connect";
    for (const std::string& menu : named) EXPECT_TRUE(menuFileExists(menu)) << "no menu file " << menu;
}

// The menucmd scripts the program's code runs that the shipped data leaves
// undefined on purpose (an undefined script runs nothing), each with why.
const char* const kScriptsLeftUndefined[] = {
    // No chat line takes typed text and the chat has no party channel to focus.
    "ChatFocusParty",
    // The chat's catalogue links: a link names no list of the customize drawers
    // to open the item's dialog from.
    "InspectOrUnlockFromRefClick",
    // The moderator badge's link: there is no moderator page to open.
    "ModBadgeClick",
    // Named links ("NamedLink_<text>") are for pages the game does not have.
    "NamedLink_",
    // Navigation links ("UI_Nav_<text>") name screens the game does not have.
    "UI_Nav_",
    // Runs in the match's player intake: repeating a build is an order to the match,
    // and the build scripts keep no last build per player to repeat.
    "RepeatBuild",
    // The input layer sets "InputMK" and "InputPad" and returns the pad focus
    // itself; no menu needs more on a switch.
    "SwitchToMouseKB",
    "SwitchToPad",
    // No faction tag preview is shown: the store's faction tag has only its unlock dialog.
    "UpdateFactionTagPreviewInternal",

    // Not written yet, each waiting for the screen it belongs to:
    // the wallet has already given its result to the waiting dialog
    // (walletReportResult); faction tags and trials have no screen of their own.
    "FactionTagPurchaseFailed", "FactionTagPurchaseSuccessfull", "ItemTrialFailed", "ItemTrialSuccessfull",
    // The build-menu and map keys: the cockpit screens are not written.
    "CloseCockpitToBuildMenu", "CloseCockpitToMiniMap",
    // The room lobby's object picker is not written.
    "MC_LobbySelectObjectChoose",
    // No spectator screen to leave when the watched match ends or drops.
    "OnSpectatorGameComplete", "OnSpectatorGameDisconnect",
    // The carry hint has no HUD element.
    "UnitCarryStart",
    // The connect's own lines already load the "Connecting" notice and hold
    // the input; no menu has anything to ready before it.
    "net_setupForDelayedConnect",
};

// Every menucmd script the program's code runs by a name written out (a
// "menucmd <name>" string, `runMenuCmdScript("<name>"...)`) is defined in
// the shipped scripts, or left undefined on purpose above. A name ending in
// '_' is a prefix the code completes at run time; a script of it counts.
TEST_F(LobbyMenusData, EveryMenuCmdScriptTheCodeRunsIsDefined) {
    const std::regex line(R"re("menu[cC]md[ \t]+([A-Za-z_][A-Za-z0-9_]*)["\s])re");
    const std::regex run(R"re(runMenuCmdScript\(\s*"([A-Za-z_][A-Za-z0-9_]*)")re");
    // Strings that start like a menucmd line but are not one: a start-up
    // module's title ("menucmd maps") and an error message.
    const std::set<std::string> notScripts = {"maps", "needs"};
    std::set<std::string> named;
    for (const char* folder : {"game", "TavoEngine"})
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(fs::path(QUORVEL_SOURCE_DIR) / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (const std::regex* re : {&line, &run})
                for (std::sregex_iterator it(text.begin(), text.end(), *re), end; it != end; ++it)
                    if (notScripts.count((*it)[1]) == 0) named.insert((*it)[1]);
        }
    ASSERT_TRUE(named.count("PurchaseBadCurrency") && named.count("RepeatBuild") && named.count("NamedLink_"))
        << "the scan reached the queued lines, the direct runs and the prefixes";

    std::string scriptText;
    for (const char* file : {kMenuCmdBaseFile, kMenuCmdGameFile}) scriptText += test_packs::sourceText(file);
    const auto defined = [&](const std::string& name) {
        if (name.back() != '_') return findMenuCmdScript(name.c_str()) != nullptr;
        return std::regex_search(scriptText, std::regex("Script[ \t]+" + name + "[A-Za-z0-9_]+"));
    };
    const std::set<std::string> leftOut(std::begin(kScriptsLeftUndefined), std::end(kScriptsLeftUndefined));
    for (const std::string& name : named) {
        if (leftOut.count(name) == 0) {
            EXPECT_TRUE(defined(name)) << "no menucmd script " << name;
        }
    }
    for (const std::string& name : leftOut) {
        EXPECT_TRUE(named.count(name)) << name << " is left undefined but the code no longer runs it";
        EXPECT_FALSE(defined(name)) << name << " is defined now; take it off the list";
    }
}

// The game's string table, as the menus read it, beside the mounted menus.
void loadGameStringTable() {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(encodeStringTableFile(test_packs::sourceText(kStringTableFile), bytes, error)) << error;
    ASSERT_NO_FATAL_FAILURE(test_packs::mountSources({{kStringTableFile, bytes}}, "strings"));
    ASSERT_TRUE(loadStringTables(kStringTableFile));
}

// The English texts are plain ASCII.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::string localizedText(const char* key) {
    std::u16string out;
    EXPECT_TRUE(getLocalizedString(nameHash(key), out)) << "no text for " << key;
    return narrow(out);
}

std::string noticeTexts() {
    std::string out;
    for (const FloatingNotice& notice : floatingNotices()) out += (notice.wide ? narrow(notice.wideText) : notice.text) + "|";
    return out;
}

// A purchase the payment service refuses for the account's currency, as the
// wallet reports it (a queued line): a message names the reason, takes the
// focus, and its OK closes it.
TEST_F(LobbyMenusData, ARefusedCurrencyShowsAMessageThatOkCloses) {
    ASSERT_NO_FATAL_FAILURE(loadGameStringTable());
    consoleQueue("menucmd PurchaseBadCurrency");
    settle();
    ASSERT_TRUE(isMenuLoaded("PurchaseBadCurrencyDialog.txt"));
    const CMenuItem* title = findLoaded("LabelTitleSym");
    const CMenuItem* body  = findLoaded("LabelBodySym");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(sym(title->RenderCB_ConsoleSymbol.c_str()), "PurchaseBadCurrencyTitle");
    EXPECT_EQ(sym(body->RenderCB_ConsoleSymbol.c_str()), "PurchaseBadCurrencyText");
    EXPECT_EQ(localizedText("PurchaseBadCurrencyTitle"), "Currency not accepted");
    EXPECT_NE(localizedText("PurchaseBadCurrencyText").find("currency"), std::string::npos);

    const CMenuItem* ok = getFocusedMenuItem();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->Name, "LoginMessageOk");
    for (const std::string& press : ok->CommandPress) consoleExecute(press.c_str());
    settle();
    EXPECT_FALSE(isMenuLoaded("PurchaseBadCurrencyDialog.txt"));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// The game server gone for good, each the way the network code reports
// it: the wait, lobby and group that stood on it go, and the player is on
// the home screen under a message with the cause and OK, which leaves the
// player there with Find Match focused. The refusal goes through the real
// connect (nothing listens on port 1 of 127.0.0.1); a loss is queued as the
// disconnect queues it, and the backend's refusals of a game session as its
// result handlers queue their dialogs.
TEST_F(LobbyMenusData, AGameServerThatRefusesOrDropsUsShowsWhyAndLeavesThePlayerHome) {
    ASSERT_NO_FATAL_FAILURE(loadGameStringTable());
    const struct {
        const char* name;
        const char* over;          // the menu over the home screen the server's end takes away
        const char* reason;        // "DisconnectReason" the server left; null: none
        bool        refusedConnect;
        const char* line;          // queued as the code queues it (refusedConnect: none)
        const char* title;         // null: no dialog
        const char* text;
    } cases[] = {
        {"the game server refuses the connection", "MM_Wait.txt", nullptr, true, nullptr,
         "NetHostConnectFailedTitle", "NetHostConnectFailedText"},
        {"the connection drops and the rejoin fails", "MF_NetGameSessionMaster.txt", nullptr, false,
         "menuCmd net_lostHostConnection", "NetLostHostConnectionTitle", "NetLostHostConnectionText"},
        {"the game server ends it with a reason", "MF_NetGameSessionMaster.txt", "kicked by the host", false,
         "menuCmd net_disconnectReason", "NetDisconnectReasonTitle", "NetDisconnectReasonText"},
        {"a backend error clears without a dialog", "MF_NetGameSessionMaster.txt", nullptr, false,
         "menuCmd net_lostHostConnectionNoDialog", nullptr, nullptr},
        {"the backend finds no such game", "roomBrowser", nullptr, false,
         "menuCmd showBackendDialogGameNotFound", "BackendGameNotFoundTitle", "BackendGameNotFoundText"},
        {"the backend has no game server free", "MM_Wait.txt", nullptr, false,
         "menuCmd showBackendDialogGameSessionServerIsNotAvailable", "BackendSessionUnavailableTitle",
         "BackendSessionUnavailableText"},
        {"the backend refuses the PIN", "roomBrowser", nullptr, false,
         "menuCmd showBackendDialogGameSessionServerWrongPin", "BackendWrongPinTitle", "BackendWrongPinText"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearMenuList();
        mapMenuStateReset();
        symTableReset();
        consoleCancelAll();
        clearMenuCmdFrameBlocks();
        ASSERT_NO_FATAL_FAILURE(loadGameStringTable());
        backendSetStateForTest(kBackendConnected);
        symSet("_BackendLogin_", "1");
        consoleExecute("loadmenu mainMenu.txt");
        settle();
        ASSERT_TRUE(isMenuLoaded("home.txt"));
        consoleExecute((std::string("loadmenu Singleton ") + c.over).c_str());
        ASSERT_TRUE(isMenuLoaded(c.over));

        if (c.refusedConnect) {
            ASSERT_TRUE(netSocketInit(4, 0, nullptr, nullptr, nullptr));
            netClient().Connect("127.0.0.1", 1, 1, 2, false);
            for (int i = 0; i < 2000 && netIsConnected(); ++i) {
                while (NetMessage* event = netSocketPoll()) {
                    netClient().HandleEvent(*event);
                    netSocketFree(event);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_FALSE(netIsConnected());
            netClient().ResetForTest();
            netSocketShutdown();
            clearConsoleReports();   // the network layer's own report of the refusal
        } else {
            if (c.reason != nullptr) symSet("DisconnectReason", c.reason);
            consoleQueue(c.line);
        }
        settle();

        EXPECT_FALSE(isMenuLoaded(c.over));
        EXPECT_TRUE(isMenuLoaded("home.txt")) << "home under the message";
        EXPECT_EQ(isMenuLoaded("NetLostDialog.txt"), c.title != nullptr);
        if (c.title != nullptr) {
            const CMenuItem* title = findLoaded("LabelTitleSym");
            const CMenuItem* body  = findLoaded("LabelBodySym");
            ASSERT_NE(title, nullptr);
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(title->RenderCB_ConsoleSymbol, "NetLostTitle");
            EXPECT_EQ(body->RenderCB_ConsoleSymbol, "NetLostText");
            EXPECT_EQ(sym("NetLostTitle"), c.title);
            EXPECT_EQ(sym("NetLostText"), c.text);
            EXPECT_FALSE(localizedText(c.title).empty());
            if (c.reason != nullptr) {
                EXPECT_NE(localizedText(c.text).find("@NetLostReason@"), std::string::npos);
                EXPECT_EQ(sym("NetLostReason"), c.reason);
                EXPECT_EQ(sym("DisconnectReason"), "") << "a later disconnect of the player's choosing shows nothing";
            }
            const CMenuItem* ok = getFocusedMenuItem();
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(ok->Name, "LoginMessageOk");
            for (const std::string& press : ok->CommandPress) consoleExecute(press.c_str());
            settle();
            EXPECT_FALSE(isMenuLoaded("NetLostDialog.txt"));
            EXPECT_TRUE(isMenuLoaded("home.txt"));
        }
        const CMenuItem* focus = getFocusedMenuItem();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->Name, "HomeFindMatch");
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        clearConsoleReports();
    }
}

// Notices the match-making and the match's input intake raise through
// their scripts, run the way the code runs them; the order notice is for
// this client's own player only.
TEST_F(LobbyMenusData, TheNoticeScriptsShowTheirText) {
    ASSERT_NO_FATAL_FAILURE(loadGameStringTable());
    const int local = netLocalPlayerIndex();
    const struct {
        const char* name;
        void (*run)(int local);
        const char* key;   // null: no notice
    } cases[] = {
        {"a teammate joins the group", [](int) { consoleQueue("menucmd MatchTeammateJoin"); }, "MatchTeammateJoined"},
        {"an order to a carried unit that takes none",
         [](int slot) { runMenuCmdScript("OrderOnNonOrderableUnit", slot); }, "OrderNotOrderable"},
        {"the same, by another player",
         [](int slot) { runMenuCmdScript("OrderOnNonOrderableUnit", slot + 1); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearMenuCmdFrameBlocks();
        removeNoticesOfKind(kNoticeStack);
        c.run(local);
        settle();
        if (c.key == nullptr) {
            EXPECT_EQ(floatingNoticeCount(kNoticeStack), 0) << noticeTexts();
        } else {
            EXPECT_EQ(noticeTexts(), localizedText(c.key) + "|");
        }
    }
    removeNoticesOfKind(kNoticeStack);
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// The screens that open over the home screen (which stays loaded beneath
// them) give their items focus ids of their own: a focus move goes to the
// first loaded item with the id, so a shared id would take the focus from
// the screen on top to a home button.
TEST_F(LobbyMenusData, TheScreensOverTheHomeScreenShareNoFocusIdWithIt) {
    const auto focusIds = [](const char* menu) {
        std::set<int> ids;
        for (const CMenuItem* root : menuList()) {
            if (root->menuFileName != std::string(menu) + ".txt") continue;
            std::vector<const CMenuItem*> items;
            collectItems(root, items);
            for (const CMenuItem* item : items)
                if (item->Focus > 0) ids.insert(item->Focus);
        }
        return ids;
    };
    consoleExecute("loadmenu home");
    settle();
    const std::set<int> home = focusIds("home");
    ASSERT_FALSE(home.empty());
    for (const char* menu : {"CollectionUI", "CustomizeDrawer", "UnlockDialog", "socialPanel", "roomBrowser"}) {
        SCOPED_TRACE(menu);
        consoleExecute((std::string("loadmenu ") + menu).c_str());
        settle();
        const std::set<int> over = focusIds(menu);
        EXPECT_FALSE(over.empty());
        for (const int id : over) EXPECT_EQ(home.count(id), 0u) << "focus id " << id << " is a home button's too";
        consoleExecute((std::string("clearmenu ") + menu).c_str());
        settle();
    }
    clearConsoleReports();
}

// The room browser's buttons are built from their own records, which give
// each its focus id and its neighbours: built from the shared button record
// under another name, they had none, and neither Tab nor the d-pad left
// the first button.
TEST_F(LobbyMenusData, TheRoomBrowsersButtonsCarryTheirFocusIds) {
    consoleExecute("loadmenu roomBrowser");
    settle();
    const struct {
        const char* item;
        int         focus;
    } cases[] = {
        {"RoomFilterPvp", 500}, {"RoomFilterCtf", 503}, {"RoomRow0", 100},  {"RoomJoin11", 211},
        {"RoomPagePrev", 300},  {"RoomPageNext", 301},  {"RoomRefresh", 400}, {"RoomJumpIn", 401},
        {"RoomHost", 402},      {"RoomClose", 403},
    };
    for (const auto& c : cases) {
        const CMenuItem* item = findLoaded(c.item);
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_EQ(item->Focus, c.focus) << c.item;
    }
    clearConsoleReports();
}

// The start menu asks for the home screen after a log-in to a backend; it
// takes the start menu's place only while the log-in holds, counts the
// account as connected (saves go out) and asks the backend for what the
// account's screens show: the store's prices, the
// game data and, until the backend has judged them, the server pings.
// Offline (no backend configured, the log-in counts as authorized) the
// start menu stays as it is and asks for nothing.
TEST_F(LobbyMenusData, TheStartMenuGivesWayToTheHomeScreenOnlyWhenLoggedIn) {
    const struct {
        const char* name;
        int         state;
        const char* backendLogin;   // "_BackendLogin_" before; null: never set
        bool        home;
    } cases[] = {
        {"offline", kBackendOffline, nullptr, false},
        {"logged in", kBackendConnected, "1", true},
        {"a backend, signed out", kBackendSignedOut, "1", false},
        {"a backend, not reachable", kBackendNotAvailable, "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearMenuList();
        mapMenuStateReset();
        symTableReset();
        backendEndpointsResetForTest();
        backendSetStateForTest(c.state);
        if (c.backendLogin != nullptr) symSet("_BackendLogin_", c.backendLogin);
        consoleExecute("loadmenu mainMenu.txt");
        settle();
        EXPECT_EQ(isMenuLoaded("home.txt"), c.home);
        EXPECT_EQ(backendLastFormForTest("prices").rfind("hash=", 0) == 0, c.home);
        EXPECT_EQ(backendLastFormForTest("gameData").rfind("hash=", 0) == 0, c.home);
        EXPECT_EQ(backendLastFormForTest("queryJson"), c.home ? "get=pings" : "");
        EXPECT_EQ(sym("_Connected_") == "1", c.home) << "changed settings are saved from then on";
        EXPECT_EQ(isMenuLoaded("mainMenu.txt"), !c.home);
        EXPECT_EQ(findLoaded("StartPlay") != nullptr, !c.home);
        EXPECT_EQ(findLoaded("HomeFindMatch") != nullptr, c.home);
        EXPECT_EQ(isMenuLoaded("signOut.txt"), c.backendLogin != nullptr) << "the sign-out stays beside either";
        if (c.home) {
            EXPECT_EQ(sym("MenuHomeNews"), "1") << "the promotions run while home shows";
            // Judged pings are not asked for again.
            backendEndpointsResetForTest();
            symSet("_GotPingData_", "1");
            consoleExecute("menucmd HomeShow");
            settle();
            EXPECT_EQ(backendLastFormForTest("prices").rfind("hash=", 0), 0u);
            EXPECT_EQ(backendLastFormForTest("queryJson"), "");
            consoleExecute("menucmd SignOut");
            EXPECT_FALSE(isMenuLoaded("home.txt"));
            EXPECT_EQ(findLoaded("HomeFindMatch"), nullptr);
            EXPECT_EQ(sym("MenuHomeNews"), "0");
        }
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        clearConsoleReports();
    }
}

// The end-of-match screen's Back: the start screen offline, the home
// screen (with its refresh) while logged in to a backend.
TEST_F(LobbyMenusData, TheEndOfMatchBackLeadsHomeWhenLoggedIn) {
    for (const bool loggedIn : {false, true}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "offline");
        clearMenuList();
        mapMenuStateReset();
        symTableReset();
        backendEndpointsResetForTest();
        clearMenuCmdFrameBlocks();
        backendSetStateForTest(loggedIn ? kBackendConnected : kBackendOffline);
        if (loggedIn) symSet("_BackendLogin_", "1");
        symSet("MainMenu", "mainMenu.txt");   // as the game data sets it
        consoleExecute("loadmenu Singleton endMatch");
        settle();
        ASSERT_NE(findLoaded("EndMatchBack"), nullptr);
        consoleExecute("menucmd EndMatchBack");
        settle();
        EXPECT_EQ(findLoaded("EndMatchBack"), nullptr);
        EXPECT_EQ(findLoaded("HomeFindMatch") != nullptr, loggedIn);
        EXPECT_EQ(findLoaded("StartPlay") != nullptr, !loggedIn);
        EXPECT_EQ(backendLastFormForTest("prices").rfind("hash=", 0) == 0, loggedIn);
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        clearConsoleReports();
    }
}

}  // namespace
