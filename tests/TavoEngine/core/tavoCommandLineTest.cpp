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
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/platform/tavoProcessWait.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/quitGuard.h"
#include "tests/support/testEngineServices.h"
#include "tests/support/testPacks.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// Ties the switches into a tuple of references, so two option structs can be compared with one
// EXPECT_EQ. The tuple must not outlive its argument. A switch that is not listed here is not
// compared, so a new one has to be added for the table tests to notice it.
auto fields(const SEngineAppOptions& o) {
    return std::tie(o.replayFile, o.canary, o.soundEnabled, o.lightingEnabled, o.chatEnabled, o.verbose,
                    o.useAppData, o.detailPresetGiven, o.detailPreset, o.windowX, o.windowY,
                    o.requestedWidth, o.requestedHeight, o.noVsync);
}

using test_packs::readTextFile;
using test_packs::writeTextFile;

// The installation a death test's child uses, for its report at the end.
CTestInstallation* g_childInstallation = nullptr;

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

        // Clock settings such as the command delay are process-wide, so a value left by an earlier
        // test would otherwise change the defaults this one starts from.
        resetClockForTest();
        quit_guard::install();
        installAccountHandover(&handover_);
        installInstallation(&installation_);
        processSetRecording(true);
        processClearStartLog();
        clearConsoleReports();
    }
    void TearDown() override {
        processClearStartLog();
        processSetRecording(false);
        // Both objects are members of the fixture and are destroyed right after this, so the
        // process-wide pointers to them must be cleared first.
        installAccountHandover(nullptr);
        installInstallation(nullptr);
        resetClockForTest();
        osSetProgramFolder(nullptr);
        osSetUserDataFolder(nullptr);
        kvStoreSetFolder(nullptr);
    }

    // argv[0] is the program path, as the system passes it.
    void Parse(const Args& args, SEngineAppOptions& app, CEngineSettings* settings = nullptr) {
        std::vector<const char*> argv = {"quorvel"};
        // Taken by reference on purpose: the pointers collected here must point into the caller's
        // strings, which outlive the parse, and not into a loop copy that is gone after each
        // round.
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        parseCommandLine(static_cast<int>(argv.size()), argv.data(), app, settings);
    }

    // A parse that must end the program (a death test's child): standard
    // output goes to `out`; at the end the installation steps that ran are
    // written to standard error, one "step: <step>" line each, and the
    // switches "chat" and "verbose" as "chat=<0|1> verbose=<0|1>".
    void ParseUntilTheEnd(const Args& args, const fs::path& out) {
        // Only the child process loses its standard output here; the parent reads the file once
        // the child has ended. Code 90 marks a failed redirect, which the expected exit code 0
        // cannot be mistaken for.
        if (std::freopen(out.c_str(), "w", stdout) == nullptr)
            std::_Exit(90);
        quit_guard::allow();
        g_childInstallation = &installation_;
        // Static because the quit step below captures nothing and can therefore use only objects
        // with static lifetime; the installation reaches it through g_childInstallation for the
        // same reason. It is set afresh on the next line so that no earlier parse shows through.
        static SEngineAppOptions app;
        app = SEngineAppOptions();
        // The parse does not return when the program ends inside it, and the parent cannot see the
        // child's memory, so the state is printed from a step that runs during the quit.
        registerQuitStep([] {
            for (const std::string& step : g_childInstallation->steps)
                std::fprintf(stderr, "step: %s\n", step.c_str());
            std::fprintf(stderr, "chat=%d verbose=%d\n", app.chatEnabled ? 1 : 0, app.verbose ? 1 : 0);
        });
        Parse(args, app);
        std::_Exit(91);   // the parse went on: not the end asked for
    }

    fs::path             root_;
    CTestAccountHandover handover_;
    CTestInstallation    installation_;
};

// A row states only how the result differs from the defaults, so every listed switch it leaves out
// must still have its default value. That is how "/lightfx" followed by "/nolightfx", or an option
// short of its values, is shown to have no effect.
TEST_F(CommandLineTest, OptionsSetTheApplicationsSwitches) {
    struct Case {
        const char*                             name;
        Args                                    args;
        std::function<void(SEngineAppOptions&)> expect;   // applied to the defaults
    };
    // For "/res" the width is first raised to at least 640. The height is kept only if it is
    // exactly 10/16 of that width, and otherwise becomes 9/16 of it, rounded down: 1000 gives
    // 562.5, so 562. The pair 320 and 200 is 16:10 as typed, but 200 is not 400, so it ends as 640
    // by 360. With width 2147483647 the product by 9 is 19327352823, beyond 32 bits, so it needs a
    // wider type to reach 1207959551.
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
        Parse(c.args, app);   // returns: start-up goes on
        SEngineAppOptions expected;
        c.expect(expected);
        EXPECT_EQ(fields(app), fields(expected));
    }
    // Counted over all rows together, since they share the fixture's handover and installation.
    EXPECT_EQ(handover_.logins, 0);     // "/login pilot" was not recognised
    EXPECT_TRUE(installation_.steps.empty());
}

