// The front end's screens as a logged-in player meets them, in the
// program's own 640 x 360 window on a private X server: the program starts
// through its own start-up (the network settings read at its entry) with a
// settings file naming the mock backend (tools/mockBackend, served on a
// thread of the test, its certificate from the test authority); the e-mail
// and password are typed into the log-in panel and Return in the password
// field signs in. The home screen comes up, and every screen of the table
// is reached from it in turn: the unlock dialog, the collection, the
// customisation drawer, the social panel (two friends), the store, the
// quests, the loadout, the stats page and the news (each opened by its
// button on the home screen, Return through the window), the room browser
// (two rooms) and the lobby of the room on the in-process lockstep relay
// (tests/support/frontEndWorld.h), joined with its Join. A second walk goes
// on from that lobby into the match (matchScreens below): the HUD, the
// pause menu and the results screen.
//
// Each screen is
//   drawn:     in the frame of its screenshot each named item was placed on
//              the screen by that frame's draw and the frame's menu draw
//              log has a text run or a box piece inside it; a second
//              screenshot with the screen's own menu hidden is its
//              backdrop, and a good part of the pixels inside each item
//              differ from it;
//   navigable: Tab twice, then the pad's d-pad forward twice and back once
//              move the focus through its buttons; its Back (Close, or the
//              pad's B where the screen has no button for it) pressed with
//              Return or the pad's A brings the home screen back, with
//              the focus (and the pad's fallback item) where it was
//              when the screen opened: on Find Match.
// The password field draws one '*' a character, never the password.
// Without a display the case skips.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendConnection.h"
#include "game/online/netSettings.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/frontEndWorld.h"
#include "tests/support/menuWindowScript.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tests/support/petCatalogue.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/testPacks.h"
#include "tests/support/walletFeed.h"
#include "tests/support/windowScript.h"
#include "tools/httpFileServer/httpFileServer.h"
#include "tools/mockBackend/mockAccountData.h"
#include "tools/mockBackend/mockAccounts.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/testCa/testCa.h"

