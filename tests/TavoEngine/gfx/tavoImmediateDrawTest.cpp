// Immediate drawing read back from the null back end's frame log: the quad
// batch and its flushes, turned and scaled quads, rectangles, colour grids
// and beams, down to the vertices and indices each draw handed over.

#include "TavoEngine/gfx/tavoImmediateDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/testPacks.h"

namespace {

using namespace renderer;
using drawn_beams::placeEye;

// Packs a minimal GLSL body into the container form for the given stage. The checks here are
// EXPECT, since ASSERT cannot be used in a function that returns a value, so a failed write is
// reported and the string is still returned; the test then goes on.
std::string containerText(ShaderKind kind) {
    std::string bytes, error;
    EXPECT_TRUE(writeShaderContainer(kind, "#version 330 core\n// immediate\nvoid main() {}\n", bytes, error))
        << error;
    return bytes;
}

// Fixture that gives each test a renderer on the null back end with recording on. A test latches a
// program, draws, then closes the frame through Draws() and inspects the vertex and index bytes in
// the log, so no window or GPU is involved.
class ImmediateDraw : public testing::Test {
protected:
    void SetUp() override {
        // A renderer still running from an earlier test is shut down first, so that init() starts
        // from nothing and the null back end is the one in use.
        if (isInitialized()) shutdown();
        ASSERT_TRUE(init(BackEnd::null, nullptr, nullptr));
        setRecording(true);
        resetGraphicsForTest();
        // The expected numbers rest on this size: rectangles are flipped against a height of 720,
        // and turned quads keep their shape at 16:9. Tests that change the size get it back here
        // before the next one runs.
        resetGraphics(1280, 720, 0, 0);
        viewResetForTest();
        quadBatchResetForTest();
        const std::string vs = containerText(ShaderKind::vertex);
        const std::string fs = containerText(ShaderKind::fragment);
        program_ = createProgram(createVertexShader(copy(vs.data(), static_cast<uint32_t>(vs.size()))),
                                 createFragmentShader(copy(fs.data(), static_cast<uint32_t>(fs.size()))));
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // no test draws with an invalid program.
        ASSERT_TRUE(isValid(program_));
    }
    // Order matters: everything that holds renderer handles is released while the renderer is
    // still up, and shutdown() comes last.
    void TearDown() override {
        quadBatchResetForTest();
        screenTextsResetForTest();   // the fonts and the queued screen texts hold 2-D materials
        destroyFonts();
        clearMaterialCache();   // the materials and their textures hold this run's handles
        clearTextureCache();
        viewResetForTest();
        resetGraphicsForTest();
        shutdown();
    }

    // The next submit draws with the test's program (no material is bound
    // here, so nothing else latches one).
    void Latch() const { setProgram(program_); }

    // Closes the frame; the draws of one view, in submission order.
    static std::vector<CLogDraw> Draws(int view) {
        // Closing the frame is a side effect: each call ends the current frame and reads that
        // one's log. A test that wants two views of the same frame must call frame() once and read
        // lastFrameLog() itself.
        frame();
        for (const CLogView& v : lastFrameLog().views)
            if (v.id == view) return v.draws;
        // A view missing from the log gives an empty list, the same as a view without draws, so
        // callers can test for "nothing drawn" with empty().
        return {};
    }
    // The bytes are copied into typed vertices rather than cast in place, which avoids reading
    // them through a pointer of the wrong type. The division rounds down, so the copy never reads
    // past the logged bytes.
    static std::vector<CUiVertex> UiVertices(const CLogDraw& draw) {
        std::vector<CUiVertex> out(draw.transientVertexBytes.size() / sizeof(CUiVertex));
        std::memcpy(out.data(), draw.transientVertexBytes.data(), out.size() * sizeof(CUiVertex));
        return out;
    }
    // The same copy for beams, whose vertices carry a normal as well. Using the wrong one of these
    // two helpers would misread the stride and scramble every field after the first vertex.
    static std::vector<CMeshVertex> MeshVertices(const CLogDraw& draw) {
        std::vector<CMeshVertex> out(draw.transientVertexBytes.size() / sizeof(CMeshVertex));
        std::memcpy(out.data(), draw.transientVertexBytes.data(), out.size() * sizeof(CMeshVertex));
        return out;
    }
    // The frame's transient buffers used up, so that no draw fits.
    static void FillTransients() {
        TransientVertexBuffer tvb;
        TransientIndexBuffer tib;
        // A UI vertex is five floats and a packed colour, 24 bytes. Taking all but two leaves at
        // most 48 + 23 = 71 bytes, while a quad needs 4 * 24 = 96. The space stays taken until the
        // frame closes, so call this after any draw that should still succeed.
        ASSERT_TRUE(allocTransientBuffers(getUiVertexLayout(), kTransientBufferSize / 24 - 2, 6, &tvb, &tib));
    }

