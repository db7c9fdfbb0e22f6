// The OpenGL back end of the render-submission layer, drawing in a desktop
// window on a private X server (Mesa's software rasteriser under Xvfb).
// Every check reads pixels back from a PNG screenshot of the back buffer.
// Without a display the cases skip.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "tests/support/privateDisplay.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

using namespace renderer;

// Drives the renderer through its public calls and judges the result by pixels, by counters in
// backEndInfo or by the fatal errors it reports. The fixture opens a window and starts the layer
// on it with recordFatal and memoryCache as callbacks, and each test then builds programs, sets up
// views and submits quads. The quad helpers fill transient buffers and submit at once, so textures
// and model transforms have to be set before the call. Shot ends the frame and loads the picture,
// and near compares a probed pixel with the wanted colour. The layer is global state: it has to be
// shut down before its window goes, and handles belong to one start of it.
constexpr int kW = 320;
// Many quads and probes below use literal pixel positions worked out for 320 x 180, for example
// the bottom-right probe at (170, 170) or the perspective quad's edges at 160 +- 45. A change of
// size means working those out again.
constexpr int kH = 180;

// Filled by recordFatal during any call into the layer. SetUp empties it once per test and Restart
// leaves it alone, so a test that expects a certain number of entries clears it first.
std::vector<std::pair<int, std::string>> g_fatals;
// It returns instead of ending the program, so a test can go on and look at the code and message.
// A null message is stored as an empty string, because building a std::string from null is
// undefined.
void recordFatal(int code, const char* message) { g_fatals.emplace_back(code, message != nullptr ? message : ""); }

// The shader cache: one map for the whole test program, so that a second
// start of the layer finds what the first stored.
std::map<uint64_t, std::vector<uint8_t>> g_cache;
// One callback serves both directions. A store replaces whatever the id held. On a load, length
// goes in as the buffer's capacity and comes out as the entry's size; with data null the call just
// reports that size. A miss gives length 0 and false, while a buffer that is too small gives false
// with length unchanged and nothing copied.
bool memoryCache(uint64_t id, bool store, void* data, uint32_t& length) {
    if (store) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        g_cache[id].assign(p, p + length);
        return true;
    }
    auto it = g_cache.find(id);
    if (it == g_cache.end()) {
        length = 0;
        return false;
    }
    if (data != nullptr) {
        if (length < it->second.size()) return false;
        std::memcpy(data, it->second.data(), it->second.size());
    }
    length = static_cast<uint32_t>(it->second.size());
    return true;
}

// Written straight into transient buffer memory, so the members have to follow uiLayout in order
// and type: position at byte 0, colour at 12, texture coordinates at 16, 24 bytes in all.
struct UiVertex {
    float   x, y, z;
    uint8_t rgba[4];
    float   u, v;
};
// Catches padding or a changed member size. It does not notice two members swapped, so uiLayout
// has to be kept in step by hand.
static_assert(sizeof(UiVertex) == 24, "UI vertex");

// The colour is declared as four plain bytes. kVs multiplies it by 1/255, so the attribute has to
// reach the shader as 0..255; if it arrived already scaled to 0..1, every colour would come out
// almost black.
CVertexLayout uiLayout() {
    CVertexLayout l;
    l.Begin()
        .Add(Attrib::position, 3, AttribType::float32)
        .Add(Attrib::color0, 4, AttribType::uint8)
        .Add(Attrib::texCoord0, 2, AttribType::float32)
        .End();
    return l;
}

const char* const kVs =
    "#version 330 core\n"
    "in vec3 a_position; in vec4 a_color0; in vec2 a_texcoord0;\n"
    "uniform mat4 u_modelViewProj;\n"
    "out vec4 v_color; out vec2 v_uv;\n"
    "void main() { gl_Position = u_modelViewProj * vec4(a_position, 1.0);\n"
    "  v_color = a_color0 * (1.0 / 255.0); v_uv = a_texcoord0; }\n";
// The tint multiplies the vertex colour, and a GLSL uniform starts at zero, so a test that draws
// with this shader sets u_tint first or gets black. The alpha test is off at a reference of 0;
// above that, a fragment whose alpha equals the reference is discarded too.
const char* const kFsColour =
    "#version 330 core\n"
    "in vec4 v_color; in vec2 v_uv; out vec4 o_color;\n"
    "uniform vec4 u_tint; uniform float u_alphaRef;\n"
    "void main() { vec4 c = v_color * u_tint; if (u_alphaRef > 0.0 && c.a <= u_alphaRef) discard; o_color = c; }\n";
// The texel is multiplied by the vertex colour, so tests draw textured quads with kWhite to get
// the texels back unchanged.
const char* const kFsTexture =
    "#version 330 core\n"
    "in vec4 v_color; in vec2 v_uv; out vec4 o_color;\n"
    "uniform sampler2D u_texColor;\n"
    "void main() { o_color = texture(u_texColor, v_uv) * v_color; }\n";

