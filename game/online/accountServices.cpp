#include "game/online/accountServices.h"

namespace {

struct SAccountState {
    int                      playerLevel = -1;   // no account data yet
    CAccountServicesLog      log;
};

SAccountState& account() {
    static SAccountState s;
    return s;
}

}  // namespace

int  localPlayerLevel()                  { return account().playerLevel; }
void setLocalPlayerLevel(int level)      { account().playerLevel = level; }

void registerBackendErrorHandlers(int firstCode, int lastCode) {
    account().log.errorHandlerFirst = firstCode;
    account().log.errorHandlerLast = lastCode;
}

const CAccountServicesLog& accountServicesLog() {
    return account().log;
}

void accountServicesResetForTest() {
    account() = SAccountState();
}
