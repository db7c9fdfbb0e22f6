// What the player sees of the arena, in the program's own window on a
// private X server at 640 x 360: the view follows the player's craft from
// the first frame of the match. That first frame looks along the field: its
// log holds scene draws of the player's own fortress and of at least one
// outpost whose centres lie inside the frame's view volume, and the ground
// covers at least half of its pixels (open field, not the cliffs). Once the
// craft has come down onto the ground at its spawn and the camera has
// settled, the craft shows below the middle of the screen: nothing the
// level placed (its own fortress in the first place) stands between the
// eye and the craft. That shot is taken twice, the second time with the
// craft hidden, and the pixels that differ are the craft's. Then the craft is set down over the
// field's middle third and, once the camera has caught up, both outposts
// are in view and the ground still fills most of the frame; at the field's
// west and north edges the craft stays on the screen. Without a display the
// case skips.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "tests/support/drawnModels.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/programWindowTest.h"

namespace {

using program_window::Rgb;
using program_window::loadShot;

constexpr int kWidth  = 640;
constexpr int kHeight = 360;
constexpr int kSettleFrames = 90;   // the follow camera has caught up with a moved craft
constexpr int kLandedFrames = 240;  // the craft is down at its spawn, the camera settled
// Pixels of the 640 x 360 frame that must change when the landed craft is
// hidden: the craft in plain sight at its spawn changes some 650 of them;
// behind its fortress, a handful.
constexpr int kCraftPixelsSeen = 400;

// The arena's objects by their level ids (data/levels/Arena.lvl).
constexpr uint16_t kOwnFortressId   = 4;
constexpr uint16_t kOutpostNorthId  = 6;
constexpr uint16_t kOutpostSouthId  = 7;

// One object as a probed frame saw it.
struct SInView {
    std::string name;
    bool        drawn  = false;   // a scene draw of one of its models
    bool        inside = false;   // its centre inside the log's view volume
};

// One probed frame: where the craft was put (or the spawn), the shot, what
// the log held and where the craft showed.
struct SProbe {
    std::string          name;
    bool                 place = false;      // false: where the match put it
    int                  settle = 0;         // frames before the shot
    Vec3                 at = {0.0f, 0.0f, 0.0f};
    std::string          shot;
    std::string          hiddenShot;         // when set: the next frame again, the craft hidden
    uint32_t             start = 0, shotFrame = 0, hiddenFrame = 0;
    float                craftHeight = 0.0f; // the craft's position's z in the shot
    std::vector<SInView> seen;
    bool                 craftOnScreen = false;
    float                craftX = 0.0f, craftY = 0.0f;
    Vec3                 eye = {0.0f, 0.0f, 0.0f}, forward = {0.0f, 0.0f, 0.0f};
};

struct SRun : program_window::SRunEnd {
    int                 ticks = 0;
    size_t              current = 0;
    std::vector<SProbe> probes;
};

SRun* g_run = nullptr;

Vec3 centreOf(CPhysObj* object, float* radius = nullptr) {
    Vec4 sphere = {0.0f, 0.0f, 0.0f, 0.0f};
    object->GetWorldBoundingSphere(&sphere, &object->renderMatrix);
    if (radius != nullptr) *radius = sphere.w;
    if (sphere.w > 0.0f) return {sphere.x, sphere.y, sphere.z};
    return matTranslationOf(object->renderMatrix);
}

// Whether a sphere reaches into the scene view's volume as the log holds
// its matrices (row vectors: point x view x projection = clip, OpenGL's
// clip volume): its centre is nowhere further than its radius outside one
// of the six planes.
bool sphereInLoggedView(const renderer::CFrameLog& log, const Vec3& c, float radius) {
    for (const renderer::CLogView& view : log.views) {
        if (view.id != kViewScene) continue;
        // A full 4 x 4 product (the maths module's is affine only).
        Matrix4 m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) sum += view.view.m[4 * r + k] * view.proj.m[4 * k + c];
                m.m[4 * r + c] = sum;
            }
        const auto column = [&m](int j) { return Vec4{m.m[j], m.m[4 + j], m.m[8 + j], m.m[12 + j]}; };
        const Vec4 cw = column(3);
        for (int axis = 0; axis < 3; ++axis) {
            const Vec4 ca = column(axis);
            for (const float sign : {1.0f, -1.0f}) {
                // w - sign x clip[axis] >= 0 inside.
                const Vec4 p = {cw.x - sign * ca.x, cw.y - sign * ca.y, cw.z - sign * ca.z, cw.w - sign * ca.w};
                const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
                if (length <= 0.0f) return false;
                if ((p.x * c.x + p.y * c.y + p.z * c.z + p.w) / length < -radius) return false;
            }
        }
        return true;
    }
    return false;
}

