#pragma once
// A program started as a child that this process watches: its id, what it
// writes on standard output, its end and its exit status.
//
// `processStart` (tavoProcess.h) starts a program detached and forgets it.
// The tests start peers and the scripted client as children instead: they
// read the child's standard output as it comes, give it an environment of
// its own, and end it by its process id when it overstays. The start takes
// the same argument vector (element 0 is a path; PATH is not searched; no
// shell ever sees an argument).
//
// Environment: the child gets this process's environment with the entries
// of `environment` set over it ("NAME=value"; a bare "NAME" removes it).
// Standard output goes to a pipe this object reads; standard error goes to
// the file `errorFile` names (created or truncated), or stays this
// process's when it is empty; standard input reads nothing.
//
// A child that is still running when its object goes is killed and reaped.
// Each object belongs to one thread at a time.

#include <string>
#include <vector>

#include "TavoEngine/platform/tavoProcess.h"

struct rusage;

struct SChildOptions {
    ProcessArgv              argv;
    std::vector<std::string> environment;   // "NAME=value" set, "NAME" removed
    std::string              workingFolder; // empty: this process's
    std::string              errorFile;     // empty: this process's standard error
};

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // False when the program could not be started (missing, not a program,
    // a working folder that does not exist); `error` says why.
    bool Start(const SChildOptions& options, std::string* error = nullptr);

    int  Id() const { return pid_; }              // 0 before the start
    bool Running();                               // reaps the child once it has ended

    // Appends what the child wrote since the last call, waiting at most
    // `timeoutMs` for the first bytes. False once the output is at its end
    // (the child and everything it started closed it) and nothing came.
    bool ReadOutput(std::string& appendTo, int timeoutMs);

    // Waits at most `timeoutMs` for the end (reading and keeping the output
    // meanwhile, so a chatty child cannot stall on a full pipe). True once
    // the child has ended.
    bool Wait(int timeoutMs);
    bool Terminate();                             // SIGTERM by process id
    bool Kill();                                  // SIGKILL by process id

    // After the end: the exit code, or -1 when a signal ended the child
    // (`Signal` names it).
    int  ExitCode() const { return exitCode_; }
    int  Signal() const { return signal_; }
    const std::string& Output() const { return output_; }   // everything Wait kept
    // After the end: the processor time the child used, user and system
    // together, in seconds (its own; not what its children used).
    double CpuSeconds() const { return cpuSeconds_; }

private:
    void Reap(int status, const struct rusage& used);

    int         pid_      = 0;
    int         outFd_    = -1;
    int         exitCode_ = -1;
    int         signal_   = 0;
    bool        ended_    = false;
    double      cpuSeconds_ = 0.0;
    std::string output_;
};
