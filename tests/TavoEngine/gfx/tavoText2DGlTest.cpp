// Queued 2-D texts on the OpenGL back end, in a desktop window on a private
// X server (tests/support/privateDisplay.h): one line in each of three
// fonts, drawn through the front queue with the game's own font material
// and program, read back from a screenshot. Without a display the case
// skips.

#include "TavoEngine/gfx/tavoText2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "tests/support/glWindowTest.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

using namespace renderer;

// The game's fonts drawn, by file name under "data/obj/fonts/" (generated
// into the base pack), each with the colour of its line.
const struct {
    const char* file;
    Vec4        colour;
} kScreenshotFonts[] = {
    {"Roboto.fnt", {1.0f, 0.0f, 0.0f, 1.0f}},
    {"Droid_Sans_Bold.fnt", {0.0f, 1.0f, 0.0f, 1.0f}},
    {"gunner.fnt", {0.0f, 0.0f, 1.0f, 1.0f}},
};
constexpr const char* kLine = "QUORVEL";

constexpr int kW = 400;
constexpr int kH = 240;

class Text2DGl : public CGlWindowTest {
protected:
    void SetUp() override {
        const std::string why = OpenDisplay("tavoText2DGl_");
        if (!why.empty()) GTEST_SKIP() << why;
        destroyFonts();
        screenTextsResetForTest();
        unmountAllPacks();
        ASSERT_TRUE(mountPack(BasePack().c_str())) << lastFileError();
        coreMaterialCacheResetForTest();
        clearMaterialCache();
        viewResetForTest();
        ASSERT_NO_FATAL_FAILURE(StartFrontEndOnGl(kW, kH));
    }

    void TearDown() override {
        screenTextsResetForTest();
        fonts_.clear();
        destroyFonts();
        viewResetForTest();
        StopFrontEnd();
        CloseDisplay();
    }

    std::vector<std::unique_ptr<CFont>> fonts_;   // drawn this frame
};

TEST_F(Text2DGl, QueuedTextsShowInTheirFontsWhereExpected) {
    setViewClear(0, kClearColor | kClearDepth, 0x202020FF);
    submit(0);
    const Matrix4 screen = matOrtho(0.0f, float(kW), 0.0f, float(kH), -1.0f, 1.0f);
    setViewTransform(kView2D, nullptr, &screen);

    // One line a font, 20 pixels in, the first 10 pixels below the top;
    // each text's box is its measured width by its line height.
    struct Box {
        int left, top, right, bottom;   // pixels from the top-left
    };
    std::vector<Box> boxes;
    float y = kH - 10.0f;
    for (const auto& f : kScreenshotFonts) {
        std::unique_ptr<CFont> font(createFont(f.file));
        ASSERT_NE(font, nullptr) << f.file << ": " << lastFontError();
        float width = 0.0f, height = 0.0f;
        font->MeasureText(kLine, 1.0f, width, height);
        ASSERT_GT(width, 0.0f) << f.file;
        ASSERT_TRUE(queueText2D(font.get(), text2DFrontQueue(), {20.0f, y, 0.0f}, 1.0f, f.colour, kLine));
        boxes.push_back({20, int(kH - y), int(20 + width), int(kH - y + height)});
        y -= height + 10.0f;
        fonts_.push_back(std::move(font));
    }
    ASSERT_GT(y, 0.0f) << "the three lines fit the window";
    drawText2DFront();

    const std::string path = (scratch_ / "texts.png").string();
    saveScreenShot(path.c_str());
    frame();
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr) << path;
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    // Pixels of a box mostly in one channel: the line's colour.
    auto count = [&](const Box& b, int channel) {
        int lit = 0;
        for (int py = std::max(b.top, 0); py < std::min(b.bottom, kH); ++py)
            for (int px = std::max(b.left, 0); px < std::min(b.right, kW); ++px) {
                const stbi_uc* p = pixels + (static_cast<size_t>(py) * w + px) * 3;
                bool only = p[channel] > 160;
                for (int c = 0; c < 3; ++c)
                    if (c != channel && p[c] > 80) only = false;
                lit += only ? 1 : 0;
            }
        return lit;
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(kScreenshotFonts[i].file);
        const Box& b = boxes[i];
        const int area = (b.right - b.left) * (b.bottom - b.top);
        EXPECT_GT(count(b, static_cast<int>(i)), area / 20) << "glyph pixels of the line's colour in its box";
        // Right of the text and below the last line: the background only.
        EXPECT_EQ(count({b.right + 4, b.top, kW, b.bottom}, static_cast<int>(i)), 0);
    }
    EXPECT_EQ(count({0, boxes.back().bottom + 4, kW, kH}, 0) + count({0, boxes.back().bottom + 4, kW, kH}, 1) +
                  count({0, boxes.back().bottom + 4, kW, kH}, 2),
              0);
    stbi_image_free(pixels);
}

}  // namespace
