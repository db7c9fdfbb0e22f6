#pragma once
// The game's data for the benchmarks that play the shipped arena: loaded
// once per program through the simulation bench's preparation, from the
// build's packs. False, with a line on stderr naming `tag`, when it did not
// load (every later call answers the same without trying again).
//
// The log-in watcher sees the offline log-in here, before any case opens
// its window: at the program's start that sight is what loads the data,
// and seen for the first time in a case's frames it would load it again,
// running "autoexec.txt" again, which on a case's null window asks for the
// headless match (its frames unseen, nothing drawn, for that case and for
// every later one in the process).

#include <cstdio>
#include <string>

#include "TavoEngine/app/tavoAsyncWait.h"
#include "TavoEngine/world/tavoSettings.h"
#include "game/match/gameApp.h"
#include "game/match/simBench.h"

inline bool arenaDataPrepared(const char* tag) {
    static CGameSettings settings;
    static int state = 0;   // 0 not tried, 1 ready, 2 failed
    if (state == 0) {
        std::string error;
        state = simBenchPrepare(theGameApp(), settings, QUORVEL_BINARY_DIR, error) ? 1 : 2;
        if (state == 1)
            netStateWatch(0.0f);
        if (state == 2)
            std::fprintf(stderr, "%s: %s\n", tag, error.c_str());
    }
    return state == 1;
}
