// The arena as the program shows it: the game runs in this process through
// the program's own start-up (the settings pointed at the build's packs) in
// a desktop window on a private X server at 640 x 360, quality "Medium"
// (shadow map, no glow). The start menu's Play loads the arena with the
// player at slot 0, and the view follows the player's craft: after 60
// frames the camera is behind and above it and the craft shows in its team
// colour where the view places it. Then the view is fixed above the arena
// by the free camera, 120 frames run and a screenshot is taken: for the
// ground, both fortresses and both crafts the pixel at the object's place
// on the screen has that model's colour (the ground's, or its side's team
// colour) and not the clear colour, and the frame's log holds a scene draw
// of each of those models and shadow draws. Then a bomb is dropped on open
// ground in that view: 150 frames later a second screenshot shows a blast
// mark where it struck, the ground there much darker than before. Without
// a display the case skips.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/app/tavoStartupServices.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/projEffects.h"
#include "game/units/shotSpawners.h"
#include "game/units/fortress.h"
#include "tests/support/drawnModels.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/testPacks.h"


namespace {

using program_window::Rgb;
using program_window::loadShot;

namespace fs = std::filesystem;

constexpr int   kWidth        = 640;
constexpr int   kHeight       = 360;
constexpr int   kFollowFrames = 60;          // the follow camera has settled behind the craft
constexpr int   kFrames       = 120;
constexpr float kViewPos[3]   = {0.0f, -120.0f, 90.0f};   // above the south edge, looking at the centre
constexpr float kViewDir[3]   = {0.0f, 120.0f, -90.0f};
constexpr int   kBlastFrames  = 150;         // the bomb has fallen and its mark is placed
constexpr float kBlastAt[2]   = {-25.0f, -40.0f};   // open ground in the fixed view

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

// The follow camera's frame, before the view is fixed.
struct SFollow {
    Vec3  eye = {0.0f, 0.0f, 0.0f};
    Vec3  forward = {0.0f, 0.0f, 0.0f};
    Vec3  craft = {0.0f, 0.0f, 0.0f};
    bool  onScreen = false;
    float x = 0.0f, y = 0.0f;
};

struct SRun : program_window::SRunEnd {
    int                 ticks = 0;
    uint32_t            followStart = 0;       // render layer frame numbers
    uint32_t            followShotFrame = 0;
    uint32_t            fixedStart = 0;
    uint32_t            shotFrame = 0;
    std::string         followShot;
    std::string         shot;
    SFollow             follow;
    renderer::CFrameLog log;
    std::vector<SSeen>  seen;
    // The bomb: where it was aimed (on the ground), when it fell, the
    // screenshot after it and the blast marks then drawn.
    std::string         blastShot;
    Vec3                blastAt = {0.0f, 0.0f, 0.0f};
    uint32_t            blastStart = 0;
    uint32_t            blastShotFrame = 0;
    bool                blastOnScreen = false;
    float               blastX = 0.0f, blastY = 0.0f;
    size_t              blastMarks = 0;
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

// A bomb of the player at slot 0, dropped from 12 units above open ground.
bool dropBombOnGround(SRun& run) {
    float ground = 0.0f;
    if (!probeSupportSeg({kBlastAt[0], kBlastAt[1], 10.0f}, &ground) || !playerExists(0)) return false;
    run.blastAt = {kBlastAt[0], kBlastAt[1], ground};
    return spawnBomb({kBlastAt[0], kBlastAt[1], ground + 12.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.0f},
                     playerAt(0)) != nullptr;
}

void finish(const std::string& failure) {
    program_window::endRun(*g_run, failure);
}

// Runs at the end of every tick (it queues itself again).
void drawnMatchStep(CConsoleArgs& /*args*/, CBaseObject* /*target*/) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    const bool playing = program_window::arenaMatchPlaying();
    if (program_window::keepWaitingForArena(!playing, run.ticks, "drawnMatchStep", finish)) return;
    // Frames are counted by the render layer: a slow machine skips drawing
    // some ticks' frames. A shot asked for now is of the frame being built;
    // the first tick after it reads that frame's log and view. First the
    // follow camera's frames, then the fixed view's.
    const uint32_t building = renderer::stats().frame;
    if (run.followStart == 0) {
        program_window::drawEveryTick();
        run.followStart = building;
    }
    if (run.followShotFrame == 0) {
        if (building - run.followStart >= static_cast<uint32_t>(kFollowFrames)) {
            renderer::saveScreenShot(run.followShot.c_str());
            run.followShotFrame = building;
        }
    } else if (run.fixedStart == 0) {
        if (building > run.followShotFrame) {
            SFollow& f = run.follow;
            f.eye = getView().eye;
            f.forward = getView().forward[kCameraBasis];
            if (playerExists(0) && playerAt(0)->craft != nullptr) {
                f.craft = matTranslationOf(playerAt(0)->craft->renderMatrix);
                f.onScreen = worldToScreen(centreOf(playerAt(0)->craft), f.x, f.y);
            }
            char line[128];
            consoleExecute("freecamera toggle");
            std::snprintf(line, sizeof(line), "freecamera setPos %g %g %g", kViewPos[0], kViewPos[1], kViewPos[2]);
            consoleExecute(line);
            std::snprintf(line, sizeof(line), "freecamera setDir %g %g %g", kViewDir[0], kViewDir[1], kViewDir[2]);
            consoleExecute(line);
            renderer::setRecording(true);
            run.fixedStart = building;
        }
    } else if (run.shotFrame == 0) {
        if (building - run.fixedStart >= static_cast<uint32_t>(kFrames)) {
            renderer::saveScreenShot(run.shot.c_str());
            run.shotFrame = building;
        }
    } else if (run.blastStart == 0) {
        if (building > run.shotFrame) {
            collect();
            if (run.log.frame != run.shotFrame) {
                finish("the log is not the shot frame's");
                return;
            }
            if (!dropBombOnGround(run)) {
                finish("no ground or no player to drop the bomb");
                return;
            }
            run.blastStart = building;
        }
    } else if (run.blastShotFrame == 0) {
        if (building - run.blastStart >= static_cast<uint32_t>(kBlastFrames)) {
            renderer::saveScreenShot(run.blastShot.c_str());
            run.blastShotFrame = building;
            run.blastOnScreen = worldToScreen(run.blastAt, run.blastX, run.blastY);
            if (const CDecalType* marks = findDecalType(defaultBlastDecalType()))
                run.blastMarks = marks->drawList.size();
        }
    } else if (building > run.blastShotFrame) {
        finish("");
        return;
    }
    consoleQueue("drawnMatchStep");
}

CConsoleRegistrar g_stepReg("drawnMatchStep", drawnMatchStep, false, "drawnMatchStep: the drawn match test's probe",
                            ConsoleGate::localOnly);

// The look a pixel has: the team colours are blue and red (shaded parts
// too), the arena's ground grass green.
bool hasLook(const Rgb& c, Look look) {
    switch (look) {
        case Look::team0: return c.b > c.r + 15 && c.b > c.g;
        case Look::team1: return c.r > c.b + 15 && c.r > c.g + 15;
        case Look::ground: return c.g > c.r + 10 && c.g > c.b + 20;
    }
    return false;
}

class DrawnMatch : public program_window::ProgramWindowTest {
protected:
    DrawnMatch() : ProgramWindowTest("drawnMatch") {}
    void TearDown() override {
        g_run = nullptr;
        ProgramWindowTest::TearDown();
    }
};

TEST_F(DrawnMatch, TheArenaIsDrawnWithItsModelsWhereTheViewPlacesThem) {
    SRun run;
    run.shot = scratch_ + "/arena.png";
    run.followShot = scratch_ + "/follow.png";
    run.blastShot = scratch_ + "/blast.png";
    g_run = &run;
    consoleQueue("drawnMatchStep");

    // Smoke and muzzle effects come and go at cosmetic random and would
    // cover the probed pixels now and then; this case is about the models
    // and the blast mark (the effects have their own drawn test).
    setParticlesEnabled(false);
    struct SParticlesBack {
        ~SParticlesBack() { setParticlesEnabled(true); }
    } particlesBack;

    // The program's start-up, with the settings reading the build's packs.
    ASSERT_EQ(runProgram(), 0);
    ASSERT_TRUE(run.done) << "the window closed before the probe";
    ASSERT_EQ(run.failure, "");

    // The follow camera: above and behind the player's craft (the arena's
    // level camera looks east, along the field), looking at it, and the
    // craft in the team colour where the view places it.
    {
        SCOPED_TRACE("follow camera");
        const SFollow& f = run.follow;
        EXPECT_LT(f.eye.x, f.craft.x - 5.0f);
        EXPECT_GT(f.eye.z, f.craft.z + 3.0f);
        EXPECT_GT(vec3Dot(vec3Normalized(f.craft - f.eye), f.forward), 0.98f);
        ASSERT_TRUE(f.onScreen);
        int w = 0, h = 0;
        const std::vector<Rgb> pixels = loadShot(run.followShot, w, h);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        const int x = static_cast<int>(f.x), y = static_cast<int>(f.y);
        ASSERT_TRUE(x >= kWidth / 4 && x < 3 * kWidth / 4 && y >= kHeight / 3 && y < kHeight) << f.x << ", " << f.y;
        // Close up the craft covers many pixels: most of those around the
        // probe have its team colour.
        int team = 0, all = 0;
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px < 0 || px >= w || py < 0 || py >= h) continue;
                ++all;
                if (hasLook(pixels[static_cast<size_t>(py) * w + px], Look::team0)) ++team;
            }
        EXPECT_GT(2 * team, all) << team << " of " << all << " pixels around " << x << ", " << y;
    }

    // The fixed view's frame: drawn at the requested size, with the shadow
    // pass.
    EXPECT_EQ(run.log.width, static_cast<uint32_t>(kWidth));
    EXPECT_EQ(run.log.height, static_cast<uint32_t>(kHeight));
    const std::vector<drawn_models::CDrawnPart> parts = drawn_models::meshParts(run.log);
    EXPECT_FALSE(drawn_models::inView(parts, kViewShadow).empty()) << "no shadow draws on view 1";

    int w = 0, h = 0;
    const std::vector<Rgb> pixels = loadShot(run.shot, w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; };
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
        // The object's centre can fall on a dark detail of a small, distant
        // model (or a unit passing in front): one pixel of the model's look
        // within two pixels of it is enough.
        bool looks = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && px < w && py >= 0 && py < h) looks = looks || hasLook(at(px, py), s.look);
            }
        EXPECT_TRUE(looks) << "pixel (" << c.r << ", " << c.g << ", " << c.b << ") at " << x << ", " << y;
        EXPECT_FALSE(std::abs(c.r - clear.r) <= 3 && std::abs(c.g - clear.g) <= 3 && std::abs(c.b - clear.b) <= 3)
            << "the clear colour at " << x << ", " << y;
        bool drawn = false;
        for (const drawn_models::CDrawnPart& p : drawn_models::sceneParts(parts))
            for (const uint64_t hash : s.vertexHashes) drawn = drawn || p.vertexBuffer == hash;
        EXPECT_TRUE(drawn) << "no scene draw of the model";
    }

    // The bomb's mark: drawn, and the ground where the bomb struck much
    // darker than in the shot before it.
    {
        SCOPED_TRACE("blast mark");
        EXPECT_GE(run.blastMarks, 1u) << "no blast mark drawn";
        ASSERT_TRUE(run.blastOnScreen);
        int bw = 0, bh = 0;
        const std::vector<Rgb> after = loadShot(run.blastShot, bw, bh);
        ASSERT_EQ(bw, kWidth);
        ASSERT_EQ(bh, kHeight);
        const int x = static_cast<int>(run.blastX), y = static_cast<int>(run.blastY);
        ASSERT_TRUE(x >= 3 && x < w - 3 && y >= 3 && y < h - 3) << run.blastX << ", " << run.blastY;
        ASSERT_TRUE(hasLook(at(x, y), Look::ground)) << "the bomb's spot was open ground before";
        const auto brightness = [&](const std::vector<Rgb>& shot) {
            int sum = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const Rgb& c = shot[static_cast<size_t>(y + dy) * w + x + dx];
                    sum += c.r + c.g + c.b;
                }
            return sum;
        };
        const int before = brightness(pixels), now = brightness(after);
        EXPECT_LT(now * 10, before * 7) << "brightness " << now << " after, " << before << " before, at " << x
                                        << ", " << y;
    }
}

}  // namespace
