#pragma once
// A private X server of this process: Xvfb (screen 1280 x 1024 x 24, no
// TCP) on a display number of its own choosing, DISPLAY pointed at it. The
// server goes with the process, also when a fatal report ends it without
// any tear-down. Used by the window tests (privateDisplay.h) and by the
// benchmarks' check run (bench/benchCheck.h).

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_display {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

inline pid_t& xvfbPid() {
    static pid_t pid = 0;
    return pid;
}

// Starts Xvfb on one display number; its process id once it serves, with
// its display name (":<n>") in `name`, or 0 when the number is taken (the
// server refuses it: its lock file is made atomically) or the server cannot
// run. `lastClient` is the server's option for when its last client leaves:
// "-noreset" (nothing happens), or "-terminate" (the server ends; the
// harshest form of the reset a server started without options makes).
inline pid_t launchXvfbOn(int display, const char* lastClient, std::string& name) {
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    if (pid == 0) {
        // The server goes with the test program, also when a fatal report
        // ends it without the environment's tear-down.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        const std::string number = ":" + std::to_string(display);
        const std::string fd = std::to_string(fds[1]);
        execl(kXvfb, "Xvfb", number.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
              "-nolisten", "tcp", lastClient, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return 0;
    }
    name = ":" + number;
    return pid;
}

// Test processes run side by side, each with a server of its own: each
// asks for display numbers of its own choosing (spread by its process id
// and by how many it started) instead of letting servers that start at the
// same moment race for the
// lowest free one. 0 when no server could be started.
inline pid_t launchXvfb(const char* lastClient, std::string& name) {
    if (access(kXvfb, X_OK) != 0)
        return 0;
    static int started = 0;   // a second server of this process asks elsewhere
    const int spread = static_cast<int>(getpid() % 4000) + 37 * started++;
    for (int attempt = 0; attempt < 16; ++attempt)
        if (const pid_t pid = launchXvfbOn(100 + (spread + attempt * 257) % 4000, lastClient, name))
            return pid;
    return 0;
}

// The private server. No reset when the last client leaves: a server that
// resets turns away (connection reset) whoever connects meanwhile, which a
// busy machine makes likely when a probe's connection has just closed.
inline bool startXvfb() {
    std::string name;
    const pid_t pid = launchXvfb("-noreset", name);
    if (pid == 0)
        return false;
    xvfbPid() = pid;
    setenv("DISPLAY", name.c_str(), 1);
    return true;
}

// Stops the server started here, if any.
inline void stopXvfb() {
    if (xvfbPid() > 0) {
        kill(xvfbPid(), SIGTERM);
        waitpid(xvfbPid(), nullptr, 0);
        xvfbPid() = 0;
    }
}

}  // namespace test_display
