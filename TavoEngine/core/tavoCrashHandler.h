#pragma once
// The crash handler.
//
// Start-up installs it with the program's path, before anything that could
// crash runs: it reads the symbol file beside the program (the path with
// ".sym" appended) and takes over the crash signals, so that a crash
// writes "crash.dmp" and ends the program with a non-zero code.
//
// This is the crash handler's stand-in until crash reports are built: it
// only remembers the path it was given. A crash then ends the program
// through the system's default action, which also gives a non-zero exit.
//
// Main thread only.

#include <string>

void               installCrashHandler(const char* programPath);
bool               crashHandlerInstalled();
const std::string& crashHandlerProgramPath();
