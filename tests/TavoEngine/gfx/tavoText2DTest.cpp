// The 2-D text queues on the null back end: what the print calls queue,
// the per-font batches and their limits, and the glyph quads each batch
// hands to view 20, read back from the frame log.

#include "TavoEngine/gfx/tavoText2D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "tests/support/fontFixtures.h"

namespace {

using namespace renderer;
using namespace font_fixtures;

// Table fonts made from the fixture: Roboto_Bold (11) is the full test
// font on the 256 x 128 page, Droid_Sans (3) the upper-case font on the
// 64 x 32 page, gunner (7) the full font again.
constexpr int kFullFont  = 11;
constexpr int kUpperFont = 3;

// Wraps a minimal shader source, the same for both kinds, in the container format that the
// renderer's shader calls take. A failed write is reported without stopping the caller, so SetUp
// checks the linked program itself.
std::string containerText(ShaderKind kind) {
    std::string bytes, error;
    EXPECT_TRUE(writeShaderContainer(kind, "#version 330 core\n// text\nvoid main() {}\n", bytes, error)) << error;
    return bytes;
}

// Every test starts from a fresh null renderer, empty text queues and newly mounted fonts. The
// usual path is Ready() for a font, a print or queue call, a drawText2D call that turns the queue
// into draws, and Draws() to close the frame and read them back.
class Text2D : public testing::Test {
protected:
    void SetUp() override {
        // The renderer is global state; one left running by an earlier test is closed so that init
        // starts afresh.
        if (isInitialized()) shutdown();
        ASSERT_TRUE(init(BackEnd::null, nullptr, nullptr));
        // Draws() reads the frame log, so recording is switched on before any test draws.
        setRecording(true);
        resetGraphicsForTest();
        resetGraphics(1280, 720, 0, 0);
        clearTextureCache();
        localizationTable().language = 0;
        screenTextsResetForTest();
        const std::string vs = containerText(ShaderKind::vertex);
        const std::string fs = containerText(ShaderKind::fragment);
        core_.program = createProgram(createVertexShader(copy(vs.data(), static_cast<uint32_t>(vs.size()))),
                                      createFragmentShader(copy(fs.data(), static_cast<uint32_t>(fs.size()))));
        ASSERT_TRUE(isValid(core_.program));
        // The question mark is not in this list, because the glyph test uses it as a character
        // that has no glyph.
        const std::string all = std::string(font_fixtures::kUpper) + kLower + "<_0123456789";
        std::vector<int> codes = codesOf(all.c_str());
        codes.push_back(233);   // a Latin-1 letter: 16-bit texts reach it, 8-bit ones never
        const std::string full = fontText(page(0, "test_0.dds"), codes);
        // A fatal assertion inside a helper returns from the helper alone; the wrapper makes it
        // end SetUp too, so no test body runs without its fonts.
        ASSERT_NO_FATAL_FAILURE(mountFontFixture({
            {"data/obj/fonts/Roboto_Bold.fnt", full},
            {"data/obj/fonts/gunner.fnt", full},
            {"data/obj/fonts/Droid_Sans.fnt", fontText(page(0, "test_1.dds"), codesOf(font_fixtures::kUpper))},
        }));
    }
    // googletest calls this even when SetUp stopped at a failed assertion. Teardown goes from user
    // to used: queued batches hold font pointers, so they go before the fonts, the fonts before
    // the material and texture caches, and the renderer closes last.
    void TearDown() override {
        screenTextsResetForTest();
        destroyFonts();
        clearMaterialCache();
        clearTextureCache();
        unmountAllPacks();
        resetGraphicsForTest();
        shutdown();
    }

    // The font of an id, drawing with the test's program.
    CFont* Ready(int id) {
        // A test that draws calls this first, since it points the font's 2-D material at core_. A
        // font that can't be loaded gives a recorded failure and a null result, which callers
        // assert on before using it.
        CFont* font = getFont(id);
        EXPECT_NE(font, nullptr) << lastFontError();
        // The material keeps the address of a fixture member; TearDown destroys the fonts while
        // core_ still exists.
        if (font != nullptr && font->material2D) font->material2D->core = &core_;
        return font;
    }

