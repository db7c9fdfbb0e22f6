// The command line with the online services installed: the account
// options reach their holders, and the installation steps really patch,
// delete and uninstall, only inside the program's own folders.
#include "TavoEngine/core/tavoCommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/platform/tavoProcessWait.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/autoLogin.h"
#include "game/online/lobby.h"
#include "game/online/backendLogin.h"
#include "tests/support/quitGuard.h"
#include "tests/support/startLog.h"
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

using start_log::regexQuote;

// Every process-wide value the command line touches back to its start, a
// private program folder and user data folder, and nothing really started.
class CommandLineInstall : public ::testing::Test {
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
        quit_guard::install();
        backendSetAuthToken(nullptr);
        autoLoginForget();
        setLobbyToJoin(0);
        processSetRecording(true);
        processClearStartLog();
        clearConsoleReports();
    }
    void TearDown() override {
        processClearStartLog();
        processSetRecording(false);
        backendSetAuthToken(nullptr);
        autoLoginForget();
        setLobbyToJoin(0);
        resetClockForTest();
        osSetProgramFolder(nullptr);
        osSetUserDataFolder(nullptr);
        kvStoreSetFolder(nullptr);
    }

    // argv[0] is the program path, as the system passes it.
    void Parse(const Args& args, SEngineAppOptions& app, CEngineSettings* settings = nullptr) {
        std::vector<const char*> argv = {"quorvel"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        parseCommandLine(static_cast<int>(argv.size()), argv.data(), app, settings);
    }

    // A parse that must end the program (a death test's child): every
    // process start asked for before the end is written to standard error
    // as "start: <arguments>".
    void ParseUntilTheEnd(const Args& args) {
        start_log::printStartsAtQuit();
        SEngineAppOptions app;
        Parse(args, app);
        std::_Exit(91);   // the parse went on: not the end asked for
    }

    fs::path root_;
};

TEST_F(CommandLineInstall, LobbyIdReachesTheLobby) {
    SEngineAppOptions app;
    Parse({"+connect_lobby", "18446744073709551615"}, app);
    EXPECT_EQ(lobbyToJoin(), 18446744073709551615ull);
    Parse({"+connect_lobby", "lobby"}, app);
    EXPECT_EQ(lobbyToJoin(), 0u);
}

TEST_F(CommandLineInstall, SecretsGoOnlyToTheirHolders) {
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
    ASSERT_NE(backendAuthToken(), nullptr);
    EXPECT_EQ(std::string(backendAuthToken()), ticket);

    std::string name, pw;
    ASSERT_TRUE(autoLoginTake(name, pw));
    EXPECT_EQ(name, "pilot");
    EXPECT_EQ(pw, password);
    // Used once: the held copies are gone.
    EXPECT_FALSE(autoLoginPending());
    std::string again = "unchanged";
    EXPECT_FALSE(autoLoginTake(name, again));
    EXPECT_EQ(again, "unchanged");

    // An empty ticket forgets the one held.
    Parse({"-auth_token="}, app);
    EXPECT_EQ(backendAuthToken(), nullptr);
}

