// The game object's start-up steps (version step, boot scripts, the tick it
// hands to the engine) and the program itself: "/version", a headless boot
// from a fixture's base pack that ends on the boot script's "exit", the
// shipped data's headless run, and the start-up failures that must end the
// program with a non-zero code.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineRun.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPackTool.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "game/online/backendConnection.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/headlessMatch.h"
#include "game/online/lobby.h"
#include "game/match/replayStream.h"
#include "game/online/rooms.h"
#include "game/online/selfPatcher.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/quitGuard.h"
#include "tests/support/testPacks.h"
#include "tests/support/testTimeScale.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The game object's steps, in this process

class GameAppSteps : public testing::Test {
protected:
    void SetUp() override {
        unmountAllPacks();
        clearMenuCmdScripts();
        script_test::drainPending();
        symTableReset();
        roomsResetForTest();
        patchResetForTest();
    }
    void TearDown() override {
        unmountAllPacks();
        clearMenuCmdScripts();
        script_test::drainPending();
        roomsResetForTest();
        patchResetForTest();
        replayClose();
    }
};

TEST_F(GameAppSteps, VersionTextsNameTheChannelAndKeep31Characters) {
    struct Case {
        const char* channel;
        const char* full;
        const char* shortText;
    };
    const Case cases[] = {
        {"Beta",   "Quorvel Win32 Beta 16891",   "Beta Version 16891"},
        {"Canary", "Quorvel Win32 Canary 16891", "Canary Version 16891"},
        {"",       "Quorvel Win32  16891",       " Version 16891"},
        {"NightlyChannelName", "Quorvel Win32 NightlyChannelNam", "NightlyChannelName Version 1689"},
    };
    for (const Case& c : cases) {
        char full[kVersionTextSize];
        char shortText[kVersionTextSize];
        formatVersionTexts(c.channel, full, shortText);
        EXPECT_STREQ(full, c.full);
        EXPECT_STREQ(shortText, c.shortText);
    }
}

TEST_F(GameAppSteps, TheVersionStepSetsTheBuildNumberAndTheRecordFolder) {
    recordSetBaseFolder(nullptr);
    theGameApp().GetVersionString();
    EXPECT_EQ(script_test::sym("SYS_Version"), "16891");
    EXPECT_EQ(recordBaseFolder(), "data/gameScripts");
}

// The boot loads the base menucmd scripts, runs "boot.txt" and runs the
// queue until lines due within 16 ticks have run.
TEST_F(GameAppSteps, TheBootRunsItsScriptsAndFlushesShortDelays) {
    script_test::mountScripts({
        {"data/gameScripts/MenuCmdsBase.txt", "Script BootFixture {\n\tcmd \"sym set FromMenu 1\"\n}\n"},
        {"data/gameScripts/console/boot.txt",
         "sym set Now 1\n"
         "#time 0.2\n"
         "sym set Soon 1\n"
         "#time 0.5\n"
         "sym set Later 1\n"},
    });
    for (const int channel : {kPatchChannelLive, kPatchChannelCanary}) {
        SCOPED_TRACE(channel);
        symTableReset();
        script_test::drainPending();
        clearMenuCmdScripts();
        ASSERT_TRUE(patchStartup(kProductName, false, channel));
        theGameApp().RunBootScripts();

        EXPECT_TRUE(isMenuCmdScript("BootFixture"));
        EXPECT_EQ(script_test::sym("Now"), "1");
        EXPECT_EQ(script_test::sym("Soon"), "1");
        EXPECT_EQ(script_test::sym("Later"), "<missing>") << "longer delays run in the frame loop";
        ASSERT_EQ(script_test::pendingLines().size(), 1u);
        EXPECT_EQ(script_test::pendingLines()[0].text, "sym set Later 1");

        const std::string name = channel == kPatchChannelCanary ? "Canary" : "Beta";
        EXPECT_EQ(script_test::sym("SYS_VersionNumber"), "Quorvel Win32 " + name + " 16891");
        EXPECT_EQ(script_test::sym("SYS_VersionNumberShort"), name + " Version 16891");
    }
}

