// The frame vertex ring's chunks (read from a ring of the test's own) and
// the vertex batches' submits, read back from the null back end's frame
// log.

#include "TavoEngine/gfx/tavoVertexRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"

namespace {

using namespace renderer;

// ------------------------------------------------------------------ ring

constexpr uint32_t kWholeRingVertices = (kFrameVertexRingSize - 128) / 24;   // 81914

// Each case gets a ring of its own, so the cursor starts at the base and the expected offsets are
// exact. A chunk moves the cursor by 24 bytes per vertex plus 128 bytes of slack for aligning its
// data: ten vertices give 240 + 128 = 368.
TEST(FrameVertexRing, ChunksAlignWrapAndClamp) {
    const struct {
        const char* name;
        // After 81900 vertices the cursor is at 81900 * 24 + 128 = 1965728, 352 bytes before the
        // end. Nine more need 344 and fit; ten need 368 and go back to the base.
        uint32_t    before;         // vertices taken first (0: none)
        uint32_t    request;
        // Requests are cut to 81914 vertices, which with the slack end at 81914 * 24 + 128 =
        // 1966064, 16 bytes short of the end. The cut has to come before the multiplication by 24,
        // which for UINT32_MAX would overflow 32 bits.
        uint32_t    capacity;       // expected
        bool        atBase;         // the chunk starts at the base
        uint32_t    cursorAfter;    // bytes from the base
    } cases[] = {
        {"ten vertices take 368 bytes", 0, 10, 10, true, 368},
        {"an empty batch still takes the slack", 0, 0, 0, true, 128},
        // 81900 vertices leave 352 bytes before the end.
        {"a chunk that just fits stays at the end", 81900, 9, 9, false, 1965728 + 344},
        {"a chunk that does not fit wraps to the base", 81900, 10, 10, true, 368},
        {"a request larger than the ring gets the ring", 0, 100000, kWholeRingVertices, true, 1966064},
        {"an oversized request from the middle wraps", 10, 100000, kWholeRingVertices, true, 1966064},
        {"the largest request does not overflow", 0, UINT32_MAX, kWholeRingVertices, true, 1966064},
        {"a request of exactly the ring fits", 0, kWholeRingVertices, kWholeRingVertices, true, 1966064},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFrameVertexRing ring;
        ASSERT_NE(ring.Base(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ring.Base()) % 128, 0u);
        EXPECT_EQ(ring.End() - ring.Base(), 1966080);
        uint32_t capacity = 0;
        // Only moves the cursor; the capacity it reports is overwritten by the Take under test.
        if (c.before > 0) ring.Take(c.before, capacity);
        const uint8_t* cursorBefore = ring.Cursor();
        uint8_t* data = ring.Take(c.request, capacity);
        EXPECT_EQ(capacity, c.capacity);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 128, 0u);
        EXPECT_EQ(data == ring.Base(), c.atBase);
        if (!c.atBase) {
            // The chunk starts at the cursor, its data at the next multiple of 128.
            EXPECT_GE(data, cursorBefore);
            EXPECT_LT(data - cursorBefore, 128);
        }
        // The cursor advances from the start of the chunk, not from the aligned data, so the bytes
        // skipped for alignment come out of the 128 of slack.
        EXPECT_EQ(ring.Cursor() - ring.Base(), static_cast<ptrdiff_t>(c.cursorAfter));
        // The vertices it may hold stay inside the ring.
        EXPECT_LE(data + capacity * 24, ring.End());
        EXPECT_LE(ring.Cursor(), ring.End());
    }
}

TEST(FrameVertexRing, StartUpMakesOneRingAndBatchesUseIt) {
    createFrameVertexRing();
    CFrameVertexRing* ring = getFrameVertexRing();
    ASSERT_NE(ring, nullptr);
    // A second call must keep the existing ring, or pointers held by earlier batches would no
    // longer belong to the current one.
    createFrameVertexRing();
    EXPECT_EQ(getFrameVertexRing(), ring);

    CVertexBatch batch(10);
    EXPECT_EQ(batch.capacity, 10);
    EXPECT_EQ(batch.count, 0);
    // Only the bounds are checked, because the shared ring's cursor depends on the batches taken
    // before this one.
    EXPECT_GE(batch.data, ring->Base());
    EXPECT_LE(batch.data + 10 * 24, ring->End());

    // A request this large is cut to the whole ring, and such a chunk fits only at the base,
    // wherever the cursor was.
    CVertexBatch huge(1 << 30);
    EXPECT_EQ(huge.capacity, static_cast<int>(kWholeRingVertices));
    EXPECT_EQ(huge.data, ring->Base());
    // A negative count has to be caught while still signed: as a uint32_t, -5 would be 4294967291
    // and would claim the whole ring.
    CVertexBatch negative(-5);
    EXPECT_EQ(negative.capacity, 0);
}

