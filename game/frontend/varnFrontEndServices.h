#pragma once
// Services the game command ("varn", game/match/varnCommand.h) hands its
// work to, for the subsystems that are not built yet: the units' match
// events, menu items found by name, the menu tracker, the
// backend's log-in reset and host requests, the account-derived state,
// the presets and the launch history.
//
// Names from peers and the backend (player names for a kick or a team swap,
// a friend's name for an invitation) arrive here by direct call, one
// argument each, exactly as they were received: they are never formatted
// into console lines, where expansion and the tokenizer would change them.
//
// This is the front-end's stand-in until those services are built. Each
// call is recorded in `varnServicesLog` (name and arguments, in order) and
// does nothing else, except where a value is kept for the caller to read:
//   - the fortress effect variant is a plain value;
//   - menu items exist only once declared (`declareMenuItem`, what loading
//     a menu will do); enabling one that is not declared does nothing;
//   - the spectator's local player count is a plain value;
//   - a kick or team swap request goes out as the match chat text
//     "/kick <name>" or "/teamswap <first> <second>", by direct call to
//     the network client's chat (`netServices().SendChat`, the "net chat"
//     sub-command's own function).
// (The event feed is built: eventFeed.h; the results screen's
// "pushFetchedGameResults" too: matchResults.h.)
// The `CVarnCommand` front-end operations are built: presets, history,
// statistics and the new-player check in varnOperations.h, the store's in
// storeScreens.h.
//
// Main thread only.

#include <string>
#include <utility>
#include <vector>

// One recorded call: the operation's name and its arguments as texts.
class CPlayer;

struct SVarnServiceCall {
    std::string              name;
    std::vector<std::string> args;
};

struct CVarnServicesLog {
    std::vector<SVarnServiceCall> calls;
};

// Units.
void        setFortressEffectVariant(bool on);                   // "setFortPfx45"; EndGame switches it off
bool        fortressEffectVariant();

// Menus: items by name among the loaded menus, the refresh of filtered
// items.
void        declareMenuItem(const char* name);                   // stand-in: what loading a menu adds
bool        findMenuItem(const char* name);
bool        setMenuItemEnabled(const char* name, bool enabled);  // false: no such item
bool        menuItemEnabled(const char* name);                   // false for an unknown item
void        menuRefreshFilterName(const char* filter);

// Network and online services.
void        setSpectatorLocalPlayerCount(int count);
int         spectatorLocalPlayerCount();
void        hostRequestKick(const char* playerName);
void        hostRequestTeamSwap(const char* firstName, const char* secondName);

// (The account level and the loadout symbols: progression.h; the pilot's
// item symbols: customizeSlots.h; the menu tracker and the downtime notice:
// lobbyFrame.h.)

const CVarnServicesLog& varnServicesLog();
// The calls of one operation, in order.
std::vector<SVarnServiceCall> varnServiceCalls(const char* name);
void        varnServicesResetForTest();