// The shipped boot brings back the pilot name that the start menu's Play
// kept in the settings store, as a new start of the program would, and
// leaves team chat off while the player has not switched it.
TEST_F(GameAppSteps, TheBootBringsBackThePilotNameAndLeavesTeamChatOff) {
    const std::string store = test_packs::scratchFolder();
    kvStoreSetFolder(store.c_str());
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const char* file : {"data/gameScripts/MenuCmdsBase.txt", "data/gameScripts/MenuCmds.txt",
                             "data/gameScripts/console/boot.txt"})
        scripts.push_back({file, test_packs::sourceText(file)});
    script_test::mountScripts(scripts);
    ASSERT_TRUE(patchStartup(kProductName, false, kPatchChannelLive));

    theGameApp().RunBootScripts();
    ASSERT_TRUE(loadMenuCmdScripts("data/gameScripts/MenuCmds.txt"));
    EXPECT_EQ(script_test::sym("PlayerNameEdit"), "<missing>") << "a first start has no name";
    symSet("PlayerNameEdit", "Rook7");
    runMenuCmdScript("StartPlay", 0);
    EXPECT_EQ(script_test::sym("P_Name"), "Rook7");
    script_test::drainPending();

    // The next start.
    symTableReset();
    clearMenuCmdScripts();
    theGameApp().RunBootScripts();
    EXPECT_EQ(script_test::sym("PlayerNameEdit"), "Rook7");

    // Chat goes to every player until the player switches team chat on:
    // the account set-up's toggle line finds the setting off.
    matchToggles.defaultTeamChat = true;
    consoleExecute("varn toggleDefaultTC $DefaultTC");
    EXPECT_FALSE(matchToggles.defaultTeamChat);
    script_test::drainPending();
    kvStoreSetFolder(nullptr);
}

