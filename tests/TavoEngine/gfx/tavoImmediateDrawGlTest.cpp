// Immediate drawing on the OpenGL back end, in a desktop window on a
// private X server (tests/support/privateDisplay.h): a rectangle, a turned
// quad, a colour grid and a beam drawn with the game's own untextured 2-D
// material and core program, read back from a screenshot. Without a display the case skips.

#include "TavoEngine/gfx/tavoImmediateDraw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "tests/support/glWindowTest.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

using namespace renderer;

constexpr int kW = 320;
constexpr int kH = 180;

// The current view moved to eye, looking along +y.
void placeEye(const Vec3& eye) {
    const Vec3 ahead = eye + Vec3{0.0f, 1.0f, 0.0f};
    buildView(35.0f, getAspectRatio(), eye, ahead, {0.0f, 0.0f, 1.0f}, ahead);
}

struct Rgb {
    int r, g, b;
};

class ImmediateDrawGl : public CGlWindowTest {
protected:
    void SetUp() override {
        const std::string why = OpenDisplay("tavoImmediateGl_");
        if (!why.empty()) GTEST_SKIP() << why;
        unmountAllPacks();
        ASSERT_TRUE(mountPack(BasePack().c_str())) << lastFileError();
        coreMaterialCacheResetForTest();
        clearMaterialCache();
        viewResetForTest();
        quadBatchResetForTest();
        ASSERT_NO_FATAL_FAILURE(StartFrontEndOnGl(kW, kH));
        core_ = getCoreMaterial("color2D.mtc");
        ASSERT_NE(core_, nullptr);
        ASSERT_TRUE(isValid(core_->program));
    }

    void TearDown() override {
        quadBatchResetForTest();
        viewResetForTest();
        StopFrontEnd();
        CloseDisplay();
    }

    // The next submit draws untextured, blended by alpha.
    void Latch() const {
        setProgram(core_->program);
        setState(core_->DrawState());
    }

    CCoreMaterial*             core_ = nullptr;
};

TEST_F(ImmediateDrawGl, RectangleTurnedQuadGridAndBeamLandWhereExpected) {
    // Grey behind everything; the 2-D view counts pixels from the bottom-
    // left; the scene view shows world x -16..16 and y -9..9, 10 pixels a
    // unit, seen from above.
    setViewClear(0, kClearColor | kClearDepth, 0x202020FF);
    submit(0);
    const Matrix4 screen = matOrtho(0.0f, float(kW), 0.0f, float(kH), -1.0f, 1.0f);
    setViewTransform(20, nullptr, &screen);
    const Matrix4 world = matOrtho(-16.0f, 16.0f, -9.0f, 9.0f, -100.0f, 100.0f);
    setViewTransform(6, nullptr, &world);
    placeEye({0.0f, 0.0f, 50.0f});

    // A red rectangle 20..80 across, 20..60 down from the top, with the
    // game's rectangle material, which stays current.
    drawRect2D(20.0f, 20.0f, 80.0f, 60.0f, {1.0f, 0.0f, 0.0f, 1.0f}, 0);
    ASSERT_NE(currentImmediateMaterial(), nullptr);
    // A green 40-pixel square centred 130 up from the bottom, turned 45
    // degrees: a diamond, batched and drawn with the current material.
    addQuadTransformed({180.0f, 110.0f, 0.0f}, {220.0f, 150.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f,
                       {0.0f, 0.0f, 1.0f, 1.0f}, 45.0f, 1.0f, 1.0f, 0.5f, 0.5f);
    flushQuads();
    // A blue grid over 240..300 across and 10..70 up, with the same
    // material given by name.
    const uint8_t opaque[9] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    drawColourGrid(getMaterial("defaultMaterial2DNoTexBlendStd"), {240.0f, 10.0f, 0.0f}, {300.0f, 70.0f, 0.0f}, 3,
                   3, 0xFF0000u, opaque);
    // A yellow beam along world x at y = -5, two units wide; the game's
    // beam material samples a texture, so the test latches the plain
    // colour program instead.
    Latch();
    drawBeam(nullptr, {-12.0f, -5.0f, 0.0f}, {-4.0f, -5.0f, 0.0f}, 4, {1.0f, 1.0f, 0.0f, 1.0f}, 1.0f, 0.0f, 1.0f);

    const std::string path = (scratch_ / "immediate.png").string();
    saveScreenShot(path.c_str());
    frame();
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr) << path;
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    auto at = [&](int x, int y) {
        const stbi_uc* p = pixels + (static_cast<size_t>(y) * w + x) * 3;
        return Rgb{p[0], p[1], p[2]};
    };

    const Rgb grey = {32, 32, 32}, red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255},
              yellow = {255, 255, 0};
    const struct {
        const char* name;
        int         x, y;     // from the top-left
        Rgb         want;
    } probes[] = {
        {"inside the rectangle", 50, 40, red},
        {"left of the rectangle", 10, 40, grey},
        {"below the rectangle", 50, 70, grey},
        {"the diamond's middle", 200, 50, green},
        {"the diamond's lower tip, below the unturned square", 200, 75, green},
        {"where the unturned square's corner was", 183, 67, grey},
        {"inside the grid", 270, 140, blue},
        {"beside the grid", 230, 140, grey},
        {"on the beam", 80, 140, yellow},
        {"above the beam", 80, 125, grey},
        {"beyond the beam's end", 130, 140, grey},
    };
    for (const auto& p : probes) {
        const Rgb got = at(p.x, p.y);
        EXPECT_TRUE(std::abs(got.r - p.want.r) <= 3 && std::abs(got.g - p.want.g) <= 3 &&
                    std::abs(got.b - p.want.b) <= 3)
            << p.name << ": got (" << got.r << ", " << got.g << ", " << got.b << ")";
    }
    stbi_image_free(pixels);
}

}  // namespace
