// The front end's screens headless, each with its golden frame: the
// program's own start-up in a test process on the null window and the null
// renderer, paced by a manual clock at exactly 60 frames a second, signed
// in against the mock backend (tools/mockBackend, served on a thread of the
// test) with the command line's "/login" as a player would. Each case
// reaches its screen through the console lines its buttons run, lets it
// settle a fixed number of frames (in a match: until its lockstep reaches a
// fixed tick) and takes the checksum of the next complete frame from the
// null renderer's frame log (as the start screen's golden frame does).
//
// What comes from outside arrives in real time, so the frame loop holds
// while the backend has something on its way (a log-in, a lookup, a
// request not answered yet) or the game server owes the lines a case waits
// for, or the lobby's Start has gone out and the relay's start of the
// match is not in yet: the clock moves on, and a frame is drawn, only once
// every answer asked for is in. In a match the clock also waits while the
// relay's acknowledgements trail the inputs sent (the frame pacing follows
// them). So a slow machine reaches each screen after as many
// frames as a fast one. Everything the screens show
// is fixed by the test: the account, its name and wallet, the store, the
// friends and the rooms; the game server is not pinged (the frame rate's
// corner would show the ping).
//
// Each case runs in a process of its own (this test program again, with the
// case alone), as CTest runs it: the program starts once in a process, and
// what a run before it left in the same process (menus, symbols, the frame
// pacing, the lobby's counters) would show in the frame.
//
// A golden value that no longer holds is printed by the failing case, with
// the frame's log written beside the case's scratch files: after a change
// that moves the screen on purpose, take the new value over into the
// table; two runs' logs side by side show what moved.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenu3D.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoChildProcess.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoTimeSource.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSettings.h"
#include "game/match/gameApp.h"
#include "game/online/backendConnection.h"
#include "game/online/netClient.h"
#include "game/online/netSettings.h"
#include "tests/support/frontEndWorld.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/peerHarness.h"
#include "tests/support/testPacks.h"
#include "tools/mockBackend/mockAccountData.h"
#include "tools/mockBackend/mockAccounts.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/testCa/testCa.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t     kFrequency   = 6000;   // 100 counter ticks a frame
constexpr int         kStepLimit   = 3600;   // ticks a step may wait: a minute of play
constexpr int         kHoldLimitMs = 10000;  // real time one hold may last
constexpr const char* kEmail       = "pilot@quorvel.test";
constexpr const char* kPassword    = "Kx7-secret-pass";
constexpr const char* kToken       = "tok-frames";
constexpr int64_t     kAckedLag    = 6;      // ticks the relay's acknowledgement may trail by in a match
// Set in the process that runs one case (see RunInOwnProcess).
constexpr const char* kChildVariable   = "QUORVEL_SCREEN_FRAME_CASE";
constexpr int         kChildTimeoutMs  = 120000;

// ---------------------------------------------------------------------------
// The cases

// What a case does before its lines run.
enum class Start {
    panel,      // no "/login": the log-in panel stays up
    home,       // "/login": signed in, the home screen up
};

struct SScreenCase {
    const char*              name;
    Start                    start;
    std::vector<std::string> lines;      // run once, as the screen's buttons would run them
    const char*              upItem;     // the screen is up once this item is loaded
    int                      settle;     // frames drawn after that before the frame
    uint64_t                 golden;     // the frame's checksum
    uint32_t                 tick = 0;   // in a match: settled once its lockstep reaches this tick
    int                      concedeAt = -1;   // the relay concedes the player's slot at this tick
};

std::ostream& operator<<(std::ostream& out, const SScreenCase& c) { return out << c.name; }

