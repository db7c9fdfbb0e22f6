// Start-up to a loaded headless match: the program's whole start-up as
// `main` runs it (`engineRun`: settings, packs, the null window, boot
// scripts, autoexec's headless match of the arena) until the first tick of
// the loaded match, in a process of its own per launch (the program starts
// once per process): this bench's own program, started again with the
// packs beside it, so each launch pays what a launch of the program pays
// (loading and linking the program, its static set-up, then `engineRun`).
//
//   BM_StartupToLoadedMatch/selfHashes:0  the program as it starts
//   BM_StartupToLoadedMatch/selfHashes:2  the same with the program file
//                                         read and hashed twice first (what
//                                         start-up did before the digest
//                                         was taken on demand), side by side
//
// The time of an iteration is the CPU time (user and system) the launched
// process has used when its match is loaded, as it reads it itself
// (getrusage): the figure asked of start-up is under 100 ms. Counters, per
// launch: "cpuMs" that CPU time, "wallMs" the wall-clock time from the
// launch to the loaded match (this side's clock; it depends on the
// machine's load far more than the CPU time does).
//
// Each launch runs from a scratch folder with the program and its packs
// linked in, and private settings folders, so its replay and settings land
// there and are removed after the run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TavoEngine/app/tavoEngineRun.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoDigest.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "bench/benchChildEnv.h"
#include "bench/benchCheck.h"
#include "game/match/matchState.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

constexpr int kLaunches = 21;

// --- The launched program ----------------------------------------------------------

int g_pipe  = -1;
int g_ticks = 0;

double cpuSecondsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

[[noreturn]] void report(double cpuSeconds) {
    const ssize_t written = write(g_pipe, &cpuSeconds, sizeof(cpuSeconds));
    _exit(written == static_cast<ssize_t>(sizeof(cpuSeconds)) ? 0 : 1);
}

void benchStartupStep(CConsoleArgs&, CBaseObject*) {
    if (g_pipe < 0) return;
    if (inGame && inRealMatch && !loadingMap)
        report(cpuSecondsSoFar());
    if (++g_ticks > 6000)
        report(-1.0);
    consoleQueue("benchStartupStep");
}

CConsoleRegistrar g_stepReg("benchStartupStep", benchStartupStep, false,
                            "benchStartupStep: the start-up bench's probe", ConsoleGate::localOnly);

// argv: program --benchChild startup <pipe fd> <self hashes>
int launchedMain(int argc, char** argv) {
    if (argc < 5) return 2;
    g_pipe = std::atoi(argv[3]);
    const int selfHashes = std::atoi(argv[4]);
    const std::string self = processSelfPath();
    const char* args[] = {self.c_str(), "/nosound"};
    processSetArguments(2, args);
    for (int i = 0; i < selfHashes; ++i) {
        uint8_t digest[kMd5Size];
        md5File(self.c_str(), digest);
    }
    consoleQueue("benchStartupStep");
    engineRun(2, args);
    report(-1.0);
}

const bool g_childRegistered = benchRegisterChild("startup", launchedMain);

// --- The bench ------------------------------------------------------------------------

// This program and its packs, linked into `folder`.
bool placeProgram(const fs::path& folder) {
    const fs::path self = processSelfPath();
    const fs::path build = QUORVEL_BINARY_DIR;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<fs::path> files = {self, build / "varnBase.tpk", build / "varn.tpk"};
    for (const fs::path& file : files) {
        std::error_code ec;
        if (!fs::exists(file)) return false;
        fs::create_hard_link(file, folder / file.filename(), ec);
        if (ec && !fs::copy_file(file, folder / file.filename(), ec)) return false;
    }
    return true;
}

struct SLaunch {
    double cpuSeconds  = -1.0;   // to the loaded match
    double wallSeconds = 0.0;
};

// One launch; cpuSeconds below 0 when the match did not load.
SLaunch launch(const fs::path& scratch, const fs::path& program, int selfHashes) {
    SLaunch result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const fs::path home = scratch / "home";
    fs::remove_all(home);
    fs::remove_all(scratch / ".debug");
    fs::create_directories(home);
    std::vector<std::string> env = benchChildEnvironment(home, home);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string path = program.string();
    const std::string fd = std::to_string(fds[1]);
    const std::string hashes = std::to_string(selfHashes);
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--benchChild"),
                    const_cast<char*>("startup"), const_cast<char*>(fd.c_str()),
                    const_cast<char*>(hashes.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The program's folder is its working folder, as when it is started normally.
    posix_spawn_file_actions_addchdir_np(&actions, program.parent_path().c_str());
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return result;
    }
    double cpu = -1.0;
    if (read(fds[0], &cpu, sizeof(cpu)) != static_cast<ssize_t>(sizeof(cpu))) cpu = -1.0;
    result.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) result.cpuSeconds = cpu;
    return result;
}

void BM_StartupToLoadedMatch(benchmark::State& state) {
    const fs::path scratch = fs::path(QUORVEL_BINARY_DIR) / "bench" / "startup.work";
    const fs::path folder = scratch / "program";
    if (!placeProgram(folder)) {
        state.SkipWithError("the program or its packs cannot be placed (are the packs built?)");
        return;
    }
    const fs::path program = folder / fs::path(processSelfPath()).filename();
    double cpu = 0.0, wall = 0.0;
    int launches = 0;
    for (auto _ : state) {
        const SLaunch one = launch(scratch, program, static_cast<int>(state.range(0)));
        if (one.cpuSeconds < 0.0) {
            state.SkipWithError("the match did not load");
            break;
        }
        state.SetIterationTime(one.cpuSeconds);
        cpu += one.cpuSeconds;
        wall += one.wallSeconds;
        ++launches;
    }
    fs::remove_all(scratch);
    if (launches > 0) {
        state.counters["cpuMs"] = 1000.0 * cpu / launches;
        state.counters["wallMs"] = 1000.0 * wall / launches;
    }
}
BENCHMARK(BM_StartupToLoadedMatch)->ArgName("selfHashes")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(benchIterations(kLaunches));

}  // namespace
