#include "TavoEngine/core/tavoCommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/core/tavoRegistry.h"
#include "TavoEngine/core/tavoSettings.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/platform/tavoProcessWait.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/util/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/testEngineServices.h"
#include "tests/support/testPacks.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

auto fields(const SEngineAppOptions& o) {
    return std::tie(o.replayFile, o.canary, o.soundEnabled, o.lightingEnabled, o.chatEnabled, o.verbose,
                    o.useAppData, o.detailPresetGiven, o.detailPreset, o.windowX, o.windowY,
                    o.requestedWidth, o.requestedHeight, o.noVsync);
}

using test_packs::readTextFile;
using test_packs::writeTextFile;

// Every process-wide value the command line touches back to its start, a
// private program folder and user data folder, and nothing really started.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test_packs::scratchFolder();
        fs::create_directories(root_ / "prog");
        fs::create_directories(root_ / "data");
        fs::create_directories(root_ / "outside");
        osSetProgramFolder((root_ / "prog").c_str());
        osSetUserDataFolder((root_ / "data").c_str());
        std::string store = (root_ / "store").string();
        kvStoreSetFolder(store.c_str());

        resetClockForTest();
        quitClearRequest();
        installAccountHandover(&handover_);
        installInstallation(&installation_);
        processSetRecording(true);
        processClearStartLog();
        clearConsoleReports();
    }
    void TearDown() override {
        processClearStartLog();
        processSetRecording(false);
        quitClearRequest();
        installAccountHandover(nullptr);
        installInstallation(nullptr);
        resetClockForTest();
        osSetProgramFolder(nullptr);
        osSetUserDataFolder(nullptr);
        kvStoreSetFolder(nullptr);
    }

    // argv[0] is the program path, as the system passes it.
    SCommandLineResult Parse(const Args& args, SEngineAppOptions& app, CEngineSettings* settings = nullptr) {
        std::vector<const char*> argv = {"quorvel"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        return parseCommandLine(static_cast<int>(argv.size()), argv.data(), app, settings);
    }

    fs::path             root_;
    CTestAccountHandover handover_;
    CTestInstallation    installation_;
};

