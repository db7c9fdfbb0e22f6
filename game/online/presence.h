#pragma once
// The account's presence and boosts as the match sees them.
//
//   sendPresenceState   (state) tells the backend what the player is doing:
//                       1 after a game ended, 3 in a network game, 4 in an
//                       offline game
//   isKudosBoostActive, isXpBoostActive
//                       the wallet's kudos and experience boosts are running
//                       (the room symbols "P_BoostKd<slot>", "P_BoostXp<slot>"
//                       show them)
//   friendsListContains (name) the name is on the local player's friends
//                       list
//
// This is the online services' stand-in until presence and boosts are
// built: the presence state is recorded and not sent (the offline backend
// drops posts), the friends list is empty (offline there are no friends
// to ask until the friends service fills it through `setFriendsList`), and
// the boosts are flags that `setBoostsActive` sets (what the wallet's
// answer will set); both off at start.
//
// Main thread only.

#include <string>
#include <vector>

void sendPresenceState(int state);
bool isKudosBoostActive();
bool isXpBoostActive();
void setBoostsActive(bool kudos, bool experience);
bool friendsListContains(const char* name);
void setFriendsList(const std::vector<std::string>& names);

struct CPresenceLog {
    int presenceSends = 0;
    int lastPresence  = 0;   // 0: none sent
};
const CPresenceLog& presenceLog();
void presenceResetForTest();   // log, boosts and friends
