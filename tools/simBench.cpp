// simBench: runs a match headless and writes the sync checksum of every
// tick to a file, one per line (game/match/simBench.h).
//
//   simBench [--data <folder>] [--map <name>] [--ticks <n>] [--options "<loadmap options>"]
//            [--out <file>]
//
// The data folder holds "varnBase.tpk" and "varn.tpk" (default: the
// program's own folder); the map defaults to Simple.lvl, the ticks to 3600,
// the options to "nowait nodraw", and the output goes beside the replay the
// run records ("<replay>.simBench.txt"; see simBenchDefaultOutput), never
// into the current folder.
// Exit codes: 0 success, 1 failure (message on the error stream), 2 usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoSettings.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "game/match/gameApp.h"
#include "game/match/simBench.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: simBench [--data <folder>] [--map <name>] [--ticks <n>] "
                 "[--options \"<loadmap options>\"] [--out <file>]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    processSetArguments(argc, argv);
    std::string dataFolder;
    std::string out;   // default: beside the recorded replay
    SSimBenchConfig config;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--data") == 0 && hasValue) {
            dataFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--map") == 0 && hasValue) {
            config.mapName = argv[++i];
        } else if (std::strcmp(argv[i], "--ticks") == 0 && hasValue) {
            char* end = nullptr;
            const long ticks = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || ticks < 0 || ticks > 100000000)
                return usage();
            config.ticks = static_cast<int>(ticks);
        } else if (std::strcmp(argv[i], "--options") == 0 && hasValue) {
            config.loadOptions = argv[++i];
        } else if (std::strcmp(argv[i], "--out") == 0 && hasValue) {
            out = argv[++i];
        } else {
            return usage();
        }
    }

    CGameSettings settings;
    std::string error;
    std::vector<uint32_t> checksums;
    if (!simBenchPrepare(theGameApp(), settings, dataFolder, error) ||
        !simBenchRun(theGameApp(), config, checksums, error)) {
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
