#pragma once
// What a death test's child asked to start before it ended: with the
// process back end recording (platform/tavoProcess.h), `printStartsAtQuit`
// makes the run's end write each start to standard error as one line,
// "start: <arguments>", followed by " [<NAME=value>]" for each environment
// entry it was given, so the parent matches the lines. `regexQuote` turns a
// path into a regular expression that matches only itself.
// Header only; main thread only.

#include <cstdio>
#include <string>

#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "tests/support/quitGuard.h"

namespace start_log {

inline void printStartsAtQuit() {
    quit_guard::allow();
    registerQuitStep([] {
        for (size_t i = 0; i < processStartLog().size(); ++i) {
            std::fputs("start:", stderr);
            for (const std::string& a : processStartLog()[i]) std::fprintf(stderr, " %s", a.c_str());
            if (i < processStartEnvironmentLog().size())
                for (const std::string& e : processStartEnvironmentLog()[i]) std::fprintf(stderr, " [%s]", e.c_str());
            std::fputs("\n", stderr);
        }
    });
}

inline std::string regexQuote(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string(".[]()*+?{}|^$\\").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace start_log