TEST_F(CommandLineTest, OptionsSetTheApplicationsSwitches) {
    struct Case {
        const char*                             name;
        Args                                    args;
        std::function<void(SEngineAppOptions&)> expect;   // applied to the defaults
    };
    const Case cases[] = {
        {"res, height not 16:10 becomes 16:9", {"/res", "1000", "500"},
         [](SEngineAppOptions& o) { o.requestedWidth = 1000; o.requestedHeight = 562; }},
        {"res, 16:10 height kept", {"/res", "1280", "800"},
         [](SEngineAppOptions& o) { o.requestedWidth = 1280; o.requestedHeight = 800; }},
        {"res, width raised to 640", {"/res", "320", "200"},
         [](SEngineAppOptions& o) { o.requestedWidth = 640; o.requestedHeight = 360; }},
        {"res, 16:10 checked against the raised width", {"/res", "320", "400"},
         [](SEngineAppOptions& o) { o.requestedWidth = 640; o.requestedHeight = 400; }},
        {"res, any case, non-numeric is 0", {"/RES", "1280", "tall"},
         [](SEngineAppOptions& o) { o.requestedWidth = 1280; o.requestedHeight = 720; }},
        {"res, huge width does not overflow", {"/res", "2147483647", "1"},
         [](SEngineAppOptions& o) { o.requestedWidth = 2147483647; o.requestedHeight = 1207959551; }},
        {"res missing its height", {"/res", "1280"}, [](SEngineAppOptions&) {}},
        {"pos", {"/pos", "10", "-20"}, [](SEngineAppOptions& o) { o.windowX = 10; o.windowY = -20; }},
        {"pos as the last argument", {"/pos"}, [](SEngineAppOptions&) {}},
        {"pos takes the next two, whatever they are", {"/pos", "5", "/silent"},
         [](SEngineAppOptions& o) { o.windowX = 5; }},
        {"pos short, the rest still read", {"/nochat", "/pos", "7"},
         [](SEngineAppOptions& o) { o.chatEnabled = false; }},
        {"gfx medium, any case", {"/gfx", "medium"},
         [](SEngineAppOptions& o) { o.detailPresetGiven = true; o.detailPreset = 1; }},
        {"gfx unused", {"/gfx", "UNUSED"}, [](SEngineAppOptions& o) { o.detailPresetGiven = true; o.detailPreset = 3; }},
        {"gfx unknown word, taken but ignored", {"/gfx", "ultra", "/verbose"},
         [](SEngineAppOptions& o) { o.verbose = true; }},
        {"silent", {"/silent"}, [](SEngineAppOptions& o) { o.soundEnabled = false; }},
        {"nosound", {"/NoSound"}, [](SEngineAppOptions& o) { o.soundEnabled = false; }},
        {"lightfx", {"/lightfx"}, [](SEngineAppOptions& o) { o.lightingEnabled = true; }},
        {"lightfx then nolightfx", {"/lightfx", "/nolightfx"}, [](SEngineAppOptions&) {}},
        {"nochat", {"/nochat"}, [](SEngineAppOptions& o) { o.chatEnabled = false; }},
        {"verbose", {"/verbose"}, [](SEngineAppOptions& o) { o.verbose = true; }},
        {"noAppData", {"/noappdata"}, [](SEngineAppOptions& o) { o.useAppData = false; }},
        {"canary", {"/canary"}, [](SEngineAppOptions& o) { o.canary = 1; }},
        {"consoledebug does nothing", {"/consoledebug"}, [](SEngineAppOptions&) {}},
        {"novsync", {"/novsync"}, [](SEngineAppOptions& o) { o.noVsync = true; }},
        {"replay", {"/replay", "replay001.replay"}, [](SEngineAppOptions& o) { o.replayFile = "replay001.replay"; }},
        {"unknown arguments skipped", {"-silent", "/silentx", "silent", "/verbose"},
         [](SEngineAppOptions& o) { o.verbose = true; }},
        {"login with only a name", {"/login", "pilot"}, [](SEngineAppOptions&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SEngineAppOptions app;
        const SCommandLineResult result = Parse(c.args, app);
        SEngineAppOptions expected;
        c.expect(expected);
        EXPECT_EQ(fields(app), fields(expected));
        EXPECT_FALSE(result.quit);
        EXPECT_TRUE(result.standardOutput.empty());
    }
    EXPECT_EQ(handover_.logins, 0);     // "/login pilot" was not recognised
    EXPECT_TRUE(installation_.steps.empty());
    EXPECT_FALSE(quitRequested());
}

TEST_F(CommandLineTest, ProcessWideSwitchesGoToTheirOwners) {
    CGameSettings settings;
    SEngineAppOptions app;
    EXPECT_EQ(getCommandDelayTicks(), 1u);
    EXPECT_TRUE(isVisLatency());
    Parse({"/spLatency", "/visLatency", "false", "/showlocalsim", "/notpkcache", "+connect_lobby",
           "18446744073709551615"},
          app, &settings);
    EXPECT_EQ(getCommandDelayTicks(), 21u);   // the network client's lead (20) + 1
    EXPECT_FALSE(isVisLatency());
    EXPECT_TRUE(isShowLocalSim());
    EXPECT_FALSE(settings.packCacheEnabled);
    EXPECT_EQ(handover_.lobby, 18446744073709551615ull);

    Parse({"/visLatency", "1", "+connect_lobby", "lobby"}, app, &settings);
    EXPECT_TRUE(isVisLatency());
    EXPECT_EQ(handover_.lobby, 0u);
}

TEST_F(CommandLineTest, VersionPrintsTheBuildNumberAndEndsBeforeAnythingElse) {
    const fs::path doomed = root_ / "prog" / "old.bin";
    writeTextFile(doomed, "old");
    SEngineAppOptions app;
    const SCommandLineResult result =
        Parse({"/nochat", "/VERSION", "/verbose", "/patchdelete", doomed.string()}, app);
    EXPECT_TRUE(result.quit);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, std::to_string(kBuildNumber) + "\n");
    EXPECT_EQ(result.standardOutput, "16891\n");
    EXPECT_TRUE(quitRequested());
    EXPECT_FALSE(app.chatEnabled);    // before it: acted
    EXPECT_FALSE(app.verbose);        // after it: never read
    EXPECT_TRUE(fs::exists(doomed));  // no installation step ran
    EXPECT_TRUE(installation_.steps.empty());

    // What main does with it: print, flush, end.
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(finishCommandLine(result, out));
    std::rewind(out);
    char buffer[32] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer - 1, out), 6u);
    EXPECT_STREQ(buffer, "16891\n");
    std::fclose(out);

    EXPECT_FALSE(finishCommandLine(SCommandLineResult(), out = std::tmpfile()));
    std::fclose(out);
}

