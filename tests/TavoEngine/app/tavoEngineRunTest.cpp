// The start-up's order, step by step, from the program entry to the version
// request, and the shutdown after the message loop.

#include "TavoEngine/app/tavoEngineRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoInstallation.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "tests/support/testEngineServices.h"
#include "tests/support/testGameApp.h"
#include "tests/support/testNetServices.h"
#include "tests/support/testPacks.h"

namespace {

std::vector<std::string> g_steps;

class CStepServices : public IStartupServices {
public:
    void ReadSettings() override            { g_steps.push_back("settings"); }
    void StartLoginServer() override        { g_steps.push_back("login server"); }
    void PrepareGameTables() override       { g_steps.push_back("game tables"); }
    void RegisterMessageHandlers() override { g_steps.push_back("handlers"); }
    void BasePackMounted() override         { g_steps.push_back("base pack mounted"); }
    void RequestVersion() override;
};

class CStepNet : public CTestNetServices {
public:
    void Init() override      { g_steps.push_back("net init"); }
    void LeaveGame() override { g_steps.push_back("net leave"); }
};

class CStepInstallation : public CTestInstallation {
public:
    bool InstallAndUnpack(const char*, bool, int) override {
        g_steps.push_back("install");
        return false;   // a program that cannot read itself: start-up stops here
    }
};

// Runs the start-up until the installation step stops it and ends the
// process: 42 when the steps came in the expected order.
[[noreturn]] void startUntilTheInstallation() {
    CTestGameApp app;
    setGameApp(&app);
    CStepServices services;
    CStepNet net;
    CStepInstallation install;
    installStartupServices(&services);
    installNetServices(&net);
    installInstallation(&install);
    const char* argv[] = {"quorvel"};
    engineRun(1, argv);
    const std::vector<std::string> expected = {"settings", "login server", "game tables", "net init", "handlers",
                                               "install"};
    std::_Exit(g_steps == expected ? 42 : 43);
}

// The network starts at the run's second step, with the deployment settings
// already read at program entry and before the message handlers register;
// the program's start-up reaches the network only through the installed
// client. In a child process: the start-up installs the crash handler.
TEST(EngineStartup, TheNetworkStartsAtStepTwoAfterTheSettingsAndBeforeTheHandlers) {
    EXPECT_EXIT(startUntilTheInstallation(), testing::ExitedWithCode(42), "");
}

// The rest of the run's start, from the network to the version request:
// the installation, the settings load (which tells the installation
// first), the base pack, the version step, the view parameters from the
// settings, the window, the boot scripts, the log-in backdrop queued, and
// the version request last. The request ends the child process: 42 when
// everything came in order.
class CRunInstallation : public CTestInstallation {
public:
    bool InstallAndUnpack(const char*, bool, int) override {
        g_steps.push_back("install");
        return true;
    }
    void SettingsLoading() override { g_steps.push_back("settings load"); }
};

class CRunApp : public CTestGameApp {
public:
    void GetVersionString() override { g_steps.push_back("version step"); }
    void RunBootScripts() override {
        const bool viewSet = getViewNearPlane() == 0.5f && getViewFarPlane() == 90.0f;
        g_steps.push_back(std::string("boot scripts") + (viewSet ? ", view set" : ", view not set"));
    }
};

void CStepServices::RequestVersion() {
    bool backdropQueued = false;
    for (const CPendingCmd* cmd : consolePendingQueue())
        if (cmd->IsLive() && std::string(cmd->text, cmd->length) == "menucmd MP_LoadLoginBackdrop")
            backdropQueued = true;
    g_steps.push_back(backdropQueued ? "backdrop queued, version request" : "version request");
    const std::vector<std::string> expected = {"net init",          "handlers",     "install",
                                               "settings load",     "base pack mounted", "version step",
                                               "boot scripts, view set", "backdrop queued, version request"};
    if (g_steps != expected) {
        for (const std::string& step : g_steps) std::fprintf(stderr, "step: %s\n", step.c_str());
        std::_Exit(43);
    }
    std::_Exit(42);
}

TEST(EngineStartup, TheRunStartsInItsOrderUpToTheVersionRequest) {
    const std::string folder = test_packs::scratchFolder("runOrder");
    const std::string config = "Gfx_FOV = 40\nGfx_NearPlane = 0.5\nGfx_FarPlane = 90\n";
    test_packs::writePack(folder + "/varnBase.tpk", test_packs::packSources({{kConfigFilePath, config}}));
    EXPECT_EXIT(
        {
            unmountAllPacks();
            CRunApp app;
            setGameApp(&app);
            CStepServices services;
            CStepNet net;
            CRunInstallation install;
            installStartupServices(&services);
            installNetServices(&net);
            installInstallation(&install);
            CGameSettings settings;
            settings.SetBaseFolder(folder);
            g_steps.clear();
            const char* argv[] = {"quorvel"};
            app.Run(1, argv, &settings);
            for (const std::string& step : g_steps) std::fprintf(stderr, "step: %s\n", step.c_str());
            std::_Exit(44);
        },
        testing::ExitedWithCode(42), "");
}

TEST(EngineShutdown, LeavesTheGameThroughTheInstalledClient) {
    CStepNet net;
    installNetServices(&net);
    g_steps.clear();
    engineShutdown();
    installNetServices(&testNetServices());
    EXPECT_EQ(g_steps, std::vector<std::string>{"net leave"});
}

TEST(EngineShutdown, DestroysTheRecordDatabase) {
    CRecord* root = new CRecord();
    root->AddChild(new CRecord());
    setRecordDatabase(root);
    recordSetSelectionRoot(root);
    setWorldObjectRecords(root);

    engineShutdown();

    EXPECT_EQ(recordDatabase(), nullptr);
    EXPECT_EQ(recordSelectionRoot(), nullptr);
    EXPECT_EQ(findWorldObjectRecord("Anything"), nullptr);
}

// The textures go at shutdown, and so does every material that holds one:
// a material kept into the next start in the same process would bind a
// texture record that is gone. Loaded again, it binds the texture cached now.
TEST(EngineShutdown, EmptiesTheTextureCacheAndTheMaterialsHoldingItsTextures) {
    CDdsSource source;
    source.width = 2;
    source.height = 2;
    source.faces.emplace_back(16, 0x7F);
    std::vector<uint8_t> dds;
    std::string error;
    ASSERT_TRUE(writeDds(source, renderer::TextureFormat::rgba8, false, dds, error)) << error;
    const std::string mtl = "new $fn\nmaps {\ncolor a\n}\n";
    unmountAllPacks();
    ASSERT_NO_FATAL_FAILURE(test_packs::mountSources(
        {{"data/textures/a.dds", dds}, {"data/materials/m.mtl", std::vector<uint8_t>(mtl.begin(), mtl.end())}}));
    const CMaterial* before = getMaterial("m");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before->textures[0], nullptr);
    ASSERT_EQ(before->textures[0], getTexture("a", true, 0));

    engineShutdown();

    EXPECT_EQ(textureCacheCount(), 0);
    EXPECT_EQ(materialCacheCount(), 0);
    const CMaterial* after = getMaterial("m");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->textures[0], getTexture("a", true, 0));
    clearMaterialCache();
    clearTextureCache();
    unmountAllPacks();
}

}  // namespace