    // Set in SetUp and latched by Latch(). A submit uses the latched program up, so tests latch
    // again before each draw they expect to see in the log.
    ProgramHandle program_;
};

// Order is u and v of the upper left corner, then u and v of the lower right, as the quad tests
// below show.
const Vec4 kWholeTexture = {0.0f, 0.0f, 1.0f, 1.0f};
const Vec3 kWhite = {1.0f, 1.0f, 1.0f};

struct Xy {
    float x, y;
};

::testing::AssertionResult sameCorners(const std::vector<CUiVertex>& got, const std::vector<Xy>& want,
                                       float tolerance = 1e-4f) {
    // Sizes are compared first, which keeps the indexing below in range. The tolerance is
    // inclusive: passing 0 lets no numeric difference through, while the default leaves room for
    // the rounding of sines and cosines.
    if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " vertices";
    for (size_t i = 0; i < want.size(); ++i)
        if (std::fabs(got[i].x - want[i].x) > tolerance || std::fabs(got[i].y - want[i].y) > tolerance)
            return ::testing::AssertionFailure() << "vertex " << i << " at (" << got[i].x << ", " << got[i].y
                                                 << ") want (" << want[i].x << ", " << want[i].y << ")";
    return ::testing::AssertionSuccess();
}

// ------------------------------------------------------------------ the batch

TEST_F(ImmediateDraw, AFullBatchFlushesItselfAndTheRestWaits) {
    Latch();
    // 1025 quads are 4100 vertices, one quad more than the 4096 the batch takes. The quad with i
    // == 1023 fills it, since 1024 * 4 = 4096, and that call flushes by itself.
    for (int i = 0; i < 1025; ++i) {
        addQuad({float(i), 0.0f, 0.0f}, {float(i) + 1.0f, 1.0f, 0.0f}, kWhite, 1.0f, kWholeTexture);
        if (i == 1023) {
            EXPECT_EQ(quadBatchVertexCount(), 0) << "4096 vertices flush at once";
            // The automatic flush used up the program, so the last quad needs one latched anew for
            // its own flush.
            Latch();
        }
    }
    EXPECT_EQ(quadBatchVertexCount(), 4);
    flushQuads();
    EXPECT_EQ(quadBatchVertexCount(), 0);
    const std::vector<CLogDraw> draws = Draws(kView2D);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].numVertices, 4096u);
    // Each quad takes six indices over its four vertices: 1024 * 6 = 6144.
    EXPECT_EQ(draws[0].numIndices, 6144u);
    EXPECT_EQ(draws[1].numVertices, 4u);
    EXPECT_EQ(draws[1].numIndices, 6u);
    EXPECT_EQ(UiVertices(draws[1])[0].x, 1024.0f) << "the 1025th quad is the one left over";
    // The last quad of the full batch starts at vertex 1023 * 4 = 4092 and its index list ends on
    // its fourth corner, 4095.
    EXPECT_EQ(draws[0].transientIndices[6143], 4095);
}