// The object is in view when the log holds a scene draw of one of its
// models' meshes whose bounding sphere, placed by the draw's transform,
// reaches into the view volume.
void seeObject(SProbe& probe, const renderer::CFrameLog& log, const std::vector<drawn_models::CDrawnPart>& scene,
               const char* name, uint16_t id, const std::vector<const CModel*>& extra = {}) {
    SInView s;
    s.name = name;
    auto* object = dynamic_cast<CWorldObject*>(objectById(id));
    if (object != nullptr) {
        std::vector<const CModel*> models = extra;
        models.push_back(object->model);
        for (const CModel* model : models) {
            if (model == nullptr) continue;
            for (size_t m = 0; m < model->meshes.size(); ++m) {
                const uint64_t hash = drawn_models::vertexHashOf(model, m);
                const CMesh& mesh = *model->meshes[m];
                const bool hasSphere = mesh.sphere.w > 0.0f;
                const Vec3 local = hasSphere ? Vec3{mesh.sphere.x, mesh.sphere.y, mesh.sphere.z} : Vec3{0.0f, 0.0f, 0.0f};
                const float radius = hasSphere ? mesh.sphere.w : mesh.radius;
                for (const drawn_models::CDrawnPart& p : scene) {
                    if (hash == 0 || p.vertexBuffer != hash || p.transforms.empty()) continue;
                    s.drawn = true;
                    s.inside = s.inside || sphereInLoggedView(log, vec3TransformPoint(local, p.transform()), radius);
                }
            }
        }
    }
    probe.seen.push_back(s);
}

void collect(SProbe& probe) {
    const renderer::CFrameLog& log = renderer::lastFrameLog();
    const std::vector<drawn_models::CDrawnPart> scene = drawn_models::sceneParts(drawn_models::meshParts(log));
    std::vector<const CModel*> fortressParts;
    if (CFortress* fortress = fortressOfTeam(0))
        for (const auto& part : fortress->subModels) fortressParts.push_back(part.model);
    seeObject(probe, log, scene, "own fortress", kOwnFortressId, fortressParts);
    seeObject(probe, log, scene, "outpost north", kOutpostNorthId);
    seeObject(probe, log, scene, "outpost south", kOutpostSouthId);
    probe.eye = getView().eye;
    probe.forward = getView().forward[kCameraBasis];
    if (playerExists(0) && playerAt(0)->craft != nullptr) {
        probe.craftOnScreen = worldToScreen(centreOf(playerAt(0)->craft), probe.craftX, probe.craftY);
        probe.craftHeight = playerAt(0)->craft->Position().z;
    }
}

void finish(const std::string& failure) {
    program_window::endRun(*g_run, failure);
}

// Runs at the end of every tick (it queues itself again). Frames are
// counted by the render layer; a shot asked for now is of the frame being
// built, whose log and view the next tick reads.
void arenaViewStep(CConsoleArgs& /*args*/, CBaseObject* /*target*/) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    const bool playing = program_window::arenaMatchPlaying() && playerExists(0) && playerAt(0)->craft != nullptr;
    if (program_window::keepWaitingForArena(!playing, run.ticks, "arenaViewStep", finish)) return;
    if (run.current >= run.probes.size()) {
        finish("");
        return;
    }
    SProbe& probe = run.probes[run.current];
    CVarnTitan* craft = playerAt(0)->craft.Get();
    const uint32_t building = renderer::stats().frame;
    if (probe.start == 0) {
        probe.start = building;
        renderer::setRecording(true);
    }
    if (probe.shotFrame == 0) {
        if (probe.place) craft->SetPosition(probe.at);   // held there while the camera catches up
        if (building - probe.start >= static_cast<uint32_t>(probe.settle)) {
            renderer::saveScreenShot(probe.shot.c_str());
            probe.shotFrame = building;
        }
    } else if (probe.hiddenFrame == 0 && building > probe.shotFrame) {
        if (renderer::lastFrameLog().frame != probe.shotFrame) {
            finish("the log is not the shot frame's (" + probe.name + ")");
            return;
        }
        collect(probe);
        if (probe.hiddenShot.empty()) {
            ++run.current;
        } else {
            // The same view without the craft (held still, the camera settled).
            craft->flags |= kObjHidden;
            renderer::saveScreenShot(probe.hiddenShot.c_str());
            probe.hiddenFrame = building;
        }
    } else if (probe.hiddenFrame != 0 && building > probe.hiddenFrame) {
        craft->flags &= ~kObjHidden;
        ++run.current;
    }
    consoleQueue("arenaViewStep");
}

CConsoleRegistrar g_stepReg("arenaViewStep", arenaViewStep, false, "arenaViewStep: the arena view test's probe",
                            ConsoleGate::localOnly);

// Open ground: the grass's greens (lit, shaded or far), not the cliffs'
// greys and browns, the sky or the team colours.
bool isGround(const Rgb& c) {
    return c.g > c.r + 8 && c.g > c.b + 8;
}

