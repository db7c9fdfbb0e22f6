#pragma once
// A guard against ends nobody asked for.
//
// `quitNow` ends the process with exit code 0, and the tests of one folder
// share one process: a quit that a test did not expect would end the test
// program with a code that reads as a pass. While the guard is installed
// such a quit fails instead (exit code 1, a message on standard error). A
// death test's child that is meant to end through `quitNow` allows it
// first (`quit_guard::allow`).

#include <cstdio>
#include <cstdlib>

#include "TavoEngine/core/tavoQuit.h"

namespace quit_guard {

inline bool& allowedFlag() {
    static bool allowed = false;
    return allowed;
}

inline void onQuit() {
    if (allowedFlag())
        return;
    std::fputs("quitNow in a test that did not expect it\n", stderr);
    std::fflush(nullptr);
    std::_Exit(1);
}

// Installs the guard (once per process) and forbids quitting.
inline void install() {
    static const bool registered = (registerQuitStep(onQuit), true);
    (void)registered;
    allowedFlag() = false;
}

inline void allow() {
    allowedFlag() = true;
}

}  // namespace quit_guard
