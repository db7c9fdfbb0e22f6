// The game's particle effects on the OpenGL back end, in a desktop window
// on a private X server (tests/support/privateDisplay.h): smoke, a missile
// trail and sparks from the game's own records, materials and textures,
// updated and drawn for a few frames and read back from a screenshot.
// Without a display the case skips.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/gfx/tavoParticleDefs.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "tests/support/glWindowTest.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

using namespace renderer;

constexpr int kW = 320;
constexpr int kH = 180;

class ParticleGl : public CGlWindowTest {
protected:
    void SetUp() override {
        const std::string why = OpenDisplay("tavoParticleGl_");
        if (!why.empty()) GTEST_SKIP() << why;
        unmountAllPacks();
        ASSERT_TRUE(mountPack(BasePack().c_str())) << lastFileError();
        coreMaterialCacheResetForTest();
        clearMaterialCache();
        viewResetForTest();
        ASSERT_NO_FATAL_FAILURE(StartFrontEndOnGl(kW, kH));
        clearParticleEmitters();
        particleDefinitionsResetForTest();
        recordSetBaseFolder("data/gameScripts");
        loadParticleDefinitions();
        resetLocalRandomForTest();
    }

    void TearDown() override {
        clearParticleEmitters();
        particleDefinitionsResetForTest();
        recordSetBaseFolder("");
        viewResetForTest();
        StopFrontEnd();
        CloseDisplay();
        frameCounter = 0;
    }
};

TEST_F(ParticleGl, SmokeTrailAndSparksShowTheirParticles) {
    // Seen from above: the billboards face up, and the scene view shows
    // world x -8..8 and y -4.5..4.5.
    buildView(40.0f, getAspectRatio(), {0.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
              {0.0f, 0.0f, 0.0f});
    const Matrix4 world = matOrtho(-8.0f, 8.0f, -4.5f, 4.5f, -100.0f, 100.0f);

    CParticleEmitter* smoke  = createParticleEmitterByName("Smoke");
    CParticleEmitter* trail  = createParticleEmitterByName("Missile_Trail");
    CParticleEmitter* sparks = createParticleEmitterByName("Sparks");
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(trail, nullptr);
    ASSERT_NE(sparks, nullptr);
    ASSERT_NE(trail->material, nullptr) << "the trail's material";
    smoke->SetPosition({-5.0f, 0.0f, 0.0f});
    sparks->SetPosition({5.0f, 0.0f, 0.0f});

    const std::string path = (scratch_ / "particles.png").string();
    const int frames = 24;
    for (int f = 0; f < frames; ++f) {
        // The trail's head flies up through the middle of the picture.
        trail->SetPosition({-1.0f + 0.1f * f, -3.0f + 0.25f * f, 0.0f});
        setViewClear(0, kClearColor | kClearDepth, 0x000000FF);
        submit(0);
        setViewTransform(kParticleDrawView, nullptr, &world);
        ++frameCounter;
        updateParticleEmitters(1.0f / 60.0f);
        if (f == frames - 1) saveScreenShot(path.c_str());
        frame();
    }

    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr) << path;
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    // Lit pixels in each third of the picture.
    auto litIn = [&](int x0, int x1) {
        int lit = 0;
        for (int y = 0; y < h; ++y)
            for (int x = x0; x < x1; ++x) {
                const stbi_uc* p = pixels + (static_cast<size_t>(y) * w + x) * 3;
                if (p[0] + p[1] + p[2] > 24) ++lit;
            }
        return lit;
    };
    const struct {
        const char* name;
        int         x0, x1;
    } thirds[] = {{"smoke", 0, kW / 3}, {"trail", kW / 3, 2 * kW / 3}, {"sparks", 2 * kW / 3, kW}};
    for (const auto& t : thirds) EXPECT_GT(litIn(t.x0, t.x1), 5) << t.name;
    stbi_image_free(pixels);
}

}  // namespace
