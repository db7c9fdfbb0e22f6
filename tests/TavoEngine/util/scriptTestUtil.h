#pragma once
// Shared helpers of the script tests: a pack of scripts built with the
// project's own pack writer and mounted from the test's working folder, and
// the console state (pending lines, symbols, quit request, process starts,
// reports) put back to a clean start around each test.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/util/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace script_test {

using Members = std::vector<std::pair<std::string, std::string>>;   // path, text

// Builds a pack of the members, writes it to the working folder under a
// name unique to the running test, and mounts it.
inline void mountScripts(const Members& members) {
    std::vector<CPackSource> sources;
    for (const auto& m : members)
        sources.push_back({m.first, std::vector<uint8_t>(m.second.begin(), m.second.end())});
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(buildPack(sources, bytes, error)) << error;

    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".tpk";
    for (char& c : name)
        if (c == '/') c = '_';
    const std::filesystem::path path = std::filesystem::current_path() / "scratch" / name;
    std::filesystem::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    ASSERT_TRUE(mountPack(path.c_str())) << lastFileError();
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
        quitClearRequest();
        processSetRecording(true, true);
        processClearStartLog();
        clearConsoleReports();
    }
    void TearDown() override {
        drainPending();
        unmountAllPacks();
        symTableReset();
        quitClearRequest();
        processClearStartLog();
        processSetRecording(false);
    }
};

}  // namespace script_test