    // Closes the frame; the draws of view 20 in submission order.
    static std::vector<CLogDraw> Draws() {
        // Closing the frame is a side effect: a second call reports the next frame, not the same
        // one again. When view 20 is not in the log the result is empty, which is how a frame
        // without text shows up as zero draws.
        frame();
        for (const CLogView& v : lastFrameLog().views)
            if (v.id == kView2D) return v.draws;
        return {};
    }
    static std::vector<CUiVertex> Vertices(const CLogDraw& draw) {
        // The log holds raw bytes, so the vertex count comes from the byte size and the data is
        // copied into properly typed storage instead of being cast in place.
        std::vector<CUiVertex> out(draw.transientVertexBytes.size() / sizeof(CUiVertex));
        std::memcpy(out.data(), draw.transientVertexBytes.data(), out.size() * sizeof(CUiVertex));
        return out;
    }
    // The vertices of the one draw of view 20 (none when there is not
    // exactly one).
    static std::vector<CUiVertex> OnlyDrawVertices() {
        // A wrong number of draws is recorded as a failure and gives an empty list, so the size
        // assertions in the callers stop them before they index into it.
        const std::vector<CLogDraw> draws = Draws();
        EXPECT_EQ(draws.size(), 1u);
        return draws.size() == 1 ? Vertices(draws[0]) : std::vector<CUiVertex>{};
    }

