// Effects in the arena as the program shows them: the game runs in this
// process through the program's own start-up in a desktop window on a
// private X server at 640 x 360. Once the arena plays, the view is fixed
// above its south edge by the free camera and a first screenshot is taken.
// Then a bomb is dropped on open ground and the fortress of team 0 wears
// down past its "D72" and "D48" marks (its state controller's "pfx" lines
// put smoke on the node at the top of its tower); 150 frames later a
// second screenshot shows the blast mark, the ground there much darker than
// before, and dark smoke over the tower's node. Then smoke, a trail swept
// across the view and bursts of sparks are made between the camera and the
// arena by "pfx worldspawn" lines and a moving trail emitter; 40 frames on
// a third screenshot shows each in its own colour where the view places it.
// Pixels are judged by colour in a region, against the same region of the
// shot before. Without a display the case skips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/projEffects.h"
#include "game/units/shotSpawners.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/programWindowTest.h"
#include "tests/support/testPacks.h"

namespace {

using program_window::Rgb;
using program_window::loadShot;

constexpr int   kWidth         = 640;
constexpr int   kHeight        = 360;
constexpr int   kSettleFrames  = 30;
constexpr int   kBlastFrames   = 150;        // the bomb has fallen, its mark is placed, the smoke risen
constexpr int   kEffectFrames  = 40;
constexpr float kBlastAt[2]    = {-25.0f, -40.0f};   // open ground in the fixed view
// The fixed view: from above the south edge towards the centre. Its
// forward axis is (0, 0.8, -0.6), its right axis +X.
constexpr float kViewPos[3]    = {0.0f, -120.0f, 90.0f};
constexpr float kViewDir[3]    = {0.0f, 120.0f, -90.0f};
// The effects of the third shot, between the camera and the arena (the
// view's up axis is (0, 0.6, 0.8)): smoke 60 units ahead and to the left,
// sparks 30 ahead, to the right and up, the trail 45 ahead and down, swept
// from left to right, so that none covers another.
const Vec3 kSmokeAt  = {-12.0f, -72.0f, 54.0f};
const Vec3 kSparksAt = {6.0f, -93.6f, 75.2f};
const Vec3 kTrailAt  = {0.0f, -87.6f, 58.2f};
constexpr float kTrailSweep = 20.0f;          // units per second along +X
constexpr int   kSparkEvery = 2;              // frames between two bursts

struct SProbe {
    bool  onScreen = false;
    float x = 0.0f, y = 0.0f;
};

struct SRun : program_window::SRunEnd {
    int         ticks = 0;
    bool        fixed = false;                   // the free camera is held (frame 0 is a frame too)
    uint32_t    fixedStart = 0;
    uint32_t    beforeFrame = 0;
    uint32_t    blastStart = 0;
    uint32_t    blastShotFrame = 0;
    uint32_t    effectsStart = 0;
    uint32_t    effectsShotFrame = 0;
    std::string before, blast, effects;
    Vec3        blastAt = {0.0f, 0.0f, 0.0f};
    Vec3        smokeNode = {0.0f, 0.0f, 0.0f};   // the tower's node, where the fortress smokes
    size_t      blastMarks = 0;
    size_t      fortressSmokes = 0;              // emitters riding the fortress's node
    SProbe      blastProbe, smokeNodeProbe, smokeProbe, sparksProbe, trailProbe;
    CParticleEmitter* trail = nullptr;
    float       trailX = -10.0f;
};

SRun* g_run = nullptr;

void finish(const std::string& failure) {
    g_run->trail = nullptr;
    program_window::endRun(*g_run, failure);
}

SProbe probe(const Vec3& at) {
    SProbe p;
    p.onScreen = worldToScreen(at, p.x, p.y);
    return p;
}

// The top of the fortress's tower in the world, from its model's node.
bool towerNode(CFortress* fortress, Vec3& out) {
    CModelInstance* instance = fortress != nullptr ? fortress->GetModelInstance() : nullptr;
    const ModelNode* node = instance != nullptr ? instance->FindNode(nameHash("bone_platform")) : nullptr;
    if (node == nullptr) return false;
    out = vec3TransformPoint(matTranslationOf(node->world), fortress->renderMatrix);
    return true;
}

bool startBlastAndSmoke(SRun& run) {
    float ground = 0.0f;
    if (!probeSupportSeg({kBlastAt[0], kBlastAt[1], 10.0f}, &ground) || !playerExists(0)) return false;
    run.blastAt = {kBlastAt[0], kBlastAt[1], ground};
    if (spawnBomb({kBlastAt[0], kBlastAt[1], ground + 12.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.0f},
                  playerAt(0)) == nullptr)
        return false;
    CFortress* fortress = fortressOfTeam(0);
    if (!towerNode(fortress, run.smokeNode)) return false;
    // The fortress wears down past two of its marks: its controller's lines
    // run as they do for a hit.
    fortress->Trigger("D72", nullptr);
    fortress->Trigger("D48", nullptr);
    for (CParticleEmitter* e : liveParticleEmitters())
        if (e->owner == fortress && e->node != nullptr) ++run.fortressSmokes;
    return true;
}

// The trail moves with the drawn frames (a slow machine runs several ticks
// in one frame), so its place at the shot does not depend on the speed.
void stepTrail(SRun& run, uint32_t framesSinceStart) {
    if (run.trail == nullptr) return;
    run.trailX = -10.0f + kTrailSweep / 60.0f * static_cast<float>(framesSinceStart);
    run.trail->SetPosition({kTrailAt.x + run.trailX, kTrailAt.y, kTrailAt.z});
}

void sparksBurst() {
    char line[128];
    std::snprintf(line, sizeof(line), "pfx worldspawn Sparks %g %g %g", kSparksAt.x, kSparksAt.y, kSparksAt.z);
    consoleExecute(line);
}

// Runs at the end of every tick (it queues itself again).
void drawnEffectsStep(CConsoleArgs& /*args*/, CBaseObject* /*target*/) {
    if (g_run == nullptr || g_run->done) return;
    SRun& run = *g_run;
    ++run.ticks;
    if (program_window::keepWaitingForArena(!program_window::arenaMatchPlaying(), run.ticks, "drawnEffectsStep", finish)) return;
    const uint32_t building = renderer::stats().frame;
    if (!run.fixed) {
        program_window::drawEveryTick();
        char line[128];
        consoleExecute("freecamera toggle");
        std::snprintf(line, sizeof(line), "freecamera setPos %g %g %g", kViewPos[0], kViewPos[1], kViewPos[2]);
        consoleExecute(line);
        std::snprintf(line, sizeof(line), "freecamera setDir %g %g %g", kViewDir[0], kViewDir[1], kViewDir[2]);
        consoleExecute(line);
        run.fixed = true;
        run.fixedStart = building;
    } else if (run.beforeFrame == 0) {
        if (building - run.fixedStart >= static_cast<uint32_t>(kSettleFrames)) {
            renderer::saveScreenShot(run.before.c_str());
            run.beforeFrame = building;
        }
    } else if (run.blastStart == 0) {
        if (building > run.beforeFrame) {
            if (!startBlastAndSmoke(run)) {
                finish("no ground, player or fortress node for the blast and the smoke");
                return;
            }
            run.blastStart = building;
        }
    } else if (run.blastShotFrame == 0) {
        if (building - run.blastStart >= static_cast<uint32_t>(kBlastFrames)) {
            renderer::saveScreenShot(run.blast.c_str());
            run.blastShotFrame = building;
            run.blastProbe = probe(run.blastAt);
            run.smokeNodeProbe = probe(run.smokeNode + Vec3{0.0f, 0.0f, 2.0f});
            if (const CDecalType* marks = findDecalType(defaultBlastDecalType()))
                run.blastMarks = marks->drawList.size();
        }
    } else if (run.effectsStart == 0) {
        if (building > run.blastShotFrame) {
            char line[128];
            std::snprintf(line, sizeof(line), "pfx worldspawn Smoke %g %g %g", kSmokeAt.x, kSmokeAt.y, kSmokeAt.z);
            consoleExecute(line);
            run.trail = createParticleEmitterByName("Missile_Trail");
            if (run.trail == nullptr) {
                finish("no trail record");
                return;
            }
            stepTrail(run, 0);
            sparksBurst();
            run.effectsStart = building;
        }
    } else if (run.effectsShotFrame == 0) {
        const uint32_t since = building - run.effectsStart;
        stepTrail(run, since);
        if (since % kSparkEvery == 0) sparksBurst();
        if (since >= static_cast<uint32_t>(kEffectFrames)) {
            renderer::saveScreenShot(run.effects.c_str());
            run.effectsShotFrame = building;
            run.smokeProbe = probe(kSmokeAt + Vec3{0.0f, 0.0f, 1.5f});
            run.sparksProbe = probe(kSparksAt);
            run.trailProbe = probe({kTrailAt.x + run.trailX - 3.0f, kTrailAt.y, kTrailAt.z});
        }
    } else if (building > run.effectsShotFrame) {
        finish("");
        return;
    } else {
        // The ticks of the shot's own frame keep the effects going: on a
        // slow machine a frame runs many ticks, and short-lived sparks made
        // only in the frames before would be gone when it is drawn.
        const uint32_t since = building - run.effectsStart;
        stepTrail(run, since);
        if (since % kSparkEvery == 0) sparksBurst();
    }
    consoleQueue("drawnEffectsStep");
}

CConsoleRegistrar g_stepReg("drawnEffectsStep", drawnEffectsStep, false,
                            "drawnEffectsStep: the drawn effects test's probe", ConsoleGate::localOnly);

// Looks of a pixel against the same pixel of the shot before, with room
// for blending over the green ground: smoke turns it grey (light or dark),
// the pale trail lifts its blue and its brightness, sparks make it glare.
int sum(const Rgb& c) { return c.r + c.g + c.b; }
int distance(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
bool greyish(const Rgb& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 28; }
bool isSmoke(const Rgb& now, const Rgb& was) { return greyish(now) && distance(now, was) > 40; }
bool isTrail(const Rgb& now, const Rgb& was) { return now.b - was.b > 30 && sum(now) - sum(was) > 60; }
bool isSpark(const Rgb& now, const Rgb& was) { return sum(now) > 450 && sum(now) - sum(was) > 150; }

// Pixels in a box around the probe that have the look against the shot
// before.
int countLook(const std::vector<Rgb>& now, const std::vector<Rgb>& was, const SProbe& p, int half,
              bool (*look)(const Rgb&, const Rgb&)) {
    const int cx = static_cast<int>(p.x), cy = static_cast<int>(p.y);
    int n = 0;
    for (int y = std::max(cy - half, 0); y <= std::min(cy + half, kHeight - 1); ++y)
        for (int x = std::max(cx - half, 0); x <= std::min(cx + half, kWidth - 1); ++x) {
            const size_t i = static_cast<size_t>(y) * kWidth + x;
            if (look(now[i], was[i])) ++n;
        }
    return n;
}

class DrawnEffects : public program_window::ProgramWindowTest {
protected:
    DrawnEffects() : ProgramWindowTest("drawnEffects") {}
    void TearDown() override {
        g_run = nullptr;
        ProgramWindowTest::TearDown();
    }
};

TEST_F(DrawnEffects, BlastMarkFortressSmokeTrailAndSparksOverTheArena) {
    SRun run;
    run.before = scratch_ + "/before.png";
    run.blast = scratch_ + "/blast.png";
    run.effects = scratch_ + "/effects.png";
    g_run = &run;
    consoleQueue("drawnEffectsStep");

    ASSERT_EQ(runProgram(), 0);
    ASSERT_TRUE(run.done) << "the window closed before the probe";
    ASSERT_EQ(run.failure, "");

    int w = 0, h = 0;
    const std::vector<Rgb> before = loadShot(run.before, w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    const std::vector<Rgb> blast = loadShot(run.blast, w, h);
    ASSERT_EQ(w, kWidth);
    const std::vector<Rgb> effects = loadShot(run.effects, w, h);
    ASSERT_EQ(w, kWidth);

    // The blast mark: drawn, and the ground where the bomb struck much
    // darker than before.
    {
        SCOPED_TRACE("blast mark");
        EXPECT_GE(run.blastMarks, 1u);
        ASSERT_TRUE(run.blastProbe.onScreen);
        const int x = static_cast<int>(run.blastProbe.x), y = static_cast<int>(run.blastProbe.y);
        ASSERT_TRUE(x >= 3 && x < w - 3 && y >= 3 && y < h - 3) << x << ", " << y;
        const auto brightness = [&](const std::vector<Rgb>& shot) {
            int sum = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const Rgb& c = shot[static_cast<size_t>(y + dy) * w + x + dx];
                    sum += c.r + c.g + c.b;
                }
            return sum;
        };
        EXPECT_LT(brightness(blast) * 10, brightness(before) * 7);
    }
    // The fortress's smoke: two emitters on its node, and smoke over the
    // tower where there was none.
    {
        SCOPED_TRACE("fortress smoke");
        EXPECT_EQ(run.fortressSmokes, 2u) << "the D72 and D48 lines each put one emitter on the node";
        ASSERT_TRUE(run.smokeNodeProbe.onScreen);
        EXPECT_GE(countLook(blast, before, run.smokeNodeProbe, 14, isSmoke), 20)
            << "at " << run.smokeNodeProbe.x << ", " << run.smokeNodeProbe.y;
    }
    // Smoke, the trail and the sparks, each in its colour where it is.
    const struct {
        const char*   what;
        const SProbe& at;
        int           half;
        bool (*look)(const Rgb&, const Rgb&);
        int           least;
    } looks[] = {
        {"smoke", run.smokeProbe, 16, isSmoke, 20},
        {"trail", run.trailProbe, 12, isTrail, 8},
        {"sparks", run.sparksProbe, 30, isSpark, 3},
    };
    for (const auto& l : looks) {
        SCOPED_TRACE(l.what);
        ASSERT_TRUE(l.at.onScreen);
        EXPECT_GE(countLook(effects, blast, l.at, l.half, l.look), l.least) << "at " << l.at.x << ", " << l.at.y;
    }
}

}  // namespace
