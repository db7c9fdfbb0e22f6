// Start-up to a loaded headless match: the program's whole start-up as
// `main` runs it (`engineRun`: settings, packs, the null window, boot
// scripts, autoexec's headless match of the arena) until the first tick of
// the loaded match, in a child process of its own per launch (the program
// starts once per process). The child times itself from `engineRun` to
// that tick and hands the time over.
//
//   BM_StartupToLoadedMatch/selfHashes:0  the program as it starts
//   BM_StartupToLoadedMatch/selfHashes:2  the same with the program file
//                                         read and hashed twice first (what
//                                         start-up did before the digest
//                                         was taken on demand), side by side
//
// The "program" here is this bench's own file (about the size of the
// shipped one); its packs are linked beside it, where start-up looks.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "TavoEngine/app/tavoEngineRun.h"
#include "TavoEngine/core/tavoDigest.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/match/matchState.h"

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

Clock::time_point g_start;
int               g_pipe  = -1;
int               g_ticks = 0;

void report(double seconds) {
    const ssize_t written = write(g_pipe, &seconds, sizeof(seconds));
    _exit(written == static_cast<ssize_t>(sizeof(seconds)) ? 0 : 1);
}

void benchStartupStep(CConsoleArgs&, CBaseObject*) {
    if (g_pipe < 0) return;
    if (inGame && inRealMatch && !loadingMap)
        report(std::chrono::duration<double>(Clock::now() - g_start).count());
    if (++g_ticks > 6000)
        report(-1.0);
    consoleQueue("benchStartupStep");
}

CConsoleRegistrar g_stepReg("benchStartupStep", benchStartupStep, false,
                            "benchStartupStep: the start-up bench's probe", ConsoleGate::localOnly);

// One launch in a child process; the seconds to the loaded match, or below 0.
double launchInChild(const fs::path& scratch, int selfHashes) {
    int fds[2];
    if (pipe(fds) != 0) return -1.0;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1.0;
    }
    if (pid == 0) {
        close(fds[0]);
        g_pipe = fds[1];
        fs::remove_all(scratch / "home");
        fs::create_directories(scratch / "home");
        setenv("HOME", (scratch / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (scratch / "home" / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (scratch / "home" / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (scratch / "home" / "cache").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const std::string self = processSelfPath();
        if (chdir(fs::path(self).parent_path().c_str()) != 0) _exit(1);
        const char* argv[] = {self.c_str(), "/nosound"};
        processSetArguments(2, argv);
        g_start = Clock::now();
        for (int i = 0; i < selfHashes; ++i) {
            uint8_t digest[kMd5Size];
            md5File(self.c_str(), digest);
        }
        consoleQueue("benchStartupStep");
        engineRun(2, argv);
        report(-1.0);
    }
    close(fds[1]);
    double seconds = -1.0;
    if (read(fds[0], &seconds, sizeof(seconds)) != static_cast<ssize_t>(sizeof(seconds))) seconds = -1.0;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void BM_StartupToLoadedMatch(benchmark::State& state) {
    const fs::path build = QUORVEL_BINARY_DIR;
    const fs::path here = fs::path(processSelfPath()).parent_path();
    for (const char* name : {"varnBase.tpk", "varn.tpk"}) {
        if (!fs::exists(build / name)) {
            state.SkipWithError("the packs are not built");
            return;
        }
        // Start-up reads the packs beside the program.
        std::error_code ec;
        if (!fs::exists(here / name))
            fs::create_symlink(build / name, here / name, ec);
    }
    const fs::path scratch = build / "bench" / "startup.work";
    for (auto _ : state) {
        const double seconds = launchInChild(scratch, static_cast<int>(state.range(0)));
        if (seconds < 0.0) {
            state.SkipWithError("the match did not load");
            break;
        }
        state.SetIterationTime(seconds);
    }
    fs::remove_all(scratch);
}
BENCHMARK(BM_StartupToLoadedMatch)->ArgName("selfHashes")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(7);

}  // namespace
