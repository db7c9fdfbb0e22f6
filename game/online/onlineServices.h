#pragma once
// The online services' stand-in that is left: clearing the game-room list
// (`roomListClear`), until the rooms are built. Each call is recorded in
// `onlineServicesLog`.
//
// The installation, the version query and the patch check are the
// self-patcher's (selfPatcher.h).
//
// Main thread only.

void        roomListClear();

struct COnlineServicesLog {
    int         roomListClears     = 0;
};
const COnlineServicesLog& onlineServicesLog();

// Tests: a clean start.
void        onlineServicesResetForTest();