namespace {

namespace fs = std::filesystem;

using menu_window::focusedName;
using menu_window::loadShotFile;
using menu_window::Shot;
using menu_window::symValue;

using window_script::once;
using window_script::settleThen;
using window_script::waitFor;

constexpr const char* kEmail    = "ann@quorvel.test";
constexpr const char* kPassword = "Pw7-drawn";
constexpr const char* kToken    = "tok-screens";
constexpr int         kSettle   = 20;     // drawn frames a screen settles before its screenshot
constexpr int         kDrawerPets = 8;    // the drawer's entries: fixture pets, owned

// How a press reaches the program: a key, or a button of the pad.
struct SPress {
    enum Kind { key, pad } kind;
    int code;
};
constexpr SPress kTab{SPress::key, kKeyTab};
constexpr SPress kReturn{SPress::key, kKeyReturn};
constexpr SPress kPadA{SPress::pad, kOsPadA};
constexpr SPress kPadB{SPress::pad, kOsPadB};

// One screen of the walk.
struct SScreen {
    const char*              name;
    std::function<void()>    reach;       // run with the home screen up (nothing: reached by the walk before)
    const char*              press = nullptr;   // then pressed once shown, as a click does (nothing: none)
    const char*              upItem;      // shown once the screen is up
    std::function<bool()>    ready;       // and this holds (nothing: no more to wait for)
    std::vector<const char*> items;       // drawn in its screenshot's frame
    std::vector<std::string> focus;       // when up, after Tab, Tab, d-pad forward, forward, back
    int                      forward = kOsPadDpadDown, back = kOsPadDpadUp;
    int                      tabs = 2;    // Tab presses (the drawer's cells take none)
    const char*              leaveFocus = nullptr;   // focused before the leaving press (nullptr: as it stands)
    SPress                   leave{SPress::key, kKeyReturn};
    std::function<bool()>    leftTo;      // up once left (nothing: the home screen)
    const char*              backFocus = "HomeFindMatch";   // focused there, and the pad's fallback (nullptr: not checked)
    const char*              backFallback = nullptr;        // the pad's fallback when not `backFocus`
    bool                     navigable = true;    // has buttons to walk
    bool                     stays = false;       // not left: the next screen is reached from it
    std::vector<SPress>      openWith;    // pressed after `reach` (nothing: none)
};

// What one item of a screen showed in the screenshot's frame.
struct SItemSeen {
    std::string name;
    bool        found = false, shown = false;
    float       rect[4] = {};
    int         logged = 0;   // draw log entries inside its rectangle
};

// What one screen showed.
struct SScreenSeen {
    std::string              shot, backdrop;
    std::vector<SItemSeen>   items;
    std::vector<std::string> focus;
    std::string              focusBack;   // on the home screen after leaving ("" not left)
    std::string              fallbackBack;   // the pad's fallback item then
    bool                     home = false;
};

struct SRun : menu_window::FocusScript {
    std::vector<SScreenSeen> seen;
    std::vector<CMenuItem*>  hiddenRoots;
    std::vector<std::pair<CMenuItem*, uint8_t>> interact;   // the named items' own MouseInteract
    std::vector<std::string> passwordRuns;   // the password field's drawn text
    bool                     passwordInClear = false;
    bool                     catalogueMounted = false;
    std::chrono::steady_clock::time_point upAt;
    std::string              typedEmail;
    std::vector<std::string> allRuns;   // the e-mail field's symbol before signing in
    std::string              scratch;
    CLockstepRelay*          relay = nullptr;
};

SRun* g_run = nullptr;

bool homeUp() {
    for (const char* menu : {"loginPanel.txt", "UnlockDialog.txt", "CollectionUI.txt", "CustomizeDrawer.txt",
                             "socialPanel.txt", "roomBrowser.txt", "MF_NetGameSessionMaster.txt", "Store.txt",
                             "QuestPanel.txt", "Customize.txt", "StatsPage.txt", "NewsPages.txt"})
        if (isMenuLoaded(menu)) return false;
    return findMenuItemByName("HomeFindMatch") != nullptr && !inGame && !loadingMap;
}

bool hiddenInTree(const CMenuItem* item) {
    for (const CMenuItem* at = item; at != nullptr; at = at->parent)
        if (isItemHidden(at)) return true;
    return false;
}

bool shownNamed(const char* name) {
    const CMenuItem* item = findMenuItemByName(name);
    return item != nullptr && !hiddenInTree(item);
}

// An item by its name, or by "Parent/Child": the first item of that name
// below the first item named Parent.
CMenuItem* findBelow(CMenuItem* item, const std::string& name) {
    if (item == nullptr) return nullptr;
    if (item->Name == name) return item;
    for (CMenuItem* child : item->children)
        if (CMenuItem* found = findBelow(child, name)) return found;
    return nullptr;
}
CMenuItem* findNamed(const std::string& path) {
    const size_t slash = path.find('/');
    if (slash == std::string::npos) return findMenuItemByName(path.c_str());
    return findBelow(findMenuItemByName(path.substr(0, slash).c_str()), path.substr(slash + 1));
}

const CMenuItem* rootOf(const CMenuItem* item) {
    while (item != nullptr && item->parent != nullptr) item = item->parent;
    return item;
}

// --- Steps

void pressDown(const SPress& p, bool down) {
    if (p.kind == SPress::key) {
        onKeyEvent(p.code, !down);
        return;
    }
    OsPadState s;
    if (down) s.buttons = 1u << p.code;
    g_run->pads->Set(0, s);
}

// A press held over two drawn frames and let go for two more (the menus
// read the pad once a drawn frame, and a busy machine may run several ticks
// between two frames); then the focus noted into `into` when one is given.
void push(SRun& run, const SPress& p, std::vector<std::string>* into = nullptr) {
    run.steps.push_back(once([p] {
        pressDown(p, true);
        window_script::current()->mark = window_script::drawnFrames();
    }));
    run.steps.push_back(settleThen(2, [p] { pressDown(p, false); }));
    run.steps.push_back(settleThen(2, [] {}));
    if (into != nullptr) run.steps.push_back(once([into] { into->push_back(focusedName()); }));
}

void typeText(SRun& run, const std::string& text) {
    for (const char c : text) {
        run.steps.push_back(once([c] { onCharEvent(static_cast<uint8_t>(c)); }));
    }
}

// The screenshot of the screen, what its items showed in that frame, then
// the backdrop: the same screen with the menu of its first item hidden.
void shotAndBackdrop(SRun& run, const SScreen& screen, SScreenSeen& seen) {
    run.steps.push_back(once([&run] { run.upAt = std::chrono::steady_clock::now(); }));
    // A screen takes no pad press for its first quarter second
    // ("ignoreActivateTime"): half a second of real time passes too.
    run.steps.push_back([&run] {
        return std::chrono::steady_clock::now() - run.upAt > std::chrono::milliseconds(500);
    });
    run.steps.push_back(settleThen(kSettle, [&run, &screen, &seen] {
        for (CMenuItem* root : menuList()) resetMouseRectTree(root);
        // Every named item notes where it is drawn in this frame (an item
        // that takes the mouse notes its rectangle as it draws).
        run.interact.clear();
        for (const char* name : screen.items)
            if (CMenuItem* item = findNamed(name)) {
                run.interact.emplace_back(item, item->MouseInteract);
                item->MouseInteract = 1;
            }
        setMenuDrawLogging(true);
        renderer::saveScreenShot(seen.shot.c_str());
    }));
    run.steps.push_back(settleThen(1, [&run, &screen, &seen] {
        const CMenuDrawLog& log = menuDrawLog();
        for (const auto& i : run.interact) i.first->MouseInteract = i.second;
        run.interact.clear();
        for (const char* name : screen.items) {
            SItemSeen s;
            s.name = name;
            const CMenuItem* item = findNamed(name);
            if (item != nullptr) {
                s.found = true;
                s.shown = !hiddenInTree(item);
                for (int i = 0; i < 4; ++i) s.rect[i] = item->mouseRect[i];
                const auto inside = [&s](float x, float y) {
                    return x >= s.rect[0] - 2 && x <= s.rect[2] + 2 && y >= s.rect[1] - 2 && y <= s.rect[3] + 2;
                };
                for (const MenuTextRun& r : log.runs)
                    if (inside(r.x, r.y)) ++s.logged;
                for (const MenuBoxPiece& p : log.pieces)
                    if (p.left < s.rect[2] && p.right > s.rect[0] && p.top < s.rect[3] && p.bottom > s.rect[1])
                        ++s.logged;
            }
            seen.items.push_back(s);
        }
        setMenuDrawLogging(false);
        // The backdrop: the screen's own menu file hidden for a frame.
        const CMenuItem* root = rootOf(findMenuItemByName(screen.upItem));
        run.hiddenRoots.clear();
        if (root != nullptr)
            for (CMenuItem* r : menuList())
                if (r->menuFileName == root->menuFileName && r->hidden == 0) {
                    r->hidden = 1;
                    run.hiddenRoots.push_back(r);
                }
        renderer::saveScreenShot(seen.backdrop.c_str());
    }));
    run.steps.push_back(settleThen(1, [&run] {
        for (CMenuItem* r : run.hiddenRoots) r->hidden = 0;
        run.hiddenRoots.clear();
    }));
    run.steps.push_back(settleThen(3, [] {}));   // the screenshots are written
}

void navigate(SRun& run, const SScreen& screen, SScreenSeen& seen) {
    run.steps.push_back(once([&seen] {
        setInputMode(true);
        seen.focus.push_back(focusedName());
    }));
    for (int i = 0; i < screen.tabs; ++i) push(run, kTab, &seen.focus);
    run.steps.push_back(once([] { setInputMode(false); }));
    push(run, SPress{SPress::pad, screen.forward}, &seen.focus);
    push(run, SPress{SPress::pad, screen.forward}, &seen.focus);
    push(run, SPress{SPress::pad, screen.back}, &seen.focus);
}

void leaveToHome(SRun& run, const SScreen& screen, SScreenSeen& seen) {
    if (screen.leaveFocus != nullptr) {
        const std::string line = std::string("gameui focusName ") + screen.leaveFocus;
        run.steps.push_back(once([line] { consoleExecute(line.c_str()); }));
    }
    run.steps.push_back(once([&screen] { setInputMode(screen.leave.kind == SPress::key); }));
    push(run, screen.leave);
    run.steps.push_back(waitFor(screen.leftTo ? screen.leftTo : std::function<bool()>(homeUp)));
    run.steps.push_back(settleThen(5, [&seen] {
        seen.home = true;
        seen.focusBack = focusedName();
        seen.fallbackBack = symValue("_padFocusFallback");
        setInputMode(true);
    }));
}

// --- The screens


// The store's offers as the home screen shows them: the booster and the red
// team colour on offer, the VIP tile owned.
void offerTiles() {
    for (const auto& s : std::vector<std::pair<const char*, const char*>>{
             {"StoreTile_BoosterPack", "1"}, {"StoreTile_SCRed", "1"}, {"StoreTile_SilverVIP", "0"},
             {"StoreTile_Stealth_Steam", "0"}, {"StoreTile_FighterA_Steam", "0"}, {"StoreTile_Osprey_Steam", "0"},
             {"StoreTile_Chopper_Steam", "0"}, {"StoreTile_Osprey_DeepSea", "0"}, {"StoreTile_Saucer_Nexus", "0"}})
        symSet(s.first, s.second);
}

std::vector<SScreen> screens() {
    std::vector<SScreen> all;
    {
        SScreen s;
        s.name   = "log-in panel";
        s.upItem = "LoginEmailField";
        s.items  = {"LoginPanel", "LoginEmailField", "LoginPasswordField", "LoginRememberBox", "LoginSignIn",
                    "LoginBrowser", "LoginQuit"};
        s.focus  = {"LoginEmailField", "LoginPasswordField", "LoginRememberBox", "LoginSignIn", "LoginBrowser",
                    "LoginSignIn"};
        s.backFocus = nullptr;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name   = "home screen";
        s.upItem = "HomeFindMatch";
        s.items  = {"HomePanel", "HomeFindMatch", "HomeRooms", "HomePractice", "HomeFriends", "HomeQuit",
                    "HomeWallet", "HomeWallet/HomeWalletValue", "HomeStoreBooster", "HomeTileRed",
                    "HomeTileRed/HomeStoreTileName"};
        s.focus  = {"HomeFindMatch", "HomeRooms", "HomePractice", "HomeFriends", "HomeQuit", "HomeFriends"};
        s.backFocus = nullptr;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name  = "unlock dialog";
        s.reach = [] {
            FedStoreItem tag;
            tag.kudos     = 500;
            tag.diamonds  = 10;
            tag.cash      = 199;
            feedStoreItem("FactionTag", tag);
            consoleExecute("varn buyFactionTag");
        };
        s.upItem     = "UnlockDialogClose";
        s.items      = {"UnlockDialogPanel", "UnlockDialogBuyKudos", "UnlockDialogBuyDiamonds", "UnlockDialogBuyCash",
                        "UnlockDialogClose"};
        s.focus      = {"UnlockDialogBuyKudos", "UnlockDialogBuyDiamonds", "UnlockDialogBuyCash", "UnlockDialogClose",
                        "UnlockDialogBuyKudos", "UnlockDialogClose"};
        s.forward    = kOsPadDpadRight;
        s.back       = kOsPadDpadLeft;
        s.leaveFocus = "UnlockDialogClose";
        s.leave      = kPadA;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name       = "collection screen";
        s.reach      = [] { consoleExecute("menucmd CollectionShow"); };
        s.upItem     = "CollectionClose";
        s.items      = {"CollectionPanel", "CollectionClose"};
        // No unit on offer: the focus starts on Close, Tab goes along the
        // filter toggles and so does the d-pad.
        s.focus      = {"CollectionClose",         "CollectionFilterOnSale", "CollectionFilterNotOwned",
                        "CollectionFilterShowAll", "CollectionFilterAlpha",  "CollectionFilterShowAll"};
        s.forward    = kOsPadDpadRight;
        s.back       = kOsPadDpadLeft;
        s.leaveFocus = "CollectionClose";
        s.leave      = kReturn;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name  = "customisation drawer";
        s.reach = [] {
            g_run->catalogueMounted = mountPetCatalogue(g_run->scratch + "/pets.tpk", kDrawerPets);
            symSet("CustomDrawerList", "pets");
            consoleExecute("customize scrollCfg pets");
            consoleExecute("loadmenu CustomizeDrawer");
        };
        s.upItem  = "CustomDrawerPanel";
        s.tabs    = 0;
        s.items   = {"CustomDrawerPanel", "CustomDrawerCell0", "CustomDrawerCell1", "CustomDrawerCell2"};
        s.focus   = {"CustomDrawerCell0", "CustomDrawerCell1", "CustomDrawerCell2", "CustomDrawerCell1"};
        s.forward = kOsPadDpadRight;
        s.back    = kOsPadDpadLeft;
        s.leave   = kPadB;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name       = "social panel";
        s.reach      = [] {
            // The backend's push: the friends list has changed.
            consoleExecute("friends flushState");
            consoleExecute("menucmd HomeFriends");
        };
        s.upItem     = "SocialClose";
        s.ready      = [] { return shownNamed("SocialFriend1"); };
        s.items      = {"SocialPanel", "SocialFriend0", "SocialFriend1", "SocialClose"};
        // Tab goes down the friends from Close; the d-pad goes up them to
        // Close (below the party, so above the first row).
        s.focus      = {"SocialClose", "SocialFriend0", "SocialFriend1", "SocialFriend0", "SocialClose",
                        "SocialFriend0"};
        s.forward    = kOsPadDpadUp;
        s.back       = kOsPadDpadDown;
        s.leaveFocus = "SocialClose";
        s.leave      = kPadA;
        all.push_back(s);
    }
    // The menu panel's screens, each opened by its button: focused, then
    // Return through the window.
    const auto homeButton = [](const char* name) {
        return [name] { consoleExecute((std::string("gameui focusName ") + name).c_str()); };
    };
    {
        SScreen s;
        s.name       = "store";
        s.reach      = homeButton("HomeStoreScreen");
        s.backFocus    = "HomeStoreScreen";
        s.backFallback = "HomeFindMatch";
        s.openWith   = {kReturn};
        s.upItem     = "StoreClose";
        s.items      = {"StorePanel", "StoreBundle0", "StoreBoost0", "StoreDiamonds0", "StoreCollection",
                        "StoreClose"};
        // The backend's store: one bundle, two boosters and two diamond
        // packages. Tab goes down the rows shown, the d-pad along a row and
        // round it past the rows hidden.
        s.focus      = {"StoreBundle0", "StoreBoost0", "StoreBoost1", "StoreDiamonds1", "StoreBoost1",
                        "StoreDiamonds1"};
        s.forward    = kOsPadDpadRight;
        s.back       = kOsPadDpadLeft;
        s.leaveFocus = "StoreClose";
        s.leave      = kPadA;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name       = "quests";
        s.reach      = homeButton("HomeQuests");
        s.backFocus    = "HomeQuests";
        s.backFallback = "HomeFindMatch";
        s.openWith   = {kReturn};
        s.upItem     = "QuestClose";
        s.ready      = [] { return shownNamed("QuestRowQuest0"); };
        s.items      = {"QuestPanel", "QuestTabQuest", "QuestRowQuest0", "QuestRowQuest0/QuestRowName", "QuestClose"};
        // Nothing to redeem: Tab goes to the tabs, the d-pad along them.
        s.focus      = {"QuestClose", "QuestTabQuest", "QuestTabReferral", "QuestTabSocial", "QuestTabQuest",
                        "QuestTabSocial"};
        s.forward    = kOsPadDpadRight;
        s.back       = kOsPadDpadLeft;
        s.leaveFocus = "QuestClose";
        s.leave      = kReturn;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name       = "loadout";
        s.reach      = homeButton("HomeCustomize");
        s.backFocus    = "HomeCustomize";
        s.backFallback = "HomeFindMatch";
        s.openWith   = {kReturn};
        s.upItem     = "CustomizeClose";
        s.items      = {"CustomizePanel", "CustomizeSlotCraft", "CustomizeSlotUnit0", "CustomizeLoad0",
                        "CustomizeClose"};
        // Tab along the first row of slots, the d-pad on to the presets.
        s.focus      = {"CustomizeSlotCraft", "CustomizeSlotPilot", "CustomizeSlotColour", "CustomizeSlotItem",
                        "CustomizeLoad0", "CustomizeSlotItem"};
        s.forward    = kOsPadDpadRight;
        s.back       = kOsPadDpadLeft;
        s.leaveFocus = "CustomizeClose";
        s.leave      = kReturn;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name       = "stats page";
        s.reach      = homeButton("HomeStats");
        s.backFocus    = "HomeStats";
        s.backFallback = "HomeFindMatch";
        s.openWith   = {kReturn};
        s.upItem     = "StatsClose";
        s.items      = {"StatsPanel", "StatsPanel/StatsName", "StatsPanel/StatsValue", "StatsUp", "StatsClose"};
        s.focus      = {"StatsClose", "StatsUp", "StatsDown", "StatsClose", "StatsUp", "StatsClose"};
        s.forward    = kOsPadDpadRight;
        s.back       = kOsPadDpadLeft;
        s.leaveFocus = "StatsClose";
        s.leave      = kPadA;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name       = "news";
        s.reach      = homeButton("HomeNews");
        s.backFocus    = "HomeNews";
        s.backFallback = "HomeFindMatch";
        s.openWith   = {kReturn};
        s.upItem     = "NewsClose";
        s.items      = {"NewsPanel", "NewsTabPatchNotes", "NewsTabFaq", "NewsClose"};
        s.focus      = {"NewsClose", "NewsTabPatchNotes", "NewsTabFaq", "NewsTabPatchNotes", "NewsTabFaq",
                        "NewsTabPatchNotes"};
        s.forward    = kOsPadDpadRight;
        s.back       = kOsPadDpadLeft;
        s.leaveFocus = "NewsClose";
        s.leave      = kReturn;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name       = "room browser";
        // From Find Match (the menu panel's screens leave their button focused).
        s.reach      = [] {
            consoleExecute("gameui focusName HomeFindMatch");
            consoleExecute("menucmd HomeRooms");
        };
        s.upItem     = "RoomJoin1";
        s.items      = {"RoomBrowserPanel", "RoomFilterPvp", "RoomRow0", "RoomRow1", "RoomJoin1", "RoomRefresh",
                        "RoomClose"};
        // Tab and the d-pad go along the actions below the rooms.
        s.focus      = {"RoomRefresh", "RoomJumpIn", "RoomHost", "RoomClose", "RoomRefresh", "RoomClose"};
        s.forward    = kOsPadDpadRight;
        s.back       = kOsPadDpadLeft;
        s.leaveFocus = "RoomClose";
        s.leave      = kPadA;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name       = "match lobby";
        s.reach      = [] { consoleExecute("menucmd HomeRooms"); };
        s.press      = "RoomJoin1";   // the room on the relay
        s.upItem     = "SessionStart";
        // The relay's lobby lines give the room's size (the slots below it
        // show) and name the player in her slot.
        s.ready      = [] { return symValue("P_Name0") == "Ann" && symValue("max_players") == "2"; };
        s.items      = {"SessionPanel", "SessionSlot0", "SessionStart", "SessionFriends", "SessionLeave"};
        s.focus      = {"SessionStart", "SessionFriends", "SessionLeave", "SessionStart", "SessionFriends",
                        "SessionStart"};
        s.forward    = kOsPadDpadRight;
        s.back       = kOsPadDpadLeft;
        s.leaveFocus = "SessionLeave";
        s.leave      = kReturn;
        all.push_back(s);
    }
    return all;
}

class FrontEnd : public program_window::PadProgramWindowTest {
protected:
    FrontEnd() : PadProgramWindowTest("screensWindow") {}

