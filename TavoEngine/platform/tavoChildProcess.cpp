/*
 * Runs one child process per object, captures its standard output through a pipe and collects its
 * exit result. Start forks and blocks until the child has either replaced itself with the program
 * or reported an errno. After that nothing happens in the background: Running reaps the child,
 * ReadOutput drains the pipe, and Wait alternates the two until the child ends or time runs out.
 * The pid, the ended flag and the pipe descriptor are the shared state that decides what each call
 * may still do.
 */
#include "TavoEngine/platform/tavoChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// This process's environment with the changes applied.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        env.emplace_back(*e);
    // Changes apply in order, so the last one for a name wins. "A=1" removes each existing A entry
    // and appends the new one; "A" without an equals sign only removes.
    for (const std::string& change : changes) {
        const size_t eq = change.find('=');
        const std::string name = change.substr(0, eq);
        if (name.empty())
            continue;
        for (size_t i = 0; i < env.size();) {
            // The check for '=' right after the name keeps longer names apart: a change to PATH
            // leaves PATHEXT alone. After an erase the index stays, because the next entry has
            // moved into it.
            if (env[i].compare(0, name.size(), name) == 0 && env[i].size() > name.size() && env[i][name.size()] == '=')
                env.erase(env.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        if (eq != std::string::npos)
            env.push_back(change);
    }
    return env;
}

void writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

// A child still running is killed and then waited for, so that no zombie outlives the object.
CChildProcess::~CChildProcess() {
    if (pid_ > 0 && !ended_) {
        kill(static_cast<pid_t>(pid_), SIGKILL);
        int status = 0;
        while (waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (outFd_ >= 0)
        close(outFd_);
}

bool CChildProcess::Start(const SChildOptions& options, std::string* error) {
    // The pid is set after any successful fork, even when exec then fails, so such an object
    // cannot be started again. Failures before that leave it 0 and allow another try.
    if (pid_ != 0) {
        if (error) *error = "already started";
        return false;
    }
    if (options.argv.empty() || options.argv[0].empty()) {
        if (error) *error = "no program";
        return false;
    }
    // Everything the child needs is made before the fork; after it only
    // async-signal-safe calls run.
    std::vector<char*> argv;
    // These pointers borrow the strings' storage, so the strings must stay unchanged until the
    // child has called execve.
    for (const std::string& a : options.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> envText = childEnvironment(options.environment);
    std::vector<char*> envp;
    for (const std::string& e : envText)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const char* folder = options.workingFolder.empty() ? nullptr : options.workingFolder.c_str();

    int errorFd = -1;
    if (!options.errorFile.empty()) {
        errorFd = open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (errorFd < 0) {
            if (error) *error = "cannot write " + options.errorFile + ": " + std::strerror(errno);
            return false;
        }
    }
    int outPipe[2];
    int startPipe[2];   // closes on exec; an errno value in it means exec failed
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        if (errorFd >= 0) close(errorFd);
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(startPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        if (errorFd >= 0) close(errorFd);
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {outPipe[0], outPipe[1], startPipe[0], startPipe[1]})
            close(fd);
        if (errorFd >= 0) close(errorFd);
        if (error) *error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // A process group of its own: a terminal's signals meant for the
        // test program do not reach it.
        setpgid(0, 0);
        const int nullFd = open("/dev/null", O_RDONLY);
        if (nullFd >= 0) dup2(nullFd, 0);
        // dup2 copies do not inherit close-on-exec, so descriptors 1 and 2 survive execve while
        // the pipe originals close.
        dup2(outPipe[1], 1);
        if (errorFd >= 0) dup2(errorFd, 2);
        // An ignored signal stays ignored across exec, so the default is restored for the new
        // program.
        signal(SIGPIPE, SIG_DFL);
        int failure = 0;
        if (folder != nullptr && chdir(folder) != 0)
            failure = errno;
        if (failure == 0) {
            execve(argv[0], argv.data(), envp.data());
            failure = errno;
        }
        writeAll(startPipe[1], &failure, sizeof(failure));
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(127);
    }
    // The parent must drop its own write ends, or neither pipe would ever report its end and the
    // read below would block forever.
    close(outPipe[1]);
    close(startPipe[1]);
    if (errorFd >= 0) close(errorFd);

    int failure = 0;
    size_t got = 0;
    while (got < sizeof(failure)) {
        const ssize_t n = read(startPipe[0], reinterpret_cast<char*>(&failure) + got, sizeof(failure) - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(startPipe[0]);
    pid_ = static_cast<int>(pid);
    outFd_ = outPipe[0];
    fcntl(outFd_, F_SETFL, fcntl(outFd_, F_GETFL) | O_NONBLOCK);
    // No bytes means exec closed the pipe and succeeded; a whole int is the child's errno. That
    // child is already exiting, so it is reaped here.
    if (got == sizeof(failure)) {
        Wait(5000);
        if (error) *error = "cannot start " + options.argv[0] + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

void CChildProcess::Reap(int status, const rusage& used) {
    ended_ = true;
    // User and system time are summed: 1 s + 2 s and 600000 + 700000 microseconds give 4.3.
    cpuSeconds_ = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                  static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
    if (WIFEXITED(status)) {
        exitCode_ = WEXITSTATUS(status);
        signal_ = 0;
    } else if (WIFSIGNALED(status)) {
        exitCode_ = -1;
        signal_ = WTERMSIG(status);
    }
}

bool CChildProcess::Running() {
    if (pid_ <= 0 || ended_)
        return false;
    int status = 0;
    rusage used{};
    pid_t r;
    // WNOHANG makes this return 0 while the child runs, which falls through to true.
    while ((r = wait4(static_cast<pid_t>(pid_), &status, WNOHANG, &used)) < 0 && errno == EINTR) {
    }
    if (r == static_cast<pid_t>(pid_)) {
        Reap(status, used);
        return false;
    }
    if (r < 0) {   // not our child any more (reaped elsewhere)
        ended_ = true;
        return false;
    }
    return true;
}

// The timeout covers only the wait for the first data; the pipe is then drained until empty. Bytes
// read together with the end still give true, and the next call gives false.
bool CChildProcess::ReadOutput(std::string& appendTo, int timeoutMs) {
    if (outFd_ < 0)
        return false;
    pollfd p{outFd_, POLLIN, 0};
    int n;
    while ((n = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (n <= 0)
        return true;   // nothing yet
    bool any = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(outFd_, buffer, sizeof(buffer));
        if (got > 0) {
            appendTo.append(buffer, static_cast<size_t>(got));
            any = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // End of the output (or an error on it).
        close(outFd_);
        outFd_ = -1;
        return any;
    }
}

// The deadline is tested after a round of reading and checking, so a timeout of 0 still does one.
// A child that was never started counts as finished.
bool CChildProcess::Wait(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Read with a short wait: the output's end does not tell the end of
        // the child (a grandchild may hold the pipe), so the wait is polled.
        if (outFd_ >= 0)
            ReadOutput(output_, 10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Running())
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    // Output written between the last read and the exit is still in the pipe, so it is drained
    // once more without waiting.
    if (outFd_ >= 0)
        ReadOutput(output_, 0);
    return true;
}

bool CChildProcess::Terminate() {
    // Once reaped, the pid may belong to another process, hence the check of the ended flag before
    // signalling.
    return pid_ > 0 && !ended_ && kill(static_cast<pid_t>(pid_), SIGTERM) == 0;
}

bool CChildProcess::Kill() {
    return pid_ > 0 && !ended_ && kill(static_cast<pid_t>(pid_), SIGKILL) == 0;
}
