#pragma once
// The social panel: the players recently met, the ignore list, and the
// rows of the panel's three lists (friends come from game/online/friends.h).
//
// recently met   names, oldest first, at most 32 (a 33rd drops the
//                oldest; a name already held is neither moved nor doubled,
//                case counting)
// ignore list    {name, tag ">name<"}, oldest first, at most 256 (a 257th
//                forgets the first); ignoring compares names exactly,
//                un-ignoring ignores case
//
// Both live in account settings symbols and go to the backend with the
// account settings ("backend save" after each change made on the panel):
// "RecentlyMet" holds the names joined with '.', "IgnoreList0".."7" hold
// entry i in symbol i mod 8, later entries appended after a '.'. A name
// holding a '.' comes back split at it. `socialRefreshLists` (game data
// loaded: an account starts) empties both lists and reads them again, so
// nothing of an account signed out stays (its settings are emptied at the
// sign-out); `socialLoadStoredLists` (the account settings arrived) reads
// them again without emptying anything (names held are skipped).
//
// The chat's two tests: `socialIsIgnored` (a line or a name: the text after
// its first blank is the sender; an ignored name equal to it ignoring case,
// '?' in the sender matching any one character) and `chatIsFromIgnored`
// (marked-up text: with s the text after its last blank, ">" + s holds an
// entry's tag; with no blank, the whole text holds one; case counts).
//
// Rows for the menus (the scroll positions are float symbols the scroll
// bars set):
//   friends        33 rows (3 columns of 11) "FR_Hidden%d", "FR_Name%d",
//                  "FR_State%d", "FR_StatusCode%d"; "HideFriendsScrollBar"
//                  "1" below 34 friends, else the first row follows
//                  "FriendsPos" in steps of 3; "FR_TotalCount" is
//                  " <W>count / limit</>"
//   recently met   5 rows "RM_Hidden%d", "RM_Name%d", the newest first;
//                  "HideRecentlyMetScrollBar" below 6, "RecentlyMetPos"
//   ignored        5 rows "IG_Hidden%d", "IG_Name%d" in list order;
//                  "HideIgnoredPlayersScrollBar" below 6, "IgnoredPlayersPos"
// A hidden row sets only its hidden symbol; names are peer values (one
// token in any later line).
//
// The console command "social" (sub-command case-insensitive):
//   clear                         empties the recently met list
//   scrollUpdate [recentlyMet|friends|ignoredPlayers]   publishes rows (all
//                                 three without a section)
//   inviteRecentlyMet <row|name>  a friend request to the name ("RM_Name<row>"
//                                 for a row 0-4), then it leaves the list
//   ignoreRecentlyMet <row|name>  it leaves the list
//   inviteFriend <row|name>       a party invitation ("FR_Name<row>" for a
//                                 row 0-32)
//   inviteFriendSym <symbol>      a party invitation to the name the symbol
//                                 holds (a dialog's name: one of digits only
//                                 is never taken for a row)
//   ignorePlayer <name>, unIgnorePlayer <name>
// Requests and invitations take the name directly, never through a
// formatted console line. A backend line runs none of it.
//
// Main thread only.

#include <string>
#include <vector>

struct IgnoreEntry {
    std::string name;
    std::string tag;   // ">" + name + "<"
};

constexpr int kRecentlyMetLimit  = 32;
constexpr int kIgnoreListLimit   = 256;
constexpr int kIgnoreListSymbols = 8;
constexpr int kFriendRows        = 33;
constexpr int kFriendColumns     = 3;
constexpr int kRecentlyMetRows   = 5;
constexpr int kIgnoredRows       = 5;

void socialAddRecentlyMet(const char* name, bool save);
void socialRemoveRecentlyMet(const char* name);
void socialIgnore(const char* name, bool save);
void socialUnignore(const char* name);
bool socialIsIgnored(const char* text);
bool chatIsFromIgnored(const char* text);
void socialRefreshLists();
void socialLoadStoredLists();
void socialInviteFriend(const char* name);   // the party invitation

void socialPublishFriends();
void socialPublishRecentlyMet();
void socialPublishIgnored();

const std::vector<std::string>& socialRecentlyMet();
const std::vector<IgnoreEntry>& socialIgnoreList();
void socialResetForTest();
