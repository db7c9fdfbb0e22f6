/*
 * Waits for another process to end by polling for its id, and looks up a program file along PATH.
 * The two share no state.
 */
#include "TavoEngine/platform/tavoProcessWait.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

int osProcessId() {
    return static_cast<int>(getpid());
}

bool osWaitForProcessEnd(int processId, int timeoutMs) {
    // Ids of 0 and below address process groups in kill, so they never reach it and count as
    // ended.
    if (processId <= 0)
        return true;
    if (processId == osProcessId())
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The check precedes the deadline test, so a timeout of 0 still looks once. With 50 ms the
    // looks fall near 0, 20, 40 and 60 ms.
    for (;;) {
        // ESRCH: no such process. EPERM means it exists under another user.
        if (kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string osFindProgram(const char* name) {
    if (!name || !name[0] || std::strchr(name, '/'))
        return std::string();
    const char* path = std::getenv("PATH");
    if (!path)
        return std::string();
    const char* p = path;
    for (;;) {
        const char* end = std::strchr(p, ':');
        const std::string folder(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
        // Empty and relative entries are skipped, so the result never depends on the current
        // folder: ":bin:/usr/bin" tries /usr/bin alone.
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + name;
            struct stat st;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (!end)
            return std::string();
        p = end + 1;
    }
}
