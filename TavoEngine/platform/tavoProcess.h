#pragma once
// Starting programs, and the program's own file and command line.
//
// A program is always started from an argument vector: element 0 is the
// program file (a path; it is not looked up in PATH), the rest are its
// arguments, passed to it exactly as given. No shell ever sees them, so
// blanks, quotes and ';' in an argument are just characters of it.
//
// `processStart` starts the program detached (it is not a child this
// process has to wait for) and answers true only when the program really
// began to run: a file that is missing, not executable or not a program
// gives false. It does not wait for the program to finish.
//
// The null back end: with recording switched on, `processStart` starts
// nothing; it appends the argument vector to the start log and answers the
// configured result. Tests and headless runs that must never launch anything
// (the relaunch of "exit restart" would otherwise start the test program
// again) use it, and read the log to see what would have been started.
//
// `processSelfPath` is the absolute path of the running program file.
// `processSetArguments` keeps the command line the program was started with
// (main hands it over first thing) so that a relaunch can pass it on.
//
// Main thread only (the start log and the stored command line have no lock).

#include <string>
#include <vector>

using ProcessArgv = std::vector<std::string>;

bool               processStart(const ProcessArgv& argv);      // false: empty vector, or the program did not start
// The same with "NAME=value" entries set in (or added to) the program's
// environment; the rest of this process's environment is passed on. A
// secret handed over this way never shows on a command line.
bool               processStartWithEnvironment(const ProcessArgv& argv, const ProcessArgv& environment);
std::string        processSelfPath();                          // "" when the system cannot tell

void               processSetArguments(int argc, const char* const* argv);
const ProcessArgv& processArguments();                         // as handed over; empty before

// Null back end.
void               processSetRecording(bool on, bool startResult = true);
bool               processRecording();
const std::vector<ProcessArgv>& processStartLog();              // vectors asked for while recording
const std::vector<ProcessArgv>& processStartEnvironmentLog();   // their environment entries, one per start
void               processClearStartLog();
