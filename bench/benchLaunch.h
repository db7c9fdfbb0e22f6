#pragma once
// The program launched in a benchmark: its whole start-up (`CGameApp::Run`
// with the given options) in a child process of its own, since the program
// starts once per process, as it does for a player. The child hands one
// number back to the bench through a pipe; a launch that fails gives a
// value below 0. The launches run in a scratch folder of the build
// (build/bench/<name>.work): settings, program and user data folders.

#include <filesystem>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/world/tavoSettings.h"
#include "game/match/gameApp.h"

// The program's start-up to its end with these options (argv[0] included);
// true when it ended normally.
inline bool runBenchProgram(std::initializer_list<const char*> options) {
    std::vector<const char*> argv(options);
    const int argc = static_cast<int>(argv.size());
    startupServices().PrepareGameTables();
    auto* settings = new CGameSettings();   // like the program's: kept to the end
    settings->SetBaseFolder(QUORVEL_BINARY_DIR);
    CGameApp& app = theGameApp();
    app.ParseCommandLine(argc, argv.data());
    return app.Run(argc, argv.data(), settings) == 0;
}

// Runs `child` in a child process; the value it gave, or below 0.
inline double valueFromChild(const std::function<double()>& child) {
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
        const double value = child();
        const ssize_t written = write(fds[1], &value, sizeof(value));
        _exit(written == static_cast<ssize_t>(sizeof(value)) ? 0 : 1);
    }
    close(fds[1]);
    double value = -1.0;
    if (read(fds[0], &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value))) value = -1.0;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? value : -1.0;
}

// The packs are built and the launches' folders are set (false: the packs
// are missing). `endBenchLaunches` sets the folders back.
inline bool startBenchLaunches(const char* name) {
    namespace fs = std::filesystem;
    for (const char* pack : {"varnBase.tpk", "varn.tpk"})
        if (!fs::exists(fs::path(QUORVEL_BINARY_DIR) / pack)) return false;
    const fs::path scratch = fs::path(QUORVEL_BINARY_DIR) / "bench" / (std::string(name) + ".work");
    fs::create_directories(scratch);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    osSetProgramFolder((scratch / "prog").c_str());
    osSetUserDataFolder((scratch / "user").c_str());
    return true;
}
inline void endBenchLaunches() {
    osSetProgramFolder(nullptr);
    osSetUserDataFolder(nullptr);
}