// What the arguments could not say comes back one line each, naming the
// argument; only where going on would do something other than asked does
// the report say stop. The switches are set as without a report.
TEST_F(CommandLineTest, TheReportNamesWhatCouldNotBeUsed) {
    struct Case {
        const char*              name;
        Args                     args;
        std::vector<std::string> lines;
        bool                     stop;
    };
    // Missing values are noticed before bad ones: "/res abc" is reported as incomplete, not as a
    // wrong number. A bad number gets one line per value and is read as 0. Of these rows only
    // "/replay" without a usable name asks for a stop.
    const Case cases[] = {
        {"all understood", {"/res", "1280", "720", "/gfx", "low", "/nosound", "/replay", "replay001"}, {}, false},
        {"unknown option", {"/bogus", "/verbose"}, {"quorvel: unknown option \"/bogus\" (ignored)"}, false},
        {"a plain word", {"silent"}, {"quorvel: unknown option \"silent\" (ignored)"}, false},
        {"res, not a number", {"/res", "abc", "720"},
         {"quorvel: /res width height: \"abc\" is not a whole number (read as 0)"}, false},
        {"res, a value missing", {"/res", "abc"}, {"quorvel: /res needs width height (ignored)"}, false},
        {"pos, both wrong", {"/pos", "1x", "--"},
         {"quorvel: /pos x y: \"1x\" is not a whole number (read as 0)",
          "quorvel: /pos x y: \"--\" is not a whole number (read as 0)"}, false},
        {"gfx, no such preset", {"/gfx", "ultra"}, {"quorvel: /gfx: \"ultra\" is not one of High|Medium|Low (ignored)"}, false},
        {"replay without a name", {"/replay"}, {"quorvel: /replay needs a replay name or a replay file"}, true},
        {"replay with an empty name", {"/replay", ""},
         {"quorvel: /replay needs a replay name or a replay file, not an empty text"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SEngineAppOptions app;
        std::vector<const char*> argv = {"quorvel"};
        for (const std::string& a : c.args)
            argv.push_back(a.c_str());
        SCommandLineReport report;
        parseCommandLine(static_cast<int>(argv.size()), argv.data(), app, nullptr, &report);
        EXPECT_EQ(report.stop, c.stop);
        EXPECT_EQ(report.lines, c.lines);
        // A second parse of the same arguments without a report gives the reference, so asking for
        // a report can never alter what the options do.
        SEngineAppOptions quiet;
        Parse(c.args, quiet);
        EXPECT_EQ(fields(app), fields(quiet)) << "the report changes no switch";
    }
}

TEST_F(CommandLineTest, ProcessWideSwitchesGoToTheirOwners) {
    CGameSettings settings;
    SEngineAppOptions app;
    // The starting values are checked first, so that the expectations after the parse prove a
    // change and not a default.
    EXPECT_EQ(getCommandDelayTicks(), 1u);
    EXPECT_TRUE(isVisLatency());
    // The lobby number is the largest unsigned 64-bit value, 2 to the 64 minus 1, which a signed
    // or 32-bit conversion would not carry through.
    Parse({"/spLatency", "/visLatency", "false", "/showlocalsim", "/notpkcache", "+connect_lobby",
           "18446744073709551615"},
          app, &settings);
    EXPECT_EQ(getCommandDelayTicks(), 21u);   // the network client's lead (20) + 1
    EXPECT_FALSE(isVisLatency());
    EXPECT_TRUE(isShowLocalSim());
    EXPECT_FALSE(settings.packCacheEnabled);
    EXPECT_EQ(handover_.lobby, 18446744073709551615ull);

    // The second parse shows that "1" counts as true as well, and that text which is not a number
    // hands over lobby 0, replacing the one from before.
    Parse({"/visLatency", "1", "+connect_lobby", "lobby"}, app, &settings);
    EXPECT_TRUE(isVisLatency());
    EXPECT_EQ(handover_.lobby, 0u);
}

TEST_F(CommandLineTest, VersionPrintsTheBuildNumberAndEndsBeforeAnythingElse) {
    const fs::path out = root_ / "stdout.txt";
    // The program ends inside the parse with code 0: "/nochat" before it
    // acted, "/verbose" after it was never read and no installation step
    // ran.
    EXPECT_EXIT(ParseUntilTheEnd({"/nochat", "/VERSION", "/verbose", "/patchdelete", "old.bin"}, out),
                testing::ExitedWithCode(0), "^chat=0 verbose=0\n$");
    EXPECT_EQ(readTextFile(out), std::to_string(kBuildNumber) + "\n");
    // The line above ties the output to the constant; this one pins the constant itself, so a new
    // build number has to be changed here too.
    EXPECT_EQ(readTextFile(out), "16891\n");
}

// Each word for help prints the options on standard output and ends the
// program with code 0 where it stands, as "/version" does.
TEST_F(CommandLineTest, HelpPrintsTheOptionsAndEnds) {
    // One file serves all three words, because each child opens it for writing and so empties it
    // first.
    const fs::path out = root_ / "stdout.txt";
    for (const char* word : {"--help", "-h", "/?"}) {
        SCOPED_TRACE(word);
        EXPECT_EXIT(ParseUntilTheEnd({"/nochat", word, "/verbose"}, out), testing::ExitedWithCode(0),
                    "^chat=0 verbose=0\n$");
        const std::string help = readTextFile(out);
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix.
        EXPECT_EQ(help.rfind("usage: quorvel [options]\n", 0), 0u) << help;
        for (const char* option : {"/replay", "/version", "/nosound", "/res", "/gfx", "/login", "--help"})
            EXPECT_NE(help.find(std::string("  ") + option), std::string::npos) << option;
        // The word for help must be recognised itself and not also be listed as an option nobody
        // knows.
        EXPECT_EQ(help.find("unknown option"), std::string::npos);
    }
}

TEST_F(CommandLineTest, SecretsGoOnlyToTheirHolders) {
    // Both secrets contain the word "secret", so one search of the captured text covers the
    // password and the ticket.
    const std::string password = "hunter2-secret";
    const std::string ticket = "T0k3n-secret";
    // Taken before the parse: an unchanged count shows that no argument was entered in the symbol
    // table, where its text could be read later.
    const int symbolsBefore = symCount();
    SEngineAppOptions app;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int pass = 0; pass < 2; ++pass)   // start-up reads the command line twice
        Parse({"/login", "pilot", password, "-AUTH_TOKEN=" + ticket}, app);
    // Both captures are ended before the first expectation, so that a failure message is printed
    // and not swallowed.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(out.find("secret"), std::string::npos);
    EXPECT_EQ(err.find("secret"), std::string::npos);
    EXPECT_EQ(consoleReportCount(), 0);
    EXPECT_EQ(symCount(), symbolsBefore);
    EXPECT_TRUE(kvStore().ValueNames(kRegistryKey).empty());
    // The ticket arrives without its "-AUTH_TOKEN=" prefix.
    EXPECT_EQ(handover_.ticket, ticket);
    EXPECT_EQ(handover_.name, "pilot");
    EXPECT_EQ(handover_.password, password);
    // Each pass hands the login over again; the second is not dropped as a repeat.
    EXPECT_EQ(handover_.logins, 2);
}

// At most one installation step runs, the first that applies, with the
// channel and the process to wait for. (A real relaunch or uninstall that
// succeeds ends the run inside the step; the test's installation returns.)
TEST_F(CommandLineTest, OneInstallationStepRunsTheFirstThatApplies) {
    using Steps = std::vector<std::string>;
    struct Case {
        const char* name;
        Args        args;
        bool        stepSucceeds;
        Steps       steps;
    };
    // The order of precedence is fixed and does not follow the arguments: in the first row
    // "/uninstall" and "/patchdelete" stand before "/patchpath", yet only the patch runs. Its
    // record "patch 1 new 42" holds the canary channel, the path and the process to wait for;
    // without "/canary" and "/patchprocess" both numbers are 0.
    const Case cases[] = {
        {"patch path before delete and uninstall",
         {"/canary", "/uninstall", "/patchdelete", "old", "/patchpath", "new", "/patchprocess", "42"}, true,
         {"patch 1 new 42"}},
        {"patch path not started", {"/patchpath", "new"}, false, {"patch 0 new 0"}},
        {"delete before uninstall; start-up goes on", {"/patchdelete", "old", "/uninstall"}, true,
         {"delete 0 old 0"}},
        {"uninstall", {"/uninstall", "/patchprocess", "7"}, true, {"uninstall Quorvel 7"}},
        {"uninstall refused", {"/uninstall"}, false, {"uninstall Quorvel 0"}},
        {"nothing to do", {"/nochat"}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the rows, so without this a row would also see the steps of
        // those before it.
        installation_.steps.clear();
        // Both outcomes are set from the one flag, as a row runs at most one of the two. The
        // delete step has no such setting here.
        installation_.patchStarts = c.stepSucceeds;
        installation_.uninstalls  = c.stepSucceeds;
        SEngineAppOptions app;
        Parse(c.args, app);
        EXPECT_EQ(installation_.steps, c.steps);
    }
}

// Without an installed installation the steps do nothing and start-up goes
// on.
TEST_F(CommandLineTest, WithoutAnInstallationNoStepRuns) {
    // Undoes what SetUp installed; TearDown clears the pointer once more, which changes nothing.
    installInstallation(nullptr);
    const fs::path patch = root_ / "prog" / "temp.patch";
    writeTextFile(patch, "patch");
    SEngineAppOptions app;
    Parse({"/patchdelete", patch.string()}, app);   // both return: start-up goes on
    Parse({"/uninstall"}, app);
    // The file is real and its full path was given, so its survival shows that the parser does not
    // delete anything by itself but leaves that to the installation.
    EXPECT_TRUE(fs::exists(patch));
}

}  // namespace
