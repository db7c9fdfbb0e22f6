#pragma once
// The game's data for the benchmarks that play the shipped arena: loaded
// once per program through the simulation bench's preparation, from the
// build's packs. False, with a line on stderr naming `tag`, when it did not
// load (every later call answers the same without trying again).

#include <cstdio>
#include <string>

#include "game/match/gameApp.h"
#include "game/match/simBench.h"

inline bool arenaDataPrepared(const char* tag) {
    static CGameSettings settings;
    static int state = 0;   // 0 not tried, 1 ready, 2 failed
    if (state == 0) {
        std::string error;
        state = simBenchPrepare(theGameApp(), settings, QUORVEL_BINARY_DIR, error) ? 1 : 2;
        if (state == 2)
            std::fprintf(stderr, "%s: %s\n", tag, error.c_str());
    }
    return state == 1;
}
