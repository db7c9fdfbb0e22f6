#pragma once
// Other processes: this process's id, waiting for another one to end, and
// finding a program on the search path.
//
// The installation steps wait for the program run that started them (its
// id comes on the command line) before they touch its files. Waiting polls
// the id; an id that is 0 or less names no process and is not waited for;
// this process's own id never ends while it waits and is refused. The wait
// is bounded: after the time given it answers false and the caller decides.
//
// `osFindProgram` looks a bare program name up in the folders of $PATH
// (absolute folders only) the way a shell would, without a shell: the first
// executable regular file wins. `processStart` (tavoProcess.h) takes only
// paths, so callers that start a desktop tool by name ask here first.
//
// Any thread.

#include <string>

int         osProcessId();
bool        osWaitForProcessEnd(int processId, int timeoutMs);   // true: ended (or nothing to wait for)
std::string osFindProgram(const char* name);                     // "" when not found
