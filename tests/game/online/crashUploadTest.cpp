#include "game/online/crashUpload.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TavoEngine/net/tavoBackend.h"

namespace {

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
        backendSetAuthStateForTest(kBackendAuthAuthorized);
        std::remove(dump.c_str());
        std::remove(empty.c_str());
    }
    void TearDown() override {
        backendSetAuthStateForTest(kBackendAuthAuthorized);
        std::remove(dump.c_str());
        std::remove(empty.c_str());
    }
    std::string dump;
    std::string empty;
};

TEST_F(CrashUpload, NothingIsSentWithoutADumpOrALogIn) {
    std::ofstream(empty).close();
    std::ofstream(dump) << "report";
    struct {
        const char*        label;
        std::string        file;
        int                auth;
    } cases[] = {
        {"missing file", "crashUpload_missing.dmp", kBackendAuthAuthorized},
        {"empty file", empty, kBackendAuthAuthorized},
        {"log-in pending", dump, kBackendAuthPending},
        {"not authorized", dump, kBackendAuthNotAuthorized},
        {"no backend", dump, kBackendAuthNotAvailable},
    };
    for (const auto& c : cases) {
        backendSetAuthStateForTest(c.auth);
        EXPECT_FALSE(uploadCrashDump(c.file.c_str(), deleteCrashDump)) << c.label;
    }
    EXPECT_EQ(crashUploadLog().putsDropped, 0);
    EXPECT_TRUE(exists(dump));
}

TEST_F(CrashUpload, TheDumpIsSentWholeAndDeletedOnlyOnTheAnswer) {
    const std::string report(5000, 'r');
    std::ofstream(dump, std::ios::binary) << report;
    EXPECT_TRUE(uploadCrashDump(dump.c_str(), deleteCrashDump));
    EXPECT_EQ(crashUploadLog().putsDropped, 1);
    EXPECT_EQ(crashUploadLog().lastEndpoint, kCrashEndpoint);
    EXPECT_EQ(crashUploadLog().lastBytes, report.size());
    EXPECT_TRUE(exists(dump));   // the offline backend never answers

    deleteCrashDump("", 0, nullptr);    // what the backend's answer runs
    EXPECT_FALSE(exists(dump));
}

}  // namespace
