#include "TavoEngine/app/tavoEngineRun.h"

#include <cstdlib>
#include <string>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/app/tavoStartupModules.h"
#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/platform/tavoCrashHandler.h"
#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoInstallation.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/core/tavoStressTest.h"
#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/menus/tavoDrawnReport.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenu3D.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/platform/tavoMessageBox.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoNav.h"

namespace {

// The program file and its digest, computed the first time it is asked
// for: hashing the whole program file is the slowest step of start-up, and
// only the game-server join needs it.
std::string g_programPath;
uint8_t     g_programDigest[kMd5Size] = {};
bool        g_programDigestDone = false;

bool basePackMounted(const CGameSettings& settings) {
    const std::string path = settings.BasePackPath();
    for (int i = 0; i < mountedPackCount(); ++i) {
        const CPack* pack = mountedPack(i);
        if (pack != nullptr && pack->FileName() == path)
            return true;
    }
    return false;
}

}  // namespace

const uint8_t* programDigest() {
    if (!g_programDigestDone) {
        g_programDigestDone = true;
        md5File(g_programPath.empty() ? nullptr : g_programPath.c_str(), g_programDigest);
    }
    return g_programDigest;
}

const char* corruptProgramText() {
    static const std::string text = std::string("We've detected that this executable is corrupt :(\n\n"
                                                "Please re-download it from ") + kDownloadSiteAddress;
    return text.c_str();
}

int engineRun(int argc, const char* const* argv) {
    // The running program's own file. argv[0] is only a name when the
    // program was found through PATH, so the system's answer comes first.
    std::string program = processSelfPath();
    if (program.empty() && argc > 0 && argv != nullptr && argv[0] != nullptr)
        program = argv[0];

    // Program entry. A program that drives this one from outside reads
    // what the menus draw from the file the environment names.
    drawnReportSetFile(std::getenv(kDrawnReportVariable));
    registryWrite(kRegistryKey, "Exe", program.c_str(), 0);
    startupServices().ReadSettings();
    startupServices().StartLoginServer();

    // Engine start.
    startupServices().PrepareGameTables();
    g_programPath = program;   // its digest is computed when first asked for
    g_programDigestDone = false;
    installCrashHandler(program.c_str());
    CGameSettings* settings = new CGameSettings();   // the one settings object, never destroyed

    CGameAppBase* app = getGameApp();
    if (app == nullptr)
        fatalError("0 != getGameApp()", "tavoEngineRun", __LINE__, kHelpConsole,
                   "No application is registered.");
    app->ParseCommandLine(argc, argv);
    return app->Run(argc, argv, settings);
}

int CEngineApp::Run(int argc, const char* const* argv, CGameSettings* settings) {
    // The physics worlds' contact pools are made on a thread of their own
    // while the settings, packs and menus load.
    physMakePoolsAhead();
    // The modules of the graphics, sound and input layers, in their order,
    // before any console line runs.
    startupModulesBuild();
    jsonInitTables();
    netServices().Init();
    startupServices().RegisterMessageHandlers();
    setPlatformSymbols();

    if (!installation().InstallAndUnpack(kProductName, options.useAppData, options.canary)) {
        osShowMessageBox(kCorruptCaption, corruptProgramText(), MessageBoxIcon::error);
        return kExitCorruptProgram;
    }

    if (settings != nullptr) {
        settings->Load();
        if (!basePackMounted(*settings))
            fatalError("basePackMounted()", "tavoEngineRun", __LINE__, kHelpFiles,
                       "Cannot read the base pack %s.", settings->BasePackPath().c_str());
        startupServices().BasePackMounted();
    }
    GetVersionString();
    loadPadLibrary();
    clockInit();
    loadKeyBindings();
    localRandSeedFromClock();   // cosmetic variation only

    ParseCommandLine(argc, argv);

    setScreenSize(screenWidth, screenHeight);
    if (settings != nullptr)
        setViewParameters(settings->gfxFOV, settings->gfxNearPlane, settings->gfxFarPlane);
    else
        setViewParameters(CEngineSettings::kDefaultFOV, CEngineSettings::kDefaultNearPlane,
                          CEngineSettings::kDefaultFarPlane);

    const int windowResult = CreateGameWindow();
    if (windowResult != 0) {
        osShowMessageBox(kProductName, "The game window could not be created.", MessageBoxIcon::error);
        return kExitStartupFailed;
    }
    createFrameVertexRing();
    createTextPools();
    initTextTags();
    navInit();
    setLanguage(0);
    engineInstallEventHandler();
    mouseMoved(0, 0);
    loadMaterialFile("defaultMaterial.mtl", false);
    RunBootScripts();
    consoleQueue("menucmd MP_LoadLoginBackdrop", 0.0f, nullptr, 0);
    startupServices().RequestVersion();

    // Every tick and paused frame of the game checks the memory.
    memoryStressSetEnabled(true);
    MessageLoop();

    // A map still loaded goes while everything it stands on is there: its
    // objects hold materials, models and textures of the caches the
    // shutdown frees, and its clear runs menucmd scripts.
    if (CGameAppBase* app = getGameApp(); app != nullptr && app->IsInGame())
        app->ClearMap(true);
    ClearMenuCmdScripts();
    engineShutdown();
    // What the data load set up (sound, decal types, the caches it filled)
    // went with the shutdown: a later run in this process loads it again.
    dataLoaded_ = false;
    startupModulesRelease();
    return 0;
}

void engineShutdown() {
    soundStop();
    removeAllMenu3DElements();   // they hold models and materials
    clearMenuList();        // menu items, materials and font pages hold textures: they go first
    clearDecalTypes();      // they hold materials
    clearModelCache();      // their meshes hold materials and buffers of the render layer
    clearMaterialCache();
    destroyFonts();
    clearTextureCache();
    destroyGameWindow();
    setWorldObjectRecords(nullptr);
    destroyRecordDatabase();
    netServices().LeaveGame();
}
