#include "TavoEngine/platform/tavoProcess.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProcessState {
    ProcessArgv              arguments;
    bool                     recording   = false;
    bool                     startResult = true;
    std::vector<ProcessArgv> startLog;
    std::vector<ProcessArgv> environmentLog;
};

ProcessState& state() {
    static ProcessState s;
    return s;
}

// Reads exactly one int or end-of-file from the error pipe of a start.
// Returns true and the errno value when the started program reported a
// failure before it could replace itself with the program.
bool readStartError(int fd, int& error) {
    int value = 0;
    size_t got = 0;
    while (got < sizeof(value)) {
        const ssize_t n = read(fd, reinterpret_cast<char*>(&value) + got, sizeof(value) - got);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (got == sizeof(value)) {
        error = value;
        return true;
    }
    return false;
}

// Writes the errno value to the pipe from the child (async-signal-safe).
void writeStartError(int fd, int error) {
    const char* p = reinterpret_cast<const char*>(&error);
    size_t left = sizeof(error);
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

bool processStart(const ProcessArgv& argv) {
    return processStartWithEnvironment(argv, ProcessArgv());
}

bool processStartWithEnvironment(const ProcessArgv& argv, const ProcessArgv& environment) {
    if (argv.empty() || argv[0].empty())
        return false;

    ProcessState& s = state();
    if (s.recording) {
        s.startLog.push_back(argv);
        s.environmentLog.push_back(environment);
        return s.startResult;
    }

    // The environment: this process's own, each entry named in `environment`
    // replaced by it, the new names added.
    std::vector<char*> envp;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        const size_t nameLength = eq ? static_cast<size_t>(eq - *e) : std::strlen(*e);
        bool replaced = false;
        for (const std::string& entry : environment)
            replaced = replaced || (entry.size() > nameLength && entry[nameLength] == '=' &&
                                    entry.compare(0, nameLength, *e, nameLength) == 0);
        if (!replaced)
            envp.push_back(*e);
    }
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // Everything the child needs is prepared before forking: after the fork
    // only async-signal-safe calls are made.
    std::vector<char*> vector;
    vector.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        vector.push_back(const_cast<char*>(a.c_str()));
    vector.push_back(nullptr);

    // The error pipe closes on exec: end-of-file without data means the
    // program is running; an errno value means exec failed.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;

    // Two forks: the middle process exits at once and is reaped here, so the
    // program is adopted by the system and never lingers as our child.
    const pid_t middle = fork();
    if (middle < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (middle == 0) {
        close(pipeFds[0]);
        setsid();
        const pid_t program = fork();
        if (program < 0) {
            writeStartError(pipeFds[1], errno);
            _exit(127);
        }
        if (program == 0) {
            execve(vector[0], vector.data(), envp.data());
            writeStartError(pipeFds[1], errno);
            _exit(127);
        }
        _exit(0);
    }

    close(pipeFds[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    const bool failed = readStartError(pipeFds[0], error);
    close(pipeFds[0]);
    return !failed;
}

std::string processSelfPath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

void processSetArguments(int argc, const char* const* argv) {
    ProcessArgv& a = state().arguments;
    a.clear();
    for (int i = 0; argv != nullptr && i < argc; ++i)
        a.emplace_back(argv[i] ? argv[i] : "");
}

const ProcessArgv& processArguments() {
    return state().arguments;
}

void processSetRecording(bool on, bool startResult) {
    state().recording = on;
    state().startResult = startResult;
}

bool processRecording() {
    return state().recording;
}

const std::vector<ProcessArgv>& processStartLog() {
    return state().startLog;
}

const std::vector<ProcessArgv>& processStartEnvironmentLog() {
    return state().environmentLog;
}

void processClearStartLog() {
    state().startLog.clear();
    state().environmentLog.clear();
}
