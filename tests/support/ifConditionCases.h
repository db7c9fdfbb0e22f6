#pragma once
// Table-driven cases for "if" conditions that a module registers: each case
// sets the world up, runs one "if" line whose command is "if_probe", and
// says whether the probe ran and what "_menucond" became.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace if_cases {

constexpr const char* kUntouched = "untouched";   // "_menucond" before every case

struct Case {
    const char*           name;
    std::function<void()> setup;
    const char*           line;
    const char*           menucond;   // expected "_menucond"
    bool                  ran;        // the "if_probe" command ran
};

inline int& probeRuns() {
    static int runs = 0;
    return runs;
}

inline void probeCommand(CConsoleArgs&, CBaseObject*) {
    ++probeRuns();
}

inline void registerProbe() {
    static CConsoleRegistrar probe("if_probe", probeCommand, false, "if_probe: counts its runs (tests)");
}

// Runs every case; reset puts the world back before each.
inline void run(const Case* cases, size_t count, const std::function<void()>& reset) {
    registerProbe();
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + ": " + c.line);
        reset();
        consoleCancelAll();
        probeRuns() = 0;
        symSet("_menucond", kUntouched);
        c.setup();
        consoleExecute(c.line);
        consoleRunPending(0.0f);
        EXPECT_EQ(probeRuns() == 1, c.ran);
        EXPECT_STREQ(symGetPtr("_menucond"), c.menucond);
    }
    reset();
    consoleCancelAll();
}

}  // namespace if_cases
