// The friends list answer and the friends and party lines the backend
// pushes.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/social.h"
#include "game/online/backendConnection.h"
#include "game/online/friends.h"
#include "game/online/party.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

void resetSocial() {
    fuzz::resetConsole();
    friendsResetForTest();
    partyResetForTest();
    socialResetForTest();
    backendResetForTest();
}

// The list is in its order: by state, then by the lower-cased name.
bool listSorted() {
    std::string before;
    int beforeState = -1;
    for (int i = 0; i < friendsCount(); ++i) {
        std::string name;
        int state = 0;
        if (!getFriendAt(i, name, state) || state < 0 || state > 5) return false;
        std::string lowered = name;
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (i > 0 && (state < beforeState || (state == beforeState && lowered < before))) return false;
        before = lowered;
        beforeState = state;
    }
    return true;
}

}  // namespace

// The input is the answer's body, read from a block of exactly its size.
// However many entries it has, it queues one refresh of the rows at most.
bool fuzzFriendsList(const uint8_t* data, size_t size) {
    resetSocial();
    jsonInitTables();
    std::unique_ptr<char[]> body(new char[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(body.get(), data, size);
    onFriendsListAnswer(size == 0 ? nullptr : body.get(), static_cast<int>(size), nullptr);
    const int pending = symGetInt("FriendsPending");
    int queued = 0;
    for (const CPendingCmd* p : consolePendingQueue()) queued += p->IsLive() ? 1 : 0;
    bool kept = listSorted() && pending >= 0 && pending <= friendsCount() && queued <= 1;
    consoleRunPending(0.0f);   // the rows
    kept = kept && symExists("FriendsPending");
    resetSocial();
    return kept;
}

// The input is lines pushed by the backend, run as the connection runs them.
// Whatever they say, the player's own requests (adding, ignoring, leaving)
// never go out, and the party's rows follow its members.
bool fuzzSocialLines(const uint8_t* data, size_t size) {
    resetSocial();
    symSet("P_Name", "Me");
    fuzz::runBackendLines(data, size);
    bool kept = listSorted();
    for (const SDiscardedRequest& r : backendDiscardLog().requests)
        if (r.endpoint != "friends/list" && r.endpoint != "friends/ignore") kept = false;
    kept = kept && backendDiscardLog().chat.empty();
    kept = kept && symGetInt("_PartySize_") == static_cast<int>(partyMembers().size());
    resetSocial();
    return kept;
}
