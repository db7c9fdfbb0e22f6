#pragma once
// Backend answers that are console lines.
//
// Many backend answers are lines of the console language for this client
// to run ("sym set ...", "wallet ...", "menucmd ..."). They are the
// backend's lines, not the program's own: `runAnswerAsConsole` queues each
// line of the answer with the backend origin (util/tavoExec.h
// `consoleQueueText`), so each runs only what the backend's allow-list
// names and is expanded once at most (util/tavoConsoleOrigin.h). The body
// is read up to its length or its first zero byte, whichever comes first;
// a null or empty body queues nothing.
//
// Main thread only.

#include <cstddef>

void runAnswerAsConsole(const char* body, size_t length);
