#include "game/online/crashUpload.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TavoEngine/net/tavoBackend.h"

namespace {

bool exists(const char* path) { return std::ifstream(path).good(); }

class CrashUpload : public ::testing::Test {
protected:
    void SetUp() override {
        crashUploadResetForTest();
        backendSetAuthStateForTest(kBackendAuthAuthorized);
        std::remove("crash.dmp");
        std::remove("empty.dmp");
    }
    void TearDown() override { backendSetAuthStateForTest(kBackendAuthAuthorized); }
};

TEST_F(CrashUpload, NothingIsSentWithoutADumpOrALogIn) {
    std::ofstream("empty.dmp").close();
    std::ofstream("crash.dmp") << "report";
    struct {
        const char* label;
        const char* file;
        int         auth;
    } cases[] = {
        {"missing file", "missing.dmp", kBackendAuthAuthorized},
        {"empty file", "empty.dmp", kBackendAuthAuthorized},
        {"log-in pending", "crash.dmp", kBackendAuthPending},
        {"not authorized", "crash.dmp", kBackendAuthNotAuthorized},
        {"no backend", "crash.dmp", kBackendAuthNotAvailable},
    };
    for (const auto& c : cases) {
        backendSetAuthStateForTest(c.auth);
        EXPECT_FALSE(uploadCrashDump(c.file, deleteCrashDump)) << c.label;
    }
    EXPECT_EQ(crashUploadLog().putsDropped, 0);
    EXPECT_TRUE(exists("crash.dmp"));
}

TEST_F(CrashUpload, TheDumpIsSentWholeAndDeletedOnlyOnTheAnswer) {
    const std::string report(5000, 'r');
    std::ofstream("crash.dmp", std::ios::binary) << report;
    EXPECT_TRUE(uploadCrashDump("crash.dmp", deleteCrashDump));
    EXPECT_EQ(crashUploadLog().putsDropped, 1);
    EXPECT_EQ(crashUploadLog().lastEndpoint, kCrashEndpoint);
    EXPECT_EQ(crashUploadLog().lastBytes, report.size());
    EXPECT_TRUE(exists("crash.dmp"));   // the offline backend never answers

    deleteCrashDump("", 0, nullptr);    // what the backend's answer runs
    EXPECT_FALSE(exists("crash.dmp"));
}

}  // namespace
