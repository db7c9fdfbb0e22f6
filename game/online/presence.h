#pragma once
// The player's presence as the backend shows it to friends.
//
// Presence states, in the order the friends list sorts by:
//
//   value  label (shown)      wire word   status code (row colour)
//   0      "Pending"          "pending"   3
//   1      "Online"           "online"    1
//   2      "In lobby"         "mplobby"   2
//   3      "In multiplayer"   "inmpgame"  2
//   4      "In singleplayer"  "inspgame"  2
//   5      "Offline"          "offline"   0
//
// Any other value has the empty label and status code 2; -1 is the code of
// a name that is not a friend (friends.h).
//
//   sendPresenceState   (state) posts "presence/state" with "state=<wire
//                       word>" (default completion); a value outside 0-5
//                       sends nothing. Sent when a level loads (3 in a
//                       network game, 4 offline), when a game server's
//                       lobby is joined (2), left (1), and when a match is
//                       left (1)
//
// The boosts are the wallet's (wallet.h).
//
// Main thread only.

constexpr int kPresencePending       = 0;
constexpr int kPresenceOnline        = 1;
constexpr int kPresenceInLobby       = 2;
constexpr int kPresenceInMultiplayer = 3;
constexpr int kPresenceInSinglePlayer = 4;
constexpr int kPresenceOffline       = 5;
constexpr int kPresenceStateCount    = 6;
constexpr int kNotAFriendStatusCode  = -1;

const char* presenceLabel(int state);        // "" outside the table
int         presenceStatusCode(int state);   // 2 outside the table
const char* presenceWireWord(int state);     // null outside the table
// The value whose wire word equals the word exactly; offline for any other.
int         presenceFromWireWord(const char* word);

#include "game/online/wallet.h"   // the boosts

void sendPresenceState(int state);
