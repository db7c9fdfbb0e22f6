// The start screen headless: the program's own start-up in this process on
// the null window and the null renderer, paced by a manual clock at exactly
// 60 frames a second. The headless run goes on to its computer players'
// match, but the first frame drawn once the start screen is complete (the
// station, the title, the ticker, the frame rate and the start menu) has a
// fixed checksum: the same data draw the same frame on every machine. The
// program starts once in the test's process (as CTest runs each case):
// after other cases of this program in the same process, what they drew
// and loaded before (caches, the renderer's state) shows in the frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenu3D.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoTimeSource.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/match/gameApp.h"
#include "tests/support/testPacks.h"

namespace {

constexpr int64_t  kFrequency    = 6000;          // 100 counter ticks a frame
constexpr uint64_t kGoldenFrame  = 0xa338affce74a1749ull;       // the start screen's first complete frame
constexpr int      kTickLimit    = 600;

struct SRun {
    int      ticks = 0;
    bool     shownBefore = false;     // the start screen was complete at the last tick
    uint32_t frameThen = 0;
    uint32_t frame = 0;               // the frame drawn after it
    uint64_t checksum = 0;
    bool     backdropDrawable = false;   // the station has its model and material
    bool     done = false;
};

SRun*              g_run = nullptr;
CManualTimeSource* g_time = nullptr;

void advanceOneTick() { g_time->Advance(1); }

bool startScreenComplete() {
    return findMenuItemByName("StartPlay") != nullptr && findMenuItemByName("StartNewsTicker") != nullptr &&
           findMenuItemByName("StartTitle") != nullptr && findMenu3DElement("LoginBackdrop") != nullptr;
}

void startScreenFrameStep(CConsoleArgs&, CBaseObject*) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    const uint32_t drawn = renderer::stats().frame;
    if (run.shownBefore && drawn > run.frameThen) {
        run.frame = drawn;
        run.checksum = renderer::lastFrameChecksum();
        run.done = true;
        OsWindowEvent close;
        close.kind = OsEventKind::close;
        gameWindowProc(close);
        return;
    }
    if (!run.shownBefore && startScreenComplete()) {
        const CMenu3DElement* station = findMenu3DElement("LoginBackdrop");
        run.backdropDrawable = station->model != nullptr && !station->materials.empty();
        run.shownBefore = true;
        run.frameThen = drawn;
    }
    if (++run.ticks > kTickLimit) {
        run.done = true;
        OsWindowEvent close;
        close.kind = OsEventKind::close;
        gameWindowProc(close);
        return;
    }
    consoleQueue("startScreenFrameStep");
}

CConsoleRegistrar g_stepReg("startScreenFrameStep", startScreenFrameStep, false,
                            "startScreenFrameStep: the headless start screen test's probe", ConsoleGate::localOnly);

class StartScreenFrame : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"varnBase.tpk", "varn.tpk"})
            if (!std::filesystem::exists(std::filesystem::path(QUORVEL_BINARY_DIR) / name))
                GTEST_SKIP() << name << " not built";
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        driver_ = driver != nullptr ? driver : "";
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        scratch_ = test_packs::scratchFolder("startScreenFrame");
        setenv("XDG_CONFIG_HOME", (scratch_ + "/xdg").c_str(), 1);
        // A settings store of its own, empty: a remembered window place or
        // size would change the frame.
        kvStoreSetFolder((scratch_ + "/xdg/OstrelGames").c_str());
        osSetProgramFolder((scratch_ + "/prog").c_str());
        osSetUserDataFolder((scratch_ + "/user").c_str());
        // What earlier cases in this process left (a map, menus, queued
        // lines) is not the start screen's.
        theGameApp().ClearMap(true);
        unloadAllMenus();
        removeAllMenu3DElements();
        consoleCancelAll();
        viewResetForTest();
        g_time = &time_;
        setClockTimeSource(&time_);
        setFrameYield(advanceOneTick);
    }
    void TearDown() override {
        g_run = nullptr;
        setFrameYield(nullptr);
        setClockTimeSource(nullptr);
        g_time = nullptr;
        unloadAllMenus();
        removeAllMenu3DElements();
        osSetProgramFolder(nullptr);
        osSetUserDataFolder(nullptr);
        kvStoreSetFolder(nullptr);
        if (!driver_.empty()) setenv("SDL_VIDEODRIVER", driver_.c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
    }

    static int runProgram() {
        const char* argv[] = {"quorvel", "/res", "640", "360", "/gfx", "Medium", "/nosound"};
        const int argc = static_cast<int>(sizeof(argv) / sizeof(argv[0]));
        startupServices().PrepareGameTables();
        auto* settings = new CGameSettings();   // like the program's: kept to the end
        settings->SetBaseFolder(QUORVEL_BINARY_DIR);
        CGameApp& app = theGameApp();
        app.ParseCommandLine(argc, argv);
        return app.Run(argc, argv, settings);
    }

    CManualTimeSource time_{kFrequency, 1000};
    std::string       scratch_;
    std::string       driver_;
};

TEST_F(StartScreenFrame, TheFirstCompleteFrameHasItsGoldenChecksum) {
    SRun run;
    g_run = &run;
    consoleQueue("startScreenFrameStep");
    ASSERT_EQ(runProgram(), 0);
    ASSERT_TRUE(run.done);
    ASSERT_TRUE(run.shownBefore) << "the start screen never came up headless";
    ASSERT_GT(run.frame, 0u);
    EXPECT_TRUE(run.backdropDrawable) << "the station's model and material come from the base pack";
    EXPECT_EQ(run.checksum, kGoldenFrame) << std::hex << "0x" << run.checksum << " (frame " << std::dec
                                          << run.frame << ")";
}

}  // namespace
