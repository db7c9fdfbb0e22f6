#pragma once
// Every screen of the shipped menus, as the layout check and the
// screenshots put it up: the console lines that show what lies below it
// (nothing for a screen of its own) and those that show the screen itself,
// run through the menus' own loading (menu files, their load scripts and
// the game's menucmd scripts). Every menu file of data/menus is on one of
// them but "testMenu", a menu for trying items out that no player sees,
// and the build tabs "hudBuildTab0" to "hudBuildTab5", which stand at the
// build pads of a loaded map (without one they all stand at one place).
// Header only; main thread.

#include <set>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"

namespace shipped_screens {

struct SScreen {
    const char*              name;
    std::vector<const char*> below;   // what the screen is shown over
    std::vector<const char*> lines;   // the screen itself
};

// What lies below the screens of a logged-in player and of a match.
inline const std::vector<const char*>& home() {
    static const std::vector<const char*> lines = {"menucmd MP_LoadLoginBackdrop", "loadmenu home",
                                                   "loadmenu signOut"};
    return lines;
}
inline const std::vector<const char*>& match() {
    static const std::vector<const char*> lines = {"loadmenu hudMain"};
    return lines;
}

inline const std::vector<SScreen>& screens() {
    static const std::vector<SScreen> all = {
        {"start", {}, {"menucmd MP_LoadLoginBackdrop", "loadmenu mainMenu"}},
        {"log-in", {}, {"menucmd MP_LoadLoginBackdrop", "loadmenu loginPanel"}},
        {"home", {}, home()},
        {"kudos deposited", home(), {"sym set P_KudosDispPulse 1", "loadmenu DepositKudos"}},
        {"diamonds deposited", home(), {"sym set P_DiamondsDispPulse 1", "loadmenu DepositDiamonds"}},
        {"locked diamonds deposited", home(), {"sym set P_LockedDiamondsDispPulse 1", "loadmenu DepositLockedDiamonds"}},
        {"find match", home(), {"loadmenu LobbyMatch"}},
        {"match-making wait", home(), {"loadmenu MM_Wait"}},
        {"rooms", home(), {"loadmenu roomBrowser"}},
        {"game lobby", home(), {"loadmenu MF_NetGameSessionMaster"}},
        {"friends", home(), {"loadmenu socialPanel"}},
        {"friend", home(), {"sym set _FriendName_ Ann", "loadmenu DialogFriend"}},
        {"friend request", home(), {"sym set _FriendName_ Ann", "loadmenu DialogFriendRequest"}},
        {"not a friend", home(), {"sym set _FriendName_ Ann", "loadmenu DialogNotFriend"}},
        {"party request", home(), {"sym set _FriendName_ Ann", "loadmenu DialogPartyRequest"}},
        {"collection", home(), {"loadmenu CollectionUI"}},
        {"customisation drawer", home(), {"loadmenu CustomizeDrawer"}},
        {"unlock", home(), {"sym set _UnlockMode default", "loadmenu UnlockDialog"}},
        {"inspect", home(), {"loadmenu InspectDialog"}},
        {"browser purchase", home(), {"loadmenu PCBrowserPurchaseDialog"}},
        {"bad currency", home(), {"loadmenu PurchaseBadCurrencyDialog"}},
        {"waiting notice", home(), {"loadmenu AsyncNoticeDialog"}},
        {"no connection", home(), {"loadmenu NetFailDialog"}},
        {"connection lost", home(), {"loadmenu NetLostDialog"}},
        {"log-in message", {"menucmd MP_LoadLoginBackdrop", "loadmenu loginPanel"}, {"loadmenu LoginMessageDialog"}},
        {"updating", {"menucmd MP_LoadLoginBackdrop"}, {"loadmenu PatchingDialog"}},
        {"match", {}, match()},
        {"match countdown", match(), {"loadmenu hudPreGame"}},
        {"challenge", {}, {"loadmenu hudChallenge"}},
        {"spectator", {}, {"loadmenu hudSpectate"}},
        {"respawn", match(), {"loadmenu RespawnInfo"}},
        {"pause", match(), {"loadmenu pauseMenu", "loadmenu pauseChat"}},
        {"end of match", match(), {"loadmenu endMatch"}},
    };
    return all;
}

// Every line of the console's queue run.
inline void settleConsole() {
    for (int i = 0; i < 4; ++i) consoleFlushPending();
}

// Shows the screen at the size alone in the menu list; the roots of what
// lies below it.
inline std::set<const CMenuItem*> showScreen(const SScreen& screen, int width, int height) {
    clearMenuList();
    mapMenuStateReset();
    setScreenSize(width, height);
    for (const char* line : screen.below) consoleExecute(line);
    settleConsole();
    const std::set<const CMenuItem*> below(menuList().begin(), menuList().end());
    for (const char* line : screen.lines) consoleExecute(line);
    settleConsole();
    return below;
}

// A file name for the screen: its name with '-' for blanks.
inline std::string fileName(const SScreen& screen) {
    std::string name = screen.name;
    for (char& c : name)
        if (c == ' ') c = '-';
    return name;
}

}  // namespace shipped_screens
