#include "game/online/presence.h"

#include <algorithm>

namespace {

CPresenceLog g_log;
bool         g_kudosBoost = false;
bool         g_xpBoost    = false;
std::vector<std::string> g_friends;

}  // namespace

void sendPresenceState(int state) {
    ++g_log.presenceSends;
    g_log.lastPresence = state;
}

bool isKudosBoostActive() {
    return g_kudosBoost;
}

bool isXpBoostActive() {
    return g_xpBoost;
}

void setBoostsActive(bool kudos, bool experience) {
    g_kudosBoost = kudos;
    g_xpBoost = experience;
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
    g_kudosBoost = false;
    g_xpBoost = false;
    g_friends.clear();
}
