#pragma once
// Shared helpers of the script tests: a pack of scripts built with the
// project's own pack writer and mounted from the test's working folder, and
// the console state (pending lines, symbols, process starts, reports) put
// back to a clean start around each test, and a quit nobody expected turned
// into a failure (tests/support/quitGuard.h).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/quitGuard.h"
#include "tests/support/testPacks.h"

namespace script_test {

using test_packs::Members;   // path, text

// Builds a pack of the members, writes it to the working folder under a
// name unique to the running test, and mounts it.
inline void mountScripts(const Members& members) {
    test_packs::mountMembers(members);
}

// Drops every pending line (cancelled records are recycled by a run).
inline void drainPending() {
    consoleCancelAll();
    consoleRunPending(0.0f);
}

// A pending line as the tests compare it.
struct Pending {
    std::string   text;
    float         delay;
    ConsoleOrigin origin;
    bool operator==(const Pending& o) const {
        return text == o.text && delay == o.delay && origin == o.origin;
    }
};

inline void PrintTo(const Pending& p, std::ostream* os) {
    *os << "{\"" << p.text << "\", " << p.delay << ", " << consoleOriginName(p.origin) << "}";
}

inline std::vector<Pending> pendingLines() {
    std::vector<Pending> out;
    for (const CPendingCmd* c : consolePendingQueue())
        if (c->IsLive())
            out.push_back({std::string(c->text, c->length), c->delay, c->origin});
    return out;
}

inline std::string sym(const char* name) {
    std::string value = "<missing>";
    symGet(name, value);
    return value;
}

class ScriptTest : public testing::Test {
protected:
    void SetUp() override {
        unmountAllPacks();
        setFileEnableTavoFS(true);
        drainPending();
        symTableReset();
        quit_guard::install();
        processSetRecording(true, true);
        processClearStartLog();
        clearConsoleReports();
    }
    void TearDown() override {
        drainPending();
        unmountAllPacks();
        symTableReset();
        processClearStartLog();
        processSetRecording(false);
    }
};

}  // namespace script_test
