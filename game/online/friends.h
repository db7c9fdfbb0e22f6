#pragma once
// The friends list and the "friends" command.
//
// The backend keeps each player's friends and tells the client where they
// are (presence.h has the states). The client holds one sorted list of
// `FriendRecord`s: by state (pending first, offline last), then by the
// lower-cased name in byte order (a shorter name before a longer one that
// begins with it); a new record goes before the records equal to it (a
// halving search finds its place). The list is rebuilt whole by each
// "friends/list" answer and changed record by record by the "updateState"
// lines the backend pushes; nothing of it is saved locally.
//
// Lookups match a name ignoring case, with a '?' in the looked-up name
// matching any one character, and only names of the same length:
//
//   friendsCount, friendsLimit       records held; the account's largest
//                                    number of friends ("friends max")
//   getFriendAt   (index, name, state)   false when the index is past the end
//   findFriend    (name)             the first matching record, or null
//   isFriend      (name)             a record matches
//   friendStatusCode (name)          its state's status code; -1 for none
//   friendStateLabel (name)          its state's label; "" for none
//   lineMentionsFriend (text)        a word of the text (tokenised like a
//                                    console line) is a friend's name
//
// Maintenance: `setFriendState` (wire word, name) files the name under the
// state whose wire word equals the word exactly (offline for any other
// word): the first record with exactly that name (case matters) goes, the
// new one is inserted at its place, and the friends rows are published
// again ("social scrollUpdate friends"). `requestFriendsList` empties the
// list and asks "friends/list"; `onFriendsListAnswer` reads the answer's
// "Friends" array of {"Username", "State"} objects and sets
// "FriendsPending" to the number of pending records the list then holds.
//
// The console command "friends" (sub-command case-insensitive):
//   add|remove|accept|ignore <user>   post "friends/<sub>" with "user=<user>"
//                                     (accept then asks for the list again)
//   request <user>          a friend request: from an ignored user it is
//                           answered "friends/ignore" and shows nothing;
//                           during a match the whole line runs again 2 s
//                           later; else "_FriendName_" and the dialog
//                           "FriendRequest"
//   requestAccepted <user>  the same deferral, then "_friendName" and the
//                           dialog "FriendRequestAccepted"
//   updateState <user> <state>   `setFriendState`
//   flushState              `requestFriendsList`
//   max <n>                 the friends limit
// The backend pushes "request", "requestAccepted", "updateState",
// "flushState" and "max" (its allow-list names only those). A deferred
// line keeps the origin it arrived with and is queued as it was expanded,
// so a name in it is never expanded again. Names go into forms URL-encoded
// and into symbols as peer values (one token in any later line).
//
// `showFriendDialog` (name) is the click on a user name in chat or lists:
// a script "_UsernameClick_<name>" runs when it exists; else "_FriendName_"
// is set and "DialogFriend" (with "_FriendState_", "_FriendStatusCode_",
// "_FriendFromParty_") or "DialogNotFriend" is loaded.
//
// Main thread only.

#include <string>

struct FriendRecord {
    std::string name;       // as the backend sends it
    std::string sortName;   // the name lower-cased
    int         state = 0;  // presence value
};

int                 friendsCount();
int                 friendsLimit();
bool                getFriendAt(int index, std::string& name, int& state);
const FriendRecord* findFriend(const char* name);
bool                isFriend(const char* name);
int                 friendStatusCode(const char* name);
const char*         friendStateLabel(const char* name);
bool                lineMentionsFriend(const char* text);
// The match rule of the lookups: same length, case ignored, '?' in the
// looked-up name matching any one character.
bool                userNameMatches(const char* wanted, const std::string& name);

void clearFriends();
void setFriendState(const char* wireWord, const char* name);
void requestFriendsList();
void onFriendsListAnswer(const char* body, int length, void* user);

void sendFriendRequest(const char* user);   // the post of "friends add"
void showFriendDialog(const char* name);

constexpr float kFriendsDeferSeconds = 2.0f;

void friendsResetForTest();   // the list and the limit
