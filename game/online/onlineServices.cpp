/*
 * Counts the calls to clear the room list, so that tests can check them.
 */
#include "game/online/onlineServices.h"

namespace {

COnlineServicesLog g_log;

}  // namespace

void roomListClear() {
    ++g_log.roomListClears;
}

const COnlineServicesLog& onlineServicesLog() {
    return g_log;
}

void onlineServicesResetForTest() {
    g_log = COnlineServicesLog();
}
