// One screenshot of each shipped screen (tests/support/shippedScreens.h,
// the screens the layout check walks) at 1280 x 720, for a reviewer to look
// at: the menus of the shipped data drawn by the OpenGL back end in a
// window on the private X server, over the log-in backdrop's clear colour
// (the 3-D station and a match's world are not drawn), into
// build/screenshots/<screen>.png. Run it alone with
//   ctest --test-dir build -R ScreenShots
// Each picture is checked to be there and not one colour. Without a
// display the case skips.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "tests/support/drawnMenuState.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/shippedDataTest.h"
#include "tests/support/shippedScreens.h"

#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

constexpr int kW = 1280;
constexpr int kH = 720;
constexpr int kView2D = 20;

class ScreenShots : public CShippedTextsTest {
protected:
    void SetUp() override {
        if (privateDisplay()) unsetenv("SDL_VIDEODRIVER");
        if (!osDisplayAvailable()) GTEST_SKIP() << "no display (install xvfb to take the screenshots)";
        ASSERT_NO_FATAL_FAILURE(CShippedTextsTest::SetUp());
        resetGraphicsForTest();
        initGraphics();
        renderer::shutdown();
        std::string error;
        window_ = osCreateWindow("Quorvel", OsRect{0, 0, kW, kH}, false, error);
        ASSERT_TRUE(window_) << error;
        ASSERT_TRUE(renderer::init(renderer::BackEnd::openGl, nullptr, nullptr, window_.get()));
        ASSERT_TRUE(renderer::reset(kW, kH, 0));
        forgetShaders();
        createShaderUniforms();
        coreMaterialCacheResetForTest();
        clearMaterialCache();
        clearTextureCache();
        setScreenSize(kW, kH);
    }
    void TearDown() override {
        if (window_) {
            clearMenuList();
            drawnState_.reset();
            coreMaterialCacheResetForTest();
            clearMaterialCache();
            clearTextureCache();
            resetGraphicsForTest();
            renderer::shutdown();
            window_.reset();
        }
        CShippedTextsTest::TearDown();
    }

    std::unique_ptr<COsWindow>       window_;
    std::unique_ptr<CDrawnMenuState> drawnState_ = std::make_unique<CDrawnMenuState>();
};

TEST_F(ScreenShots, OneOfEachScreenUnderTheBuildFolder) {
    const fs::path folder = fs::path(QUORVEL_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    for (const shipped_screens::SScreen& screen : shipped_screens::screens()) {
        shipped_screens::showScreen(screen, kW, kH);
        renderer::setViewClear(0, renderer::kClearColor | renderer::kClearDepth, 0x050a17ff);
        renderer::submit(0);
        const Matrix4 ortho = matOrtho(0.0f, float(kW), 0.0f, float(kH), -1.0f, 1.0f);
        renderer::setViewTransform(kView2D, nullptr, &ortho);
        drawMenus();
        const fs::path path = folder / (shipped_screens::fileName(screen) + ".png");
        fs::remove(path);
        renderer::saveScreenShot(path.c_str());
        renderer::frame();

        int w = 0, h = 0, n = 0;
        stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
        ASSERT_NE(pixels, nullptr) << screen.name << ": " << path;
        EXPECT_EQ(w, kW) << screen.name;
        EXPECT_EQ(h, kH) << screen.name;
        std::set<uint32_t> colours;
        for (int i = 0; i < w * h && colours.size() < 2; i += 97)
            colours.insert(uint32_t(pixels[i * 3]) << 16 | uint32_t(pixels[i * 3 + 1]) << 8 | pixels[i * 3 + 2]);
        stbi_image_free(pixels);
        EXPECT_GT(colours.size(), 1u) << screen.name << ": one colour only";
    }
    clearConsoleReports();
}

}  // namespace