// Offline no patch is pending, so the check ends at once: an authorized
// log-in loads the game data, any other state shows the log-in screen.
TEST_F(GameAppSteps, TheFinishedPatchCheckLoadsTheDataOnlyForAnAuthorizedLogIn) {
    struct Case {
        int  state;
        bool loads;
    };
    const Case cases[] = {
        {kBackendConnected, true},   {kBackendOffline, true},   {kBackendClientInfo, false},
        {kBackendSignedOut, false},  {kBackendNotAvailable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        patchResetForTest();
        script_test::drainPending();
        backendSetStateForTest(c.state);
        theGameApp().StartPatchCheck();
        EXPECT_EQ(patchLog().dataLoads, c.loads ? 1 : 0);
        // The patching dialog goes; the log-in screen comes only without the
        // data load (which runs what is queued by then).
        if (!c.loads) {
            const std::vector<script_test::Pending> pending = script_test::pendingLines();
            ASSERT_EQ(pending.size(), 2u);
            EXPECT_EQ(pending[0].text, "clearmenu PatchingDialog.txt");
            EXPECT_EQ(pending[1].text, "menucmd MP_LoadLogin");
        }
    }
    backendResetForTest();
}

TEST_F(GameAppSteps, ALobbyFromTheCommandLineIsJoinedWithTheData) {
    setLobbyToJoin(0);
    theGameApp().JoinLobbyFromCommandLine();
    EXPECT_TRUE(script_test::pendingLines().empty());
    setLobbyToJoin(76561198000000001ull);
    theGameApp().JoinLobbyFromCommandLine();
    ASSERT_EQ(script_test::pendingLines().size(), 1u);
    EXPECT_EQ(script_test::pendingLines()[0].text, "steam joinlobby 76561198000000001");
    setLobbyToJoin(0);
}

TEST_F(GameAppSteps, ATickRunsTheLinesDueAtItsEnd) {
    consoleQueue("sym set TickLine 1");
    consoleQueue("sym set NextSecond 1", 1.0f);
    theGameApp().Tick(1.0f / 60.0f);
    EXPECT_EQ(script_test::sym("TickLine"), "1");
    EXPECT_EQ(script_test::sym("NextSecond"), "<missing>");
}

TEST_F(GameAppSteps, ARecordedTickEndsWithAZeroByte) {
    replayOpen("", false, 7);   // the memory copy only
    theGameApp().PostTick();
    replayClose();
    EXPECT_EQ(replayLastGameBytes(), std::string("\x07\x00", 2))
        << "the network byte and the tick's zero byte; nothing else";
}

// "exit" runs from the tick's console queue, so the program may end inside
// a tick, before PostTick: the quit closes the tick's records and the file,
// so the recording on disk stays whole; between ticks it adds nothing.
TEST_F(GameAppSteps, AQuitInsideATickLeavesTheRecordingWhole) {
    quit_guard::install();
    const std::string folder = test_packs::scratchFolder();   // never the current folder
    struct Case {
        const char* name;
        bool        insideTick;
    };
    for (const Case c : {Case{"inside a tick", true}, Case{"between ticks", false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/quitDuringTick" + (c.insideTick ? "Inside" : "Between");
        fs::remove(path + ".replay");
        replayOpen(path.c_str(), false, 7);
        theGameApp().PreTick();
        const uint8_t record = 42;
        replayWrite(&record, 1);
        if (!c.insideTick)
            theGameApp().PostTick();
        replayFlush();
        EXPECT_EXIT(
            {
                quit_guard::allow();
                quitNow();
            },
            testing::ExitedWithCode(0), "");

        std::ifstream in(path + ".replay", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, std::string("\x07\x2A\x00", 3)) << "network byte, the record, one tick end";
        replayClose();
        theGameApp().PostTick();   // this process's tick, closed on nothing
    }
}

TEST_F(GameAppSteps, OutsideAMatchTheGameHasNothingToReport) {
    CGameApp& app = theGameApp();
    EXPECT_FALSE(app.IsInMatch());
    EXPECT_FALSE(app.IsInGame());
    // The checksum outside a map session draws nothing from the lockstep
    // generator.
    const LockstepLanes before = lockstepRandomLanes();
    app.ComputeSyncChecksum();
    EXPECT_EQ(lockstepRandomLanes().z, before.z);
    EXPECT_EQ(lockstepRandomLanes().w, before.w);
    EXPECT_EQ(app.PlayerCount(), 0);
    EXPECT_FALSE(app.IsPlayerInPlay(0));
}

// ---------------------------------------------------------------------------
// Start-up failures (in a child process each)

TEST(StartupFailure, AnUnreadableProgramFileStopsStartUpWithACorruptReport) {
    const char* argv[] = {"quorvel"};
    EXPECT_EXIT(
        {
            patchSetProgramFileForTest("/nonexistent/folder/quorvel");
            const int code = engineRun(1, argv);
            // Nothing after the failed step ran: no pack, no settings file,
            // no window.
            if (mountedPackCount() != 0 || graphicsStarted())
                std::_Exit(99);
            std::string exe;
            if (!registryReadString(kRegistryKey, "Exe", exe) || exe.empty())
                std::_Exit(98);
            std::fflush(nullptr);
            std::_Exit(code);
        },
        testing::ExitedWithCode(kExitCorruptProgram),
        "Corrupt Executable: We've detected that this executable is corrupt :\\(\n\n"
        "Please re-download it from https://");
}

TEST(StartupFailure, TheProgramDigestIsTakenWhenFirstAskedFor) {
    const char* argv[] = {"quorvel"};
    EXPECT_EXIT(
        {
            patchSetProgramFileForTest("/nonexistent/folder/quorvel");
            engineRun(1, argv);
            // Start-up did not hash the program; the first question does.
            uint8_t expected[kMd5Size];
            if (!md5File(processSelfPath().c_str(), expected))
                std::_Exit(97);
            if (std::memcmp(programDigest(), expected, kMd5Size) != 0)
                std::_Exit(96);
            if (programDigest() != programDigest())
                std::_Exit(95);
            std::fflush(nullptr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(StartupFailure, AMissingBasePackIsFatal) {
    const fs::path empty = fs::current_path() / "scratch" / "noBasePack";
    fs::create_directories(empty);
    const char* argv[] = {"quorvel"};
    EXPECT_EXIT(
        {
            CGameSettings settings;
            settings.SetBaseFolder(empty.string());
            std::_Exit(theGameApp().Run(1, argv, &settings));
        },
        testing::ExitedWithCode(3), "Cannot read the base pack .*noBasePack/varnBase.tpk");
}

// ---------------------------------------------------------------------------
// The program

const fs::path kProgram = fs::path(QUORVEL_BINARY_DIR) / "quorvel";

struct RunResult {
    int         exitCode = -1;
    std::string output;   // standard output and standard error
};

// Runs the program with the settings store in xdg; a run that does not end
// within four minutes (far above a loaded machine's run; scaled for the
// checked builds) is stopped (exit code 124). The private settings folder
// and `workDir`, when one is given, hold the debug folders, replays among
// them.
RunResult runProgram(const fs::path& program, const std::string& arguments, const fs::path& xdg,
                     const fs::path& workDir = {}) {
    const std::string cd = workDir.empty() ? std::string() : "cd '" + workDir.string() + "' && ";
    const std::string command = cd + "SDL_VIDEODRIVER=dummy XDG_CONFIG_HOME='" + xdg.string() + "' timeout " +
                                std::to_string(test_time::scaledSeconds(240)) + " '" + program.string() + "' " +
                                arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

// A fresh folder for one test in the scratch folder.
fs::path testFolder() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const fs::path folder = fs::current_path() / "scratch" / "programRuns" / info->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A file placed in a folder (a hard link, else a copy).
void placeFile(const fs::path& file, const fs::path& folder) {
    const fs::path placed = folder / file.filename();
    std::error_code ec;
    fs::create_hard_link(file, placed, ec);
    if (ec)
        fs::copy_file(file, placed);
}

// The program placed in "<folder>/bin", a folder of its own, so that the
// packs beside it are that folder's and its debug folder (replays among
// them) is "<folder>/.debug".
fs::path placeProgram(const fs::path& folder) {
    fs::create_directories(folder / "bin");
    placeFile(kProgram, folder / "bin");
    return folder / "bin" / kProgram.filename();
}

// The same with the shipped packs beside it.
fs::path placeShippedProgram(const fs::path& folder) {
    const fs::path program = placeProgram(folder);
    for (const char* name : {"varnBase.tpk", "varn.tpk"})
        placeFile(fs::path(QUORVEL_BINARY_DIR) / name, program.parent_path());
    return program;
}

// The line of the output that begins with the text, without it ("" when
// there is none).
std::string outputLine(const std::string& output, const std::string& begin) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, begin.size(), begin) == 0)
            return line.substr(begin.size());
    return std::string();
}

// The names of the files in a folder, sorted.
std::vector<std::string> fileNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool packFolder(const fs::path& root, const fs::path& pack, std::string& error) {
    std::vector<CPackSource> sources;
    std::vector<uint8_t> bytes;
    return packSourcesFromFolder(root.string(), {"data"}, {}, sources, error) &&
           buildPack(sources, bytes, error) && writeDiskFileAtomic(pack.string(), bytes);
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A string value of the settings store file as "sz <key> <name> <value>".
bool storeHolds(const std::string& store, const std::string& name, const std::string& value) {
    std::istringstream lines(store);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind, key, valueName, data;
        words >> kind >> key >> valueName >> data;
        if (kind == "sz" && valueName == name && (value.empty() ? !data.empty() : data == value))
            return true;
    }
    return false;
}

class QuorvelProgram : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is missing: build the quorvel target first";
    }
};

TEST_F(QuorvelProgram, VersionPrintsTheBuildNumberAndEnds) {
    const fs::path folder = testFolder();
    const RunResult run = runProgram(kProgram, "/version", folder / "xdg");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "16891\n");
}

TEST_F(QuorvelProgram, BootsHeadlessFromItsBasePackUntilTheBootScriptsExit) {
    const fs::path folder = testFolder();
    const fs::path program = placeProgram(folder);
    std::string error;
    ASSERT_TRUE(packFolder(fs::path(QUORVEL_FIXTURE_DIR) / "game" / "headlessBoot",
                           program.parent_path() / "varnBase.tpk", error)) << error;

    const RunResult run = runProgram(program, "", folder / "xdg");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("ran headless (no display)"), std::string::npos) << run.output;

    // The boot script ran, the first tick showed the log-in backdrop, the
    // game data step ran once the log-in was authorized, and the line
    // queued a second on saved all three before "exit" ended the run.
    const std::string store = readText(folder / "xdg" / "OstrelGames" / "settings.kv");
    EXPECT_TRUE(storeHolds(store, "ProofBoot", "1")) << store;
    EXPECT_TRUE(storeHolds(store, "ProofBackdrop", "1")) << store;
    EXPECT_TRUE(storeHolds(store, "ProofGameData", "1")) << store;
    EXPECT_TRUE(storeHolds(store, "Exe", "")) << store;
    // No game pack lies beside this program: its autoexec never ran.
    EXPECT_FALSE(storeHolds(store, "SYS_GameDataLoaded", "")) << store;
    // "exit" ended the program at once: the lines queued after it in the
    // same tick never ran.
    EXPECT_FALSE(storeHolds(store, "ProofAfterExit", "")) << store;
}

// The game data load mounts the game pack from the program's folder and
// runs its "autoexec.txt" (which names the main menu) before the engine's
// data step.
TEST_F(QuorvelProgram, LoadsTheGamePackBesideItOnceTheLogInIsAuthorized) {
    const fs::path gamePack = fs::path(QUORVEL_BINARY_DIR) / "varn.tpk";
    ASSERT_TRUE(fs::exists(gamePack)) << gamePack << " is missing: build the pack_varn target first";
    const fs::path folder = testFolder();
    const fs::path program = placeProgram(folder);
    std::string error;
    ASSERT_TRUE(packFolder(fs::path(QUORVEL_FIXTURE_DIR) / "game" / "headlessBoot",
                           program.parent_path() / "varnBase.tpk", error)) << error;
    fs::copy_file(gamePack, program.parent_path() / "varn.tpk");

    const RunResult run = runProgram(program, "", folder / "xdg");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string store = readText(folder / "xdg" / "OstrelGames" / "settings.kv");
    EXPECT_TRUE(storeHolds(store, "SYS_GameDataLoaded", "1")) << store;
    EXPECT_TRUE(storeHolds(store, "MainMenu", "mainMenu.txt")) << store;
    EXPECT_TRUE(storeHolds(store, "ProofGameData", "1")) << store;
}

// With both shipped packs and no display the program plays the arena with
// computer players on both seats until a fortress falls, prints the result and the
// replay it recorded (with its information file beside it, in the debug
// folder beside the program's folder, whatever the current folder), and
// ends.
TEST_F(QuorvelProgram, TheShippedDataPlaysAHeadlessMatchAndEnds) {
    for (const char* name : {"varnBase.tpk", "varn.tpk"})
        ASSERT_TRUE(fs::exists(fs::path(QUORVEL_BINARY_DIR) / name)) << name << " is missing: build the packs first";
    const fs::path folder = testFolder();
    const fs::path program = placeShippedProgram(folder);
    fs::create_directories(folder / "run");
    const RunResult run = runProgram(program, "", folder / "xdg", folder / "run");
    EXPECT_EQ(run.exitCode, 0) << run.output;

    // A decided match, well inside the twenty minutes of the limit.
    const std::string result = outputLine(run.output, "match ");
    EXPECT_EQ(result.rfind("over: slot ", 0), 0u) << run.output;
    EXPECT_NE(result.find("(2 computer players gave "), std::string::npos) << run.output;
    const std::string replay = outputLine(run.output, "replay: ");
    ASSERT_FALSE(replay.empty()) << run.output;
    EXPECT_TRUE(fs::path(replay).is_absolute()) << replay;
    EXPECT_EQ(fs::path(replay).parent_path(), fs::canonical(folder) / ".debug" / "replay");
    EXPECT_EQ(fs::path(replay).extension(), ".replay");
    ASSERT_TRUE(fs::exists(replay)) << replay;
    EXPECT_GT(fs::file_size(replay), 100u);
    EXPECT_EQ(fileNames(fs::path(replay).parent_path()),
              (std::vector<std::string>{"replay001.replay", "replay001.replayInfo"}));
    EXPECT_TRUE(fileNames(folder / "run").empty()) << "nothing in the current folder";

    int frames = 0;
    unsigned ticks = 0;
    const size_t at = run.output.find("ran headless (no display) for ");
    ASSERT_NE(at, std::string::npos) << run.output;
    ASSERT_EQ(std::sscanf(run.output.c_str() + at, "ran headless (no display) for %d frames, %u ticks",
                          &frames, &ticks), 2) << run.output;
    EXPECT_GT(ticks, 600u);
    EXPECT_LT(ticks, 20u * 60u * 60u) << "the match ended before the time limit";
    EXPECT_GT(frames, 0);
}

// "/replay <name>" without a display plays that replay to its end instead
// of the headless match and prints the same result: a name of the replay
// folder with or without ".replay", a renamed copy there, or a replay file
// anywhere (without its ".replayInfo"). A replay whose data is cut short or
// damaged stops there, says why and at which tick and ends the program
// with a failure; one cut at a tick's end is a shorter replay that plays to
// its last tick; one that is not there says so; "/replay" without a name
// is refused before anything runs. Nothing is recorded meanwhile.
TEST_F(QuorvelProgram, AReplayOnTheCommandLinePlaysHeadlessToItsEnd) {
    for (const char* name : {"varnBase.tpk", "varn.tpk"})
        ASSERT_TRUE(fs::exists(fs::path(QUORVEL_BINARY_DIR) / name)) << name << " is missing: build the packs first";
    const fs::path folder = testFolder();
    const fs::path program = placeShippedProgram(folder);
    const fs::path replays = folder / ".debug" / "replay";

    const RunResult recorded = runProgram(program, "", folder / "xdg");
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const std::string result = outputLine(recorded.output, "match ");
    ASSERT_FALSE(result.empty()) << recorded.output;
    // Nobody hears a headless run: no device is opened and nothing is said
    // of sound.
    EXPECT_EQ(recorded.output.find("ALSA"), std::string::npos) << recorded.output;
    EXPECT_EQ(recorded.output.find("sound"), std::string::npos) << recorded.output;

    // The copies: a header cut short, the stream cut inside a record in the
    // middle (a command record's first two bytes after the ticks of the
    // first half), the stream cut at a tick's end in the middle, 40 bytes
    // flipped in the middle, a renamed copy, and a copy elsewhere without
    // its information file.
    const std::vector<uint8_t> bytes = test_packs::readFile(replays / "replay001.replay");
    ASSERT_GT(bytes.size(), 300u);
    const auto middle = static_cast<std::ptrdiff_t>(bytes.size() / 2);
    test_packs::writeFile(replays / "replay002.replay", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40));
    std::vector<uint8_t> cutRecord(bytes.begin(), bytes.begin() + middle);
    cutRecord.push_back(0);   // the tick's end, should the middle fall inside one
    cutRecord.insert(cutRecord.end(), {kReplayCommand, 0});
    test_packs::writeFile(replays / "replay003.replay", cutRecord);
    std::vector<uint8_t> cutTicks(bytes.begin(), bytes.begin() + middle);
    cutTicks.push_back(0);
    test_packs::writeFile(replays / "replay005.replay", cutTicks);
    std::vector<uint8_t> flipped = bytes;
    for (std::ptrdiff_t i = middle; i < middle + 40; ++i) flipped[static_cast<size_t>(i)] ^= 0xFF;
    test_packs::writeFile(replays / "replay004.replay", flipped);
    test_packs::writeFile(replays / "mygame.replay", bytes);
    const fs::path elsewhere = folder / "kept" / "final.replay";
    test_packs::writeFile(elsewhere, bytes);

    struct Case {
        const char* label;
        std::string arguments;
        int         exitCode;
        std::string says;      // in the output
        bool        plays;     // the recorded result line comes out
    };
    const std::string played = (fs::canonical(replays) / "replay001.replay").string();
    const Case cases[] = {
        {"name", "/replay replay001", 0, "replay: " + played, true},
        {"with extension", "/replay replay001.replay", 0, "replay: " + played, true},
        {"renamed", "/replay mygame.replay", 0, "replay: " + (fs::canonical(replays) / "mygame.replay").string(), true},
        {"renamed, no extension", "/replay mygame", 0, "mygame.replay", true},
        {"path", "/replay " + elsewhere.string(), 0, "replay: " + fs::canonical(elsewhere).string(), true},
        {"missing", "/replay replay077", kHeadlessReplayExitCode,
         "replay replay077 cannot be played: no replay file replay077", false},
        {"missing path", "/replay ../x.replay", kHeadlessReplayExitCode,
         "replay ../x.replay cannot be played: no replay file ../x.replay", false},
        {"header cut", "/replay replay002", kHeadlessReplayExitCode,
         "replay replay002 is damaged: the data is cut short at tick 0", false},
        {"cut inside a record", "/replay replay003", kHeadlessReplayExitCode,
         "replay replay003 is damaged: the data is cut short at tick ", false},
        {"cut at a tick's end", "/replay replay005", 0, "match stopped after ", false},
        {"flipped", "/replay replay004", kHeadlessReplayExitCode, "replay replay004 is damaged: ", false},
        {"no name", "/replay", kCommandLineExitCode, "quorvel: /replay needs a replay name or a replay file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult run = runProgram(program, c.arguments, folder / "xdg");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        if (c.exitCode != 0 || c.plays) {
            EXPECT_EQ(outputLine(run.output, "match "), c.plays ? result : "") << run.output;
        } else {
            EXPECT_NE(run.output.find(": the replay ends without a winner"), std::string::npos) << run.output;
        }
        EXPECT_EQ(run.output.find("no winner within the time limit"), std::string::npos) << run.output;
        if (!c.plays && c.exitCode == kHeadlessReplayExitCode && c.says.find("damaged") != std::string::npos) {
            // "... at tick <n>" with the tick the playback stopped at.
            const size_t at = run.output.find(" at tick ");
            ASSERT_NE(at, std::string::npos) << run.output;
            EXPECT_GE(std::atoi(run.output.c_str() + at + 9), c.label == std::string("header cut") ? 0 : 1);
        }
    }
    EXPECT_EQ(fileNames(replays), (std::vector<std::string>{"mygame.replay", "replay001.replay", "replay001.replayInfo",
                                                            "replay002.replay", "replay003.replay", "replay004.replay",
                                                            "replay005.replay"}))
        << "playing records nothing, and no partial replay is left behind";
}