TEST_F(ImmediateDraw, AddQuadVerticesIndicesAndColours) {
    // Channels are clamped to 0..1 and then cut down to a byte, not rounded: 0.5 * 255 = 127.5
    // gives 127, and 0.25 * 255 = 63.75 gives 63.
    const struct {
        const char* name;
        Vec3        rgb;
        float       alpha;
        uint8_t     bytes[4];
    } cases[] = {
        {"plain colour", {1.0f, 0.5f, 0.0f}, 1.0f, {255, 127, 0, 255}},
        {"out of range stays within its byte", {2.0f, -1.0f, 0.25f}, 1.5f, {255, 0, 63, 255}},
        {"not a number reads as 0", {std::nanf(""), 1.0f, 1.0f}, 0.5f, {0, 255, 255, 127}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Latch();
        addQuad({10.0f, 20.0f, 0.5f}, {30.0f, 40.0f, 9.0f}, c.rgb, c.alpha, {0.1f, 0.2f, 0.3f, 0.4f});
        // A second quad in the same batch shows that indices are offset by the vertices already
        // waiting: its six are the first quad's plus 4.
        addQuad({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, kWhite, 1.0f, kWholeTexture);
        flushQuads();
        const std::vector<CLogDraw> draws = Draws(kView2D);
        ASSERT_EQ(draws.size(), 1u);
        const std::vector<CUiVertex> v = UiVertices(draws[0]);
        ASSERT_EQ(v.size(), 8u);
        // Corner order is upper left, lower left, lower right, upper right, with y counted
        // upwards. Corner one (10, 20) is the lower left here and corner two (30, 40) the upper
        // right.
        EXPECT_TRUE(sameCorners({v.begin(), v.begin() + 4}, {{10, 40}, {10, 20}, {30, 20}, {30, 40}}, 0.0f));
        // Texture v runs against y: the upper corners get the first v, 0.2, and the lower ones the
        // second, 0.4.
        const float uv[4][2] = {{0.1f, 0.2f}, {0.1f, 0.4f}, {0.3f, 0.4f}, {0.3f, 0.2f}};
        for (int i = 0; i < 4; ++i) {
            // The second corner was given z = 9, which must not show up in any vertex.
            EXPECT_EQ(v[i].z, 0.5f) << "corner one's z";
            EXPECT_EQ(v[i].u, uv[i][0]);
            EXPECT_EQ(v[i].v, uv[i][1]);
            uint8_t bytes[4];
            std::memcpy(bytes, &v[i].rgba, 4);
            // Widened to int so that a failure prints numbers instead of characters. The bytes are
            // compared in memory order: red, green, blue, alpha.
            EXPECT_EQ(std::vector<int>(bytes, bytes + 4), std::vector<int>(c.bytes, c.bytes + 4));
        }
        EXPECT_EQ(draws[0].transientIndices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    }
}

TEST_F(ImmediateDraw, TheLayerChoosesTheViewAndEmptyOrFailedFlushesDrawNothing) {
    setDraw2DLayer(1);
    setDraw2DLayer(2);
    setDraw2DLayer(-1);
    // Layers 2 and -1 are ignored rather than clamped, so the last valid choice, 1, stays in
    // force.
    EXPECT_EQ(getDraw2DLayer(), 1) << "only 0 and 1 are layers";
    Latch();
    addQuad({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, kWhite, 1.0f, kWholeTexture);
    flushQuads();
    frame();
    ASSERT_EQ(lastFrameLog().views.size(), 1u);
    EXPECT_EQ(lastFrameLog().views[0].id, kView2DTop);
    EXPECT_EQ(lastFrameLog().views[0].draws.size(), 1u);

    // Nothing waiting: nothing submitted.
    setDraw2DLayer(0);
    flushQuads();
    frame();
    // A flush of an empty batch must not even touch a view, or the view would be listed in the
    // log.
    EXPECT_TRUE(lastFrameLog().views.empty());

    // No room this frame: the quads are dropped, not kept for later.
    FillTransients();
    Latch();
    addQuad({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, kWhite, 1.0f, kWholeTexture);
    flushQuads();
    EXPECT_EQ(quadBatchVertexCount(), 0);
    submit(kViewClear);   // the latched program goes
    // Closing the frame gives the transient space back, so the flush that follows is no longer
    // held up by lack of room.
    frame();
    flushQuads();
    EXPECT_TRUE(Draws(kView2D).empty());
}

// Two materials on a core with a program; each draw's "u_matDiffuse" red
// tells which material it was drawn with.
TEST_F(ImmediateDraw, AChangeOfMaterialFlushesTheBatch) {
    // The members are built so that the diffuse red differs, 1 for the first material and 2 for
    // the second, which is what the checks below tell them apart by.
    test_packs::mountMembers(drawn_beams::beamMaterialMembers({"mat_First", "mat_Second"}), "immediateMaterials");
    CMaterial* first = getMaterial("mat_First");
    CMaterial* second = getMaterial("mat_Second");
    ASSERT_TRUE(first != nullptr && second != nullptr);

    first->Bind();
    addQuad({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, kWhite, 1.0f, kWholeTexture);
    addQuad({1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, kWhite, 1.0f, kWholeTexture);
    first->Bind();
    EXPECT_EQ(quadBatchVertexCount(), 8) << "the same material again keeps the batch";
    second->Bind();
    // Bind() has to flush before it switches, because the waiting quads are drawn with whatever
    // material is current at the flush.
    EXPECT_EQ(quadBatchVertexCount(), 0) << "another material draws what was batched";
    addQuad({2.0f, 0.0f, 0.0f}, {3.0f, 1.0f, 0.0f}, kWhite, 1.0f, kWholeTexture);
    flushQuads();
    first->Bind();   // nothing waiting: nothing drawn
    // Takes up whatever the last Bind() latched, in a view this test does not count.
    submit(kViewClear);

    const std::vector<CLogDraw> draws = Draws(kView2D);
    ASSERT_EQ(draws.size(), 2u);
    const auto diffuseRed = [](const CLogDraw& draw) {
        for (const CLogUniform& u : draw.uniforms)
            if (u.name == "u_matDiffuse" && !u.values.empty()) return u.values[0];
        // Neither material has a red of -1, so a draw that lacks the uniform fails the comparison
        // instead of matching by chance.
        return -1.0f;
    };
    EXPECT_EQ(draws[0].numVertices, 8u);
    EXPECT_EQ(diffuseRed(draws[0]), 1.0f) << "drawn with the material it was batched under";
    EXPECT_EQ(draws[1].numVertices, 4u);
    EXPECT_EQ(diffuseRed(draws[1]), 2.0f);
    // TearDown does not unmount packs, so the test takes its own down.
    unmountAllPacks();
}

// ------------------------------------------------------------------ turned and scaled quads

TEST_F(ImmediateDraw, TurnedAndScaledQuads) {
    // Positive angles turn counter-clockwise. In the first case vertex 0 starts at (0, 10), offset
    // (-5, 5) from the middle (5, 5); a quarter turn makes that (-5, -5), which is (0, 0). On 4:3
    // the sideways part of a turned vertical offset shrinks by (4/3) / (16/9) = 0.75: 5 * 0.75 =
    // 3.75, so x becomes 5 - 3.75 = 1.25. Pivots are fractions of the way from corner one to
    // corner two: scaling x by 3 about the far corner at 20 moves 10 to 20 - 30 = -10.
    const struct {
        const char*     name;
        int             width, height;
        Vec3            one, two;
        float           angle, scaleX, scaleY, pivotU, pivotV;
        std::vector<Xy> corners;    // in the batch's order
    } cases[] = {
        {"a quarter turn keeps a square square on 16:9", 1280, 720, {0, 0, 0}, {10, 10, 0}, 90, 1, 1, 0.5f, 0.5f,
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"on 4:3 the turned vertical offsets are 0.75 as long", 1024, 768, {0, 0, 0}, {10, 10, 0}, 90, 1, 1, 0.5f,
         0.5f, {{1.25f, 0}, {8.75f, 0}, {8.75f, 10}, {1.25f, 10}}},
        {"scale 2 about pivot (0, 0) keeps corner one", 1280, 720, {10, 10, 0}, {20, 30, 0}, 0, 2, 2, 0, 0,
         {{10, 50}, {10, 10}, {30, 10}, {30, 50}}},
        {"scale about the middle", 1280, 720, {10, 10, 0}, {20, 30, 0}, 0, 2, 0.5f, 0.5f, 0.5f,
         {{5, 25}, {5, 15}, {25, 15}, {25, 25}}},
        {"scale about the far corner", 1280, 720, {10, 10, 0}, {20, 30, 0}, 0, 3, 1, 1, 1,
         {{-10, 30}, {-10, 10}, {20, 10}, {20, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setScreenSize(c.width, c.height);
        Latch();
        addQuadTransformed(c.one, c.two, kWhite, 1.0f, {0.0f, 0.0f, 1.0f, 1.0f}, c.angle, c.scaleX, c.scaleY,
                           c.pivotU, c.pivotV);
        flushQuads();
        const std::vector<CLogDraw> draws = Draws(kView2D);
        ASSERT_EQ(draws.size(), 1u);
        const std::vector<CUiVertex> v = UiVertices(draws[0]);
        EXPECT_TRUE(sameCorners(v, c.corners));
        // The texture stays with the corners it had before the turn.
        EXPECT_EQ(v[0].u, 0.0f);
        EXPECT_EQ(v[0].v, 0.0f);
        EXPECT_EQ(v[2].u, 1.0f);
        EXPECT_EQ(v[2].v, 1.0f);
    }
}

// The plain and the transformed path must agree byte for byte, with no tolerance. The odd
// coordinates and the off-centre pivot would expose rounding if the identity case still went
// through the pivot arithmetic.
TEST_F(ImmediateDraw, NoTurnAndNoScaleIsAPlainQuad) {
    const Vec3 one = {3.25f, 7.5f, 0.125f}, two = {19.0f, 11.75f, 2.0f};
    const Vec4 uv = {0.1f, 0.9f, 0.6f, 0.2f};
    Latch();
    addQuad(one, two, {0.2f, 0.4f, 0.6f}, 0.8f, uv);
    flushQuads();
    Latch();
    addQuadTransformed(one, two, {0.2f, 0.4f, 0.6f}, 0.8f, uv, 0.0f, 1.0f, 1.0f, 0.3f, 0.7f);
    flushQuads();
    const std::vector<CLogDraw> draws = Draws(kView2D);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].transientVertexBytes, draws[1].transientVertexBytes);
}

// ------------------------------------------------------------------ single quads and rectangles

TEST_F(ImmediateDraw, RectanglesAreMeasuredFromTheTopAndFlushTheBatchFirst) {
    Latch();
    addQuad({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, kWhite, 1.0f, kWholeTexture);
    // The batch flushed by this call uses up the one latched program, so this rectangle itself
    // leaves no draw in the log. That is why two draws, not three, are expected in the first view.
    drawRect2D(10.0f, 10.0f, 20.0f, 20.0f, {1.0f, 0.0f, 0.0f, 0.5f}, 0);
    EXPECT_EQ(quadBatchVertexCount(), 0);
    // The rectangle itself, with a program latched for it.
    Latch();
    drawRect2D(10.0f, 10.0f, 20.0f, 20.0f, {1.0f, 0.0f, 0.0f, 0.5f}, 0);
    Latch();
    drawRect2D(0.0f, 0.0f, 1280.0f, 720.0f, {0.0f, 0.0f, 1.0f, 1.0f}, 1);
    frame();
    const CFrameLog& log = lastFrameLog();
    ASSERT_EQ(log.views.size(), 2u);
    ASSERT_EQ(log.views[0].id, kView2D);
    ASSERT_EQ(log.views[0].draws.size(), 2u) << "the batch, then the rectangle";
    EXPECT_EQ(log.views[0].draws[0].numVertices, 4u);
    const std::vector<CUiVertex> rect = UiVertices(log.views[0].draws[1]);
    // Heights are flipped against the screen: 10 and 20 from the top become 720 - 10 = 710 and 720
    // - 20 = 700. Corner one is now the upper one, so vertex 0 lies at the bottom and v is 1 along
    // the top edge.
    EXPECT_TRUE(sameCorners(rect, {{10, 700}, {10, 710}, {20, 710}, {20, 700}}, 0.0f));
    // Packed colours hold alpha in the high byte and red in the low one: alpha 0.5 becomes 127, or
    // 7F, and full red FF.
    EXPECT_EQ(rect[0].rgba, 0x7F0000FFu);
    EXPECT_EQ(rect[1].u, 0.0f);
    EXPECT_EQ(rect[1].v, 1.0f);
    ASSERT_EQ(log.views[1].id, kView2DTop) << "layer 1";
    EXPECT_TRUE(sameCorners(UiVertices(log.views[1].draws[0]), {{0, 0}, {0, 720}, {1280, 720}, {1280, 0}}, 0.0f));
}

TEST_F(ImmediateDraw, AQuadAtOnceGoesToTheFirst2DView) {
    setDraw2DLayer(1);
    Latch();
    // The layer set above is 1, yet the quad must appear in kView2D: unlike flushed quads and
    // rectangles, this call does not follow the layer.
    drawQuad2D({5.0f, 6.0f, 0.25f}, {7.0f, 9.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
    const std::vector<CLogDraw> draws = Draws(kView2D);
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<CUiVertex> v = UiVertices(draws[0]);
    EXPECT_TRUE(sameCorners(v, {{5, 9}, {5, 6}, {7, 6}, {7, 9}}, 0.0f));
    EXPECT_EQ(v[3].z, 0.25f);
    EXPECT_EQ(v[3].u, 1.0f);
    EXPECT_EQ(v[3].v, 0.0f);
    EXPECT_EQ(v[3].rgba, 0xFF00FF00u);

    // Without room nothing is drawn.
    FillTransients();
    Latch();
    drawQuad2D({5.0f, 6.0f, 0.0f}, {7.0f, 9.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
    // Uses up the program that the refused quad left latched, so it cannot carry over into a later
    // draw.
    submit(kViewClear);
    EXPECT_TRUE(Draws(kView2D).empty());
}

// ------------------------------------------------------------------ colour grids

TEST_F(ImmediateDraw, AColourGridAlternatesItsDiagonals) {
    const uint8_t alphas[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    Latch();
    // The colour carries AB in its high byte on purpose. Each vertex's alpha must replace that
    // byte, not be merged into it: alpha 10 gives 0x0A332211. Corner one is also the higher one
    // here, so rows run downwards from y = 100.
    drawColourGrid(nullptr, {0.0f, 100.0f, 0.5f}, {40.0f, 0.0f, 0.0f}, 3, 3, 0x00332211u | 0xAB000000u, alphas);
    const std::vector<CLogDraw> draws = Draws(kView2D);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].numVertices, 9u);
    // 3 by 3 vertices make 2 by 2 cells, each of two triangles: 4 * 6 = 24 indices.
    ASSERT_EQ(draws[0].numIndices, 24u) << "8 triangles";
    // Cells in order: (0,1,3)(1,4,3), then the other diagonal, the third
    // cell (first of the second row) back to the first form.
    EXPECT_EQ(draws[0].transientIndices, (std::vector<uint16_t>{0, 1, 3, 1, 4, 3,   //
                                                                1, 2, 5, 1, 5, 4,   //
                                                                3, 4, 6, 4, 7, 6,   //
                                                                4, 5, 8, 4, 8, 7}));
    const std::vector<CUiVertex> v = UiVertices(draws[0]);
    const struct {
        // Vertices are numbered row by row: index 5 is row 1, column 2, so x = 40, y = 50, u = 2/2
        // and v = 1/2.
        int   index;
        float x, y, u, v;
    } probes[] = {{0, 0, 100, 0, 0}, {1, 20, 100, 0.5f, 0}, {5, 40, 50, 1, 0.5f}, {8, 40, 0, 1, 1}};
    for (const auto& p : probes) {
        SCOPED_TRACE(p.index);
        EXPECT_EQ(v[p.index].x, p.x);
        EXPECT_EQ(v[p.index].y, p.y);
        EXPECT_EQ(v[p.index].z, 0.5f);
        EXPECT_EQ(v[p.index].u, p.u);
        EXPECT_EQ(v[p.index].v, p.v);
        EXPECT_EQ(v[p.index].rgba, 0x00332211u | (uint32_t(alphas[p.index]) << 24))
            << "the vertex's own alpha over the grid's colour";
    }

    // With an odd number of cells a row, the second row starts with the
    // other diagonal: the alternation runs on across rows.
    const uint8_t twelve[12] = {};
    Latch();
    drawColourGrid(nullptr, {0.0f, 0.0f, 0.0f}, {3.0f, 2.0f, 0.0f}, 4, 3, 0, twelve);
    const std::vector<CLogDraw> wide = Draws(kView2D);
    ASSERT_EQ(wide.size(), 1u);
    // The diagonal follows the running cell number. With three cells a row, the second row starts
    // at cell 3, which is odd. Choosing by column alone would fail here, and choosing by row plus
    // column would fail on the 3 by 3 grid above, so the two cases together fix the rule.
    EXPECT_EQ(wide[0].transientIndices, (std::vector<uint16_t>{0, 1, 4, 1, 5, 4,      //
                                                               1, 2, 6, 1, 6, 5,      //
                                                               2, 3, 6, 3, 7, 6,      //
                                                               4, 5, 9, 4, 9, 8,      //
                                                               5, 6, 9, 6, 10, 9,     //
                                                               6, 7, 11, 6, 11, 10}));
}

TEST_F(ImmediateDraw, GridsThatCannotBeDrawnDrawNothing) {
    // Static to keep 65792 bytes off the stack. It covers the 257 by 256 case as well as the 256
    // by 256 grid drawn at the end.
    static uint8_t alphas[257 * 256] = {};
    const struct {
        const char*    name;
        int            columns, rows;
        const uint8_t* alphas;
    } cases[] = {
        {"one column", 1, 5, alphas},
        {"one row", 5, 1, alphas},
        {"no columns", 0, 0, alphas},
        {"negative rows", 3, -4, alphas},
        {"more vertices than 16-bit indices reach", 257, 256, alphas},
        {"a product that overflows an int", 65536, 65536, alphas},
        {"no alpha bytes", 3, 3, nullptr},
    };
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so the size has to be judged without
    // trusting a plain int product. The refusal must also come before any alpha is read, as the
    // array is far smaller than that grid.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A waiting quad shows the flush: it is drawn with the latched
        // program, and the grid, were it drawn, would be a second draw.
        Latch();
        addQuad({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, kWhite, 1.0f, kWholeTexture);
        drawColourGrid(nullptr, {0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 0.0f}, c.columns, c.rows, 0xFFFFFF, c.alphas);
        const std::vector<CLogDraw> draws = Draws(kView2D);
        ASSERT_EQ(draws.size(), 1u) << "the batch is flushed either way";
        EXPECT_EQ(draws[0].numVertices, 4u);
        EXPECT_EQ(quadBatchVertexCount(), 0);
    }
    // The largest grid 16-bit indices reach.
    Latch();
    drawColourGrid(nullptr, {0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 0.0f}, 256, 256, 0xFFFFFF, alphas);
    const std::vector<CLogDraw> draws = Draws(kView2D);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].numVertices, 65536u);
    // 256 * 256 = 65536 vertices, so the last one has index 65535, the highest a 16-bit index can
    // hold.
    EXPECT_EQ(*std::max_element(draws[0].transientIndices.begin(), draws[0].transientIndices.end()), 65535);
}

// ------------------------------------------------------------------ beams

TEST_F(ImmediateDraw, AOneSegmentBeamFacesTheEye) {
    // The beam's width is laid out at right angles to both the beam and the line of sight. With
    // the eye straight above a beam along x, that direction is y.
    placeEye({0.0f, 0.0f, 10.0f});
    Latch();
    // The width argument is measured from the centre line to each edge, so 0.25 gives a beam 0.5
    // across. The last two arguments are the u of the two edges, while v runs from 0 at the start
    // to 1 at the end.
    drawBeam(nullptr, {-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, 1, {1.0f, 0.5f, 0.0f, 1.0f}, 0.25f, 0.2f, 0.7f);
    const std::vector<CLogDraw> draws = Draws(6);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].numVertices, 4u);
    EXPECT_EQ(draws[0].numIndices, 6u);
    // Vertices come in pairs, one pair per step along the beam; a segment joins pair 0, 1 to pair
    // 2, 3 with two triangles.
    EXPECT_EQ(draws[0].transientIndices, (std::vector<uint16_t>{0, 2, 1, 2, 3, 1}));
    const std::vector<CMeshVertex> v = MeshVertices(draws[0]);
    ASSERT_EQ(v.size(), 4u);
    // Seen from above, the beam along x spreads along y.
    const struct {
        float x, y, u, v;
    } want[] = {{-5, 0.25f, 0.2f, 0}, {-5, -0.25f, 0.7f, 0}, {5, 0.25f, 0.2f, 1}, {5, -0.25f, 0.7f, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, want[i].x);
        EXPECT_FLOAT_EQ(v[i].y, want[i].y);
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].u, want[i].u);
        EXPECT_EQ(v[i].v, want[i].v);
        EXPECT_EQ(v[i].nx, 0.0f);
        EXPECT_EQ(v[i].ny, 0.0f);
        EXPECT_EQ(v[i].nz, 0.0f);
        EXPECT_EQ(v[i].rgba, 0xFF007FFFu);
    }
}

TEST_F(ImmediateDraw, LongBeamsStepAlongTheLine) {
    placeEye({0.0f, 0.0f, 4.0f});
    Latch();
    // Four segments need five pairs, 10 vertices, and 4 * 6 = 24 indices. Each step is 8 / 4 = 2
    // units in z.
    drawBeam(nullptr, {0.0f, 10.0f, 0.0f}, {0.0f, 10.0f, 8.0f}, 4, {1, 1, 1, 1}, 1.0f, 0.0f, 1.0f);
    const std::vector<CLogDraw> draws = Draws(6);
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<CMeshVertex> v = MeshVertices(draws[0]);
    ASSERT_EQ(v.size(), 10u);
    ASSERT_EQ(draws[0].transientIndices.size(), 24u);
    // The last segment's indices start at 3 * 6 = 18 and refer to pairs 6, 7 and 8, 9.
    EXPECT_EQ(std::vector<uint16_t>(draws[0].transientIndices.begin() + 18, draws[0].transientIndices.end()),
              (std::vector<uint16_t>{6, 8, 7, 8, 9, 7}));
    for (int k = 0; k <= 4; ++k) {
        SCOPED_TRACE(k);
        // The middle of each pair lies on the beam's line, whichever way the edges spread.
        EXPECT_FLOAT_EQ((v[2 * k].z + v[2 * k + 1].z) * 0.5f, 2.0f * float(k));
        EXPECT_FLOAT_EQ(v[2 * k].v, 0.25f * float(k));
        EXPECT_FLOAT_EQ(std::fabs(v[2 * k].x - v[2 * k + 1].x), 2.0f) << "the eye looks across the beam";
    }
}

TEST_F(ImmediateDraw, BeamsThatCannotBeDrawn) {
    const struct {
        const char* name;
        int         segments;
        bool        full;
    } cases[] = {
        {"no segments", 0, false},
        {"negative segments", -3, false},
        {"beyond 16-bit indices", kMaxBeamSegments + 1, false},
        {"no room this frame", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.full) FillTransients();
        Latch();
        drawBeam(nullptr, {0.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, c.segments, {1, 1, 1, 1}, 1.0f, 0.0f, 1.0f);
        submit(kViewClear);
        EXPECT_TRUE(Draws(6).empty());
        // Read after Draws() has closed the frame. Zero shows that the beam was turned down before
        // any submit, not submitted and then discarded.
        EXPECT_EQ(stats().droppedLastFrame, 0u);
    }
}

// In these cases the beam has no length, or the line to the eye runs along it, so no sideways
// direction exists. Normalising a zero vector would give NaN; the beam must instead be drawn with
// no width.
TEST_F(ImmediateDraw, DegenerateBeamsStayFinite) {
    const struct {
        const char* name;
        Vec3        eye, start, end;
    } cases[] = {
        {"coinciding ends", {0, -10, 0}, {1, 2, 3}, {1, 2, 3}},
        {"the eye on the beam's middle", {0, 0, 0}, {-1, 0, 0}, {1, 0, 0}},
        {"looking along the beam", {0, -10, 0}, {0, 0, 0}, {0, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        placeEye(c.eye);
        Latch();
        drawBeam(nullptr, c.start, c.end, 3, {1, 1, 1, 1}, 0.5f, 0.0f, 1.0f);
        const std::vector<CLogDraw> draws = Draws(6);
        // Such a beam is still submitted, unlike the refused ones above, so there are vertices to
        // check.
        ASSERT_EQ(draws.size(), 1u);
        for (const CMeshVertex& v : MeshVertices(draws[0])) {
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        }
        // Nothing to see: each pair of edge vertices coincides.
        const std::vector<CMeshVertex> v = MeshVertices(draws[0]);
        EXPECT_EQ(v[0].x, v[1].x);
        EXPECT_EQ(v[0].y, v[1].y);
        EXPECT_EQ(v[0].z, v[1].z);
    }
}

}  // namespace
