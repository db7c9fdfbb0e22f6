#pragma once
// The account's presence as the match sees it.
//
//   sendPresenceState   (state) tells the backend what the player is doing:
//                       1 after a game ended, 3 in a network game, 4 in an
//                       offline game
//   friendsListContains (name) the name is on the local player's friends
//                       list
//
// This is the online services' stand-in until presence is
// built: the presence state is recorded and not sent (the offline backend
// drops posts), the friends list is empty (offline there are no friends
// to ask until the friends service fills it through `setFriendsList`).
// The boosts are the wallet's (wallet.h).
//
// Main thread only.

#include <string>
#include <vector>

#include "game/online/wallet.h"   // the boosts

void sendPresenceState(int state);
bool friendsListContains(const char* name);
void setFriendsList(const std::vector<std::string>& names);

struct CPresenceLog {
    int presenceSends = 0;
    int lastPresence  = 0;   // 0: none sent
};
const CPresenceLog& presenceLog();
void presenceResetForTest();   // log and friends