// Reserving zero allocates nothing and leaves the list open for a later call. The first non-zero
// request then fixes the size: asking for 500 after 12 keeps the same 12 indices, so the first
// request must be large enough.
TEST(IndexList, ReservesOnce) {
    CIndexList list;
    list.Reserve(0);
    EXPECT_EQ(list.indices, nullptr);
    list.Reserve(12);
    ASSERT_NE(list.indices, nullptr);
    EXPECT_EQ(list.count, 12);
    const uint16_t* first = list.indices;
    list.Reserve(500);
    EXPECT_EQ(list.indices, first);
    EXPECT_EQ(list.count, 12);
}

// --------------------------------------------------------------- submits

std::string containerText(ShaderKind kind, const char* tag) {
    std::string bytes, error;
    // The tag goes in as a GLSL comment, so it changes the source text but not what the shader
    // does.
    const std::string source = std::string("#version 330 core\n// ") + tag + "\nvoid main() {}\n";
    EXPECT_TRUE(writeShaderContainer(kind, source, bytes, error)) << error;
    return bytes;
}

class VertexBatchSubmit : public testing::Test {
protected:
    void SetUp() override {
        // A renderer still running from an earlier test in the same process is stopped first, so
        // that init starts from a known state.
        if (isInitialized()) shutdown();
        ASSERT_TRUE(init(BackEnd::null, nullptr, nullptr));
        setRecording(true);
        resetGraphicsForTest();
        resetGraphics(1280, 720, 0, 0);
        const std::string vs = containerText(ShaderKind::vertex, "batch");
        const std::string fs = containerText(ShaderKind::fragment, "batch");
        m_program = createProgram(createVertexShader(copy(vs.data(), static_cast<uint32_t>(vs.size()))),
                                  createFragmentShader(copy(fs.data(), static_cast<uint32_t>(fs.size()))));
        ASSERT_TRUE(isValid(m_program));
    }
    void TearDown() override {
        resetGraphicsForTest();
        shutdown();
    }

    // Gives each vertex its own position and colour, so misplaced data would show: vertex 3 is at
    // (3, 6, 0.5) with colour 0xFF000102. It does not check the capacity, so n must not exceed it.
    static void fill(CVertexBatch& batch, int n) {
        for (int i = 0; i < n; ++i)
            batch.Vertices()[i] = CUiVertex{float(i), float(2 * i), 0.5f, 0xFF0000FFu + uint32_t(i), 0.25f, 0.75f};
        batch.count = n;
    }

    // The result points into the log passed in and is valid only as long as that log is; a view
    // without an entry gives null.
    static const CLogView* viewOf(const CFrameLog& log, int id) {
        for (const CLogView& v : log.views)
            if (v.id == id) return &v;
        return nullptr;
    }

    // Closes the frame; the one draw of the view, or none.
    static const CLogDraw* onlyDraw(int view) {
        // The log describes the last closed frame, so the frame must end before it is read. Null
        // means no draw or more than one; use the result before the next frame.
        frame();
        const CLogView* v = viewOf(lastFrameLog(), view);
        if (v == nullptr || v->draws.size() != 1) return nullptr;
        return &v->draws[0];
    }

    ProgramHandle m_program;
};

