// The arena as the program shows it: the game runs in this process through
// the program's own start-up (the settings pointed at the build's packs) in
// a desktop window on a private X server at 640 x 360, quality "Medium"
// (shadow map, no glow). The game data's boot loads the arena with the
// player at slot 0; the view is fixed above the arena by the free camera,
// 120 frames run and a screenshot is taken. For the ground, both
// fortresses and both crafts the pixel at the object's place on the screen
// has that model's colour (the ground's, or its side's team colour) and
// not the clear colour, and the frame's log holds a scene draw of each of
// those models and shadow draws. Without a display the case skips.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/loop/tavoEngineApp.h"
#include "TavoEngine/core/loop/tavoGameWindow.h"
#include "TavoEngine/core/loop/tavoStartupServices.h"
#include "TavoEngine/core/tavoSettings.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "tests/support/drawnModels.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/testPacks.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

constexpr int   kWidth        = 640;
constexpr int   kHeight       = 360;
constexpr int   kFrames       = 120;
constexpr int   kLoadTickLimit = 60 * 60;   // ticks to wait for the arena before giving up
constexpr float kViewPos[3]   = {0.0f, -120.0f, 90.0f};   // above the south edge, looking at the centre
constexpr float kViewDir[3]   = {0.0f, 120.0f, -90.0f};

enum class Look { ground, team0, team1 };

// What the run saw of one object in the probed frame.
struct SSeen {
    std::string           name;
    Look                  look = Look::ground;
    bool                  found = false;
    bool                  onScreen = false;
    float                 x = 0.0f, y = 0.0f;
    std::vector<uint64_t> vertexHashes;   // of every mesh of the object's models
};

struct SRun {
    int                 ticks = 0;
    int                 matchFrames = 0;
    std::string         failure;
    std::string         shot;
    renderer::CFrameLog log;
    std::vector<SSeen>  seen;
    bool                done = false;
};

SRun* g_run = nullptr;

void addModelHashes(const CModel* model, std::vector<uint64_t>& out) {
    if (model == nullptr) return;
    for (size_t m = 0; m < model->meshes.size(); ++m)
        if (const uint64_t h = drawn_models::vertexHashOf(model, m)) out.push_back(h);
}

// Where the object is: its bounding sphere's centre, or its place.
Vec3 centreOf(CPhysObj* object) {
    Vec4 sphere = {0.0f, 0.0f, 0.0f, 0.0f};
    object->GetWorldBoundingSphere(&sphere, &object->renderMatrix);
    if (sphere.w > 0.0f) return {sphere.x, sphere.y, sphere.z};
    return matTranslationOf(object->renderMatrix);
}

void see(const std::string& name, Look look, CPhysObj* object, const std::vector<const CModel*>& models) {
    SSeen s;
    s.name = name;
    s.look = look;
    if (object != nullptr) {
        s.found = true;
        s.onScreen = worldToScreen(centreOf(object), s.x, s.y);
        for (const CModel* model : models) addModelHashes(model, s.vertexHashes);
    }
    g_run->seen.push_back(s);
}

void collect() {
    SRun& run = *g_run;
    run.log = renderer::lastFrameLog();
    auto* ground = dynamic_cast<CWorldObject*>(objectById(1));
    see("ground", Look::ground, ground, {ground != nullptr ? ground->model : nullptr});
    for (int team = 0; team < 2; ++team) {
        CFortress* fortress = fortressOfTeam(team);
        std::vector<const CModel*> models;
        if (fortress != nullptr) {
            models.push_back(fortress->model);
            for (const auto& part : fortress->subModels) models.push_back(part.model);
        }
        see("fortress " + std::to_string(team), team == 0 ? Look::team0 : Look::team1, fortress, models);
    }
    for (int slot = 0; slot < 2; ++slot) {
        CVarnTitan* craft = playerExists(slot) ? playerAt(slot)->craft.Get() : nullptr;
        std::vector<const CModel*> models;
        if (craft != nullptr) models = {craft->airModel, craft->groundModel};
        see("craft " + std::to_string(slot), slot == 0 ? Look::team0 : Look::team1, craft, models);
    }
}

void finish(const std::string& failure) {
    g_run->failure = failure;
    g_run->done = true;
    OsWindowEvent close;
    close.kind = OsEventKind::close;
    gameWindowProc(close);
}

// Runs at the end of every tick (it queues itself again).
void drawnMatchStep(CConsoleArgs& /*args*/, CBaseObject* /*target*/) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    const bool playing = inGame && inRealMatch && !loadingMap && getCurrentMapName() == "Arena.lvl";
    if (!playing) {
        if (run.ticks > kLoadTickLimit) {
            finish("the arena did not start within a minute of play");
            return;
        }
        consoleQueue("drawnMatchStep");
        return;
    }
    if (run.matchFrames == 0) {
        char line[128];
        consoleExecute("freecamera toggle");
        std::snprintf(line, sizeof(line), "freecamera setPos %g %g %g", kViewPos[0], kViewPos[1], kViewPos[2]);
        consoleExecute(line);
        std::snprintf(line, sizeof(line), "freecamera setDir %g %g %g", kViewDir[0], kViewDir[1], kViewDir[2]);
        consoleExecute(line);
        renderer::setRecording(true);
    }
    ++run.matchFrames;
    // This tick's frame is drawn after the line: the shot is of frame
    // kFrames, and the next tick reads that frame's log and view.
    if (run.matchFrames == kFrames) {
        renderer::saveScreenShot(run.shot.c_str());
    } else if (run.matchFrames > kFrames) {
        collect();
        finish("");
        return;
    }
    consoleQueue("drawnMatchStep");
}