    void SetUp() override {
        PadProgramWindowTest::SetUp();
        if (IsSkipped()) return;
        walletFeedReset();
        const fs::path ca = fs::path(scratch_) / "ca";
        std::string error;
        // The backend: the account and its data.
        SMockBackendOptions options;
        ASSERT_TRUE(mockOptionsWithTestCa(ca, options, error)) << error;
        options.logFile = (fs::path(scratch_) / "mock.log").string();
        ASSERT_TRUE(mock_.Start(options, &error)) << error;
        accounts_.AddAccount({kEmail, kPassword, "", kToken});
        accounts_.Install(mock_);
        data_.Install(mock_);
        ASSERT_TRUE(world_.Install(mock_, &error, MatchScript())) << error;
        mockThread_.Start();
        settings_ = std::make_unique<online_kit::CScratchSettingsFile>(
            online_kit::CScratchSettingsFile::Place::environmentFile,
            "Net_BackendHost = 127.0.0.1\nNet_BackendPort = " + std::to_string(mock_.Ports().at(0)) +
                "\nNet_ConnectionPort = " + std::to_string(mock_.ConnectionPorts().at(0)) +
                "\nNet_TrustedRoots = " + (ca / kTestCaCertFile).string() + "\n");
    }
    // The requests the mock backend answered with an error, from its log:
    // a request that keeps failing takes the backend away from the game.
    std::string RefusedRequests() const {
        std::vector<SPeerLogEntry> entries;
        if (!parsePeerLog(peer_harness::fileText(fs::path(scratch_) / "mock.log"), entries)) return "";
        std::string out;
        for (const SPeerLogEntry& e : entries)
            if (e.request && e.status != 200)
                out += "\n  refused (" + std::to_string(e.status) + "): " + e.bytes.substr(0, e.bytes.find('\r')) +
                       " " + e.bytes.substr(e.bytes.find("\r\n\r\n") == std::string::npos ? e.bytes.size()
                                                                                  : e.bytes.find("\r\n\r\n") + 4);
        return out.empty() ? "" : "\nthe mock backend refused:" + out;
    }

