#pragma once
// The account-side state that the game object asks the online services.
//
//   localPlayerLevel              the local player's account level: -1
//                                 until the account data has arrived
//                                 (offline it never does)
//   playerElo                     the player's rating, the highest the
//                                 backend reported (0 until then)
//   isIgnoredName                 the name is on the account's ignore list
//                                 (case-insensitive)
//   ignoredNameOccursIn           an entry of the ignore list occurs in the
//                                 text (case-insensitive; empty entries
//                                 match nothing)
//   refreshSocialLists            asks again for the friends, recently-met
//                                 and ignore lists
//   socialAddRecentlyMet          (name, save) a player met in a game room
//                                 goes to the recently-met list, which is
//                                 stored when `save` is set
//   registerBackendErrorHandlers  installs the handlers of the backend's
//                                 error codes first..last (boot: 130-133)
//   openFriendDialog              shows the friend dialog for a player name
//                                 (a click on a player's name in chat)
//
// This is the online services' stand-in until they are built: the values
// are what the setters put in (what the backend answers will update); the
// refresh and the registration are only counted, and the friend dialog
// and the recently-met list only record the names they were given.
//
// Main thread only.

#include <string>
#include <vector>

int  localPlayerLevel();
void setLocalPlayerLevel(int level);
int  playerElo();
void setPlayerElo(int rating);

bool isIgnoredName(const char* name);
bool ignoredNameOccursIn(const char* text);
void setIgnoreList(const std::vector<std::string>& names);

void refreshSocialLists();
void socialAddRecentlyMet(const char* name, bool save);  // null reads as ""
void registerBackendErrorHandlers(int firstCode, int lastCode);
void openFriendDialog(const char* name);                // null reads as ""

struct CAccountServicesLog {
    int socialRefreshes   = 0;
    int errorHandlerFirst = 0;     // the last registration's range
    int errorHandlerLast  = -1;
    int friendDialogs     = 0;
    std::string lastFriendDialogName;
    std::vector<std::string> recentlyMet;   // in the order they were added
    int recentlyMetSaves = 0;
};
const CAccountServicesLog& accountServicesLog();
void accountServicesResetForTest();
