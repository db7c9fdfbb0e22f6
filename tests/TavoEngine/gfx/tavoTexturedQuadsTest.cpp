// A 2-D frame drawn with the game's generated textures: quads of the
// checker, the round panel and the white texture (tinted by the vertex
// colour), taken from the frame vertex ring and submitted to the 2-D view
// with the menu blend, the textures read from the base pack as the build
// wrote them. On the null back end the frame has a fixed checksum; on the
// OpenGL back end under a private X server its screenshot shows each
// texture the right way up: the checker's red cell at the quad's top-left
// and its blue one at the bottom-right, the panel's corners see-through
// and its border along the edges.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/quitGuard.h"
#include "tests/support/testGameApp.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

using namespace renderer;

constexpr int kW = 320;
constexpr int kH = 180;
constexpr uint32_t kClear = 0x304050FF;

std::vector<uint8_t> packed(const std::string& path) {
    CMemReader file;
    if (!fileOpen(path.c_str(), file, kFileNoCache)) return {};
    return std::vector<uint8_t>(file.Data(), file.Data() + file.Size());
}

// The render texture of a generated texture of the base pack.
TextureHandle packedTexture(const std::string& path) {
    const std::vector<uint8_t> file = packed(path);
    CTextureDesc desc;
    std::string error;
    if (!readDds(file.data(), file.size(), desc, error)) {
        ADD_FAILURE() << path << ": " << (file.empty() ? "not in the base pack" : error);
        return {};
    }
    return createTexture(desc, 0);
}

ShaderHandle packedShader(const std::string& name, bool vertex) {
    const std::vector<uint8_t> bytes = packed("data/shaders/glsl/" + name + ".bin");
    if (bytes.empty()) {
        ADD_FAILURE() << name << " is not in the base pack";
        return {};
    }
    const Memory* mem = copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return vertex ? createVertexShader(mem) : createFragmentShader(mem);
}

// One quad in 2-D view pixels (from the bottom-left, y up), the texture
// upright: its first row (v = 0) along the top edge.
void addQuad(CVertexBatch& batch, float left, float top, float size, uint32_t abgr) {
    const float bottom = kH - top - size, right = left + size, upper = kH - top;
    CUiVertex* v = batch.Vertices() + batch.count;
    v[0] = {left, upper, 0.0f, abgr, 0.0f, 0.0f};
    v[1] = {right, upper, 0.0f, abgr, 1.0f, 0.0f};
    v[2] = {right, bottom, 0.0f, abgr, 1.0f, 1.0f};
    v[3] = {left, bottom, 0.0f, abgr, 0.0f, 1.0f};
    batch.count += 4;
}

// Where the quads land, in screen pixels from the top-left.
constexpr float kCheckerLeft = 16, kCheckerTop = 16, kCheckerSize = 128;
constexpr float kPanelLeft = 176, kPanelTop = 16, kPanelSize = 128;
constexpr float kWhiteLeft = 16, kWhiteTop = 152, kWhiteSize = 16;

// The frame: one batch from the frame vertex ring per texture, drawn with
// the menus' blended look into the 2-D view.
void drawFrame() {
    const ProgramHandle ui = createProgram(packedShader("vs_ui", true), packedShader("fs_ui", false));
    ASSERT_TRUE(isValid(ui));
    const UniformHandle texColor = createUniform("u_texColor", UniformType::sampler);
    const TextureHandle checker = packedTexture("data/textures/checker.dds");
    const TextureHandle panel = packedTexture("data/textures/panelRound.dds");
    const TextureHandle white = packedTexture("data/textures/white.dds");
    ASSERT_TRUE(isValid(checker) && isValid(panel) && isValid(white));

    // The graphics layer gave the 2-D view the whole screen, in submission
    // order; the 2-D pass's projection: pixels from the bottom-left, y up.
    // A clear of its own makes the background known.
    const Matrix4 ortho = matOrtho(0.0f, kW, 0.0f, kH, -1.0f, 1.0f);
    setViewClear(kView2D, kClearColor | kClearDepth, kClear, 1.0f);
    setViewTransform(kView2D, nullptr, &ortho);

    const uint64_t blended = kStateRgbWrite | kStateAlphaWrite | stateDepthTest(DepthTest::always) |
                             stateBlend(BlendFactor::srcAlpha, BlendFactor::invSrcAlpha);
    struct Quad {
        TextureHandle texture;
        float         left, top, size;
        uint32_t      abgr;
    };
    const Quad quads[] = {
        {checker, kCheckerLeft, kCheckerTop, kCheckerSize, 0xFFFFFFFF},
        {panel, kPanelLeft, kPanelTop, kPanelSize, 0xFFFFFFFF},
        {white, kWhiteLeft, kWhiteTop, kWhiteSize, 0xFF00FF00},   // tinted green
    };
    for (const Quad& q : quads) {
        CVertexBatch batch(4);
        ASSERT_EQ(batch.capacity, 4);
        addQuad(batch, q.left, q.top, q.size, q.abgr);
        setTexture(0, texColor, q.texture);
        setProgram(ui);
        setState(blended);
        batch.SubmitQuads(false);
    }
}