// Pixels of two shots of one size that differ clearly (not by rounding).
int changedPixels(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    int changed = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int d = std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b);
        changed += d > 48 ? 1 : 0;
    }
    return changed;
}

int groundPercent(const std::vector<Rgb>& pixels) {
    if (pixels.empty()) return 0;
    size_t ground = 0;
    for (const Rgb& c : pixels) ground += isGround(c) ? 1 : 0;
    return static_cast<int>(100 * ground / pixels.size());
}

class ArenaView : public program_window::ProgramWindowTest {
protected:
    ArenaView() : ProgramWindowTest("arenaView") {}
    void TearDown() override {
        g_run = nullptr;
        ProgramWindowTest::TearDown();
    }
};

TEST_F(ArenaView, TheFollowCameraShowsTheFieldAheadOfTheCraft) {
    SRun run;
    // The spawn; the middle of the field a little to the own side (both
    // outposts ahead); the field's west end behind the own fortress and its
    // north edge (the camera's clamp holds the craft on the screen).
    const auto probe = [this](const char* name, const char* file, bool place, Vec3 at) {
        SProbe p;
        p.name = name;
        p.place = place;
        p.settle = place ? kSettleFrames : 0;
        p.at = at;
        p.shot = scratch_ + "/" + file;
        return p;
    };
    SProbe landed = probe("spawn, landed", "spawnLanded.png", false, {0.0f, 0.0f, 0.0f});
    landed.settle = kLandedFrames;
    landed.hiddenShot = scratch_ + "/spawnLandedHidden.png";
    run.probes = {probe("spawn", "spawn.png", false, {0.0f, 0.0f, 0.0f}), landed,
                  probe("mid-field", "midField.png", true, {-40.0f, 0.0f, 3.0f}),
                  probe("west edge", "westEdge.png", true, {-94.0f, 0.0f, 3.0f}),
                  probe("north edge", "northEdge.png", true, {-20.0f, 62.0f, 3.0f})};
    g_run = &run;
    consoleQueue("arenaViewStep");

    // Effects come and go at cosmetic random over the pixels counted.
    setParticlesEnabled(false);
    struct SParticlesBack {
        ~SParticlesBack() { setParticlesEnabled(true); }
    } particlesBack;

    ASSERT_EQ(runProgram(kWidth, kHeight), 0);
    ASSERT_TRUE(run.done) << "the window closed before the probe";
    ASSERT_EQ(run.failure, "");

    for (const SProbe& probe : run.probes) {
        SCOPED_TRACE(probe.name);
        int w = 0, h = 0;
        const std::vector<Rgb> pixels = loadShot(probe.shot, w, h);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        // The view looks east along the field, down at a shallow angle.
        EXPECT_GT(probe.forward.x, 0.9f) << probe.forward.x << " " << probe.forward.y << " " << probe.forward.z;
        EXPECT_LT(probe.forward.z, -0.1f);
        // The craft on the screen, clear of its edges.
        EXPECT_TRUE(probe.craftOnScreen);
        EXPECT_TRUE(probe.craftX > 0.1f * kWidth && probe.craftX < 0.9f * kWidth && probe.craftY > 0.1f * kHeight &&
                    probe.craftY < 0.9f * kHeight)
            << "the craft at " << probe.craftX << ", " << probe.craftY;
        ASSERT_EQ(probe.seen.size(), 3u);
        if (probe.name == "spawn") {
            EXPECT_GE(groundPercent(pixels), 50);
            EXPECT_TRUE(probe.seen[0].drawn && probe.seen[0].inside) << "the own fortress is not in view";
            EXPECT_TRUE((probe.seen[1].drawn && probe.seen[1].inside) || (probe.seen[2].drawn && probe.seen[2].inside))
                << "no outpost in view";
        } else if (probe.name == "spawn, landed") {
            EXPECT_LT(probe.craftHeight, 1.5f) << "the craft has not come down at its spawn";
            int hw = 0, hh = 0;
            const std::vector<Rgb> hidden = loadShot(probe.hiddenShot, hw, hh);
            ASSERT_EQ(hidden.size(), pixels.size());
            EXPECT_GE(changedPixels(pixels, hidden), kCraftPixelsSeen) << "the landed craft is hidden from the view";
            // In the middle of the screen or below it, the field ahead above.
            EXPECT_TRUE(probe.craftX > 0.3f * kWidth && probe.craftX < 0.7f * kWidth && probe.craftY >= 0.45f * kHeight)
                << "the craft at " << probe.craftX << ", " << probe.craftY;
            EXPECT_GE(groundPercent(pixels), 50);
        } else if (probe.name == "mid-field") {
            EXPECT_GE(groundPercent(pixels), 50);
            for (size_t i = 1; i < 3; ++i)
                EXPECT_TRUE(probe.seen[i].drawn && probe.seen[i].inside) << probe.seen[i].name << " not in view";
        }
    }
}

}  // namespace
