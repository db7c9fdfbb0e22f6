// The post filters on the OpenGL back end, in the game window on a private
// X server (tests/support/privateDisplay.h): a scene of coloured beams and
// a 2-D rectangle over it, drawn once per filter, blur and glow, each frame
// read back from its screenshot. Probes compare each picture with the
// unfiltered one. Without a display the cases skip.

#include "TavoEngine/gfx/tavoPostFilters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoGfxCommand.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/quitGuard.h"
#include "tests/support/testGameApp.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

using namespace renderer;

// The scene's projection spans 32 by 18 units, so this size gives 10 pixels to a unit both ways.
// The probe positions below are worked out from that and must change with it.
constexpr int kW = 320;
constexpr int kH = 180;

struct Rgb {
    int r, g, b;
};

struct Image {
    int                  width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Rows run from the top with three bytes to a pixel: (80, 30) in a picture 320 wide starts at
    // byte (30 * 320 + 80) * 3 = 29040. The point must lie inside a loaded picture, so callers
    // check the width first.
    Rgb At(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    }
};

// The channels are compared one by one, so a large error in one cannot hide behind two good ones.
bool near(Rgb a, Rgb b, int tolerance = 4) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string show(Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Where the scene puts things, in screenshot pixels from the top-left.
struct Probe {
    const char* name;
    int         x, y;
};
// The beam at world y = 6 lies (9 - 6) * 10 = 30 rows down, and column 80 is the middle of its run
// from x = -14 to -2, which is columns 20 to 140.
const Probe kRed = {"red beam", 80, 30};
const Probe kGreen = {"green beam", 80, 70};
const Probe kBlue = {"blue beam", 80, 110};
const Probe kSteel = {"steel beam", 80, 150};
// Well to the right of the beams, which end at column 140, so that blur or glow from them is not
// expected to reach it.
const Probe kBackground = {"background", 200, 50};
const Probe kAboveRed = {"4 pixels above the red beam", 80, 16};
const Probe kCorner = {"top-left corner", 2, 2};
// The middle of the rectangle that DrawScene puts at 250 to 310 across and 140 to 170 down.
const Probe kHud = {"2-D rectangle", 280, 155};

// SetUp can stop half way, by a skip or a failed check, and TearDown still runs. That is why
// TearDown asks whether the renderer was started and whether the folder and driver names are
// filled.
class PostFiltersGl : public testing::Test {
protected:
    void SetUp() override {
        quit_guard::install();
        folder_ = testing::TempDir() + "postFiltersGlXXXXXX";
        // mkdtemp replaces the six X characters in place, so folder_ holds the real name from here
        // on.
        ASSERT_NE(mkdtemp(&folder_[0]), nullptr);
        kvStoreSetFolder(folder_.c_str());
        symTableReset();
        resetGameWindowForTest();
        const std::filesystem::path pack = std::filesystem::path(QUORVEL_BINARY_DIR) / "varnBase.tpk";
        if (!std::filesystem::exists(pack)) GTEST_SKIP() << "base pack not built: " << pack;
        unmountAllPacks();
        setFileEnableTavoFS(true);
        ASSERT_TRUE(mountPack(pack.c_str())) << lastFileError();

        // Saved before it is unset, so that TearDown can put it back. While it is set, SDL uses
        // the driver it names and would pass over the private display.
        driver_ = std::getenv("SDL_VIDEODRIVER") != nullptr ? std::getenv("SDL_VIDEODRIVER") : "";
        if (privateDisplay()) unsetenv("SDL_VIDEODRIVER");
        if (!gameWindowDisplayAvailable()) GTEST_SKIP() << "no display (install xvfb to run the OpenGL tests)";
        // Keeps Mesa's compiled shaders in the test's own folder, which TearDown removes.
        setenv("MESA_SHADER_CACHE_DIR", (folder_ + "/mesa").c_str(), 1);
        app_.options.requestedWidth = kW;
        app_.options.requestedHeight = kH;
        setGameWindowForceNull(false);
        ASSERT_EQ(createGameWindow(app_), 0);
        // The probes read real pixels, so running on another back end would make the pictures
        // meaningless.
        ASSERT_EQ(getBackEnd(), BackEnd::openGl);
        gfxCommandResetForTest();
        viewResetForTest();
        setScreenSize(kW, kH);
    }
    void TearDown() override {
        gfxCommandResetForTest();
        quadBatchResetForTest();
        viewResetForTest();
        resetGameWindowForTest();
        resetGraphicsForTest();
        // The graphics layer is reset above while the renderer is still up.
        if (isInitialized()) shutdown();
        unmountAllPacks();
        symTableReset();
        // The store lets go of the folder before the folder is deleted.
        kvStoreSetFolder(nullptr);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
        if (!driver_.empty()) setenv("SDL_VIDEODRIVER", driver_.c_str(), 1);
    }

    // The scene: beams across the left of the world view, a magenta 2-D
    // rectangle at the bottom right.
    static void DrawScene() {
        const Matrix4 world = matOrtho(-16.0f, 16.0f, -9.0f, 9.0f, -100.0f, 100.0f);
        setViewTransform(6, nullptr, &world);
        const Vec3 eye = {0.0f, 0.0f, 50.0f};
        const Vec3 ahead = {0.0f, 1.0f, 50.0f};
        buildView(35.0f, getAspectRatio(), eye, ahead, {0.0f, 0.0f, 1.0f}, ahead);
        CCoreMaterial* core = getCoreMaterial("color2D.mtc");
        // A fatal check leaves this function alone, not the test: Shot goes on to take its
        // picture, and the failure is reported there.
        ASSERT_NE(core, nullptr);
        const struct {
            float y;
            Vec4  colour;
        } beams[] = {
            {6.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
            {2.0f, {0.0f, 1.0f, 0.0f, 1.0f}},
            {-2.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
            {-6.0f, {0.3f, 0.6f, 0.9f, 1.0f}},
        };
        for (const auto& b : beams) {
            setProgram(core->program);
            setState(core->DrawState());
            drawBeam(nullptr, {-14.0f, b.y, 0.0f}, {-2.0f, b.y, 0.0f}, 4, b.colour, 1.0f, 0.0f, 1.0f);
        }
        const Matrix4 screen = matOrtho(0.0f, float(kW), 0.0f, float(kH), -1.0f, 1.0f);
        setViewTransform(kView2D, nullptr, &screen);
        drawRect2D(250.0f, 140.0f, 310.0f, 170.0f, {1.0f, 0.0f, 1.0f, 1.0f}, 0);
        flushQuads();
    }

    // One frame with the given lines run first; "screenShot" names a
    // screenshot taken through the "gfx" command instead of directly.
    Image Shot(const std::string& name, const std::vector<std::string>& lines, int quality = 1,
               bool throughCommand = false) {
        // The resets come before the lines, or they would undo them. Without them the settings of
        // one case would carry over into the next picture.
        gfxCommandResetForTest();
        setBlurZoomStrength(0.0f);
        resetGraphics(kW, kH, quality, 0);
        setMaxRenderScale(1.0f);
        // 0.125 * 255 is 31.9, which gives the background value 32 that the probes expect.
        EXPECT_TRUE(consoleExecute("gfx set clearColor 0.125 0.125 0.125 0"));
        for (const std::string& line : lines) EXPECT_TRUE(consoleExecute(line.c_str())) << line;
        beginPostFilters();
        DrawScene();
        std::string path = folder_ + "/" + name + ".png";
        // The command takes a bare file name and writes into the screenshot folder, so the path to
        // read back differs from the direct call's.
        if (throughCommand) {
            EXPECT_TRUE(consoleExecute(("gfx screenShot " + name + ".png").c_str()));
            path = screenShotFolder() + "/" + name + ".png";
        } else {
            saveScreenShot(path.c_str());
        }
        // The screenshot is asked for before the frame ends, and its file is opened only after
        // that.
        endFrame();
        Image image;
        int n = 0;
        // The last argument asks for three channels whatever the file holds, which the byte
        // arithmetic in At relies on. The file's own count goes to n and is not used.
        stbi_uc* pixels = stbi_load(path.c_str(), &image.width, &image.height, &n, 3);
        EXPECT_NE(pixels, nullptr) << path;
        // The function returns a value, so a fatal gtest check cannot be used in it. The caller's
        // check of the width stops the test before a probe reads a picture without pixels.
        if (pixels == nullptr) return image;
        image.rgb.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height * 3);
        stbi_image_free(pixels);
        EXPECT_EQ(image.width, kW);
        EXPECT_EQ(image.height, kH);
        return image;
    }

    CTestGameApp app_;
    std::string  folder_;
    std::string  driver_;
};

TEST_F(PostFiltersGl, EachFilterChangesThePictureAsItMeans) {
    const Image plain = Shot("plain", {});
    ASSERT_EQ(plain.width, kW);
    // The unfiltered picture: the scene the right way up, the 2-D pass on
    // top of it.
    const struct {
        // The wanted values are the scene's colours times 255: the steel beam's 0.3, 0.6 and 0.9
        // become 77, 153 and 230.
        Probe p;
        Rgb   want;
    } scene[] = {
        {kRed, {255, 0, 0}}, {kGreen, {0, 255, 0}}, {kBlue, {0, 0, 255}}, {kSteel, {77, 153, 230}},
        {kBackground, {32, 32, 32}}, {kAboveRed, {32, 32, 32}}, {kHud, {255, 0, 255}},
    };
    for (const auto& s : scene)
        EXPECT_TRUE(near(plain.At(s.p.x, s.p.y), s.want)) << s.p.name << ": " << show(plain.At(s.p.x, s.p.y));

    struct Case {
        const char*              name;
        std::vector<std::string> lines;
        // Row 0 is the quality with glow and row 1 has the filters without it, so the glow case
        // needs no console line.
        int                      quality;
        bool                     throughCommand;
        std::function<void(const Image&)> expect;
    };
    // Allows a difference of 3 between neighbouring channels for rounding.
    auto grey = [](Rgb c) { return std::abs(c.r - c.g) <= 3 && std::abs(c.g - c.b) <= 3; };
    const Case cases[] = {
        {"sepia", {"gfx set uniform filterargs 1 1"}, 1, false,
         [](const Image& im) {
             const Rgb red = im.At(kRed.x, kRed.y);
             EXPECT_TRUE(near(red, {100, 89, 69})) << show(red);
             const Rgb blue = im.At(kBlue.x, kBlue.y);
             EXPECT_TRUE(blue.r > blue.g && blue.g > blue.b) << "blue turns brown: " << show(blue);
         }},
        {"luma, shot through the gfx command", {"gfx set uniform filterargs 2 1"}, 1, true,
         [&](const Image& im) {
             for (const Probe& p : {kRed, kGreen, kBlue, kSteel, kBackground})
                 EXPECT_TRUE(grey(im.At(p.x, p.y))) << p.name << ": " << show(im.At(p.x, p.y));
             EXPECT_TRUE(near(im.At(kGreen.x, kGreen.y), {150, 150, 150})) << show(im.At(kGreen.x, kGreen.y));
         }},
        {"contrast, saturation 0, brightness", {"gfx set uniform filterargs 3 1 0 1"}, 1, false,
         [&](const Image& im) {
             for (const Probe& p : {kRed, kGreen, kBlue, kSteel})
                 EXPECT_TRUE(grey(im.At(p.x, p.y))) << p.name << ": " << show(im.At(p.x, p.y));
         }},
        {"posterize to two levels", {"gfx set uniform filterargs 4 2"}, 1, false,
         [](const Image& im) {
             // With two levels a channel goes to 0 or 255, whichever is nearer: (77, 153, 230)
             // becomes (0, 255, 255), and the background's 32 becomes 0.
             EXPECT_TRUE(near(im.At(kSteel.x, kSteel.y), {0, 255, 255})) << show(im.At(kSteel.x, kSteel.y));
             EXPECT_TRUE(near(im.At(kBackground.x, kBackground.y), {0, 0, 0}));
         }},
        {"filmic", {"gfx set uniform filterargs 5 1"}, 1, false,
         [](const Image& im) {
             const Rgb red = im.At(kRed.x, kRed.y);
             EXPECT_TRUE(red.r > 180 && red.r < 235 && red.g < 5) << show(red);
         }},
        {"cubic lens", {"gfx set uniform filterargs 6 0.5 0"}, 1, false,
         [](const Image& im) {
             EXPECT_TRUE(near(im.At(kCorner.x, kCorner.y), {0, 0, 0})) << show(im.At(kCorner.x, kCorner.y));
         }},
        {"blur", {"gfx set uniform blur 8"}, 1, false,
         [](const Image& im) {
             const Rgb above = im.At(kAboveRed.x, kAboveRed.y);
             // The unfiltered value here is 32, so more than 45 must have come from the beam.
             EXPECT_GT(above.r, 45) << "red spreads over the edge: " << show(above);
             EXPECT_LT(im.At(kRed.x, kRed.y).g, 10);
         }},
        {"interlace", {"gfx set uniform interlace 1"}, 1, false,
         [](const Image& im) {
             const Rgb a = im.At(kGreen.x, kGreen.y);
             const Rgb b = im.At(kGreen.x, kGreen.y + 1);
             // Two neighbouring rows inside the same beam have the same colour in the plain
             // picture, so the difference is the filter's doing.
             EXPECT_GT(std::abs(a.g - b.g), 200) << "dark every other row: " << show(a) << " " << show(b);
         }},
        {"glow (High)", {}, 0, false,
         [](const Image& im) {
             const Rgb above = im.At(kAboveRed.x, kAboveRed.y);
             EXPECT_GT(above.r, 50) << "the red beam glows past its edge: " << show(above);
             EXPECT_TRUE(near(im.At(kBackground.x, kBackground.y), {32, 32, 32}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file name carries the case's index in the array. The luma case has index 1 and is
        // shot through the command, and the check after the loop opens its shot1.png, so the two
        // must stay in step.
        const Image im = Shot(std::string("shot") + std::to_string(&c - cases), c.lines, c.quality, c.throughCommand);
        ASSERT_EQ(im.width, kW);
        c.expect(im);
        // The 2-D pass is drawn after the filters, untouched by them.
        EXPECT_TRUE(near(im.At(kHud.x, kHud.y), {255, 0, 255})) << show(im.At(kHud.x, kHud.y));
    }

    // The command's screenshot is a PNG in the screenshot folder.
    std::ifstream png(screenShotFolder() + "/shot1.png", std::ios::binary);
    // Zero-filled, so a missing or short file fails the comparison with the eight-byte PNG
    // signature.
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8), 0);
}

}  // namespace