CConsoleRegistrar g_stepReg("drawnMatchStep", drawnMatchStep, false, "drawnMatchStep: the drawn match test's probe",
                            ConsoleGate::localOnly);

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The look a pixel has: the team colours are blue and red, the arena's
// ground a dull green-brown.
bool hasLook(const Rgb& c, Look look) {
    switch (look) {
        case Look::team0: return c.b > c.r + 25 && c.b > c.g;
        case Look::team1: return c.r > c.b + 25 && c.r > c.g + 15;
        case Look::ground: return c.g >= c.b && c.r >= c.b && c.r + c.g + c.b > 90;
    }
    return false;
}

class DrawnMatch : public testing::Test {
protected:
    void SetUp() override {
        driver_ = std::getenv("SDL_VIDEODRIVER") != nullptr ? std::getenv("SDL_VIDEODRIVER") : "";
        if (privateDisplay()) unsetenv("SDL_VIDEODRIVER");
        if (!osDisplayAvailable()) GTEST_SKIP() << "no display (install xvfb to run the OpenGL tests)";
        for (const char* name : {"varnBase.tpk", "varn.tpk"})
            if (!fs::exists(fs::path(QUORVEL_BINARY_DIR) / name)) GTEST_SKIP() << name << " not built";
        scratch_ = test_packs::scratchFolder("drawnMatch");
        setenv("MESA_SHADER_CACHE_DIR", (scratch_ + "/mesa").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (scratch_ + "/xdg").c_str(), 1);
        osSetProgramFolder((scratch_ + "/prog").c_str());
        osSetUserDataFolder((scratch_ + "/user").c_str());
    }
    void TearDown() override {
        g_run = nullptr;
        osSetProgramFolder(nullptr);
        osSetUserDataFolder(nullptr);
        if (!driver_.empty()) setenv("SDL_VIDEODRIVER", driver_.c_str(), 1);
    }

    std::string scratch_;
    std::string driver_;
};

TEST_F(DrawnMatch, TheArenaIsDrawnWithItsModelsWhereTheViewPlacesThem) {
    SRun run;
    run.shot = scratch_ + "/arena.png";
    g_run = &run;
    consoleQueue("drawnMatchStep");

    // The program's start-up, with the settings reading the build's packs.
    const char* argv[] = {"quorvel", "/res", "640", "360", "/gfx", "Medium", "/nosound"};
    const int argc = static_cast<int>(sizeof(argv) / sizeof(argv[0]));
    startupServices().PrepareGameTables();
    auto* settings = new CGameSettings();   // like the program's: kept to the end
    settings->SetBaseFolder(QUORVEL_BINARY_DIR);
    CGameApp& app = theGameApp();
    app.ParseCommandLine(argc, argv);
    ASSERT_EQ(app.Run(argc, argv, settings), 0);
    ASSERT_TRUE(run.done) << "the window closed before the probe";
    ASSERT_EQ(run.failure, "");

    // The frame: drawn at the requested size, with the shadow pass.
    EXPECT_EQ(run.log.width, static_cast<uint32_t>(kWidth));
    EXPECT_EQ(run.log.height, static_cast<uint32_t>(kHeight));
    const std::vector<drawn_models::CDrawnPart> parts = drawn_models::meshParts(run.log);
    EXPECT_FALSE(drawn_models::inView(parts, kViewShadow).empty()) << "no shadow draws on view 1";

    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(run.shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr) << run.shot;
    std::unique_ptr<stbi_uc, void (*)(void*)> keep(pixels, stbi_image_free);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    const auto at = [&](int x, int y) {
        const stbi_uc* p = pixels + (static_cast<size_t>(y) * w + x) * 3;
        return Rgb{p[0], p[1], p[2]};
    };
    // The clear colour: the first view's, as the log holds it.
    Rgb clear;
    for (const renderer::CLogView& view : run.log.views)
        if (view.id == kViewScene && (view.clearFlags & renderer::kClearColor) != 0)
            clear = Rgb{static_cast<int>((view.clearRgba >> 24) & 0xFF), static_cast<int>((view.clearRgba >> 16) & 0xFF),
                        static_cast<int>((view.clearRgba >> 8) & 0xFF)};

    ASSERT_EQ(run.seen.size(), 5u);
    for (const SSeen& s : run.seen) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(s.found);
        ASSERT_FALSE(s.vertexHashes.empty()) << "no model buffers";
        ASSERT_TRUE(s.onScreen);
        const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
        ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << s.x << ", " << s.y;
        const Rgb c = at(x, y);
        EXPECT_TRUE(hasLook(c, s.look)) << "pixel (" << c.r << ", " << c.g << ", " << c.b << ") at " << x << ", " << y;
        EXPECT_FALSE(std::abs(c.r - clear.r) <= 3 && std::abs(c.g - clear.g) <= 3 && std::abs(c.b - clear.b) <= 3)
            << "the clear colour at " << x << ", " << y;
        bool drawn = false;
        for (const drawn_models::CDrawnPart& p : drawn_models::sceneParts(parts))
            for (const uint64_t hash : s.vertexHashes) drawn = drawn || p.vertexBuffer == hash;
        EXPECT_TRUE(drawn) << "no scene draw of the model";
    }
}

}  // namespace