    CCoreMaterial core_;
};

const Vec4 kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// ------------------------------------------------------------------ entries and pool

TEST_F(Text2D, EntriesCutTheirTexts) {
    const std::string long8(200, 'A');
    const std::u16string wide63(63, u'A'), wide64(64, u'A');
    struct Case {
        const char*     name;
        const char*     narrow;
        const char16_t* wide;
        // Both the length the entry should report and how much of the source should survive; 0 for
        // the 64-unit text makes the comparison below expect an empty string.
        int             length;
    };
    const Case cases[] = {
        {"a short 8-bit text", "abc", nullptr, 3},
        {"200 characters keep 127", long8.c_str(), nullptr, 127},
        {"an empty text", "", nullptr, 0},
        {"63 units are kept", nullptr, wide63.c_str(), 63},
        {"64 units are stored empty", nullptr, wide64.c_str(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text2DEntry entry;
        if (c.narrow != nullptr) {
            entry.Set(c.narrow);
            EXPECT_EQ(std::string(entry.text.narrow), std::string(c.narrow).substr(0, c.length));
            EXPECT_EQ(entry.isWide, 0);
        } else {
            entry.SetW(c.wide);
            EXPECT_EQ(std::u16string(entry.text.wide), std::u16string(c.wide).substr(0, c.length));
            EXPECT_EQ(entry.isWide, 1);
        }
        EXPECT_EQ(entry.length, c.length);
    }
}

TEST_F(Text2D, PoolGrowsByBlocksAndGetsEveryEntryBack) {
    // Creating the pools twice must not add a second block: the counts stay at one block of 256
    // free entries.
    createTextPools();
    createTextPools();
    EXPECT_EQ(text2DEntryBlocks(), 1);
    EXPECT_EQ(text2DEntriesFree(), 256);

    Text2DEntry* first = takeText2DEntry();
    // The entry is dirtied on purpose, even linked to itself, so that the checks after the next
    // take can show that it was cleared. Getting the same pointer back shows that the entry
    // returned last is the next one handed out.
    first->x = 5.0f;
    first->a = 1.0f;
    first->next = first;
    giveText2DEntry(first);
    Text2DEntry* again = takeText2DEntry();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->x, 0.0f) << "a taken entry starts cleared";
    EXPECT_EQ(again->a, 0.0f);
    EXPECT_EQ(again->next, nullptr);
    giveText2DEntry(again);

    // 128 texts in each of two fonts and three 16-bit ones: 259 entries.
    CFont* full = Ready(kFullFont);
    CFont* upper = Ready(kUpperFont);
    ASSERT_TRUE(full && upper);
    // A font's batch takes at most 128 8-bit texts, so two fonts are needed to use up the first
    // block of 256. The three 16-bit texts that follow are outside that limit and force a second
    // block.
    for (int i = 0; i < 128; ++i) {
        queueText2D(full, text2DFrontQueue(), {0, 0, 0}, 1.0f, kWhite, "A");
        queueText2D(upper, text2DFrontQueue(), {0, 0, 0}, 1.0f, kWhite, "B");
    }
    for (int i = 0; i < 3; ++i) queueText2DW(full, text2DFrontQueue(), {0, 0, 0}, 1.0f, kWhite, u"C");
    EXPECT_EQ(text2DEntryBlocks(), 2);
    // Two blocks hold 512 entries and 2 * 128 + 3 = 259 are queued, which leaves 253 free.
    EXPECT_EQ(text2DEntriesFree(), 512 - 259);
    drawText2DFront();
    EXPECT_EQ(text2DEntriesFree(), 512) << "drawn entries return to the pool";
    // The next frame's texts come from the same blocks.
    for (int i = 0; i < 128; ++i) queueText2D(full, text2DFrontQueue(), {0, 0, 0}, 1.0f, kWhite, "A");
    EXPECT_EQ(text2DEntryBlocks(), 2);
    drawText2DFront();
}

// ------------------------------------------------------------------ queueing

TEST_F(Text2D, PrintCallsQueueIntoTheirQueues) {
    struct Case {
        const char* name;
        int         font;
        bool        back;
        bool        wide;
        bool        queued;
        size_t      frontBatches, backBatches;
    };
    const Case cases[] = {
        {"front, 8-bit", kFullFont, false, false, true, 1, 0},
        {"front, 16-bit", kFullFont, false, true, true, 1, 0},
        {"back, 8-bit", kFullFont, true, false, true, 0, 1},
        {"back, 16-bit", kUpperFont, true, true, true, 0, 1},
        {"a font whose file is missing", 9, false, false, false, 0, 0},
        {"a font id outside the table", 40, true, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs empty queues and records, since the batch counts and the single record
        // checked below would otherwise include the cases before it.
        screenTextsResetForTest();
        bool queued = false;
        // The 8-bit calls format like printf, so "%s%d" with "HI" and 7 stores the three
        // characters "HI7"; the 16-bit calls take their text as it is and store two units.
        if (c.wide)
            queued = c.back ? printText2DBackW(c.font, {1, 2, 3}, 0.5f, kWhite, u"HI")
                            : printText2DW(c.font, {1, 2, 3}, 0.5f, kWhite, u"HI");
        else
            queued = c.back ? printText2DBack(c.font, {1, 2, 3}, 0.5f, kWhite, "%s%d", "HI", 7)
                            : printText2D(c.font, {1, 2, 3}, 0.5f, kWhite, "%s%d", "HI", 7);
        EXPECT_EQ(queued, c.queued);
        // Both queues are counted in every case, so a text that landed in the wrong one is caught.
        // These are assertions because queue[0] is read next.
        ASSERT_EQ(text2DFrontQueue().size(), c.frontBatches);
        ASSERT_EQ(text2DBackQueue().size(), c.backBatches);
        const CTextQueue& queue = c.back ? text2DBackQueue() : text2DFrontQueue();
        if (c.queued) {
            const Text2DEntry* entry = queue[0]->head;
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->length, c.wide ? 2 : 3);
            if (!c.wide) {
                EXPECT_STREQ(entry->text.narrow, "HI7");
            }
            EXPECT_EQ(entry->z, 3.0f);
            EXPECT_EQ(entry->scale, 0.5f);
        }
        // The record keeps what was asked for, whether or not it was queued.
        ASSERT_EQ(screenTexts().size(), 1u);
        EXPECT_EQ(screenTexts()[0].font, c.font);
        EXPECT_EQ(screenTexts()[0].back, c.back);
    }
    // A null font and a null format are refused with false and must not crash.
    EXPECT_FALSE(queueText2D(nullptr, text2DFrontQueue(), {0, 0, 0}, 1.0f, kWhite, "A"));
    EXPECT_FALSE(printText2D(kFullFont, {0, 0, 0}, 1.0f, kWhite, nullptr));
}

TEST_F(Text2D, EightBitTextsStopAt128AFontAndSixteenBitOnesDoNot) {
    CFont* font = Ready(kFullFont);
    ASSERT_NE(font, nullptr);
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(printText2D(kFullFont, {0, 0, 0}, 1.0f, kWhite, "A"));
    // The return value can't tell a caller that the text was dropped; the count and vertex total
    // below show it.
    EXPECT_TRUE(printText2D(kFullFont, {0, 0, 0}, 1.0f, kWhite, "BB")) << "a dropped text still counts as queued";
    EXPECT_TRUE(printText2DW(kFullFont, {0, 0, 0}, 1.0f, kWhite, u"C"));
    ASSERT_EQ(text2DFrontQueue().size(), 1u);
    // 128 8-bit texts plus the 16-bit one. The dropped "BB" adds nothing to either number: with
    // its two characters the vertex total would be 4 * 131.
    EXPECT_EQ(text2DFrontQueue()[0]->count, 129);
    EXPECT_EQ(text2DFrontQueue()[0]->vertexTotal, 4 * 129);
    drawText2DFront();
    const std::vector<CUiVertex> v = OnlyDrawVertices();
    ASSERT_EQ(v.size(), 4u * 129) << "128 A and the 16-bit C; the 129th 8-bit text is gone";
}

// ------------------------------------------------------------------ drawing

TEST_F(Text2D, GlyphsLandWhereThePenPutsThem) {
    // The full font: each glyph 8 x 16 texels at x offset 1, y offset 2,
    // moving the pen 10; a blank moves it 12.
    struct Case {
        const char*        name;
        int                font;
        const char*        text;
        float              scale;
        // For "A B" the pen goes 100, 110 after the A and 122 after the blank, and the x offset of
        // 1 puts the B at 123. At half size both offset and advance shrink: 100 + 0.5, then 100 +
        // 5 + 0.5.
        std::vector<float> lefts;     // each drawn glyph's left edge, pen at x = 100
        const char16_t*    wide = nullptr;   // a 16-bit text in place of the 8-bit one
    };
    const std::string long200(200, 'A');
    std::vector<float> first127;
    // The last of these lies at 101 + 10 * 126 = 1361, beyond the 1280-pixel width set in SetUp,
    // so glyphs off the right edge are still expected as quads.
    for (int i = 0; i < 127; ++i) first127.push_back(101.0f + 10.0f * i);
    const Case cases[] = {
        {"two glyphs", kFullFont, "AB", 1.0f, {101, 111}},
        {"200 characters draw their first 127", kFullFont, long200.c_str(), 1.0f, first127},
        {"a blank moves by the space advance", kFullFont, "A B", 1.0f, {101, 123}},
        {"byte 233 is skipped without a gap", kFullFont, "A\xE9" "B", 1.0f, {101, 111}},
        {"unit 233 of a 16-bit text is drawn", kFullFont, "", 1.0f, {101, 111, 121}, u"A\u00E9B"},
        {"a character without a glyph is skipped", kFullFont, "A?B", 1.0f, {101, 111}},
        {"half size", kFullFont, "AB", 0.5f, {100.5f, 105.5f}},
        {"lower case drawn with upper-case glyphs", kUpperFont, "ab", 1.0f, {101, 111}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Ready(c.font), nullptr);
        const Vec4 orange = {1.0f, 0.5f, 0.0f, 1.0f};
        if (c.wide != nullptr) {
            ASSERT_TRUE(printText2DW(c.font, {100.0f, 300.0f, 0.25f}, c.scale, orange, c.wide));
        } else {
            ASSERT_TRUE(printText2D(c.font, {100.0f, 300.0f, 0.25f}, c.scale, orange, "%s", c.text));
        }
        drawText2DFront();
        const std::vector<CUiVertex> v = OnlyDrawVertices();
        // An assertion, because the loop below reads four vertices for each expected glyph.
        ASSERT_EQ(v.size(), 4 * c.lefts.size());
        for (size_t q = 0; q < c.lefts.size(); ++q) {
            const CUiVertex* quad = &v[4 * q];
            const float left = c.lefts[q];
            const float right = left + 8.0f * c.scale;
            // y grows upwards here, so the glyph's y offset and height are subtracted. At full
            // size the top is 300 - 2 = 298 and the bottom 282; at half size they are 299 and 291.
            const float top = 300.0f - 2.0f * c.scale;
            const float bottom = top - 16.0f * c.scale;
            // (right, bottom), (left, bottom), (left, top), (right, top)
            const float want[4][2] = {{right, bottom}, {left, bottom}, {left, top}, {right, top}};
            for (int k = 0; k < 4; ++k) {
                EXPECT_FLOAT_EQ(quad[k].x, want[k][0]) << "quad " << q << " vertex " << k;
                EXPECT_FLOAT_EQ(quad[k].y, want[k][1]) << "quad " << q << " vertex " << k;
                EXPECT_EQ(quad[k].z, 0.25f);
                // The green of 0.5 becomes 127.5 and is cut down to 127 (0x7F), not rounded up;
                // alpha fills the high byte.
                EXPECT_EQ(quad[k].rgba, 0xFF007FFFu) << "red in the low byte";
            }
        }
    }
}

TEST_F(Text2D, TextureCornersFollowTheQuad) {
    ASSERT_NE(Ready(kFullFont), nullptr);
    ASSERT_TRUE(printText2D(kFullFont, {0.0f, 100.0f, 0.0f}, 1.0f, kWhite, "A"));
    drawText2DFront();
    const std::vector<CUiVertex> v = OnlyDrawVertices();
    ASSERT_EQ(v.size(), 4u);
    // 'A' lies at (10, 72) on the 256 x 128 page, 8 x 16.
    const float u0 = 10.5f / 256.0f, u1 = 18.5f / 256.0f, v0 = 72.5f / 128.0f, v1 = 88.5f / 128.0f;
    // Same corner order as the positions: right bottom first. Texture v grows down the page while
    // y grows up, so the larger v belongs to the bottom edge. Both edges are shifted by half a
    // texel, 10 to 10.5 and 18 to 18.5, which keeps the width at 8 texels.
    const float want[4][2] = {{u1, v1}, {u0, v1}, {u0, v0}, {u1, v0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(v[k].u, want[k][0]) << k;
        EXPECT_FLOAT_EQ(v[k].v, want[k][1]) << k;
    }
}

TEST_F(Text2D, BatchesDrawInTheOrderTheirFontsWereFirstUsed) {
    CFont* upper = Ready(kUpperFont);
    CFont* full = Ready(kFullFont);
    ASSERT_TRUE(upper && full);
    ASSERT_TRUE(printText2D(kUpperFont, {0, 100, 0}, 1.0f, kWhite, "AB"));
    ASSERT_TRUE(printText2D(kFullFont, {0, 200, 0}, 1.0f, kWhite, "XYZ"));
    // Later texts of a font join its existing batch instead of opening a new one, so "C" and "DE"
    // are drawn before "XYZ" although they were printed after it.
    ASSERT_TRUE(printText2D(kUpperFont, {0, 300, 0}, 1.0f, kWhite, "C"));
    ASSERT_TRUE(printText2D(kUpperFont, {0, 400, 0}, 1.0f, kWhite, "DE"));
    ASSERT_EQ(text2DFrontQueue().size(), 2u);
    EXPECT_EQ(text2DFrontQueue()[0]->font, upper);
    EXPECT_EQ(text2DFrontQueue()[1]->font, full);
    drawText2DFront();
    const std::vector<CLogDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 2u) << "one draw a font";
    // "AB", "C" and "DE" make five quads in the first draw, with four vertices and six indices
    // each.
    EXPECT_EQ(draws[0].numVertices, 4u * 5);
    EXPECT_EQ(draws[0].numIndices, 6u * 5);
    EXPECT_EQ(draws[1].numVertices, 4u * 3);
    EXPECT_NE(draws[0].stages[0].texture, 0u);
    EXPECT_NE(draws[0].stages[0].texture, draws[1].stages[0].texture) << "each with its font's page";
    // Two triangles for each quad share its first and third vertex; the second quad repeats the
    // pattern four vertices on. The first 12 indices cover exactly two quads.
    const std::vector<uint16_t> quad = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(std::vector<uint16_t>(draws[0].transientIndices.begin(), draws[0].transientIndices.begin() + 12),
              quad);
}

TEST_F(Text2D, DrawingStopsBeforeTheTextThatReaches2048Characters) {
    CFont* font = Ready(kFullFont);
    ASSERT_NE(font, nullptr);
    // 20 texts of 100, one of 47 (2047 so far), one of 1 (2048) and one of
    // 52: 2100 characters, 2047 of them drawn.
    const std::string hundred(100, 'A');
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(printText2D(kFullFont, {0, 100, 0}, 1.0f, kWhite, "%s", hundred.c_str()));
    ASSERT_TRUE(printText2D(kFullFont, {0, 100, 0}, 1.0f, kWhite, "%s", std::string(47, 'B').c_str()));
    ASSERT_TRUE(printText2D(kFullFont, {0, 100, 0}, 1.0f, kWhite, "C"));
    ASSERT_TRUE(printText2D(kFullFont, {0, 100, 0}, 1.0f, kWhite, "%s", std::string(52, 'D').c_str()));
    // The total counts everything queued, including the texts that the draw will leave out.
    EXPECT_EQ(text2DFrontQueue()[0]->vertexTotal, 4 * 2100);
    // Taken after queueing, so the 23 entries in use (20 + 1 + 1 + 1) are already missing from it.
    const int freeBefore = text2DEntriesFree();
    drawText2DFront();
    EXPECT_EQ(text2DEntriesFree(), freeBefore + 23) << "undrawn entries go back too";
    EXPECT_EQ(text2DFrontQueue()[0]->count, 0);
    const std::vector<CUiVertex> v = OnlyDrawVertices();
    // The one-character text would bring the total to 2048, so drawing stops before it, and the 52
    // characters behind it are left out as well.
    EXPECT_EQ(v.size(), 4u * 2047);
}

TEST_F(Text2D, ATextLastsOneFrame) {
    ASSERT_NE(Ready(kFullFont), nullptr);
    const struct {
        const char* name;
        bool        printed;
        size_t      draws;
    } frames[] = {
        {"printed", true, 1},
        {"printed again", true, 1},
        {"not printed", false, 0},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.name);
        if (f.printed) {
            ASSERT_TRUE(printText2D(kFullFont, {0, 100, 0}, 1.0f, kWhite, "AB"));
        }
        // Nothing is printed to the back queue here; drawing it while empty must not add a draw to
        // the count.
        drawText2DBack();
        drawText2DFront();
        EXPECT_EQ(Draws().size(), f.draws);
    }
}

TEST_F(Text2D, EachQueueDrawsAtItsOwnPoint) {
    ASSERT_NE(Ready(kFullFont), nullptr);
    ASSERT_TRUE(printText2DBack(kFullFont, {0, 100, 0}, 1.0f, kWhite, "AB"));
    ASSERT_TRUE(printText2D(kFullFont, {0, 100, 0}, 1.0f, kWhite, "ABC"));
    drawText2DFront();
    std::vector<CLogDraw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].numVertices, 12u) << "only the front queue";
    // The back text outlived the frame that Draws() closed above: closing a renderer frame does
    // not empty the queues, so it is drawn now, as two quads.
    drawText2DBack();
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].numVertices, 8u);
}