// A GoogleTest ASSERT cannot be used in a function that returns a value, hence EXPECT: a failed
// write is reported and the call still goes on. The bytes live in a local string, so the returned
// Memory must not depend on that string after the return.
const Memory* container(ShaderKind kind, const char* source) {
    std::string bytes, error;
    EXPECT_TRUE(writeShaderContainer(kind, source, bytes, error)) << error;
    return copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A failure shows up as an invalid handle plus an entry in g_fatals, so callers check the result
// with isValid before they draw. Both shaders are created as arguments of one call, so either of
// them may be created first.
ProgramHandle program(const char* vs, const char* fs) {
    return createProgram(createVertexShader(container(ShaderKind::vertex, vs)),
                         createFragmentShader(container(ShaderKind::fragment, fs)));
}

struct Rgba {
    int r, g, b, a;
};

// Holds a decoded picture as four bytes per pixel, rows top-down without padding. At does no range
// check, so coordinates have to lie inside Width and Height of a picture that loaded.
class CImage {
public:
    bool Load(const std::string& path) {
        int n = 0;
        // The final 4 asks for RGBA whatever the PNG holds, which lets At use a fixed step of four
        // bytes. The file's own channel count goes to n and is not needed.
        stbi_uc* p = stbi_load(path.c_str(), &w_, &h_, &n, 4);
        if (p == nullptr) return false;
        // Widening w_ to size_t first makes the whole product size_t, so it is not computed in
        // int. The pixels are copied because stb's buffer is freed on the next line.
        pixels_.assign(p, p + static_cast<size_t>(w_) * h_ * 4);
        stbi_image_free(p);
        return true;
    }
    Rgba At(int x, int y) const {   // from the top-left
        // At(110, 10) in a picture 320 wide starts at byte (10 * 320 + 110) * 4 = 13240.
        const uint8_t* p = &pixels_[(static_cast<size_t>(y) * w_ + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    int Width() const { return w_; }
    int Height() const { return h_; }

private:
    int                  w_ = 0, h_ = 0;
    std::vector<uint8_t> pixels_;
};

::testing::AssertionResult near(const Rgba& got, const Rgba& want, int tolerance = 3) {
    // Compares each colour channel on its own and leaves alpha out, so the fourth number of a
    // wanted colour has no effect. The tolerance absorbs rounding, such as a half blend that may
    // land on 127 or 128.
    const bool ok = std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                    std::abs(got.b - want.b) <= tolerance;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << ") want ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

// Pixel coordinates from the top-left, y downwards, depth 0..1.
Matrix4 pixelOrtho(float w, float h) { return matOrtho(0.0f, w, h, 0.0f, -1.0f, 1.0f); }

// A quad of two triangles, clockwise on the screen (top-left, top-right,
// bottom-right, bottom-left) unless ccw.
void quad(int view, float x0, float y0, float x1, float y1, float z, const uint8_t rgba[4], uint64_t state,
          ProgramHandle prog, bool ccw = false, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    // Draws on the current layer state: whatever setTexture, setUniform or setTransform put in
    // place before the call applies to this draw. The u and v arguments belong to the corners, so
    // passing v0 = 1 and v1 = 0 turns a texture upside down.
    const CVertexLayout layout = uiLayout();
    TransientVertexBuffer tvb;
    TransientIndexBuffer tib;
    // An ASSERT in a helper returns from the helper alone. The test is marked failed but goes on
    // without this quad, so later pixel failures may follow from this one.
    ASSERT_TRUE(allocTransientVertexBuffer(&tvb, 4, layout));
    ASSERT_TRUE(allocTransientIndexBuffer(&tib, 6));
    UiVertex* v = reinterpret_cast<UiVertex*>(tvb.data);
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        v[i] = UiVertex{xs[i], ys[i], z, {rgba[0], rgba[1], rgba[2], rgba[3]}, us[i], vs[i]};
    }
    // Both lists cut the quad along the diagonal from corner 0 to corner 2. The second swaps the
    // last two indices of each triangle, which turns the winding round without moving a vertex.
    // They have the same size, so sizeof cw fits either in the copy below.
    const uint16_t cw[6] = {0, 1, 2, 0, 2, 3}, anti[6] = {0, 2, 1, 0, 3, 2};
    std::memcpy(tib.data, ccw ? anti : cw, sizeof cw);
    // Buffers, state and program describe the draw that submit then hands to the view, so submit
    // has to come last.
    setVertexBuffer(&tvb);
    setIndexBuffer(&tib);
    setState(state);
    setProgram(prog);
    submit(view);
}

// Just the write masks. With no depth, blend or cull bits a later quad simply covers an earlier
// one, whatever its z or winding; cases add the bits they are about.
constexpr uint64_t kOpaque = kStateRgbWrite | kStateAlphaWrite;

const uint8_t kRed[4] = {255, 0, 0, 255};
const uint8_t kGreen[4] = {0, 255, 0, 255};
const uint8_t kWhite[4] = {255, 255, 255, 255};

// Gives each test a fresh window, layer and scratch directory. Start and Restart can run inside a
// test as well, while the saved environment and the directory last for the whole test.
class RendererGl : public testing::Test {
protected:
    void SetUp() override {
        // The variable forces SDL's choice of video driver. With a private display it is removed
        // so that SDL chooses for itself, and since the environment belongs to the whole process,
        // the old value is kept for TearDown to restore. An empty driver_ means there is nothing
        // to put back.
        driver_ = std::getenv("SDL_VIDEODRIVER") != nullptr ? std::getenv("SDL_VIDEODRIVER") : "";
        if (privateDisplay()) unsetenv("SDL_VIDEODRIVER");
        // Skipping here leaves out the test body, but GoogleTest still runs TearDown, which then
        // finds no window and an empty scratch_.
        if (!osDisplayAvailable()) GTEST_SKIP() << "no display (install xvfb to run the OpenGL tests)";
        // Process id plus test name keeps test processes that run side by side out of each other's
        // screenshots and caches.
        scratch_ = std::filesystem::temp_directory_path() /
                   ("tavoGl_" + std::to_string(getpid()) + "_" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(scratch_);
        // Set before Start so that the driver finds it when the context is made. Mesa's own shader
        // cache then begins empty and is deleted with the scratch directory, so it cannot carry
        // compiled shaders over from an earlier run.
        setenv("MESA_SHADER_CACHE_DIR", (scratch_ / "mesa").c_str(), 1);
        g_fatals.clear();
        ASSERT_TRUE(Start());
    }

    void TearDown() override {
        // The layer was given a raw pointer to the window, so it has to let go of its context
        // while the window still exists.
        shutdown();
        window_.reset();
        // After a skip the path is empty and there is no directory to delete.
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
        if (!driver_.empty()) setenv("SDL_VIDEODRIVER", driver_.c_str(), 1);
    }

    // Window, then init, then reset: each step needs the one before. Only a failed window adds its
    // own error text; a failed init or reset is seen as the false result, with any message in
    // g_fatals. Reset flags of 0 mean windowed and without vsync.
    bool Start() {
        std::string error;
        window_ = osCreateWindow("Quorvel", OsRect{0, 0, kW, kH}, false, error);
        if (!window_) {
            ADD_FAILURE() << error;
            return false;
        }
        if (!init(BackEnd::openGl, recordFatal, memoryCache, window_.get())) return false;
        return reset(kW, kH, 0);
    }

    // Ends the layer and starts it again in a new window. Program, texture and uniform handles
    // from before are no longer usable, while g_cache and g_fatals keep their contents, which is
    // what lets a second start find stored program binaries.
    void Restart() {
        shutdown();
        window_.reset();
        ASSERT_TRUE(Start());
    }

    // Ends the frame and reads its back buffer.
    CImage Shot(const char* name = "shot.png") {
        const std::string path = (scratch_ / name).string();
        // The screenshot is asked for before frame() because it belongs to the frame that this
        // call ends. A loop that calls Shot several times overwrites the same file, which does no
        // harm since the picture has been read into memory by then.
        saveScreenShot(path.c_str());
        frame();
        CImage image;
        EXPECT_TRUE(image.Load(path)) << path;
        return image;
    }

    std::filesystem::path      scratch_;
    std::unique_ptr<COsWindow> window_;
    std::string                driver_;
};

TEST_F(RendererGl, ContextMeetsTheMinimum) {
    const CBackEndInfo& info = backEndInfo();
    EXPECT_EQ(getBackEnd(), BackEnd::openGl);
    // The test shaders declare #version 330, which needs OpenGL 3.3, written here as 33.
    EXPECT_GE(info.glVersion, 33u);
    EXPECT_GE(info.maxTextureSize, 2048u);
    EXPECT_FALSE(info.renderer.empty());
    EXPECT_TRUE(g_fatals.empty());
}

// The frame of the "done" list: coloured and textured quads (RGBA8, BGRA8,
// DXT1; clamp and point sampling) into a multisampled target, resolved,
// copied to the back buffer by a full-screen pass with the texel-origin
// formula, read back upright.
TEST_F(RendererGl, SceneThroughMultisampledTargetAndFullScreenPass) {
    const ProgramHandle colour = program(kVs, kFsColour);
    const ProgramHandle textured = program(kVs, kFsTexture);
    ASSERT_TRUE(isValid(colour) && isValid(textured));
    const UniformHandle texColor = createUniform("u_texColor", UniformType::sampler);
    const UniformHandle tint = createUniform("u_tint", UniformType::vec4);
    const float one[4] = {1, 1, 1, 1};
    setUniform(tint, one);

    // 2 x 2 RGBA8, rows top-down: green, white / blue, yellow.
    const uint8_t rgba[16] = {0, 255, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    CTextureDesc d;
    d.width = d.height = 2;
    d.surfaces = {{rgba, sizeof rgba}};
    // Point sampling keeps texels as flat blocks. The 2 x 2 texture on an 80 pixel quad gives 40
    // pixels per texel, so with the quad starting at x = 100 the border is at 140, and the probes
    // at 110 and 170 sit well inside a texel.
    const uint32_t pointClamp = kTextureMinPoint | kTextureMagPoint | kTextureClampU | kTextureClampV;
    const TextureHandle texRgba = createTexture(d, pointClamp);
    // The same in BGRA8 order.
    uint8_t bgra[16];
    // Swaps red and blue and keeps green and alpha. Green texels look the same either way, so it
    // is the yellow probe that proves the order: read without the swap, (255, 255, 0) would come
    // out as cyan, (0, 255, 255).
    for (int i = 0; i < 4; ++i) {
        bgra[i * 4 + 0] = rgba[i * 4 + 2];
        bgra[i * 4 + 1] = rgba[i * 4 + 1];
        bgra[i * 4 + 2] = rgba[i * 4 + 0];
        bgra[i * 4 + 3] = rgba[i * 4 + 3];
    }
    d.format = TextureFormat::bgra8;
    d.surfaces = {{bgra, sizeof bgra}};
    const TextureHandle texBgra = createTexture(d, pointClamp);
    // 4 x 4 DXT1, one block of pure magenta (565: 0xF81F).
    const uint8_t block[8] = {0x1F, 0xF8, 0x1F, 0xF8, 0, 0, 0, 0};
    CTextureDesc dxt;
    dxt.format = TextureFormat::dxt1;
    dxt.width = dxt.height = 4;
    dxt.surfaces = {{block, sizeof block}};
    const TextureHandle texDxt = createTexture(dxt, pointClamp);
    ASSERT_TRUE(isValid(texRgba) && isValid(texBgra) && isValid(texDxt));

    // The sample count is stored as a power of two above kTargetMsaaShift, so 2 asks for 4
    // samples, just as 4 asks for 16 in the next test.
    const RenderTargetHandle scene =
        createRenderTarget(kW, kH, kTargetColorRgba8 | kTargetDepthD24S8 | (2u << kTargetMsaaShift),
                           kTextureClampU | kTextureClampV);
    ASSERT_TRUE(isValid(scene));
    // GoogleTest evaluates the streamed message only on failure, when g_fatals has at least one
    // entry, so the index is in range.
    ASSERT_TRUE(g_fatals.empty()) << g_fatals[0].second;

    // Lets quads be given in window pixels: (0, 0) goes to the top-left corner of clip space, (-1,
    // 1), and (320, 180) to the bottom-right, (1, -1).
    const Matrix4 ortho = pixelOrtho(kW, kH);
    setViewRect(2, 0, 0, kW, kH);
    // The clear colour is packed with red in the top byte and alpha in the lowest, so 0x202020FF
    // is the dark grey that the clear probe expects.
    setViewClear(2, kClearColor | kClearDepth, 0x202020FF, 1.0f);
    setViewRenderTarget(2, scene);
    setViewTransform(2, nullptr, &ortho);
    quad(2, 0, 0, 80, 45, 0.5f, kRed, kOpaque | kStateMsaa, colour);
    setTexture(0, texColor, texRgba);
    quad(2, 100, 0, 180, 80, 0.5f, kWhite, kOpaque | kStateMsaa, textured);
    setTexture(0, texColor, texBgra);
    quad(2, 100, 100, 180, 180, 0.5f, kWhite, kOpaque | kStateMsaa, textured);
    setTexture(0, texColor, texDxt);
    quad(2, 240, 100, 320, 180, 0.5f, kWhite, kOpaque | kStateMsaa, textured);

    // The full-screen pass into the back buffer: v = 1 at the top edge and
    // 0 at the bottom (render-target textures have v = 0 at their bottom).
    setViewRect(12, 0, 0, kW, kH);
    setViewTransform(12, nullptr, &ortho);
    // A render target is passed where a texture goes, so the multisampled picture has to be
    // resolved before this pass samples it. View 2 fills the target and view 12 reads it.
    setTexture(0, texColor, scene);
    quad(12, 0, 0, kW, kH, 0.0f, kWhite, kOpaque, textured, false, 0.0f, 1.0f, 1.0f, 0.0f);

    const CImage shot = Shot();
    // These stop the test on a wrong size, since the probes below index the picture without a
    // range check.
    ASSERT_EQ(shot.Width(), kW);
    ASSERT_EQ(shot.Height(), kH);
    EXPECT_TRUE(g_fatals.empty());
    struct Probe {
        const char* name;
        int         x, y;
        Rgba        want;
    } probes[] = {
        {"red quad, top-left", 20, 10, {255, 0, 0, 255}},
        {"clear colour", 60, 120, {0x20, 0x20, 0x20, 255}},
        {"RGBA8 texel top-left", 110, 10, {0, 255, 0, 255}},
        {"RGBA8 texel top-right", 170, 10, {255, 255, 255, 255}},
        {"RGBA8 texel bottom-left", 110, 70, {0, 0, 255, 255}},
        {"RGBA8 texel bottom-right", 170, 70, {255, 255, 0, 255}},
        {"BGRA8 texel top-left", 110, 110, {0, 255, 0, 255}},
        {"BGRA8 texel bottom-right", 170, 170, {255, 255, 0, 255}},
        {"DXT1 magenta", 280, 140, {255, 0, 255, 255}},
    };
    for (const Probe& p : probes) EXPECT_TRUE(near(shot.At(p.x, p.y), p.want)) << p.name;
}

// x16 asks for more samples than llvmpipe offers: the target takes the
// context's maximum and still draws and resolves. A cube map with two
// levels samples each face by direction.
TEST_F(RendererGl, SixteenSamplesAndCubeMaps) {
    const ProgramHandle textured = program(kVs, kFsTexture);
    const UniformHandle texColor = createUniform("u_texColor", UniformType::sampler);
    const UniformHandle texCube = createUniform("u_texCube", UniformType::sampler);
    const RenderTargetHandle target =
        createRenderTarget(kW, kH, kTargetColorRgba8 | kTargetDepthD24S8 | (4u << kTargetMsaaShift), 0);
    ASSERT_TRUE(isValid(target));

    // Faces +X red, -X green, +Y blue, -Y white, +Z yellow, -Z magenta;
    // level 1 (1 x 1) of every face black.
    const uint8_t faceColour[6][4] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                      {255, 255, 255, 255}, {255, 255, 0, 255}, {255, 0, 255, 255}};
    // The surfaces point into these vectors, so they have to stay alive and unchanged until
    // createTexture has been called.
    std::vector<std::vector<uint8_t>> bytes;
    CTextureDesc cube;
    cube.cube = true;
    cube.width = cube.height = 2;
    cube.mipCount = 2;
    // Surfaces go face by face, each with its levels in order. Read level by level instead, the
    // list red, black, green, black would hand black to -Y, the fourth face, and the "-Y" probe
    // would fail. The black level 1 also shows up if the wrong level is sampled.
    for (int f = 0; f < 6; ++f) {
        bytes.emplace_back();
        for (int i = 0; i < 4; ++i) bytes.back().insert(bytes.back().end(), faceColour[f], faceColour[f] + 4);
        bytes.emplace_back(4, 0);
    }
    for (const auto& b : bytes) cube.surfaces.push_back({b.data(), static_cast<uint32_t>(b.size())});
    const TextureHandle cubeTexture = createTexture(cube, kTextureMinPoint | kTextureMagPoint | kTextureMipPoint);
    ASSERT_TRUE(isValid(cubeTexture));
    // The quad's u picks the face direction: u < 0.5 looks along +X, else -Y.
    const ProgramHandle cubeProgram = program(kVs,
        "#version 330 core\nin vec4 v_color; in vec2 v_uv; out vec4 o_color;\n"
        "uniform samplerCube u_texCube;\n"
        "void main() { o_color = texture(u_texCube, v_uv.x < 0.5 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, -1.0, 0.0)); }\n");
    ASSERT_TRUE(isValid(cubeProgram));

    // A program with a 2-D and a cube sampler, drawn with only the 2-D one
    // on a stage: the idle cube sampler must not share its unit.
    const ProgramHandle mixed = program(kVs,
        "#version 330 core\nin vec4 v_color; in vec2 v_uv; out vec4 o_color;\n"
        "uniform sampler2D u_texColor; uniform samplerCube u_texCube;\n"
        "void main() { o_color = max(texture(u_texColor, v_uv), texture(u_texCube, vec3(1.0, 0.0, 0.0)) * 0.001); }\n");
    ASSERT_TRUE(isValid(mixed));
    const uint8_t blue[4] = {0, 0, 255, 255};
    CTextureDesc one;
    one.width = one.height = 1;
    one.surfaces = {{blue, 4}};
    const TextureHandle blueTexture = createTexture(one, 0);

    const Matrix4 ortho = pixelOrtho(kW, kH);
    setViewRect(2, 0, 0, kW, kH);
    setViewClear(2, kClearColor | kClearDepth, 0x00FF00FF);
    setViewRenderTarget(2, target);
    setViewTransform(2, nullptr, &ortho);
    setTexture(5, texCube, cubeTexture);
    quad(2, 0, 0, 160, 90, 0.5f, kWhite, kOpaque, cubeProgram);
    setTexture(0, texColor, blueTexture);
    quad(2, 160, 0, 320, 90, 0.5f, kWhite, kOpaque, mixed);
    setViewRect(12, 0, 0, kW, kH);
    setViewTransform(12, nullptr, &ortho);
    setTexture(0, texColor, target);
    quad(12, 0, 0, kW, kH, 0.0f, kWhite, kOpaque, textured, false, 0.0f, 1.0f, 1.0f, 0.0f);
    const CImage shot = Shot();
    EXPECT_TRUE(g_fatals.empty());
    EXPECT_TRUE(near(shot.At(40, 40), {255, 0, 0, 255})) << "+X";
    EXPECT_TRUE(near(shot.At(120, 40), {255, 255, 255, 255})) << "-Y";
    EXPECT_TRUE(near(shot.At(240, 40), {0, 0, 255, 255})) << "2-D sampler beside an idle cube sampler";
    EXPECT_TRUE(near(shot.At(250, 150), {0, 255, 0, 255})) << "clear";
}

TEST_F(RendererGl, ViewRectIsMeasuredFromTheTopLeft) {
    const ProgramHandle colour = program(kVs, kFsColour);
    const UniformHandle tint = createUniform("u_tint", UniformType::vec4);
    const float one[4] = {1, 1, 1, 1};
    setUniform(tint, one);
    // A 1 x 1 projection makes the unit quad fill its view, so the red area shows exactly where
    // the view rectangle landed.
    const Matrix4 ortho = pixelOrtho(1, 1);
    setViewRect(0, 0, 0, kW, kH);
    setViewClear(0, kClearColor | kClearDepth, 0x000000FF);
    // A submit without geometry brings view 0 into the frame, so its black clear covers the whole
    // buffer before view 1 draws.
    submit(0);
    // OpenGL counts a viewport's y from the bottom, so the back end has to turn this rectangle
    // into y = 180 - 0 - 90 = 90. Left unturned, red would appear at (10, 95) and not at (10, 10).
    setViewRect(1, 0, 0, kW / 2, kH / 2);
    setViewTransform(1, nullptr, &ortho);
    quad(1, 0, 0, 1, 1, 0.5f, kRed, kOpaque, colour);
    const CImage shot = Shot();
    EXPECT_TRUE(near(shot.At(10, 10), {255, 0, 0, 255}));
    EXPECT_TRUE(near(shot.At(kW / 2 - 5, kH / 2 - 5), {255, 0, 0, 255}));
    EXPECT_TRUE(near(shot.At(kW / 2 + 5, 10), {0, 0, 0, 255}));
    EXPECT_TRUE(near(shot.At(10, kH / 2 + 5), {0, 0, 0, 255}));
    EXPECT_TRUE(near(shot.At(kW - 10, kH - 10), {0, 0, 0, 255}));
}

// A red quad at depth 0.5, then a green one over it with the case's state;
// the probe reads the overlap.
TEST_F(RendererGl, StateWordChangesThePixels) {
    const ProgramHandle colour = program(kVs, kFsColour);
    const UniformHandle tint = createUniform("u_tint", UniformType::vec4);
    const float one[4] = {1, 1, 1, 1};
    setUniform(tint, one);
    // Used for the red quad in every case, so depth 0.5 is in the buffer before the second quad
    // comes. That makes z 0.7 lose and 0.3 win under the same test.
    const uint64_t depthLess = kOpaque | kStateDepthWrite | stateDepthTest(DepthTest::less);
    // Alpha 128 is 128 / 255 = 0.502, so blending over red leaves 255 * 0.498 = 127 of red and
    // adds 128 of green. The fainter 100 lies between the two alpha references, 50 and 128, so one
    // case keeps the quad and the other discards it.
    const uint8_t halfGreen[4] = {0, 255, 0, 128};
    const uint8_t faintGreen[4] = {0, 255, 0, 100};
    struct Case {
        const char*    name;
        float          z;
        const uint8_t* rgba;
        uint64_t       state;
        bool           ccw;
        Rgba           want;
    } cases[] = {
        {"depth less, behind", 0.7f, kGreen, depthLess, false, {255, 0, 0, 255}},
        {"depth less, in front", 0.3f, kGreen, depthLess, false, {0, 255, 0, 255}},
        {"no depth test", 0.7f, kGreen, kOpaque, false, {0, 255, 0, 255}},
        {"blend one/one", 0.5f, kGreen, kOpaque | stateBlend(BlendFactor::one, BlendFactor::one), false,
         {255, 255, 0, 255}},
        {"blend alpha", 0.5f, halfGreen,
         kOpaque | stateBlend(BlendFactor::srcAlpha, BlendFactor::invSrcAlpha), false, {127, 128, 0, 255}},
        {"clockwise culled", 0.5f, kGreen, kOpaque | stateCull(Cull::clockwise), false, {255, 0, 0, 255}},
        {"counter-clockwise kept by clockwise culling", 0.5f, kGreen, kOpaque | stateCull(Cull::clockwise), true,
         {0, 255, 0, 255}},
        {"clockwise kept by counter-clockwise culling", 0.5f, kGreen, kOpaque | stateCull(Cull::counterClockwise),
         false, {0, 255, 0, 255}},
        {"alpha below the reference", 0.5f, faintGreen, kOpaque | stateAlphaRef(128), false, {255, 0, 0, 255}},
        {"alpha above the reference", 0.5f, faintGreen, kOpaque | stateAlphaRef(50), false, {0, 255, 0, 255}},
        {"colour write off", 0.5f, kGreen, kStateAlphaWrite, false, {255, 0, 0, 255}},
    };
    const Matrix4 ortho = pixelOrtho(kW, kH);
    // Each case is a whole frame, cleared in colour and depth, so nothing of the case before shows
    // through. The quads overlap in x 100..200 and y 60..140; (150, 100) lies inside that, and
    // (60, 50) lies on the red quad alone, proving the first draw worked.
    for (const Case& c : cases) {
        setViewRect(0, 0, 0, kW, kH);
        setViewClear(0, kClearColor | kClearDepth, 0x000000FF, 1.0f);
        setViewTransform(0, nullptr, &ortho);
        quad(0, 40, 40, 200, 140, 0.5f, kRed, depthLess, colour);
        quad(0, 100, 60, 280, 160, c.z, c.rgba, c.state, colour, c.ccw);
        const CImage shot = Shot();
        EXPECT_TRUE(near(shot.At(150, 100), c.want)) << c.name;
        EXPECT_TRUE(near(shot.At(60, 50), {255, 0, 0, 255})) << c.name << ": red alone";
    }
}

// Debug bit 1: triangles become their edges, so the middle of a big quad
// keeps the clear colour.
TEST_F(RendererGl, WireframeDebugBitDrawsEdgesOnly) {
    const ProgramHandle colour = program(kVs, kFsColour);
    const UniformHandle tint = createUniform("u_tint", UniformType::vec4);
    const float one[4] = {1, 1, 1, 1};
    setUniform(tint, one);
    const Matrix4 ortho = pixelOrtho(kW, kH);
    // The filled pass runs first and shows that the middle probe reads red when the bit is off.
    for (const bool wire : {false, true}) {
        setDebug(wire ? kDebugWireframe : 0);
        setViewRect(0, 0, 0, kW, kH);
        setViewClear(0, kClearColor | kClearDepth, 0x000000FF);
        setViewTransform(0, nullptr, &ortho);
        quad(0, 20, 20, 300, 160, 0.5f, kRed, kOpaque, colour);
        const CImage shot = Shot();
        // The two triangles share the diagonal from (20, 20) to (300, 160), which is drawn as an
        // edge as well. At x = 100 it passes y = 60, so a probe at y = 120 stays clear of it.
        EXPECT_TRUE(near(shot.At(100, 120), wire ? Rgba{0, 0, 0, 255} : Rgba{255, 0, 0, 255})) << wire;
        bool edge = false;
        // A line may be rasterised a pixel to either side of x = 20, so a few columns are searched
        // for red.
        for (int x = 18; x <= 22; ++x) edge = edge || near(shot.At(x, 90), {255, 0, 0, 255});
        EXPECT_TRUE(edge) << wire << ": the left edge";
    }
}

// Reset flag 0x02 makes the window cover the screen and back; the back
// buffer keeps the reset size.
TEST_F(RendererGl, FullscreenFlagFollowsTheReset) {
    ASSERT_TRUE(reset(kW, kH, kResetFullscreen | kResetVsync));
    EXPECT_TRUE(window_->IsFullscreen());
    ASSERT_TRUE(reset(kW, kH, 0));
    EXPECT_FALSE(window_->IsFullscreen());
}

TEST_F(RendererGl, LateViewTransformAndOneUniformForTwoDraws) {
    const ProgramHandle colour = program(kVs, kFsColour);
    const UniformHandle tint = createUniform("u_tint", UniformType::vec4);
    // White vertices turn blue only through the tint, so a second draw that lost the uniform could
    // not pass.
    const float blue[4] = {0, 0, 1, 1};
    setViewRect(0, 0, 0, kW, kH);
    setViewClear(0, kClearColor | kClearDepth, 0x000000FF);
    setUniform(tint, blue);
    quad(0, 0, 0, 40, 40, 0.5f, kWhite, kOpaque, colour);
    quad(0, 280, 140, 320, 180, 0.5f, kWhite, kOpaque, colour);
    // Set after the draws; still theirs.
    const Matrix4 ortho = pixelOrtho(kW, kH);
    // A view's transform is read when the frame is carried out, not when a draw is submitted, so
    // setting it here still places both quads. Uniforms differ: the tint is set before the draws.
    setViewTransform(0, nullptr, &ortho);
    const CImage shot = Shot();
    EXPECT_TRUE(near(shot.At(20, 20), {0, 0, 255, 255})) << "first draw";
    EXPECT_TRUE(near(shot.At(300, 160), {0, 0, 255, 255})) << "second draw";
    EXPECT_TRUE(near(shot.At(160, 90), {0, 0, 0, 255})) << "between";
}

// Transient vertices and indices of a long run of frames: the back end asks
// the driver for no buffer storage after start-up, and each frame draws
// its own quad, not one left in a reused buffer by an earlier frame.
TEST_F(RendererGl, TransientDrawsMakeNoBufferStoragePerFrame) {
    const ProgramHandle colour = program(kVs, kFsColour);
    const UniformHandle tint = createUniform("u_tint", UniformType::vec4);
    const float one[4] = {1, 1, 1, 1};
    setUniform(tint, one);
    const Matrix4 ortho = pixelOrtho(kW, kH);
    auto drawFrame = [&](int i) {
        setViewRect(0, 0, 0, kW, kH);
        setViewClear(0, kClearColor | kClearDepth, 0x000000FF);
        setViewTransform(0, nullptr, &ortho);
        // Eight positions of 20 pixels are used in turn, and colours alternate, so neighbouring
        // frames differ in both place and colour.
        const float x = static_cast<float>(20 * (i % 8));
        quad(0, x, 0, x + 20, 20, 0.5f, i % 2 == 0 ? kRed : kGreen, kOpaque, colour);
    };
    drawFrame(0);
    frame();
    // Taken after one full frame, so storage made at start-up or by the first draw is already in
    // the count.
    const uint32_t stores = backEndInfo().bufferStores;
    constexpr int kFrames = 40;
    for (int i = 1; i < kFrames; ++i) {
        drawFrame(i);
        // The last frame is left open because Shot ends it; another frame() here would leave Shot
        // an empty one.
        if (i < kFrames - 1) frame();
    }
    const CImage shot = Shot();
    EXPECT_EQ(backEndInfo().bufferStores, stores);
    const int last = kFrames - 1;   // green at x 140..160
    EXPECT_TRUE(near(shot.At(20 * (last % 8) + 10, 10), {0, 255, 0, 255})) << "the last frame's quad";
    // The frame before, 38, drew red at 20 * (38 % 8) = 120 to 140. Black at x = 130 shows that
    // neither its vertices nor its pixels are left over.
    EXPECT_TRUE(near(shot.At(20 * ((last - 1) % 8) + 10, 10), {0, 0, 0, 255})) << "the frame before's quad";
}

// A perspective scene view (the projection's w comes from column 3): a
// red quad 10 units in front of the eye, 10 across, placed by its model
// and the view transform, lands where the projection puts it, in front
// of a larger green quad 40 units away.
TEST_F(RendererGl, PerspectiveViewPlacesQuadsByTheirDistance) {
    const ProgramHandle colour = program(kVs, kFsColour);
    const UniformHandle tint = createUniform("u_tint", UniformType::vec4);
    const float one[4] = {1, 1, 1, 1};
    setUniform(tint, one);
    constexpr int kView = 8;
    const Matrix4 projection = matPerspective(90.0f, float(kW) / float(kH), 0.2f, 300.0f);
    const Matrix4 view = matTranslation({0.0f, 0.0f, -5.0f});
    setViewRect(kView, 0, 0, kW, kH);
    setViewClear(kView, kClearColor | kClearDepth, 0x000000FF);
    setViewTransform(kView, &view, &projection);
    // The near quad is drawn first, so the depth test is what keeps the far one from covering it.
    const uint64_t depth = kOpaque | kStateDepthWrite | stateDepthTest(DepthTest::less);
    const Matrix4 nearModel = matTranslation({0.0f, 0.0f, -5.0f});
    setTransform(&nearModel);
    quad(kView, -5, -5, 5, 5, 0.0f, kRed, depth, colour);
    // The view adds another -5, which puts this quad 40 units from the eye. Its half size of 40
    // over that distance fills half the view's height, 90 pixels, so it spans x 70..250 and the
    // full height. That is why (110, 90) is green and (2, 2) is still the clear colour.
    const Matrix4 farModel = matTranslation({0.0f, 0.0f, -35.0f});
    setTransform(&farModel);
    quad(kView, -40, -40, 40, 40, 0.0f, kGreen, depth, colour);
    const CImage shot = Shot();
    // Half the quad's width over the distance, through the 90 degree view:
    // the red square spans 160 +- 45 across and 90 +- 45 down.
    struct Probe {
        int         x, y;
        Rgba        want;
        const char* where;
    };
    const Probe probes[] = {
        {160, 90, {255, 0, 0, 255}, "the near quad's centre, in front of the far one"},
        {118, 48, {255, 0, 0, 255}, "just inside its top-left corner"},
        {202, 132, {255, 0, 0, 255}, "just inside its bottom-right corner"},
        {110, 90, {0, 255, 0, 255}, "left of it: the far quad"},
        {160, 40, {0, 255, 0, 255}, "above it: the far quad"},
        {2, 2, {0, 0, 0, 255}, "beyond the far quad: the clear colour"},
    };
    for (const Probe& p : probes) EXPECT_TRUE(near(shot.At(p.x, p.y), p.want)) << p.where;
}

// With recording on, a frame's log and checksum are the same on both back
// ends.
void recordedFrame(ProgramHandle colour, UniformHandle tint) {
    const float one[4] = {1, 0.5f, 1, 1};
    setUniform(tint, one);
    const Matrix4 ortho = pixelOrtho(kW, kH);
    setViewRect(0, 0, 0, kW, kH);
    setViewClear(0, kClearColor | kClearDepth, 0x102030FF);
    setViewTransform(0, nullptr, &ortho);
    quad(0, 10, 10, 100, 100, 0.5f, kRed, kOpaque, colour);
    quad(0, 50, 50, 150, 150, 0.5f, kGreen, kOpaque | stateBlend(BlendFactor::one, BlendFactor::one), colour);
}

TEST_F(RendererGl, LogAndChecksumMatchTheNullBackEnd) {
    setRecording(true);
    recordedFrame(program(kVs, kFsColour), createUniform("u_tint", UniformType::vec4));
    // Ends the frame without a screenshot, since recorded calls are compared here and not pixels.
    frame();
    // Checksum and log text are copied out before the layer is shut down and started again on the
    // null back end.
    const uint64_t gl = lastFrameChecksum();
    const std::string glText = frameLogText(lastFrameLog());
    shutdown();
    // The null back end is started without a window or a shader cache. The OpenGL window stays
    // open until TearDown, which shuts down this second layer first.
    ASSERT_TRUE(init(BackEnd::null, recordFatal, nullptr));
    ASSERT_TRUE(reset(kW, kH, 0));
    setRecording(true);
    recordedFrame(program(kVs, kFsColour), createUniform("u_tint", UniformType::vec4));
    frame();
    EXPECT_EQ(lastFrameChecksum(), gl);
    EXPECT_EQ(frameLogText(lastFrameLog()), glText);
}

TEST_F(RendererGl, ProgramBinariesAreStoredAndUsedAndGarbageIsRefused) {
    // The cache is shared by the whole program, so entries from earlier tests would let this first
    // program load from it and spoil the counts.
    g_cache.clear();
    ASSERT_TRUE(isValid(program(kVs, kFsColour)));
    // Kept as a copy, because backEndInfo() describes the restarted layer later on and its
    // counters begin again with each start.
    const CBackEndInfo first = backEndInfo();
    EXPECT_EQ(first.programsLinked, 1u);
    std::printf("program binary formats: %u\n", first.binaryFormats);
    // OpenGL lets a driver offer no binary formats at all. Then nothing is stored, and this part
    // is left out.
    if (first.binaryFormats > 0) {
        EXPECT_EQ(first.binariesStored, 1u);
        ASSERT_EQ(g_cache.size(), 1u);
        Restart();
        ASSERT_TRUE(isValid(program(kVs, kFsColour)));
        EXPECT_EQ(backEndInfo().programsFromCache, 1u);
        EXPECT_EQ(backEndInfo().programsLinked, 0u);
    }
    // Garbage under every stored id, and under the id of a new program when
    // nothing was stored: always refused, the sources linked instead.
    for (auto& entry : g_cache) entry.second.assign(64, 0xAB);
    Restart();
    ASSERT_TRUE(isValid(program(kVs, kFsColour)));
    EXPECT_EQ(backEndInfo().programsFromCache, 0u);
    EXPECT_EQ(backEndInfo().programsLinked, 1u);
    if (first.binaryFormats > 0) {
        EXPECT_EQ(backEndInfo().binariesRefused, 1u);
    }
    // A refused binary is an ordinary fallback to the sources and must not be reported as fatal.
    EXPECT_TRUE(g_fatals.empty());
}

TEST_F(RendererGl, BrokenShadersAreFatalCodeSix) {
    // The last member is a piece of text that the fatal message has to contain, which tells a
    // refused container from a compile error although both carry the same code.
    struct Case {
        const char* name;
        std::string bytes;
        bool        vertex;
        const char* inMessage;
    } cases[] = {
        {"empty container", "", true, "shader refused"},
        {"unknown header", "TGLS9 vs\nvoid main() {}", true, "shader refused"},
        {"kind mismatch", "TGLS1 fs\n#version 330 core\nvoid main() {}\n", true, "given as a vs shader"},
        {"does not compile", "TGLS1 vs\n#version 330 core\nvoid main() { gl_Position = nonsense; }\n", true,
         "does not compile"},
    };
    for (const Case& c : cases) {
        // Every case expects exactly one fatal, so those of the case before are dropped. The
        // ASSERT on the size also guards the index that follows.
        g_fatals.clear();
        const Memory* mem = copy(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        const ShaderHandle h = c.vertex ? createVertexShader(mem) : createFragmentShader(mem);
        EXPECT_FALSE(isValid(h)) << c.name;
        ASSERT_EQ(g_fatals.size(), 1u) << c.name;
        EXPECT_EQ(g_fatals[0].first, kFatalInternal) << c.name;
        EXPECT_NE(g_fatals[0].second.find(c.inMessage), std::string::npos) << c.name << ": " << g_fatals[0].second;
    }
    // A fragment shader without main compiles and does not link.
    g_fatals.clear();
    // GLSL looks for main when a program is linked, not when a shader is compiled. Both shaders
    // are therefore accepted, and the one fatal expected comes from createProgram.
    const ProgramHandle p = program(kVs, "#version 330 core\nout vec4 o;\nvoid helper() { o = vec4(1.0); }\n");
    EXPECT_FALSE(isValid(p));
    ASSERT_EQ(g_fatals.size(), 1u);
    EXPECT_EQ(g_fatals[0].first, kFatalInternal);
    EXPECT_NE(g_fatals[0].second.find("does not link"), std::string::npos);
}

// A shader of the set, as the build wrote it.
ShaderHandle setShader(const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(QUORVEL_BINARY_DIR) / "generated/data/shaders/glsl" / (name + ".bin");
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, and so an empty container. The caller
    // then sees an invalid handle and a "shader refused" fatal.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Memory* mem = copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // rfind with start 0 can match only at the beginning, so this is a prefix test. A name without
    // "vs_" is taken as a fragment shader.
    return name.rfind("vs_", 0) == 0 ? createVertexShader(mem) : createFragmentShader(mem);
}

// Has to match the layout built in meshQuad: position at byte 0, normal at 12, colour at 24,
// texture coordinates at 28, 36 bytes in all.
struct MeshVertex {
    float   x, y, z;
    float   nx, ny, nz;
    uint8_t rgba[4];
    float   u, v;
};
static_assert(sizeof(MeshVertex) == 36, "mesh vertex");

// A quad of mesh vertices facing +z, from (x0, y0) to (x1, y1) at depth z.
void meshQuad(int view, float x0, float y0, float x1, float y1, float z, uint64_t state, ProgramHandle prog) {
    CVertexLayout layout;
    layout.Begin()
        .Add(Attrib::position, 3, AttribType::float32)
        .Add(Attrib::normal, 3, AttribType::float32)
        .Add(Attrib::color0, 4, AttribType::uint8)
        .Add(Attrib::texCoord0, 2, AttribType::float32)
        .End();
    TransientVertexBuffer tvb;
    TransientIndexBuffer tib;
    ASSERT_TRUE(allocTransientVertexBuffer(&tvb, 4, layout));
    ASSERT_TRUE(allocTransientIndexBuffer(&tib, 6));
    MeshVertex* v = reinterpret_cast<MeshVertex*>(tvb.data);
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    // White vertices and one texture coordinate for all corners leave lighting and shadow as the
    // only things that can change the colour across the quad.
    for (int i = 0; i < 4; ++i) v[i] = MeshVertex{xs[i], ys[i], z, 0, 0, 1, {255, 255, 255, 255}, 0.5f, 0.5f};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(tib.data, indices, sizeof indices);
    setVertexBuffer(&tvb);
    setIndexBuffer(&tib);
    setState(state);
    setProgram(prog);
    submit(view);
}

// The set's shadow chain: the shadow pass writes a caster over the upper
// left quarter of the light's view into the shadow map; the lit mesh shader, given
// the light's view-projection as u_viewProjX, darkens the receiver there.
// At "Low" (fs_mesh.2) the lookup is gone and the receiver is lit all over.
TEST_F(RendererGl, ShadowPassDarkensTheLitMeshWhereItCasts) {
    const std::filesystem::path dir = std::filesystem::path(QUORVEL_BINARY_DIR) / "generated/data/shaders/glsl";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "shader set not built: " << dir;
    const ProgramHandle shadow = createProgram(setShader("vs_shadowpass"), setShader("fs_shadowpass"));
    const ProgramHandle lit = createProgram(setShader("vs_mesh"), setShader("fs_mesh"));
    const ProgramHandle low = createProgram(setShader("vs_mesh"), setShader("fs_mesh.2"));
    ASSERT_TRUE(isValid(shadow) && isValid(lit) && isValid(low));

    const auto vec4 = [](const char* name, float x, float y, float z, float w) {
        const float v[4] = {x, y, z, w};
        setUniform(createUniform(name, UniformType::vec4), v);
    };
    // The light shines along -z onto normals that face +z, so ambient 0.2 and diffuse 0.8 add up
    // to 1 and a lit receiver is pure white. The shadow colour is black, which keeps the two
    // outcomes far apart.
    vec4("u_matDiffuse", 1, 1, 1, 1);
    vec4("u_lightDir", 0, 0, -1, 0);
    vec4("u_lightAmbient", 0.2f, 0.2f, 0.2f, 1);
    vec4("u_lightDiffuse", 0.8f, 0.8f, 0.8f, 1);
    vec4("u_shadowColor", 0, 0, 0, 1);
    vec4("u_fogColor", 0, 0, 0, 0);
    vec4("u_fogArgs", 1000, 2000, 0, 0);
    const UniformHandle texColor = createUniform("u_texColor", UniformType::sampler);
    const UniformHandle texShadow = createUniform("u_texShadowMap", UniformType::sampler);
    const uint8_t white[4] = {255, 255, 255, 255};
    CTextureDesc one;
    one.width = one.height = 1;
    one.surfaces = {{white, 4}};
    const TextureHandle whiteTexture = createTexture(one, 0);
    const RenderTargetHandle shadowMap =
        createRenderTarget(64, 64, kTargetColorRgba8 | kTargetDepthD24S8, kTextureMinPoint | kTextureMagPoint);
    ASSERT_TRUE(isValid(whiteTexture) && isValid(shadowMap));

    // The light and the camera look the same way: x and y -1..1, depth z.
    const Matrix4 proj = matOrtho(-1, 1, -1, 1, 0, 1);
    const uint64_t solid = kOpaque | kStateDepthWrite | stateDepthTest(DepthTest::less);
    for (const bool atLow : {false, true}) {
        setViewRect(1, 0, 0, 64, 64);
        setViewClear(1, kClearColor | kClearDepth, 0x7FFFFFFF, 1.0f);
        setViewRenderTarget(1, shadowMap);
        setViewTransform(1, nullptr, &proj);
        meshQuad(1, -1, 0, 0, 1, 0.25f, solid, shadow);   // the upper-left quarter

        setViewRect(2, 0, 0, kW, kH);
        // Blue is neither the lit nor the shadowed colour, so a receiver that was not drawn fails
        // all three probes.
        setViewClear(2, kClearColor | kClearDepth, 0x0000FFFF, 1.0f);
        // The last argument names view 1, the light's view, as the source of u_viewProjX.
        setViewTransform(2, nullptr, &proj, 1);
        setTexture(0, texColor, whiteTexture);
        setTexture(4, texShadow, shadowMap);
        // The receiver at 0.75 lies behind the caster at 0.25 as seen from the light, and it fills
        // the view.
        meshQuad(2, -1, -1, 1, 1, 0.75f, solid, atLow ? low : lit);

        const CImage shot = Shot();
        EXPECT_TRUE(g_fatals.empty());
        EXPECT_TRUE(near(shot.At(kW / 4, kH / 4), atLow ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}))
            << (atLow ? "Low: no shadow" : "in the shadow, top-left");
        // Together with the next probe this catches a shadow map read upside down or mirrored,
        // which would move the dark quarter to the bottom-left or the top-right.
        EXPECT_TRUE(near(shot.At(kW / 4, 3 * kH / 4), {255, 255, 255, 255})) << "in the light, bottom-left";
        EXPECT_TRUE(near(shot.At(3 * kW / 4, kH / 4), {255, 255, 255, 255})) << "in the light, top-right";
    }
}

// Every shader of the engine's set compiles, and every pair of vs_/fs_
// that the engine combines links; each program's active uniforms and
// attributes are names the engine knows.
TEST_F(RendererGl, EngineShaderSetCompilesAndLinks) {
    const std::filesystem::path dir = std::filesystem::path(QUORVEL_BINARY_DIR) / "generated/data/shaders/glsl";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "shader set not built: " << dir;
    std::map<std::string, ShaderHandle> vs, fs;
    // Directory order is not defined, so every shader is created and filed by name first and pairs
    // are linked afterwards. A file whose name does not begin with "vs_" is compiled as a fragment
    // shader, so a stray file in this directory fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Memory* mem = copy(bytes.data(), static_cast<uint32_t>(bytes.size()));
        g_fatals.clear();
        if (name.rfind("vs_", 0) == 0) {
            vs[name] = createVertexShader(mem);
            EXPECT_TRUE(isValid(vs[name])) << name << (g_fatals.empty() ? "" : g_fatals[0].second);
        } else {
            fs[name] = createFragmentShader(mem);
            EXPECT_TRUE(isValid(fs[name])) << name << (g_fatals.empty() ? "" : g_fatals[0].second);
        }
    }
    // Keeps an empty or half-written shader directory from passing with nothing checked.
    EXPECT_GE(vs.size() + fs.size(), 25u);
    // The names a program of the set may read: the uniforms the graphics
    // layer creates, the layer's predefined ones, the vertex attributes.
    const std::set<std::string> known = {
        "u_matDiffuse", "u_highlightColor", "u_lightDir", "u_lightAmbient", "u_lightDiffuse", "u_lightSpecular",
        "u_meshTileUV", "u_texColor", "u_texTiled", "u_texColorRemap", "u_texSpecular", "u_texShadowMap",
        "u_texCube", "u_rgbdisplacement", "u_interlace", "u_zoom", "u_time", "u_pan", "u_fogColor", "u_fogArgs",
        "u_stealthArgs", "u_eyePos", "u_strength", "u_center", "u_shadowColor", "u_filterArgs", "u_contourArgs",
        "u_modelViewProj", "u_model", "u_viewProj", "u_view", "u_proj", "u_viewProjX", "u_alphaRef",
        "a_position", "a_normal", "a_color0", "a_indices", "a_texcoord0", "a_texcoord1", "a_texcoord2",
        "a_texcoord3", "a_texcoord4", "a_texcoord5", "a_texcoord6", "a_texcoord7",
    };
    int linked = 0;
    // An ASSERT inside the lambda leaves just this pair, and the loops go on with the rest. The
    // count check comes first because operator[] on the maps would otherwise add an empty entry
    // for a missing name.
    const auto link = [&](const std::string& v, const std::string& f) {
        ASSERT_TRUE(vs.count(v + ".bin") && fs.count(f + ".bin")) << v << " " << f;
        g_fatals.clear();
        const ProgramHandle p = createProgram(vs[v + ".bin"], fs[f + ".bin"]);
        ASSERT_TRUE(isValid(p)) << v << " + " << f << (g_fatals.empty() ? "" : g_fatals[0].second);
        // Counted only once the program is valid, so the total at the end stands for pairs that
        // really linked.
        ++linked;
        std::vector<std::string> uniforms, attributes;
        ASSERT_TRUE(programActiveNames(p, uniforms, attributes));
        // Just the names the linker kept are listed. An unknown one points to a uniform or
        // attribute that the engine would not fill; a new one has to be added to the set above.
        for (const std::string& n : uniforms) EXPECT_TRUE(known.count(n)) << v << " + " << f << " reads " << n;
        for (const std::string& n : attributes) EXPECT_TRUE(known.count(n)) << v << " + " << f << " reads " << n;
    };
    // The fixed table and the defaults.
    const char* const fixed[][2] = {
        {"vs_ui", "fs_ui"}, {"vs_ui", "fs_sepia"}, {"vs_ui", "fs_luma"}, {"vs_ui", "fs_consatbri"},
        {"vs_ui", "fs_posterize"}, {"vs_ui", "fs_filmic"}, {"vs_ui", "fs_cubiclens"},
        {"vs_meshunlit", "fs_highlight"}, {"vs_meshskinunlit", "fs_highlight"},
        {"vs_shadowpass", "fs_shadowpass"}, {"vs_shadowpassskin", "fs_shadowpass"},
        {"vs_shadowpassalpha", "fs_shadowpassalpha"}, {"vs_shadowpassalphawiggle", "fs_shadowpassalpha"},
        {"vs_downsample", "fs_downsample"}, {"vs_blurv", "fs_simpleblur"}, {"vs_glowcombine", "fs_glowcombine"},
        {"vs_default", "fs_default"},
    };
    for (const auto& p : fixed) link(p[0], p[1]);
    // Material shaders: every vertex shader of a group with every fragment
    // shader of it, quality variants included.
    struct Group {
        std::vector<std::string> vertex, fragment;
    } groups[] = {
        {{"vs_mesh", "vs_meshskin", "vs_meshwiggle", "vs_meshunlit", "vs_meshskinunlit"},
         {"fs_mesh", "fs_mesh.1", "fs_mesh.2", "fs_meshteam", "fs_meshteam.2", "fs_meshtiled", "fs_meshunlit",
          "fs_meshcube", "fs_stealth", "fs_highlight"}},
        {{"vs_ui"}, {"fs_uicolor", "fs_font", "fs_blur", "fs_blurzoom", "fs_interlace"}},
        {{"vs_particle"}, {"fs_particlestd", "fs_beam", "fs_decal"}},
        {{"vs_line"}, {"fs_line"}},
    };
    for (const Group& g : groups)
        for (const std::string& v : g.vertex)
            for (const std::string& f : g.fragment) link(v, f);
    // The fixed table gives 17 pairs and the groups 5 * 10 + 5 + 3 + 1 = 59, together 76 when all
    // link. The bound catches tables that have lost many of their entries.
    EXPECT_GT(linked, 60);
}

}  // namespace