TEST_F(VertexBatchSubmit, QuadsAndListsReachTheirViews) {
    const Matrix4 moved = matTranslation(Vec3{1.0f, 2.0f, 3.0f});
    const struct {
        const char* name;
        bool        list;
        bool        overlayOrMatrix;
        int         capacity;
        int         count;
        int         view;
        // Quads use only complete groups of four for indices but still upload the leftover
        // vertices: 6 vertices give one quad, 6 indices. 70000 vertices fit the ring but stop at
        // 65536, which is 16384 quads or 98304 indices. A list has one index per vertex.
        uint32_t    vertices;      // in the draw
        uint32_t    indices;
    } cases[] = {
        {"6 vertices draw one quad", false, false, 6, 6, kView2D, 6, 6},
        {"overlay quads go to view 8", false, true, 8, 8, kViewOverlay3D, 8, 12},
        {"a list without a matrix goes to view 20", true, false, 3, 3, kView2D, 3, 3},
        {"a list with a matrix goes to view 8", true, true, 5, 5, kViewOverlay3D, 5, 5},
        {"a count above the capacity draws the capacity", false, false, 8, 40, kView2D, 8, 12},
        {"quads reach no further than 16-bit indices", false, false, 70000, 70000, kView2D, 65536, 98304},
        {"a list reaches no further than 16-bit indices", true, false, 70000, 70000, kView2D, 65536, 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVertexBatch batch(c.capacity);
        // Fills no more than the chunk holds, then sets the count separately: with capacity 8 and
        // count 40, eight vertices are written and the submit itself must cut the count.
        fill(batch, std::min(c.count, batch.capacity));
        batch.count = c.count;
        setProgram(m_program);
        if (c.list)
            batch.SubmitList(c.overlayOrMatrix ? &moved : nullptr);
        else
            batch.SubmitQuads(c.overlayOrMatrix);
        const CLogDraw* draw = onlyDraw(c.view);
        ASSERT_NE(draw, nullptr);
        EXPECT_EQ(draw->numVertices, c.vertices);
        EXPECT_EQ(draw->numIndices, c.indices);
        if (c.list) {
            ASSERT_EQ(draw->transforms.size(), 1u);
            // A list without a matrix must still carry an explicit identity transform; the
            // comparison is bit for bit.
            const Matrix4 expected = c.overlayOrMatrix ? moved : matIdentity();
            EXPECT_EQ(std::memcmp(&draw->transforms[0], &expected, sizeof(Matrix4)), 0);
        }
    }
}

TEST_F(VertexBatchSubmit, QuadIndicesAndVerticesMatchAHandMadeDraw) {
    CVertexBatch batch(6);
    fill(batch, 6);

    // The same draw made by hand: all 6 vertices, one quad's indices.
    TransientVertexBuffer tvb;
    TransientIndexBuffer tib;
    ASSERT_TRUE(allocTransientBuffers(getUiVertexLayout(), 6, 6, &tvb, &tib));
    // All six vertices are copied although the quad indexes only the first four, because
    // SubmitQuads uploads the leftover two as well.
    std::memcpy(tvb.data, batch.data, 6 * 24);
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(tib.data, quad, sizeof(quad));
    setProgram(m_program);
    setIndexBuffer(&tib);
    setVertexBuffer(&tvb);
    // A different view keeps this draw apart from the batch's in the same frame log. The submit
    // uses up the program, so it is set again for the batch.
    submit(kView2DTop);

    setProgram(m_program);
    batch.SubmitQuads(false);
    frame();
    const CLogView* mine = viewOf(lastFrameLog(), kView2DTop);
    const CLogView* theirs = viewOf(lastFrameLog(), kView2D);
    ASSERT_TRUE(mine != nullptr && theirs != nullptr);
    ASSERT_EQ(mine->draws.size(), 1u);
    ASSERT_EQ(theirs->draws.size(), 1u);
    EXPECT_EQ(theirs->draws[0].vertexBuffer, mine->draws[0].vertexBuffer);
    EXPECT_EQ(theirs->draws[0].indexBuffer, mine->draws[0].indexBuffer);
}

TEST_F(VertexBatchSubmit, NothingIsSubmitted) {
    const struct {
        const char* name;
        int         count;
        bool        fillTransients;   // the frame's transient buffers are used up first
    } cases[] = {
        {"count 0", 0, false},
        {"negative count", -3, false},
        {"full transient buffers", 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVertexBatch batch(8);
        fill(batch, 8);
        batch.count = c.count;
        if (c.fillTransients) {
            TransientVertexBuffer tvb;
            TransientIndexBuffer tib;
            // Leaves room for two vertices and less than one more, at most 71 bytes, while the
            // batch needs 8 * 24 = 192. Both submits must then give up.
            ASSERT_TRUE(allocTransientBuffers(getUiVertexLayout(), kTransientBufferSize / 24 - 2, 6, &tvb, &tib));
        }
        setProgram(m_program);
        batch.SubmitQuads(false);
        batch.SubmitList(nullptr);
        frame();
        const CLogView* v = viewOf(lastFrameLog(), kView2D);
        EXPECT_EQ(v, nullptr);
        // The batch has to turn back before submitting, so nothing counts as dropped by the
        // renderer either.
        EXPECT_EQ(stats().droppedLastFrame, 0u);
        // The program latched above must not leak into the next case.
        submit(kViewClear);
        frame();
    }
}

}  // namespace