// The ticket handed over in the environment: kept like "-auth_token=", taken
// out of the environment at once (no program started later inherits it),
// and an "-auth_token=" argument wins over it.
TEST_F(CommandLineInstall, TheTicketAlsoComesFromTheEnvironment) {
    const struct {
        const char* name;
        Args        args;
        const char* expected;
    } cases[] = {
        {"environment only", {}, "env-ticket"},
        {"the argument wins", {"-auth_token=arg-ticket"}, "arg-ticket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backendSetAuthToken(nullptr);
        ASSERT_EQ(setenv(kAuthTokenVariable, "env-ticket", 1), 0);
        SEngineAppOptions app;
        Parse(c.args, app);
        EXPECT_EQ(std::getenv(kAuthTokenVariable), nullptr);
        Parse(c.args, app);   // the second read of start-up keeps it
        ASSERT_NE(backendAuthToken(), nullptr);
        EXPECT_EQ(std::string(backendAuthToken()), c.expected);
    }
}

TEST_F(CommandLineInstall, PatchDeleteRemovesOnlyTheProgramsOwnFiles) {
    const fs::path outsideFile = root_ / "outside" / "victim.txt";
    writeTextFile(outsideFile, "keep");
    fs::create_symlink(outsideFile, root_ / "prog" / "link.bin");
    fs::create_directories(root_ / "prog" / "folder");

    struct Case {
        const char* name;
        std::string path;
        fs::path    watched;   // what must be gone (deleted) or still there (refused)
        bool        deleted;
    };
    const Case cases[] = {
        {"file in the program folder", (root_ / "prog" / "temp.patch").string(), root_ / "prog" / "temp.patch", true},
        {"file in the installation folder", (root_ / "data/Ostrel/Quorvel/.patches/quorvel").string(),
         root_ / "data/Ostrel/Quorvel/.patches/quorvel", true},
        {"file elsewhere", outsideFile.string(), outsideFile, false},
        {"climbing out with ..", (root_ / "prog" / ".." / "outside" / "victim.txt").string(), outsideFile, false},
        {"relative path out of it", "../../outside/victim.txt", outsideFile, false},
        {"link out of the folder", (root_ / "prog" / "link.bin").string(), root_ / "prog" / "link.bin", false},
        {"a folder", (root_ / "prog" / "folder").string(), root_ / "prog" / "folder", false},
        {"the running program", processSelfPath(), processSelfPath(), false},
        {"another channel's installation", (root_ / "data/Ostrel/QuorvelCanary/q").string(),
         root_ / "data/Ostrel/QuorvelCanary/q", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.deleted || c.watched.string().find("Canary") != std::string::npos)
            writeTextFile(c.watched, "patch");
        SEngineAppOptions app;
        Parse({"/patchprocess", "0", "/patchdelete", c.path}, app);   // start-up goes on either way
        EXPECT_EQ(!fs::exists(fs::symlink_status(c.watched)), c.deleted);
    }
    EXPECT_TRUE(readTextFile(outsideFile) == "keep");
    EXPECT_TRUE(processStartLog().empty());
}

TEST_F(CommandLineInstall, ParsingTwiceDeletesOnceAndEndsTheSame) {
    const fs::path patch = root_ / "prog" / "temp.patch";
    writeTextFile(patch, "patch");
    const Args args = {"/res", "1000", "500", "/patchdelete", patch.string(), "/patchprocess", "0",
                       "-auth_token=abc"};
    SEngineAppOptions once, twice;
    Parse(args, once);
    EXPECT_FALSE(fs::exists(patch));
    Parse(args, twice);
    Parse(args, twice);   // the second delete finds nothing
    EXPECT_EQ(fields(once), fields(twice));
    ASSERT_NE(backendAuthToken(), nullptr);
    EXPECT_EQ(std::string(backendAuthToken()), "abc");
}

TEST_F(CommandLineInstall, PatchPathReplacesTheInstalledProgramAndStartsIt) {
    const fs::path installed = root_ / "data/Ostrel/Quorvel/quorvel";
    const fs::path leftover = root_ / "prog" / "temp.patch";
    writeTextFile(installed, "old program");
    writeTextFile(leftover, "patch");
    SEngineAppOptions app;
    Parse({"/canary", "-auth_token=tkt", "/patchpath", installed.string(), "/patchprocess", "0",
           "/patchdelete", leftover.string()},
          app);
    // Canary channel, so its installation folder is the canary one: refused,
    // and start-up goes on.
    EXPECT_TRUE(readTextFile(installed) == "old program");
    EXPECT_TRUE(processStartLog().empty());
    EXPECT_TRUE(fs::exists(leftover));   // the relaunch takes precedence over the delete

    // The release channel: the copy is started and this run ends.
    const std::string started = "start: " + regexQuote(installed.string()) + " /patchdelete " +
                                regexQuote(processSelfPath()) + " /patchprocess [0-9]+ \\[QUORVEL_AUTH_TOKEN=tkt\\]\n";
    EXPECT_EXIT(ParseUntilTheEnd({"-auth_token=tkt", "/patchpath", installed.string(), "/patchprocess", "0"}),
                testing::ExitedWithCode(0), "^" + started + "$");
    EXPECT_EQ(fs::file_size(installed), fs::file_size(processSelfPath()));
}

TEST_F(CommandLineInstall, PatchPathOutsideTheProgramsFoldersIsRefused) {
    const fs::path victim = root_ / "outside" / "victim";
    writeTextFile(victim, "keep");
    SEngineAppOptions app;
    for (const std::string& path : {victim.string(), (root_ / "prog/../outside/victim").string(),
                                    std::string("relative/victim"), (root_ / "prog").string()}) {
        SCOPED_TRACE(path);
        Parse({"/patchpath", path, "/patchprocess", "0"}, app);   // returns: start-up goes on
    }
    EXPECT_TRUE(readTextFile(victim) == "keep");
    EXPECT_TRUE(processStartLog().empty());
}

TEST_F(CommandLineInstall, UninstallRemovesOnlyTheInstallationFolder) {
    const fs::path outsideFile = root_ / "outside" / "keep.txt";
    writeTextFile(outsideFile, "keep");
    writeTextFile(root_ / "data/Ostrel/Quorvel/quorvel", "program");
    writeTextFile(root_ / "data/Ostrel/Quorvel/varn.tpk", "pack");
    fs::create_symlink(root_ / "outside", root_ / "data/Ostrel/Quorvel/linkToOutside");
    writeTextFile(root_ / "data/Ostrel/Other/other.txt", "another product");

    EXPECT_EXIT(ParseUntilTheEnd({"/uninstall", "/patchprocess", "0"}), testing::ExitedWithCode(0), "^$");
    EXPECT_FALSE(fs::exists(root_ / "data/Ostrel/Quorvel"));
    EXPECT_TRUE(readTextFile(root_ / "data/Ostrel/Other/other.txt") == "another product");
    EXPECT_TRUE(readTextFile(outsideFile) == "keep");   // the link was removed, not followed

    // With nothing else left the maker's folder goes too.
    fs::remove_all(root_ / "data/Ostrel/Other");
    writeTextFile(root_ / "data/Ostrel/Quorvel/quorvel", "program");
    EXPECT_EXIT(ParseUntilTheEnd({"/uninstall"}), testing::ExitedWithCode(0), "^$");
    EXPECT_FALSE(fs::exists(root_ / "data/Ostrel"));
    EXPECT_TRUE(fs::exists(root_ / "data"));
}

TEST_F(CommandLineInstall, UninstallRefusesAnInstallationThatLeadsElsewhere) {
    writeTextFile(root_ / "outside" / "keep.txt", "keep");
    fs::create_directories(root_ / "data/Ostrel");
    fs::create_directory_symlink(root_ / "outside", root_ / "data/Ostrel/Quorvel");
    SEngineAppOptions app;
    Parse({"/uninstall"}, app);   // returns: this run goes on
    EXPECT_TRUE(readTextFile(root_ / "outside" / "keep.txt") == "keep");
}

}  // namespace
