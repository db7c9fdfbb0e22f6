/*
 * Keeps the last registered range of backend error codes in one static state, for reading back and
 * resetting.
 */
#include "game/online/accountServices.h"

namespace {

struct SAccountState {
    CAccountServicesLog      log;
};

SAccountState& account() {
    static SAccountState s;
    return s;
}

}  // namespace


void registerBackendErrorHandlers(int firstCode, int lastCode) {
    account().log.errorHandlerFirst = firstCode;
    account().log.errorHandlerLast = lastCode;
}

const CAccountServicesLog& accountServicesLog() {
    return account().log;
}

void accountServicesResetForTest() {
    // Assigning in place keeps references from accountServicesLog valid.
    account() = SAccountState();
}
