#pragma once
// Services the game command ("varn", game/match/varnCommand.h) hands its
// work to that belong to no screen of their own: the fortress effect
// variant and the host's requests to the game server.
//
// Names from peers and the backend (player names for a kick or a team swap)
// arrive here by direct call, one argument each, exactly as they were
// received: they are never formatted into console lines, where expansion
// and the tokenizer would change them.
//
//   setFortressEffectVariant, fortressEffectVariant
//                       "varn setFortPfx45" switches the fortresses' second
//                       effect set on; EndGame switches it off
//   hostRequestKick     (name) the match chat text "/kick <name>", by
//                       direct call to the network client's chat
//                       (`netServices().SendChat`, the "net chat"
//                       sub-command's own function)
//   hostRequestTeamSwap (first, second) likewise "/teamswap <first> <second>"
//
// (Menu items by name: `findMenuItemByName` and `setDisabled`, menus/
// tavoMenuTree.h; the refresh of filtered items: `menuRefreshFilterName`,
// menus/tavoMenuList.h; the spectator's local player count:
// `netSetLocalPlayerCount`, game/online/netClient.h. The event feed:
// eventFeed.h; the results screen's "pushFetchedGameResults":
// matchResults.h; the `CVarnCommand` front-end operations: varnOperations.h
// and storeScreens.h; the account level and the loadout symbols:
// progression.h; the pilot's item symbols: customizeSlots.h; the menu
// tracker and the downtime notice: lobbyFrame.h.)
//
// Main thread only.

void setFortressEffectVariant(bool on);
bool fortressEffectVariant();

void hostRequestKick(const char* playerName);
void hostRequestTeamSwap(const char* firstName, const char* secondName);
