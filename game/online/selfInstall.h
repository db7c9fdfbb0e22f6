#pragma once
// The installation service: relaunching the program.
//
// "exit restart" ends this run and starts the program again. The program's
// own file is started from an argument vector (the platform process call,
// never a shell) with the command line this run was given; only when that
// start succeeded does this run end, through `quitNow` (exit code 0). When
// the start fails this run goes on as if nothing had been asked.
//
// This is the service's stand-in: the installation proper (a per-user copy
// of the program, patches, unpacking) is not here yet, so the program's own
// file is the copy that is started. The three outcomes are kept apart
// because the caller acts differently on each:
//
//   noInstallation  the program's file cannot be found: the caller ends the
//                   program anyway ("exit restart" then quits like "exit")
//   notStarted      the file is there but the program did not start: this
//                   run goes on
//   started         never returned: the new run is starting and this run
//                   has ended (`quitNow` does not return)
//
// Main thread only.

#include "TavoEngine/core/tavoInstallation.h"   // RelaunchResult

RelaunchResult relaunchFromAppData();
