#include "game/online/accountServices.h"

#include <string.h>
#include <strings.h>

namespace {

struct SAccountState {
    int                      playerLevel = -1;   // no account data yet
    int                      elo         = 0;
    std::vector<std::string> ignored;
    CAccountServicesLog      log;
};

SAccountState& account() {
    static SAccountState s;
    return s;
}

}  // namespace

int  localPlayerLevel()                  { return account().playerLevel; }
void setLocalPlayerLevel(int level)      { account().playerLevel = level; }
int  playerElo()                         { return account().elo; }
void setPlayerElo(int rating)            { account().elo = rating; }

bool isIgnoredName(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return false;
    for (const std::string& ignored : account().ignored) {
        if (strcasecmp(ignored.c_str(), name) == 0)
            return true;
    }
    return false;
}

bool ignoredNameOccursIn(const char* text) {
    if (text == nullptr || text[0] == '\0')
        return false;
    for (const std::string& ignored : account().ignored) {
        if (!ignored.empty() && strcasestr(text, ignored.c_str()) != nullptr)
            return true;
    }
    return false;
}

void setIgnoreList(const std::vector<std::string>& names) {
    account().ignored = names;
}

void refreshSocialLists() {
    ++account().log.socialRefreshes;
}

void socialAddRecentlyMet(const char* name, bool save) {
    account().log.recentlyMet.push_back(name != nullptr ? name : "");
    if (save)
        ++account().log.recentlyMetSaves;
}

void registerBackendErrorHandlers(int firstCode, int lastCode) {
    account().log.errorHandlerFirst = firstCode;
    account().log.errorHandlerLast = lastCode;
}

void openFriendDialog(const char* name) {
    ++account().log.friendDialogs;
    account().log.lastFriendDialogName = name != nullptr ? name : "";
}

const CAccountServicesLog& accountServicesLog() {
    return account().log;
}

void accountServicesResetForTest() {
    account() = SAccountState();
}
