#pragma once
// Ending the program at once.
//
// `quitNow` is how the program ends outside the normal shutdown: the "exit"
// console command, "/version" and "/uninstall" on the command line and the
// patcher. It asks for the end with exit code 0 (a normal quit): the
// request is recorded, the frame loop sees it and stops, and the program
// returns that code from main. No further frame runs once it is set.
//
// Recording instead of terminating keeps the process alive for whoever has
// to look: tests read the request back, and nothing in a test run can end
// the test program by running "exit".
//
// Main thread only.

void quitNow();                 // records the request, exit code 0
bool quitRequested();
int  quitExitCode();            // the requested code; 0 when none was requested
void quitClearRequest();        // for tests: forget the request