const SScreenCase kCases[] = {
    {"LoginPanel", Start::panel,
     // The e-mail typed into its field, the password into the masked one.
     {"sym set OstrelLogin pilot@quorvel.test", "sym set OstrelPassword Kx7-secret-pass"},
     "LoginPasswordField", 30, 0x372885433aafa290ull},
    {"Home", Start::home, {}, "HomeFindMatch", 60, 0xe09bad1144eef5d8ull},
    // The store's prices as its screen asks for them, then a boost's buy.
    {"UnlockDialog", Start::home, {"wallet updatePrices", "varn buyBoost 0"}, "UnlockDialogClose", 30,
     0x5762ab3eefb9c2d2ull},
    {"Collection", Start::home, {"menucmd CollectionShow"}, "CollectionClose", 30, 0x53ff17b058ef0979ull},
    {"CustomizeDrawer", Start::home,
     {"sym set CustomDrawerList pets", "customize scrollCfg pets", "loadmenu CustomizeDrawer"},
     "CustomDrawerCell0", 30, 0xa39f54f66b407e84ull},
    {"SocialPanel", Start::home, {"menucmd HomeFriends"}, "SocialClose", 30, 0xbedc2dbd7cf45899ull},
    {"RoomBrowser", Start::home, {"menucmd HomeRooms", "wait RoomJoin1"}, "RoomJoin1", 30, 0x4f04141954a37727ull},
    // The room's Join; the relay's lobby lines give the room's size (four
    // slots: the player's, an open one, two computer seats) and name the
    // player in her slot.
    {"MatchLobby", Start::home, {"menucmd HomeRooms", "press RoomJoin1", "until P_Name0 Ann"}, "SessionStart", 30,
     0x5d41a94998a9321cull},
    // The lobby's Start: the relay starts the room's match, and the HUD is
    // taken at a tick of the match.
    {"MatchHud", Start::home, {"menucmd HomeRooms", "press RoomJoin1", "until P_Name0 Ann", "start SessionStart"},
     "HudClock", 0, 0xe5bf4000fac95862ull, 240},
    // The relay concedes the player's slot: the results screen, its
    // rewards in from the backend.
    {"MatchResults", Start::home,
     {"menucmd HomeRooms", "press RoomJoin1", "until P_Name0 Ann", "start SessionStart"}, "EndMatchBack", 0, 0x24d5731ce39bdc33ull,
     600, 180},
};

// ---------------------------------------------------------------------------
// The run: steps driven by the console queue, one call a tick

struct SRun {
    const SScreenCase* screen = nullptr;
    int                step = 0;        // 0 wait for the start, 1 lines, 2 wait up, 3 settle, 4 next frame
    size_t             line = 0;
    int                waited = 0;
    uint32_t           mark = 0;        // the drawn frame count a wait counts from
    uint64_t           checksum = 0;
    uint32_t           frame = 0;
    std::string        frameText;       // the frame's log as text
    std::string        failure;
    bool               done = false;
    bool               startPressed = false;   // the lobby's Start pressed ("start" line)
};

SRun*              g_run = nullptr;
CManualTimeSource* g_time = nullptr;
CLockstepRelay*    g_relay = nullptr;
int                g_ackTimeouts = 0;   // waits for the relay that ran out of time

uint32_t drawnFrames() { return renderer::stats().frame; }

void closeWindow() {
    OsWindowEvent close;
    close.kind = OsEventKind::close;
    gameWindowProc(close);
}

void finish(const std::string& failure) {
    g_run->failure = failure;
    g_run->done = true;
    closeWindow();
}

bool loaded(const char* item) { return findMenuItemByName(item) != nullptr; }

// The loaded menus' names, for a step that waited too long.
std::string loadedMenus() {
    std::string names;
    for (const CMenuItem* menu : menuList()) names += " " + menu->Name;
    return names;
}

// The backend has something on its way: a log-in or a lookup under way,
// or a request not answered yet.
bool backendBusy() {
    const int state = backendState();
    if (state == kBackendLoggingIn || state == kBackendLookup || state == kBackendLookupRetry ||
        state == kBackendRelookup || state == kBackendRelookupRetry || state == kBackendClientInfo)
        return true;
    const CBackendCounts counts = backendCountsForTest();
    return counts.queued > 0 || counts.inFlight > 0 || counts.answering != 0;
}

// An "until <symbol> <value>" line holds: the symbol has the value.
bool untilHolds(const std::string& line) {
    const size_t blank = line.find(' ', 6);
    const char* value = symGetPtr(line.substr(6, blank - 6).c_str());
    return value != nullptr && line.substr(blank + 1) == value;
}

// A queued line (a server's, say) holds the text.
bool queuedHolding(const std::string& text) {
    for (const CPendingCmd* p : consolePendingQueue())
        if (p->IsLive() && std::string(p->text, p->length).find(text) != std::string::npos) return true;
    return false;
}

// An "until" line is met, or a queued line will set the symbol to the value.
bool untilMetOrQueued(const std::string& line) {
    return untilHolds(line) || queuedHolding("sym set " + line.substr(6));
}

// The lobby's Start went out to the game server (no line of the button's
// is left in the queue), and the server's start of the match, which ends
// with the map's load line, has not come in yet.
bool matchStartAwaited() {
    if (!g_run->startPressed || !netClient().lockstepInactive || theGameApp().loadPending) return false;
    return !queuedHolding("LobbyStart") && !queuedHolding("startMatch") && !queuedHolding("loadmap");
}

