#include "game/online/accountServices.h"

namespace {

struct SAccountState {
    int                      elo         = 0;
    CAccountServicesLog      log;
};

SAccountState& account() {
    static SAccountState s;
    return s;
}

}  // namespace

int  playerElo()                         { return account().elo; }
void setPlayerElo(int rating)            { account().elo = rating; }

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