TEST_F(CommandLineTest, SecretsGoOnlyToTheirHolders) {
    const std::string password = "hunter2-secret";
    const std::string ticket = "T0k3n-secret";
    const int symbolsBefore = symCount();
    SEngineAppOptions app;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int pass = 0; pass < 2; ++pass)   // start-up reads the command line twice
        Parse({"/login", "pilot", password, "-AUTH_TOKEN=" + ticket}, app);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(out.find("secret"), std::string::npos);
    EXPECT_EQ(err.find("secret"), std::string::npos);
    EXPECT_EQ(consoleReportCount(), 0);
    EXPECT_EQ(symCount(), symbolsBefore);
    EXPECT_TRUE(kvStore().ValueNames(kRegistryKey).empty());
    EXPECT_EQ(handover_.ticket, ticket);
    EXPECT_EQ(handover_.name, "pilot");
    EXPECT_EQ(handover_.password, password);
    EXPECT_EQ(handover_.logins, 2);
}

// At most one installation step runs, the first that applies, with the
// channel and the process to wait for; only the relaunch and the uninstall
// end the run, and only when they say they did.
TEST_F(CommandLineTest, OneInstallationStepRunsTheFirstThatApplies) {
    using Steps = std::vector<std::string>;
    struct Case {
        const char* name;
        Args        args;
        bool        stepSucceeds;
        Steps       steps;
        bool        quit;
    };
    const Case cases[] = {
        {"patch path before delete and uninstall",
         {"/canary", "/uninstall", "/patchdelete", "old", "/patchpath", "new", "/patchprocess", "42"}, true,
         {"patch 1 new 42"}, true},
        {"patch path not started", {"/patchpath", "new"}, false, {"patch 0 new 0"}, false},
        {"delete before uninstall; start-up goes on", {"/patchdelete", "old", "/uninstall"}, true,
         {"delete 0 old 0"}, false},
        {"uninstall", {"/uninstall", "/patchprocess", "7"}, true, {"uninstall Quorvel 7"}, true},
        {"uninstall refused", {"/uninstall"}, false, {"uninstall Quorvel 0"}, false},
        {"nothing to do", {"/nochat"}, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installation_.steps.clear();
        installation_.patchStarts = c.stepSucceeds;
        installation_.uninstalls  = c.stepSucceeds;
        SEngineAppOptions app;
        EXPECT_EQ(Parse(c.args, app).quit, c.quit);
        EXPECT_EQ(installation_.steps, c.steps);
    }
}

// Without an installed installation the steps do nothing and start-up goes
// on.
TEST_F(CommandLineTest, WithoutAnInstallationNoStepRuns) {
    installInstallation(nullptr);
    const fs::path patch = root_ / "prog" / "temp.patch";
    writeTextFile(patch, "patch");
    SEngineAppOptions app;
    EXPECT_FALSE(Parse({"/patchdelete", patch.string()}, app).quit);
    EXPECT_FALSE(Parse({"/uninstall"}, app).quit);
    EXPECT_TRUE(fs::exists(patch));
    EXPECT_FALSE(quitRequested());
}

}  // namespace
