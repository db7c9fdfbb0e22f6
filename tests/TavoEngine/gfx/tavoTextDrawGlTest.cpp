// Text on the OpenGL back end, in a desktop window on a private X server
// (tests/support/privateDisplay.h): a line of text with an invitation link
// under the mouse, so its hover rectangle shows, and floating damage and
// credit numbers rising from points in the world, drawn with the game's
// own font materials and programs and a small hand-made pixel font. The
// screenshot is kept in the build folder ("screenshots/textDraw.png") and
// read back. Without a display the case skips.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/gfx/tavoWorldText.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/world/tavoSession.h"
#include "tests/support/fontFixtures.h"
#include "tests/support/glWindowTest.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

using namespace renderer;

constexpr int kW = 480;
constexpr int kH = 270;

// A 5 x 7 pixel font, each pixel 2 x 2 texels in a 12 x 16 cell.
const std::map<char, std::vector<const char*>>& pixelGlyphs() {
    static const std::map<char, std::vector<const char*>> glyphs = {
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
        {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
        {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
        {'y', {".....", ".....", "#...#", "#...#", ".####", "....#", ".###."}},
        {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
        {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
        {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
        {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
        {'g', {".....", ".....", ".####", "#...#", ".####", "....#", ".###."}},
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
        {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
        {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
        {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
        {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
        {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    };
    return glyphs;
}

constexpr int kPageW = 256, kPageH = 64, kCellW = 12, kCellH = 16, kCellsPerRow = kPageW / kCellW;

// The page (white, the glyphs' pixels opaque) and the ".fnt" text.
void pixelFont(std::string& fnt, std::string& dds) {
    CDdsSource source;
    source.width = kPageW;
    source.height = kPageH;
    std::vector<uint8_t> rgba(static_cast<size_t>(kPageW) * kPageH * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    fnt = "common lineHeight=16 base=8 scaleW=256 scaleH=64 pages=1\npage id=0 file=\"pixel_0.dds\"\n";
    int cell = 0;
    for (const auto& [c, rows] : pixelGlyphs()) {
        const int cx = (cell % kCellsPerRow) * kCellW, cy = (cell / kCellsPerRow) * kCellH;
        for (int r = 0; r < 7; ++r)
            for (int k = 0; k < 5; ++k) {
                if (rows[static_cast<size_t>(r)][k] != '#') continue;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int x = cx + 1 + 2 * k + dx, y = cy + 1 + 2 * r + dy;
                        rgba[(static_cast<size_t>(y) * kPageW + x) * 4 + 3] = 255;
                    }
            }
        fnt += "char id=" + std::to_string(static_cast<int>(c)) + " x=" + std::to_string(cx) +
               " y=" + std::to_string(cy) + " width=12 height=16 xoffset=0 yoffset=0 xadvance=12\n";
        ++cell;
    }
    source.faces.push_back(rgba);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(writeDds(source, TextureFormat::rgba8, false, bytes, error)) << error;
    dds.assign(bytes.begin(), bytes.end());
}

struct Rgb {
    int r, g, b;
};

class TextDrawGl : public CGlWindowTest {
protected:
    void SetUp() override {
        const std::string why = OpenDisplay("tavoTextDrawGl_");
        if (!why.empty()) GTEST_SKIP() << why;
        unmountAllPacks();
        destroyFonts();
        std::string fnt, dds;
        pixelFont(fnt, dds);
        // Damage and credit numbers use font 11: the pixel font stands in
        // for the game's (the first pack mounted wins).
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{"data/obj/fonts/Roboto_Bold.fnt", fnt},
                                                           {"data/obj/fonts/pixel_0.dds", dds}}));
        ASSERT_TRUE(mountPack(BasePack().c_str())) << lastFileError();
        coreMaterialCacheResetForTest();
        clearMaterialCache();
        viewResetForTest();
        quadBatchResetForTest();
        worldTextsResetForTest();
        clearFloatingTexts();
        clearTextLinks();
        menuServicesResetForTest();
        inputStateReset();
        initTextTags();
        setSessionFlags(0);
        ASSERT_NO_FATAL_FAILURE(StartFrontEndOnGl(kW, kH));
    }

    void TearDown() override {
        worldTextsResetForTest();
        clearFloatingTexts();
        clearTextLinks();
        destroyFonts();
        quadBatchResetForTest();
        viewResetForTest();
        menuServicesResetForTest();
        inputStateReset();
        StopFrontEnd();
        CloseDisplay();
    }

};

TEST_F(TextDrawGl, ALinkUnderTheMouseAndNumbersRisingInTheWorld) {
    CFont* font = getFont(kFontRobotoBold);
    ASSERT_NE(font, nullptr) << lastFontError();
    ASSERT_NE(font->material2D, nullptr);
    ASSERT_NE(font->material3D, nullptr);

    const Matrix4 screen = matOrtho(0.0f, float(kW), 0.0f, float(kH), -1.0f, 1.0f);
    setViewTransform(kView2D, nullptr, &screen);
    // The world seen from the side through the orthographic camera: 6
    // units back along -y, looking level at z = 4, z up, 8 units across.
    setOrthographicProjection(true);
    setOrthoHalfDims(4.0f, 2.25f);
    CGameCameraPose camera;
    camera.position = {0.0f, -6.0f, 4.0f};
    camera.lookAt = {0.0f, 0.0f, 4.0f};
    camera.direction = camera.lookAt - camera.position;
    setupCameraFromRecord(camera);

    // Floating numbers over three points on the ground (shown 3 above
    // them), older ones risen higher, and a credit text over the right
    // one. Each update is a frame of its own, drawn and left behind.
    const auto frameOf = [](float dt) {
        updateFloatingTexts(dt);
        drawWorldTexts();
        frame();
    };
    addFloatingNumber(kFontRobotoBold, 1, {-2.0f, 0.0f, 0.0f}, -25.0f);
    frameOf(0.3f);
    addFloatingNumber(kFontRobotoBold, 1, {0.0f, 0.0f, 0.0f}, -8.0f);
    frameOf(0.2f);
    addFloatingNumber(kFontRobotoBold, 3, {2.0f, 0.0f, 0.0f}, 40.0f);
    addFloatingText(kFontRobotoBold, {2.0f, 0.0f, 5.5f}, 5.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 1.5f, -0.25f, "+150");
    setViewClear(0, kClearColor | kClearDepth, 0x202020FF);
    submit(0);
    updateFloatingTexts(0.1f);
    drawWorldTexts();

    // The text line at the bottom, with the mouse over the link.
    setMenuMouseX(190);
    setMenuMouseY(235);
    const char* line = "Click <.P>buy:Buy now<.> to go";
    ASSERT_TRUE(font->DrawText(20.0f, 225.0f, line, 1.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, nullptr, false, nullptr));
    flushQuads();
    ASSERT_EQ(getTextLinks().size(), 1u);
    const CTextLink& link = getTextLinks()[0];
    EXPECT_EQ(link.key, std::string("buy"));
    EXPECT_EQ(link.text, std::string("Buy now"));

    const std::filesystem::path shots = std::filesystem::path(QUORVEL_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    const std::string path = (shots / "textDraw.png").string();
    std::filesystem::remove(path);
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
    auto near = [](const Rgb& a, const Rgb& b) {
        return std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
    };
    // Counts the pixels of a region that are of a colour.
    auto count = [&](int x0, int y0, int x1, int y1, auto test) {
        int hits = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (test(at(x, y))) ++hits;
        return hits;
    };
    const Rgb grey = {32, 32, 32};
    // The hover colour (0.3, 0.7, 0.7) at 0.15 over the grey.
    const Rgb hover = {static_cast<int>(32 * 0.85f + 255 * 0.3f * 0.15f + 0.5f),
                       static_cast<int>(32 * 0.85f + 255 * 0.7f * 0.15f + 0.5f),
                       static_cast<int>(32 * 0.85f + 255 * 0.7f * 0.15f + 0.5f)};
    const auto white = [](const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    const auto linkOrange = [](const Rgb& c) { return c.r > 200 && c.g > 90 && c.g < 160 && c.b < 80; };
    const auto damageRed = [](const Rgb& c) { return c.r > 180 && c.g < 80 && c.b < 80; };
    const auto healGreen = [](const Rgb& c) { return c.g > 180 && c.r < 80 && c.b < 80; };

    const int bx0 = static_cast<int>(link.boxMin[0]), by0 = static_cast<int>(link.boxMin[1]);
    const int bx1 = static_cast<int>(link.boxMax[0]), by1 = static_cast<int>(link.boxMax[1]);
    constexpr int kLineTop = 210;   // the numbers are drawn above, the line below
    EXPECT_GT(count(0, kLineTop, bx0 - 4, kH, white), 50) << "the text before the link";
    EXPECT_GT(count(bx0, by0, bx1, by1, linkOrange), 50) << "the link's text in the link colour";
    EXPECT_TRUE(near(at(bx0 - 2, by0 + 4), hover)) << "the hover rectangle, 3 pixels wider on the left";
    EXPECT_TRUE(near(at(bx1 + 2, by1 + 1), hover)) << "and 2 pixels lower at the bottom";
    EXPECT_TRUE(near(at(bx0 - 5, by0 + 4), grey)) << "outside the rectangle";
    EXPECT_TRUE(near(at(bx1 + 2, by1 + 4), grey));
    EXPECT_GT(count(bx1 + 4, kLineTop, kW, kH, white), 30) << "the text after the link";

    // The numbers: red damage on the left (the older one higher), green
    // healing on the right, the white credit text below it.
    EXPECT_GT(count(0, 0, kW / 3, kLineTop, damageRed), 30);
    EXPECT_GT(count(kW / 3, 0, 2 * kW / 3, kLineTop, damageRed), 30);
    EXPECT_GT(count(2 * kW / 3, 0, kW, kLineTop, healGreen), 30);
    EXPECT_GT(count(2 * kW / 3, 0, kW, kLineTop, white), 30);
    auto highestRow = [&](int x0, int x1, auto test) {
        for (int y = 0; y < kLineTop; ++y)
            for (int x = x0; x < x1; ++x)
                if (test(at(x, y))) return y;
        return kLineTop;
    };
    EXPECT_LT(highestRow(0, kW / 3, damageRed), highestRow(kW / 3, 2 * kW / 3, damageRed))
        << "the older number has risen further";
    stbi_image_free(pixels);
}

}  // namespace

