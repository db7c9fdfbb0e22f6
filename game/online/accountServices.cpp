#include "game/online/accountServices.h"

#include <strings.h>

namespace {

struct SAccountState {
    int                      level     = 0;
    int                      rating    = 0;
    int                      playerLevel = -1;   // no account data yet
    bool                     asyncWait = false;
    std::vector<std::string> ignored;
    CAccountServicesLog      log;
};

SAccountState& account() {
    static SAccountState s;
    return s;
}

}  // namespace

int  accountLevel()  { return account().level; }
int  accountRating() { return account().rating; }

void setAccountStanding(int level, int rating) {
    account().level = level;
    account().rating = rating;
}

int  localPlayerLevel()                  { return account().playerLevel; }
void setLocalPlayerLevel(int level)      { account().playerLevel = level; }

bool backendAsyncWaitRunning()           { return account().asyncWait; }
void setBackendAsyncWait(bool running)   { account().asyncWait = running; }

bool isIgnoredName(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return false;
    for (const std::string& ignored : account().ignored) {
        if (strcasecmp(ignored.c_str(), name) == 0)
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