// The game window opened as start-up opens it (the null one, or a desktop
// window on the private X server), which starts the render layer and sets
// up the graphics layer's views and vertex layouts; the textures and shaders
// come from the base pack.
class TexturedQuads : public testing::Test {
protected:
    void SetUp() override {
        quit_guard::install();
        storeFolder_ = testing::TempDir() + "texturedQuadsXXXXXX";
        ASSERT_NE(mkdtemp(&storeFolder_[0]), nullptr);
        kvStoreSetFolder(storeFolder_.c_str());
        symTableReset();
        resetGameWindowForTest();
        const std::filesystem::path pack = std::filesystem::path(QUORVEL_BINARY_DIR) / "varnBase.tpk";
        unmountAllPacks();
        setFileEnableTavoFS(true);
        ASSERT_TRUE(mountPack(pack.c_str())) << lastFileError();
        app_.options.requestedWidth = kW;
        app_.options.requestedHeight = kH;
    }
    void TearDown() override {
        resetGameWindowForTest();
        resetGraphicsForTest();
        if (renderer::isInitialized()) shutdown();
        unmountAllPacks();
        symTableReset();
        kvStoreSetFolder(nullptr);
        if (!storeFolder_.empty()) std::filesystem::remove_all(storeFolder_);
    }

    // The game window on the null back end, recording its frames.
    void OpenNull() {
        setGameWindowForceNull(true);
        ASSERT_EQ(createGameWindow(app_), 0);
        ASSERT_EQ(getBackEnd(), BackEnd::null);
        setRecording(true);
    }

    uint64_t NullFrameChecksum(CFrameLog* log = nullptr) {
        resetGameWindowForTest();
        resetGraphicsForTest();
        EXPECT_NO_FATAL_FAILURE(OpenNull());
        EXPECT_NO_FATAL_FAILURE(drawFrame());
        frame();
        if (log != nullptr) *log = lastFrameLog();
        return lastFrameChecksum();
    }

    CTestGameApp app_;
    std::string  storeFolder_;
};

TEST_F(TexturedQuads, TheFrameHasItsGoldenChecksumOnTheNullBackEnd) {
    CFrameLog log;
    const uint64_t sum = NullFrameChecksum(&log);
    const CLogView* view2D = nullptr;
    for (const CLogView& v : log.views)
        if (v.id == kView2D) view2D = &v;
    ASSERT_NE(view2D, nullptr);
    ASSERT_EQ(view2D->draws.size(), 3u);
    for (const CLogDraw& d : view2D->draws) {
        EXPECT_EQ(d.numIndices, 6u);
        EXPECT_NE(d.stages[0].texture, 0u);
    }
    EXPECT_NE(view2D->draws[0].stages[0].texture, view2D->draws[1].stages[0].texture);
    EXPECT_EQ(NullFrameChecksum(), sum) << "drawn twice";
    EXPECT_EQ(sum, 0xb7d0f4a3fbf3702cull) << std::hex << "0x" << sum;
}

struct Rgb {
    int r, g, b;
};

