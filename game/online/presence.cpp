/*
 * Maps presence values to label, wire word and status code through one table, and posts the
 * player's own state using the same words.
 */
#include "game/online/presence.h"

#include <cstring>

#include "TavoEngine/net/tavoHttp.h"
#include "game/online/backendConnection.h"

namespace {

struct SPresenceRow {
    const char* label;
    const char* wireWord;
    int         statusCode;
};

// The value is the row index, so the rows must stay in the order of the kPresence constants.
const SPresenceRow kPresenceRows[kPresenceStateCount] = {
    {"Pending", "pending", 3},
    {"Online", "online", 1},
    {"In lobby", "mplobby", 2},
    {"In multiplayer", "inmpgame", 2},
    {"In singleplayer", "inspgame", 2},
    {"Offline", "offline", 0},
};

bool inTable(int state) { return state >= 0 && state < kPresenceStateCount; }

}  // namespace

const char* presenceLabel(int state) { return inTable(state) ? kPresenceRows[state].label : ""; }

int presenceStatusCode(int state) { return inTable(state) ? kPresenceRows[state].statusCode : 2; }

const char* presenceWireWord(int state) { return inTable(state) ? kPresenceRows[state].wireWord : nullptr; }

// Compares case too, so "Online" is not found and gives offline, as null does.
int presenceFromWireWord(const char* word) {
    if (word != nullptr)
        for (int state = 0; state < kPresenceStateCount; ++state)
            if (std::strcmp(kPresenceRows[state].wireWord, word) == 0)
                return state;
    return kPresenceOffline;
}

void sendPresenceState(int state) {
    // The null word for a value outside the table is what stops the post.
    const char* word = presenceWireWord(state);
    if (word != nullptr)
        backendPost("presence/state", nullptr, nullptr, "state=%s", urlEncode(word).c_str());
}

