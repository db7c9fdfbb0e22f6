/*
 * Keeps the friends list in sorted order and answers the name lookups and the "friends" console
 * command from it. Two paths add records: a single state update, which takes out the old record
 * and inserts a new one at its sorted place, and the backend's whole list, which is merged with
 * the records held at that moment. Both end by queueing an update of the friends rows. Asking for
 * the list empties it first, so until the answer is in, lookups find only what single updates have
 * added since.
 */
#include "game/online/friends.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/social.h"
#include "game/online/backendConnection.h"
#include "game/online/presence.h"

namespace {

// Kept in `recordLess` order, with one record for each exact spelling of a name. The halving
// search in `setFriendState` relies on that order, so a record must not be appended or its state
// changed in place.
std::vector<FriendRecord> g_friends;
int                       g_friendsLimit = 0;

// Null gives an empty string. The cast to unsigned char is needed because tolower is undefined for
// negative char values other than EOF.
std::string lowered(const char* text) {
    std::string out = text != nullptr ? text : "";
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// a comes before b: by state, then by the lower-cased name in byte order,
// the shorter first when one begins the other.
bool recordLess(const FriendRecord& a, const FriendRecord& b) {
    if (a.state != b.state)
        return a.state < b.state;
    return a.sortName < b.sortName;   // std::string compares bytes as unsigned char
}

FriendRecord friendRecord(const char* wireWord, const std::string& name) {
    FriendRecord record;
    record.name = name;
    // Stored with the record so that sorting and searching need not lower the name again at each
    // comparison.
    record.sortName = lowered(name.c_str());
    record.state = presenceFromWireWord(wireWord);
    return record;
}

void publishFriendRows() { consoleQueue("social scrollUpdate friends"); }

bool matchInProgress() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->IsMatchRunning();
}

// The whole line again later, as it stands (already expanded), with the
// origin it came with.
void deferLine(const CConsoleArgs& args) {
    const std::string& line = args.GetLine();
    // The queued line comes back through the same command, so while a match is still running it is
    // put off again.
    consoleQueueExpanded(line.c_str(), line.size(), kFriendsDeferSeconds, nullptr, 0, consoleCurrentOrigin());
}

void postUser(const char* endpoint, const char* user) {
    // Encoding keeps a '&' or '=' in the name from starting another form field. The encoded name
    // goes in as an argument, not as the format, so its percent signs are not read as conversions.
    backendPost(endpoint, nullptr, nullptr, "user=%s", urlEncode(user).c_str());
}

void setPeerSymbol(const char* symbol, const char* text) {
    symSetPeerValue(symbol, text, std::strlen(text));
}

void friendRequest(const CConsoleArgs& args) {
    const char* user = args.Arg(2);
    // Tested before the match check, so a request from an ignored user is refused at once even
    // during a match, and no dialog is queued for it.
    if (socialIsIgnored(user)) {
        postUser("friends/ignore", user);
        return;
    }
    if (matchInProgress()) {
        deferLine(args);
        return;
    }
    requestFriendsList();
    setPeerSymbol("_FriendName_", user);
    consoleQueue("menucmd FriendRequest");
}

void friendRequestAccepted(const CConsoleArgs& args) {
    if (matchInProgress()) {
        deferLine(args);
        return;
    }
    setPeerSymbol("_friendName", args.Arg(2));
    consoleQueue("menucmd FriendRequestAccepted");
}

void friendsCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    if (!args.HasArgs(2))
        return;
    const bool withUser = args.HasArgs(3);
    if (args.ArgIs(1, "add") && withUser) {
        sendFriendRequest(args.Arg(2));
    } else if (args.ArgIs(1, "remove") && withUser) {
        postUser("friends/remove", args.Arg(2));
    } else if (args.ArgIs(1, "accept") && withUser) {
        postUser("friends/accept", args.Arg(2));
        // The accept is posted without a completion, so the new state reaches the list only by
        // fetching it again.
        requestFriendsList();
    } else if (args.ArgIs(1, "ignore") && withUser) {
        postUser("friends/ignore", args.Arg(2));
    } else if (args.ArgIs(1, "request") && withUser) {
        friendRequest(args);
    } else if (args.ArgIs(1, "requestAccepted") && withUser) {
        friendRequestAccepted(args);
    } else if (args.ArgIs(1, "updateState") && args.HasArgs(4)) {
        // The line names the user first and the state second, the reverse of this function's
        // parameters.
        setFriendState(args.Arg(3), args.Arg(2));
    } else if (args.ArgIs(1, "flushState")) {
        requestFriendsList();
    } else if (args.ArgIs(1, "max") && withUser) {
        g_friendsLimit = args.ArgInt(2);
    }
}

CConsoleRegistrar g_friendsReg("friends", friendsCommand, false,
                               "friends add|remove|accept|ignore|request|requestAccepted <user> | "
                               "updateState <user> <state> | flushState | max <n>");

}  // namespace

