// simBench: runs a match headless and writes the sync checksum of every
// tick to a file, one per line (game/match/simBench.h).
//
//   simBench [--data <folder>] [--map <name>] [--ticks <n>] [--options "<loadmap options>"]
//            [--out <file>] [--until-over] [--match] [--arena]
//
// The data folder holds "varnBase.tpk" and "varn.tpk" (default: the
// program's own folder); the map defaults to Simple.lvl, the ticks to 3600,
// the options to "nowait nodraw", and the output goes beside the replay the
// run records ("<replay>.simBench.txt"; see simBenchDefaultOutput), never
// into the current folder.
// --until-over stops after the tick that decides the match (the ticks are
// then the limit). --match runs the match bench: two runs, the first run's
// replay from its file and the second's from memory, all compared tick by
// tick; it prints whether they agree (and where they part) and writes the
// first run's checksums.
// --arena runs the match bench on the game's arena played by two computer
// players ("ArenaAI.lvl", see arenaBenchConfig) until the match is decided,
// the ticks (default 72,000: 20 minutes of play) then being the limit; it
// prints the ticks, the result and whether the runs and replays agree.
// --map and --options still apply after it.
// Exit codes: 0 success (and, with --match, agreement), 1 failure or
// disagreement (message on the error stream), 2 usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "game/match/gameApp.h"
#include "game/match/simBench.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: simBench [--data <folder>] [--map <name>] [--ticks <n>] "
                 "[--options \"<loadmap options>\"] [--out <file>] [--until-over] [--match] [--arena]\n");
    return 2;
}

void reportPart(const char* what, int part) {
    if (part == 0)
        std::printf("simBench: %s agree\n", what);
    else
        std::printf("simBench: %s part at tick %d\n", what, part);
}

int runMatchBench(const SSimBenchConfig& config, std::string out) {
    SMatchBenchResult result;
    std::string error;
    if (!matchBenchRun(theGameApp(), config, result, error)) {
        std::fprintf(stderr, "simBench: %s\n", error.c_str());
        return 1;
    }
    if (out.empty())
        out = simBenchDefaultOutput();
    if (!simBenchWriteChecksums(out, result.first)) {
        std::fprintf(stderr, "simBench: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("simBench: %s, %zu ticks (%s), last checksum %08x -> %s\n", config.mapName.c_str(),
                result.first.size(), result.matchOver ? "match over" : "tick limit",
                result.first.empty() ? 0u : static_cast<unsigned>(result.first.back()), out.c_str());
    if (!result.resultLine.empty())
        std::printf("simBench: %s\n", result.resultLine.c_str());
    reportPart("two runs", result.runsPart);
    reportPart("replay from file and first run", result.filePart);
    reportPart("replay from memory and first run", result.memoryPart);
    std::printf("simBench: %s\n", result.Agree() ? "runs and replays agree" : "runs and replays DISAGREE");
    return result.Agree() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    processSetArguments(argc, argv);
    std::string dataFolder;
    std::string out;   // default: beside the recorded replay
    SSimBenchConfig config;
    bool match = false;
    bool arena = false;
    int  ticks = -1;          // -1: the mode's default
    std::string mapName;      // empty: the mode's default
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--data") == 0 && hasValue) {
            dataFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--map") == 0 && hasValue) {
            mapName = argv[++i];
        } else if (std::strcmp(argv[i], "--ticks") == 0 && hasValue) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || value < 0 || value > 100000000)
                return usage();
            ticks = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--options") == 0 && hasValue) {
            config.loadOptions = argv[++i];
        } else if (std::strcmp(argv[i], "--out") == 0 && hasValue) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--until-over") == 0) {
            config.untilMatchOver = true;
        } else if (std::strcmp(argv[i], "--match") == 0) {
            match = true;
        } else if (std::strcmp(argv[i], "--arena") == 0) {
            arena = true;
        } else {
            return usage();
        }
    }

    if (arena) {
        const SSimBenchConfig arenaConfig = arenaBenchConfig(ticks);
        config.mapName        = arenaConfig.mapName;
        config.ticks          = arenaConfig.ticks;
        config.untilMatchOver = arenaConfig.untilMatchOver;
        match = true;
    } else if (ticks >= 0) {
        config.ticks = ticks;
    }
    if (!mapName.empty())
        config.mapName = mapName;

    CGameSettings settings;
    std::string error;
    if (!simBenchPrepare(theGameApp(), settings, dataFolder, error)) {
        std::fprintf(stderr, "simBench: %s\n", error.c_str());
        return 1;
    }
    if (match)
        return runMatchBench(config, out);

    std::vector<uint32_t> checksums;
    if (!simBenchRun(theGameApp(), config, checksums, error)) {
        std::fprintf(stderr, "simBench: %s\n", error.c_str());
        return 1;
    }
    if (out.empty())
        out = simBenchDefaultOutput();
    if (!simBenchWriteChecksums(out, checksums)) {
        std::fprintf(stderr, "simBench: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("simBench: %s, %zu ticks, last checksum %08x -> %s\n", config.mapName.c_str(), checksums.size(),
                checksums.empty() ? 0u : static_cast<unsigned>(checksums.back()), out.c_str());
    return 0;
}