    void TearDown() override {
        g_run = nullptr;
        window_script::stop();
        mockThread_.Stop();
        world_.Stop();
        settings_.reset();
        netSettingsResetForTest();
        walletFeedReset();
        PadProgramWindowTest::TearDown();
    }

    void Walk(const std::vector<SScreen>& table, SRun& run);

    CMockBackend                              mock_;
    CMockAccounts                             accounts_;
    // The account's data: the wallet and the pilot's name, the one the
    // relay's room knows her by.
    static SMockAccountDataOptions AccountData() {
        SMockAccountDataOptions options;
        options.walletLines.push_back("sym set P_Name Ann");
        return options;
    }

    // The match the room's relay starts when the host presses Start: the
    // arena for the player (slot 0) against a computer seat (slot 1),
    // paced by the frames.
    static SRelayScript MatchScript() {
        SRelayScript script;
        script.symbolLines = {"sym set NetMode pvp", "sym set ai_mask 2", "sym set net_players 1",
                              "sym set max_players 2"};
        script.loadLine = "loadmap ArenaNet.lvl netgame";
        return script;
    }

    CMockAccountData                          data_{AccountData()};
    CFrontEndWorld                            world_{"Ann"};
    peer_harness::CPeerThread<CMockBackend>   mockThread_{mock_};
    std::unique_ptr<online_kit::CScratchSettingsFile> settings_;
};

void buildScript(SRun& run, const std::vector<SScreen>& table) {
    run.seen.resize(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        run.seen[i].shot     = run.scratch + "/screen" + std::to_string(i) + ".png";
        run.seen[i].backdrop = run.scratch + "/backdrop" + std::to_string(i) + ".png";
    }
    for (size_t i = 0; i < table.size(); ++i) {
        const SScreen& screen = table[i];
        SScreenSeen&   seen   = run.seen[i];
        const std::string name = screen.name;
        if (name == "log-in panel") {
            run.steps.push_back(waitFor([] { return findMenuItemByName("LoginEmailField") != nullptr; }));
            shotAndBackdrop(run, screen, seen);
            navigate(run, screen, seen);
            // The e-mail and the password typed into their fields; Return
            // in the password field signs in.
            run.steps.push_back(once([] { consoleExecute("gameui focusName LoginEmailField"); }));
            for (int k = 0; k < 40; ++k)
                run.steps.push_back(once([] {
                    onKeyEvent(kKeyBackspace, false);
                    onKeyEvent(kKeyBackspace, true);
                }));
            typeText(run, kEmail);
            push(run, kTab);
            typeText(run, kPassword);
            // The password field drawn masked.
            run.steps.push_back(settleThen(2, [] { setMenuDrawLogging(true); }));
            run.steps.push_back(settleThen(1, [&run] {
                for (const MenuTextRun& r : menuDrawLog().runs) {
                    const std::string text(r.text.begin(), r.text.end());
                    if (text.find(kPassword) != std::string::npos) run.passwordInClear = true;
                    // The focused field draws its caret behind the text.
                    const bool        caret = !text.empty() && text.back() == '_';
                    const std::string shown = caret ? text.substr(0, text.size() - 1) : text;
                    if (!shown.empty() && shown.find_first_not_of('*') == std::string::npos)
                        run.passwordRuns.push_back(shown);
                }
                setMenuDrawLogging(false);
                run.typedEmail = symValue("OstrelLogin");
            }));
            push(run, kReturn);
            run.steps.push_back(waitFor(homeUp));
            run.steps.push_back(once([&seen] {
                seen.home = true;
                offerTiles();
            }));
            // The wallet's counters count up to the balances the log-in
            // brought, loading a deposit notice every pulse: a menu load
            // holds the menus' input back for a frame, and a pad press
            // then would be lost.
            run.steps.push_back(waitFor([] {
                return symGetInt("P_KudosDisp") == symGetInt("P_Kudos") &&
                       symGetInt("P_DiamondsDisp") == symGetInt("P_Diamonds") &&
                       symGetInt("P_LockedDiamondsDisp") == symGetInt("P_LockedDiamonds");
            }));
            continue;
        }
        if (name == "home screen") {
            shotAndBackdrop(run, screen, seen);
            navigate(run, screen, seen);
            seen.home = true;
            seen.focusBack = "HomeFindMatch";
            run.steps.push_back(once([] { consoleExecute("gameui focusName HomeFindMatch"); }));
            continue;
        }
        if (screen.reach) {
            run.steps.push_back(once(screen.reach));
        }
        for (const SPress& p : screen.openWith) push(run, p);
        if (screen.press != nullptr) {
            const std::string press = screen.press;
            run.steps.push_back(waitFor([press] { return shownNamed(press.c_str()); }));
            run.steps.push_back(once([press] { activateMenuItem(findMenuItemByName(press.c_str())); }));
        }
        const std::string up = screen.upItem;
        run.steps.push_back(waitFor([up] { return shownNamed(up.c_str()); }));
        if (screen.ready) run.steps.push_back(waitFor(screen.ready));
        shotAndBackdrop(run, screen, seen);
        if (screen.navigable) navigate(run, screen, seen);
        if (!screen.stays) leaveToHome(run, screen, seen);
    }
}

// Runs the program through the walk of `table` and checks every screen
// it reached: drawn, navigable, and left to where it leads.
void FrontEnd::Walk(const std::vector<SScreen>& table, SRun& run) {
    run.pads    = &pads_;
    run.scratch = scratch_;
    run.relay   = world_.relay.get();
    g_run       = &run;
    buildScript(run, table);
    run.stallReport = [] {
        std::string menus;
        for (const CMenuItem* r : menuList()) menus += " " + r->menuFileName + ":" + r->Name;
        return std::string(": focus ") + focusedName() + ", pad fallback " + symValue("_padFocusFallback") +
               ", backend auth " + std::to_string(backendAuthState()) +
               ", menus" + menus;
    };
    window_script::start(run);

    // The program's entry reads the network settings before the engine
    // starts (the file the environment names: the mock backend's).
    netSettingsResetForTest();
    startupServices().ReadSettings();
    ASSERT_EQ(runProgram(640, 360, false), 0);
    ASSERT_TRUE(run.done) << "the window closed before the script ended";
    std::string trail;
    for (size_t i = 0; i < table.size(); ++i) {
        trail += std::string("\n  ") + table[i].name + ":";
        for (const std::string& f : run.seen[i].focus) trail += " " + f;
        trail += " | back " + run.seen[i].focusBack;
    }
    ASSERT_EQ(run.failure, "") << "focus seen:" << trail << RefusedRequests();

    for (size_t i = 0; i < table.size(); ++i) {
        const SScreen&     screen = table[i];
        const SScreenSeen& seen   = run.seen[i];
        SCOPED_TRACE(screen.name);
        const Shot shot     = loadShotFile(seen.shot);
        const Shot backdrop = loadShotFile(seen.backdrop);
        ASSERT_EQ(shot.w, 640);
        ASSERT_EQ(shot.h, 360);
        ASSERT_EQ(backdrop.w, 640);
        ASSERT_EQ(backdrop.h, 360);
        ASSERT_EQ(seen.items.size(), screen.items.size());
        for (const SItemSeen& item : seen.items) {
            SCOPED_TRACE(item.name);
            ASSERT_TRUE(item.found);
            EXPECT_TRUE(item.shown);
            const int left = std::max(0, static_cast<int>(item.rect[0]) + 1);
            const int top = std::max(0, static_cast<int>(item.rect[1]) + 1);
            const int right = std::min(640, static_cast<int>(item.rect[2]) - 1);
            const int bottom = std::min(360, static_cast<int>(item.rect[3]) - 1);
            EXPECT_TRUE(right > left + 2 && bottom > top + 2)
                << "not placed in the frame: " << item.rect[0] << "," << item.rect[1] << " " << item.rect[2] << ","
                << item.rect[3];
            if (!(right > left + 2 && bottom > top + 2)) continue;
            EXPECT_GT(item.logged, 0) << "nothing of it in the frame's draw log";
            // Borders and text over a dark fill: a tenth of the box at least.
            const int area = (right - left) * (bottom - top);
            EXPECT_GT(menu_window::differing(shot, backdrop, left, top, right - left, bottom - top), area / 10)
                << "its pixels against the backdrop, box " << left << "," << top << " " << right << "," << bottom;
        }
        if (screen.navigable) {
            EXPECT_EQ(seen.focus, screen.focus) << "the focus: when up, after Tab, Tab, forward, forward, back";
        }
        if (screen.stays) continue;
        EXPECT_TRUE(seen.home) << "Back did not bring the screen it leads to";
        if (screen.backFocus != nullptr) {
            // Left, the screen gives the home screen its focus back, on the
            // button that was focused when it opened, for the keys and the pad.
            EXPECT_EQ(seen.focusBack, screen.backFocus);
            EXPECT_EQ(seen.fallbackBack, screen.backFallback != nullptr ? screen.backFallback : screen.backFocus);
        }
    }
}

TEST_F(FrontEnd, ScreensDrawnAndNavigable) {
    const std::vector<SScreen> table = screens();
    SRun run;
    Walk(table, run);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(run.catalogueMounted);

    EXPECT_FALSE(run.passwordInClear) << "the password drawn as typed";
    EXPECT_EQ(run.typedEmail, kEmail);
    EXPECT_FALSE(run.passwordRuns.empty()) << "the password field drawn masked";
    for (const std::string& r : run.passwordRuns) EXPECT_EQ(r.size(), std::string(kPassword).size());
}

// The screens of a match, reached from the lobby of the room on the relay
// (walked to as the first walk goes: the social panel and the room browser
// first, since a room browser opened soon after the log-in sometimes never
// lists the relay's room):
// Start (the player hosts) has the relay start the match; the HUD has no
// buttons, so it is only drawn; Escape opens the pause menu over it and the
// pad's Start closes it again; then the relay concedes for the player and
// the results screen comes, whose Back leads home.
std::vector<SScreen> matchScreens() {
    std::vector<SScreen> all;
    for (const SScreen& s : screens())
        if (std::string(s.name) == "log-in panel" || std::string(s.name) == "home screen" ||
            std::string(s.name) == "social panel" || std::string(s.name) == "room browser")
            all.push_back(s);
    for (SScreen s : screens())
        if (std::string(s.name) == "match lobby") {
            s.stays = true;
            all.push_back(s);
        }
    const auto hudUp = [] { return inGame && !loadingMap && shownNamed("HudClock") && !isMenuLoaded("pauseMenu.txt"); };
    {
        SScreen s;
        s.name      = "match HUD";
        s.press     = "SessionStart";
        s.upItem    = "HudClock";
        s.ready     = hudUp;
        // (The map's panel draws a texture and the map itself by its own
        // callback: neither text nor box pieces for the draw log.)
        s.items     = {"HudClock", "HudClockText", "HudStatus", "HudCredits", "HudCraft", "HudHullCaption"};
        s.navigable = false;
        s.stays     = true;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name      = "pause menu";
        s.openWith  = {SPress{SPress::pad, kOsPadStart}};
        s.upItem    = "PauseResume";
        s.items     = {"PausePanel", "PauseResume", "PauseOptions", "PauseLeave", "PauseQuit"};
        // Tab goes down the buttons, and so does the d-pad, on to the
        // music volume below Quit.
        s.focus     = {"PauseResume", "PauseOptions", "PauseLeave", "PauseQuit", "PauseSlider", "PauseQuit"};
        s.leave     = SPress{SPress::key, kKeyEscape};
        s.leftTo    = hudUp;
        s.backFocus = nullptr;
        all.push_back(s);
    }
    {
        SScreen s;
        s.name   = "results screen";
        // The player concedes with her next input.
        s.reach  = [] { g_run->relay->AddEvent(relayEvent(RelayEvent::concede, 0, 0)); };
        s.upItem = "EndMatchBack";
        s.items  = {"EndMatchPanel", "EndMatchResult", "EndMatchBack"};
        // Back is its one button: Tab and the d-pad keep it focused.
        s.focus  = std::vector<std::string>(6, "EndMatchBack");
        all.push_back(s);
    }
    return all;
}

TEST_F(FrontEnd, ScreensDrawnAndNavigableInTheMatch) {
    const std::vector<SScreen> table = matchScreens();
    SRun run;
    Walk(table, run);
}

}  // namespace
