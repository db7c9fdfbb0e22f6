/*
 * Checks when a crash dump is handed to the backend for upload and when its file goes away. Both
 * tests start from a reset uploader and a backend state forced to connected, write a dump, call
 * uploadCrashDump and compare its upload log, the backend's counts and the file on disk. No server
 * is started here, so sending and deleting are seen apart: the second test calls deleteCrashDump
 * by hand in place of the answer.
 */
#include "game/online/crashUpload.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "game/online/backendConnection.h"

namespace {

// A stream that opens is good before its first read, so an empty file counts as existing too.
bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Each test has dump files of its own: the tests run side by side in the
// build folder.
class CrashUpload : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dump = "crashUpload_" + name + ".dmp";
        empty = "crashUpload_" + name + "_empty.dmp";
        crashUploadResetForTest();
        backendResetForTest();
        backendSetStateForTest(kBackendConnected);
        std::remove(dump.c_str());
        std::remove(empty.c_str());
    }
    void TearDown() override {
        backendResetForTest();
        std::remove(dump.c_str());
        std::remove(empty.c_str());
    }
    std::string dump;
    std::string empty;
};

TEST_F(CrashUpload, NothingIsSentWithoutADumpOrALogIn) {
    std::ofstream(empty).close();
    std::ofstream(dump) << "report";
    // The first two rows stay connected, so only the file can cause the refusal; the other four
    // offer a filled dump, so only the backend state can.
    struct {
        const char*        label;
        std::string        file;
        int                auth;
    } cases[] = {
        {"missing file", "crashUpload_missing.dmp", kBackendConnected},
        {"empty file", empty, kBackendConnected},
        {"log-in pending", dump, kBackendClientInfo},
        {"not authorized", dump, kBackendSignedOut},
        {"no backend", dump, kBackendNotAvailable},
        {"offline", dump, kBackendOffline},
    };
    for (const auto& c : cases) {
        backendSetStateForTest(c.auth);
        EXPECT_FALSE(uploadCrashDump(c.file.c_str(), deleteCrashDump)) << c.label;
    }
    EXPECT_EQ(crashUploadLog().puts, 0);
    EXPECT_EQ(backendCountsForTest().queued, 0u);
    EXPECT_TRUE(backendDiscardLog().requests.empty()) << "offline: not even a discarded request";
    EXPECT_TRUE(exists(dump));
}

TEST_F(CrashUpload, TheDumpIsSentWholeAndDeletedOnlyOnTheAnswer) {
    const std::string report(5000, 'r');
    std::ofstream(dump, std::ios::binary) << report;
    EXPECT_TRUE(uploadCrashDump(dump.c_str(), deleteCrashDump));
    EXPECT_EQ(crashUploadLog().puts, 1);
    EXPECT_EQ(backendCountsForTest().queued, 1u) << "the PUT waits for the connection";
    EXPECT_EQ(crashUploadLog().lastEndpoint, kCrashEndpoint);
    EXPECT_EQ(crashUploadLog().lastBytes, report.size());
    EXPECT_TRUE(exists(dump));   // no answer yet

    deleteCrashDump("", 0, nullptr);    // what the backend's answer runs
    EXPECT_FALSE(exists(dump));
}

}  // namespace