// The run waits for the outside world: the backend has something on its
// way (a log-in or a lookup under way, a request not answered yet), or,
// on a game server, the case's "until" line waits for a line the server
// has not sent yet, or the match the lobby's Start asked for has not
// started yet.
bool outsideAwaited() {
    if (backendBusy() || matchStartAwaited()) return true;
    const SRun& run = *g_run;
    if (netClient().connection == nullptr || run.step != 1 || run.line >= run.screen->lines.size()) return false;
    const std::string& line = run.screen->lines[run.line];
    return line.rfind("until ", 0) == 0 && !untilMetOrQueued(line);
}

// Between two frames: what the outside world was asked for is taken in
// (the network pump, as the frame runs it) before the clock moves on. Not
// in a match: there the pump sends the tick's input, and it waits for the
// game server's acknowledgement itself.
void frameYield() {
    if (g_run != nullptr && !g_run->done && netClient().lockstepInactive) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHoldLimitMs);
        while (outsideAwaited() && std::chrono::steady_clock::now() < until) {
            netUpdate(0, false);
            if (!outsideAwaited()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // In a match the frame's pacing follows how many of the inputs sent the
    // relay has not acknowledged yet: a client 9 ticks or more ahead draws
    // its frames further apart. The relay acknowledges at once what has
    // reached it, so the count only grows that far when its thread is slow:
    // the clock waits until the relay is no more than a few ticks behind,
    // and the next frame's pump takes its acknowledgement in.
    if (g_run != nullptr && !g_run->done && !netClient().lockstepInactive && netClient().connection != nullptr &&
        g_relay != nullptr) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHoldLimitMs);
        while (g_relay->Acknowledged() + kAckedLag < static_cast<int64_t>(netClient().frameSequence)) {
            if (std::chrono::steady_clock::now() >= until) {
                ++g_ackTimeouts;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    g_time->Advance(1);
}

bool started(const SScreenCase& c) {
    if (c.start == Start::panel) return loaded("LoginPasswordField") && loaded("StartTitle");
    return loaded("HomeFindMatch") && !loaded("StartPlay") && backendState() == kBackendConnected;
}

// The item is loaded and drawn: neither it nor an item above it hidden.
bool shown(const char* name) {
    const CMenuItem* item = findMenuItemByName(name);
    if (item == nullptr) return false;
    for (const CMenuItem* at = item; at != nullptr; at = at->parent)
        if (isItemHidden(at)) return false;
    return true;
}

// Runs a case's line; false while it has to wait. "wait <item>" waits for
// the item to be shown; "press <item>" waits for that, then runs the
// item's press as a click does; "start <item>" presses the lobby's Start
// and from then on holds the frame loop while the match's start is on its
// way; "until <symbol> <value>" waits for the symbol to hold the value;
// any other line goes to the console.
bool runLine(const std::string& line) {
    if (line.rfind("until ", 0) == 0) return untilHolds(line);
    const bool start = line.rfind("start ", 0) == 0;
    const bool press = start || line.rfind("press ", 0) == 0;
    if (press || line.rfind("wait ", 0) == 0) {
        const std::string name = line.substr(line.find(' ') + 1);
        if (!shown(name.c_str())) return false;
        if (press) activateMenuItem(findMenuItemByName(name.c_str()));
        if (start) g_run->startPressed = true;
        return true;
    }
    consoleExecute(line.c_str());
    return true;
}

void screenFrameStep(CConsoleArgs&, CBaseObject*) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    const SScreenCase& c = *run.screen;
    bool next = false;
    switch (run.step) {
    case 0:
        // The frame log in full from the first tick on (the start-up sets
        // the renderer up anew).
        renderer::setRecording(true);
        next = started(c);
        break;
    case 1:
        // One line a tick, each after the one before has been taken in.
        if (run.line < c.lines.size() && runLine(c.lines[run.line])) ++run.line;
        next = run.line >= c.lines.size();
        break;
    case 2:
        next = loaded(c.upItem);
        if (next) run.mark = drawnFrames();
        break;
    case 3:
        // A match settles by its lockstep tick, which the relay paces; a
        // screen by frames drawn.
        next = c.tick > 0 ? netClient().frameSequence >= c.tick
                          : drawnFrames() - run.mark >= static_cast<uint32_t>(c.settle);
        if (next) run.mark = drawnFrames();
        break;
    case 4:
        if (drawnFrames() > run.mark) {
            run.frame = drawnFrames();
            run.checksum = renderer::lastFrameChecksum();
            run.frameText = renderer::frameLogText(renderer::lastFrameLog());
            finish("");
            return;
        }
        break;
    }
    if (next) {
        ++run.step;
        run.waited = 0;
    } else if (++run.waited > kStepLimit) {
        finish("step " + std::to_string(run.step) + " waited more than a minute of play (backend state " +
               std::to_string(backendState()) + ", game server " + (netIsConnected() ? "connected" : "not connected") +
               ", menus:" + loadedMenus() + ")");
        return;
    }
    consoleQueue("screenFrameStep");
}

CConsoleRegistrar g_stepReg("screenFrameStep", screenFrameStep, false,
                            "screenFrameStep: the headless screen frame test's steps", ConsoleGate::localOnly);

// ---------------------------------------------------------------------------
// The fixture

class FrontEndFrame : public testing::TestWithParam<SScreenCase> {
protected:
    void SetUp() override {
        for (const char* name : {"varnBase.tpk", "varn.tpk"})
            if (!fs::exists(fs::path(QUORVEL_BINARY_DIR) / name)) GTEST_SKIP() << name << " not built";
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        driver_ = driver != nullptr ? driver : "";
        inChild_ = std::getenv(kChildVariable) != nullptr;
        if (!inChild_) return;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // A folder of the case's own, made anew: nothing a run before left
        // (a remembered ticket, a window place) reaches this one.
        scratch_ = test_packs::scratchFolder((std::string("screenFrame") + GetParam().name).c_str());
        setenv("XDG_CONFIG_HOME", (scratch_ + "/xdg").c_str(), 1);
        kvStoreSetFolder((scratch_ + "/xdg/OstrelGames").c_str());
        osSetProgramFolder((scratch_ + "/prog").c_str());
        osSetUserDataFolder((scratch_ + "/user").c_str());
        ASSERT_NO_FATAL_FAILURE(StartBackend());
        // The program waits at its screens, as for the scripted client,
        // instead of playing its headless match.
        symSet("SYS_ScriptedClient", "1");
        // No pings to the game server: the frame rate's corner would show
        // the ping measured, which is real time.
        netClient().pingDeadline = INT64_MAX;
        g_time = &time_;
        g_relay = world_.relay.get();
        setClockTimeSource(&time_);
        setFrameYield(frameYield);
    }

    void TearDown() override {
        if (!inChild_) return;
        g_run = nullptr;
        renderer::setRecording(false);
        setFrameYield(nullptr);
        setClockTimeSource(nullptr);
        g_time = nullptr;
        g_relay = nullptr;
        world_.Stop();
        if (mockThread_) mockThread_->Stop();
        osSetProgramFolder(nullptr);
        osSetUserDataFolder(nullptr);
        kvStoreSetFolder(nullptr);
        unsetenv(kNetSettingsEnv);
        if (!driver_.empty()) setenv("SDL_VIDEODRIVER", driver_.c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
    }

    // The account's data as the backend sends it: the wallet and the
    // pilot's name, the one the relay's room knows her by.
    static SMockAccountDataOptions AccountData() {
        SMockAccountDataOptions options;
        options.walletLines.push_back("sym set P_Name Ann");
        return options;
    }

    // The mock backend with the account, its wallet and the world of
    // tests/support/frontEndWorld.h (the store, two friends, two rooms, the
    // second on the relay); and the settings file
    // that sends the program there.
    void StartBackend() {
        const fs::path ca = fs::path(scratch_) / "ca";
        std::string error;
        SMockBackendOptions options;
        ASSERT_TRUE(mockOptionsWithTestCa(ca, options, error)) << error;
        ASSERT_TRUE(mock_.Start(options, &error)) << error;
        accounts_.AddAccount({kEmail, kPassword, "", kToken});
        accounts_.Install(mock_);
        data_.Install(mock_);
        // The network arena's match as the end-to-end test plays it, with
        // the player alone in slot 0; the lobby stays until its Start.
        SRelayScript script;
        const std::string fixtures = std::string(QUORVEL_SOURCE_DIR) + "/tests/fixtures/game/online";
        ASSERT_TRUE(parseRelayScript(test_packs::sourceText("tests/fixtures/game/online/arenaNet.relay"), fixtures,
                                     script, error))
            << error;
        // Paced by the frame loop (its manual clock), not left unpaced.
        script.loadLine = "loadmap ArenaNet.lvl netgame coop";
        script.tickets.clear();
        if (GetParam().concedeAt >= 0)
            script.events.push_back(relayEvent(RelayEvent::concede, 0, static_cast<uint32_t>(GetParam().concedeAt)));
        ASSERT_TRUE(world_.Install(mock_, &error, script)) << error;
        mockThread_ = std::make_unique<peer_harness::CPeerThread<CMockBackend>>(mock_);
        mockThread_->Start();

        const std::string settings = (fs::path(scratch_) / "quorvelNet.txt").string();
        std::ofstream(settings, std::ios::binary)
            << "Net_BackendHost = 127.0.0.1\nNet_BackendPort = " << mock_.Ports().at(0)
            << "\nNet_ConnectionPort = " << mock_.ConnectionPorts().at(0)
            << "\nNet_TrustedRoots = " << (ca / kTestCaCertFile).string() << "\n";
        setenv(kNetSettingsEnv, settings.c_str(), 1);
    }

    int RunProgram(bool login) {
        std::vector<const char*> argv = {"quorvel", "/res", "640", "360", "/gfx", "Medium", "/nosound"};
        if (login) {
            argv.push_back("/login");
            argv.push_back(kEmail);
            argv.push_back(kPassword);
        }
        const int argc = static_cast<int>(argv.size());
        startupServices().ReadSettings();   // as the program's entry does
        startupServices().PrepareGameTables();
        auto* settings = new CGameSettings();   // like the program's: kept to the end
        settings->SetBaseFolder(QUORVEL_BINARY_DIR);
        CGameApp& app = theGameApp();
        app.ParseCommandLine(argc, argv.data());
        return app.Run(argc, argv.data(), settings);
    }

    // The case in a process of its own: this test program again, with the
    // case alone and the variable set. True when the child passed; its
    // output otherwise.
    static void RunInOwnProcess() {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(info->test_suite_name()) + "." + info->name();
        const std::string errors = test_packs::scratchFolder("screenFrameRuns") + "/stderr.txt";
        SChildOptions options;
        options.argv = {processSelfPath(), "--gtest_filter=" + name};
        options.environment = {std::string(kChildVariable) + "=1"};
        options.errorFile = errors;
        CChildProcess child;
        std::string error;
        ASSERT_TRUE(child.Start(options, &error)) << error;
        if (!child.Wait(kChildTimeoutMs)) {
            child.Kill();
            child.Wait(5000);
            FAIL() << "the case's process did not end within " << kChildTimeoutMs / 1000 << " s:\n" << child.Output();
        }
        EXPECT_EQ(child.ExitCode(), 0) << "the case's process (signal " << child.Signal() << "):\n"
                                       << child.Output() << peer_harness::fileText(errors);
    }

    bool              inChild_ = false;
    CManualTimeSource time_{kFrequency, 1000};
    std::string       scratch_;
    std::string       driver_;
    CMockBackend      mock_;
    CMockAccounts     accounts_;
    CMockAccountData  data_{AccountData()};
    CFrontEndWorld    world_{"Ann"};
    std::unique_ptr<peer_harness::CPeerThread<CMockBackend>>   mockThread_;
};

TEST_P(FrontEndFrame, TheSettledScreenHasItsGoldenChecksum) {
    if (!inChild_) {
        RunInOwnProcess();
        return;
    }
    const SScreenCase& c = GetParam();
    SRun run;
    run.screen = &c;
    g_run = &run;
    consoleQueue("screenFrameStep");
    ASSERT_EQ(RunProgram(c.start != Start::panel), 0);
    ASSERT_TRUE(run.done) << "the program ended before the screen came up";
    EXPECT_EQ(g_ackTimeouts, 0) << "the relay's acknowledgements stalled";
    if (!run.failure.empty()) {
        std::string paths;
        for (const SMockCapture& capture : mock_.Captures()) paths += " " + capture.path;
        FAIL() << run.failure << "; the backend was asked for" << paths;
    }
    ASSERT_GT(run.frame, 0u);
    // The frame's log beside the case's scratch files: two runs' logs side
    // by side show what moved.
    const std::string logFile = scratch_ + "/frame.txt";
    std::ofstream(logFile, std::ios::binary) << run.frameText;
    EXPECT_EQ(run.checksum, c.golden) << std::hex << "0x" << run.checksum << " (frame " << std::dec << run.frame
                                      << ", its log in " << logFile << ")";
}

INSTANTIATE_TEST_SUITE_P(Screens, FrontEndFrame, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SScreenCase>& info) { return info.param.name; });

}  // namespace