// A '?' in `wanted` stands for exactly one character, and case is ignored: "b?b" matches "Bob" but
// not "Bobby", since the lengths must be equal. A '?' in `name` has no such meaning.
bool userNameMatches(const char* wanted, const std::string& name) {
    if (wanted == nullptr)
        return false;
    const size_t n = std::strlen(wanted);
    if (n != name.size())
        return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char w = static_cast<unsigned char>(wanted[i]);
        if (w != '?' && std::tolower(w) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

int friendsCount() { return static_cast<int>(g_friends.size()); }

int friendsLimit() { return g_friendsLimit; }

// When the index is out of range, `name` and `state` keep their old values.
bool getFriendAt(int index, std::string& name, int& state) {
    if (index < 0 || index >= friendsCount())
        return false;
    name = g_friends[static_cast<size_t>(index)].name;
    state = g_friends[static_cast<size_t>(index)].state;
    return true;
}

// Returns the first match in list order, so with a '?' in the name the record with the lowest
// state wins. The pointer goes into the list and holds only until the list next changes.
const FriendRecord* findFriend(const char* name) {
    if (name == nullptr)
        return nullptr;
    for (const FriendRecord& record : g_friends)
        if (userNameMatches(name, record.name))
            return &record;
    return nullptr;
}

bool isFriend(const char* name) { return findFriend(name) != nullptr; }

int friendStatusCode(const char* name) {
    const FriendRecord* record = findFriend(name);
    return record != nullptr ? presenceStatusCode(record->state) : kNotAFriendStatusCode;
}

const char* friendStateLabel(const char* name) {
    const FriendRecord* record = findFriend(name);
    return record != nullptr ? presenceLabel(record->state) : "";
}

bool lineMentionsFriend(const char* text) {
    // Splits the text by the console's own token rules and tests each token as a whole name, not
    // as part of a word.
    const CConsoleArgs words(text);
    for (int i = 0; i < words.tokenCount; ++i)
        if (isFriend(words.Arg(i)))
            return true;
    return false;
}

void clearFriends() { g_friends.clear(); }

// The old record is found by exact spelling, unlike the lookups, and removed before the new one
// goes in, so a change of state moves the friend to a new place. A null name is handled as an
// empty one.
void setFriendState(const char* wireWord, const char* name) {
    const std::string exact = name != nullptr ? name : "";
    for (auto it = g_friends.begin(); it != g_friends.end(); ++it) {
        if (it->name == exact) {
            g_friends.erase(it);
            break;
        }
    }
    FriendRecord record = friendRecord(wireWord, exact);
    // Halving search for the first record not less than the new one.
    size_t low = 0;
    // Example in one state: held Ann, Bob, Cat and new "bob". The middle, 1, is not less, so high
    // becomes 1; then 0 is less, so low becomes 1, and "bob" goes in before the equal "Bob".
    size_t high = g_friends.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (recordLess(g_friends[mid], record))
            low = mid + 1;
        else
            high = mid;
    }
    g_friends.insert(g_friends.begin() + static_cast<std::ptrdiff_t>(low), std::move(record));
    publishFriendRows();
}

void requestFriendsList() {
    clearFriends();
    backendPost("friends/list", onFriendsListAnswer, nullptr, "%s", "");
}

void onFriendsListAnswer(const char* body, int length, void* /*user*/) {
    // Set before the body is examined, so an answer that is missing or cannot be parsed leaves the
    // count at 0 and the held records untouched.
    symSet("FriendsPending", "0");
    if (body == nullptr || length < 0)
        return;
    CJsonRef document;
    if (!jsonParseDocument(body, static_cast<size_t>(length), document))
        return;
    const CJsonRef friends = document.Member("Friends");
    if (!friends.IsArray())
        return;
    // The list as `setFriendState` entry by entry would leave it, built in
    // one pass: a name the answer repeats holds one record, in the state of
    // its last entry, placed as that entry would place it, before the
    // records that compare equal and were there before it. So the last
    // entry of each name, newest first, goes in front of the records the
    // answer does not replace, and one stable sort places them all.
    std::vector<FriendRecord> merged;
    std::unordered_set<std::string> named;
    // Runs backwards so that the first sighting of a name is its last entry: for A, B, A the entry
    // at 2 is kept, then B, and the A at 0 is skipped.
    for (int i = friends.Count() - 1; i >= 0; --i) {
        const CJsonRef entry = friends.Element(i);
        if (!entry.IsObject())
            continue;
        std::string name(entry.Member("Username").AsString());
        if (!named.insert(name).second)
            continue;
        const std::string state(entry.Member("State").AsString());
        merged.push_back(friendRecord(state.c_str(), name));
    }
    // Keeps the records whose names the answer lacks. The name is tested before the record is
    // moved from, and the emptied records go away with the swap below.
    for (FriendRecord& record : g_friends)
        if (named.count(record.name) == 0)
            merged.push_back(std::move(record));
    // Must be stable: records that compare equal keep the order built above, the answer's ahead of
    // the held ones.
    std::stable_sort(merged.begin(), merged.end(), recordLess);
    g_friends.swap(merged);
    // Counted in the list, not in the answer: a name the answer repeats
    // holds one record, in the state its last entry gave.
    int pending = 0;
    for (const FriendRecord& record : g_friends)
        if (record.state == kPresencePending)
            ++pending;
    symSetInt("FriendsPending", pending);
    publishFriendRows();
}

void sendFriendRequest(const char* user) { postUser("friends/add", user != nullptr ? user : ""); }

void showFriendDialog(const char* name) {
    const char* who = name != nullptr ? name : "";
    const std::string script = std::string("_UsernameClick_") + who;
    // A menu command script named after the user, such as "_UsernameClick_Bob", replaces both
    // dialogs, and then no symbol is set here.
    if (isMenuCmdScript(script.c_str())) {
        runMenuCmdScript(script.c_str(), getCurrentBinding());
        return;
    }
    setPeerSymbol("_FriendName_", who);
    const FriendRecord* record = findFriend(who);
    if (record == nullptr) {
        consoleQueue("loadmenu DialogNotFriend /fadein 0.15");
        return;
    }
    // The symbols are set before the dialog is queued, so they already describe this friend when
    // the menu loads.
    symSet("_FriendState_", presenceLabel(record->state));
    symSetInt("_FriendStatusCode_", presenceStatusCode(record->state));
    symSet("_FriendFromParty_", "0");
    consoleQueue("loadmenu DialogFriend /fadein 0.15");
}

void friendsResetForTest() {
    g_friends.clear();
    g_friendsLimit = 0;
}
