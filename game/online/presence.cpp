#include "game/online/presence.h"

#include <algorithm>

namespace {

CPresenceLog g_log;
std::vector<std::string> g_friends;

}  // namespace

void sendPresenceState(int state) {
    ++g_log.presenceSends;
    g_log.lastPresence = state;
}

const CPresenceLog& presenceLog() {
    return g_log;
}

bool friendsListContains(const char* name) {
    return name != nullptr && std::find(g_friends.begin(), g_friends.end(), name) != g_friends.end();
}

void setFriendsList(const std::vector<std::string>& names) {
    g_friends = names;
}

void presenceResetForTest() {
    g_log = CPresenceLog();
    g_friends.clear();
}