// Output whose reader has gone does not cut the run short: the replay is
// closed whole and plays to the same end.
TEST_F(QuorvelProgram, AReaderThatLeavesEarlyLeavesTheReplayWhole) {
    for (const char* name : {"varnBase.tpk", "varn.tpk"})
        ASSERT_TRUE(fs::exists(fs::path(QUORVEL_BINARY_DIR) / name)) << name << " is missing: build the packs first";
    const fs::path folder = testFolder();
    const fs::path program = placeShippedProgram(folder);
    const std::string command = "cd '" + folder.string() + "' && SDL_VIDEODRIVER=dummy XDG_CONFIG_HOME='" +
                                (folder / "xdg").string() + "' timeout " +
                                std::to_string(test_time::scaledSeconds(240)) + " '" + program.string() +
                                "' 2>/dev/null | head -c 0";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const RunResult played = runProgram(program, "/replay replay001", folder / "xdg");
    EXPECT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(played.output.find("match over: slot "), std::string::npos) << played.output;
}

TEST_F(QuorvelProgram, WithoutItsBasePackTheProgramStopsWithAnError) {
    const fs::path folder = testFolder();
    const fs::path program = placeProgram(folder);
    const RunResult run = runProgram(program, "", folder / "xdg");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("Cannot read the base pack"), std::string::npos) << run.output;
}

}  // namespace