// The frame that ends without drawing its queues empties them; one that
// drew its front queue has ended already.
TEST_F(Text2D, EndingAFrameWithoutDrawing) {
    ASSERT_NE(Ready(kFullFont), nullptr);
    ASSERT_TRUE(printText2D(kFullFont, {0, 100, 0}, 1.0f, kWhite, "AB"));
    ASSERT_TRUE(printText2DBack(kFullFont, {0, 100, 0}, 1.0f, kWhite, "AB"));
    // Moves the two records to the last frame's list and drops both queued texts, so the draw
    // calls below find nothing.
    screenTextsEndFrame();
    EXPECT_EQ(lastFrameScreenTexts().size(), 2u);
    EXPECT_TRUE(screenTexts().empty());
    drawText2DBack();
    drawText2DFront();
    EXPECT_TRUE(Draws().empty());

    ASSERT_TRUE(printText2D(kFullFont, {0, 100, 0}, 1.0f, kWhite, "AB"));
    drawText2DFront();
    // Drawing the front queue already ended this text frame, so this call must not replace the
    // kept record with an empty list, and the draw already submitted still appears in the log.
    screenTextsEndFrame();
    EXPECT_EQ(lastFrameScreenTexts().size(), 1u) << "the drawn frame's texts";
    EXPECT_EQ(Draws().size(), 1u);
    // The count runs on across frames: two texts in the first and one in the second.
    EXPECT_EQ(screenTextCount(), 3);
}

}  // namespace