class TexturedQuadsGl : public TexturedQuads {
protected:
    void SetUp() override {
        TexturedQuads::SetUp();
        driver_ = std::getenv("SDL_VIDEODRIVER") != nullptr ? std::getenv("SDL_VIDEODRIVER") : "";
        if (privateDisplay()) unsetenv("SDL_VIDEODRIVER");
        if (!gameWindowDisplayAvailable()) GTEST_SKIP() << "no display (install xvfb to run the OpenGL tests)";
        scratch_ = std::filesystem::path(storeFolder_) / "shots";
        std::filesystem::create_directories(scratch_);
        setenv("MESA_SHADER_CACHE_DIR", (scratch_ / "mesa").c_str(), 1);
        setGameWindowForceNull(false);
        ASSERT_EQ(createGameWindow(app_), 0);
        ASSERT_EQ(getBackEnd(), BackEnd::openGl);
    }
    void TearDown() override {
        TexturedQuads::TearDown();
        if (!driver_.empty()) setenv("SDL_VIDEODRIVER", driver_.c_str(), 1);
    }

    std::filesystem::path scratch_;
    std::string           driver_;
};

TEST_F(TexturedQuadsGl, TheScreenshotShowsTheTexturesTheRightWayUp) {
    ASSERT_NO_FATAL_FAILURE(drawFrame());
    const std::string path = (scratch_ / "quads.png").string();
    saveScreenShot(path.c_str());
    frame();

    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr) << path;
    std::vector<uint8_t> image(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    auto at = [&](float x, float y) {
        const uint8_t* p = &image[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    // A colour of alpha a (0..255) blended over the clear colour.
    auto overClear = [](Rgb c, int a) {
        const Rgb clear{0x30, 0x40, 0x50};
        auto mix = [a](int s, int d) { return (s * a + d * (255 - a) + 127) / 255; };
        return Rgb{mix(c.r, clear.r), mix(c.g, clear.g), mix(c.b, clear.b)};
    };

    const float cell = kCheckerSize / 4;   // 4 x 4 cells
    struct Probe {
        const char* name;
        float       x, y;
        Rgb         want;
    };
    const Probe probes[] = {
        {"clear colour", 160, 170, {0x30, 0x40, 0x50}},
        {"checker top-left cell: red", kCheckerLeft + cell / 2, kCheckerTop + cell / 2, {255, 0, 0}},
        {"checker top-right cell: dark", kCheckerLeft + 3.5f * cell, kCheckerTop + cell / 2, {0x40, 0x40, 0x40}},
        {"checker bottom-left cell: dark", kCheckerLeft + cell / 2, kCheckerTop + 3.5f * cell, {0x40, 0x40, 0x40}},
        {"checker bottom-right cell: blue", kCheckerLeft + 3.5f * cell, kCheckerTop + 3.5f * cell, {0, 0, 255}},
        {"checker second cell of the top row: dark", kCheckerLeft + 1.5f * cell, kCheckerTop + cell / 2,
         {0x40, 0x40, 0x40}},
        {"checker second row's second cell: light", kCheckerLeft + 1.5f * cell, kCheckerTop + 1.5f * cell,
         {0xd0, 0xd0, 0xd0}},
        {"panel top-left corner: see-through", kPanelLeft + 1, kPanelTop + 1, {0x30, 0x40, 0x50}},
        {"panel bottom-right corner: see-through", kPanelLeft + kPanelSize - 2, kPanelTop + kPanelSize - 2,
         {0x30, 0x40, 0x50}},
        {"panel top edge: border", kPanelLeft + kPanelSize / 2, kPanelTop + 2, {0xc8, 0xd2, 0xe6}},
        {"panel left edge: border", kPanelLeft + 2, kPanelTop + kPanelSize / 2, {0xc8, 0xd2, 0xe6}},
        {"panel centre: fill over the clear colour", kPanelLeft + kPanelSize / 2, kPanelTop + kPanelSize / 2,
         overClear({0x20, 0x2a, 0x40}, 0xe0)},
        {"white tinted green", kWhiteLeft + kWhiteSize / 2, kWhiteTop + kWhiteSize / 2, {0, 255, 0}},
    };
    for (const Probe& p : probes) {
        const Rgb got = at(p.x, p.y);
        EXPECT_TRUE(std::abs(got.r - p.want.r) <= 4 && std::abs(got.g - p.want.g) <= 4 &&
                    std::abs(got.b - p.want.b) <= 4)
            << p.name << ": got (" << got.r << ", " << got.g << ", " << got.b << ") want (" << p.want.r << ", "
            << p.want.g << ", " << p.want.b << ")";
    }
}

}  // namespace
