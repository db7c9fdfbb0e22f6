// Sliced boxes read back from the menu draw log: which rectangles a box's
// state picks, piece sizes and texture coordinates, the narrow and inset
// nine-piece boxes, "/leftExtending", the text boxes and their bubbles;
// and the wide text buffer.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/menus/tavoMenuBoxes.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenuRenderCallbacks.h"
#include "TavoEngine/menus/tavoWideTextBuffer.h"
#include "tests/support/menuTextFixtures.h"

namespace {

using namespace menu_text;

// Draws through the item that the base fixture provides and reads the resulting pieces from the
// log. The item's nine texture rectangles serve both box kinds, so a test first fills them with
// one of the two layouts below.
class MenuBoxesTest : public CMenuTextTest {
protected:
    void SetUp() override {
        CMenuTextTest::SetUp();
        // Different width and height make a swap of the axes visible in the texture coordinates.
        // Both are powers of two, so their inverses are exact floats; the inverses must be kept in
        // step with the sizes.
        texture_.width     = 256;
        texture_.height    = 128;
        texture_.invWidth  = 1.0f / 256.0f;
        texture_.invHeight = 1.0f / 128.0f;
        item_->texture     = &texture_;
    }
    void TearDown() override {
        // The item points at a member of this fixture, so the link is cut before the base class
        // cleans up.
        item_->texture = nullptr;
        CMenuTextTest::TearDown();
    }

    // Three-piece rows told apart by x: normal at 0, focused at 100,
    // disabled at 200; each piece 8 wide, 10 high.
    void ThreePieceRows() {
        // Row is the state and column the piece. The focused middle piece, for example, starts at
        // x = 100 + 10 = 110, so a texture x names both at once. All rectangles start at y = 0.
        MenuRect* rows[3][3] = {{&item_->CoordsStart, &item_->CoordsMid, &item_->CoordsEnd},
                                {&item_->CoordsStartFocused, &item_->CoordsMidFocused, &item_->CoordsEndFocused},
                                {&item_->CoordsStartDisabled, &item_->CoordsMidDisabled, &item_->CoordsEndDisabled}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) *rows[r][c] = {static_cast<float>(100 * r + 10 * c), 0, 8, 10};
    }
    // A nine-piece grid: corners 16 x 16, edges 8 long, centre 8 x 8.
    void NinePieceGrid() {
        // Here the same nine rectangles are cells of one picture: the normal, focused and disabled
        // sets become the top, middle and bottom rows. The grid is symmetric, so w and x serve
        // both axes; the right cell of the middle row is {24, 16, 16, 8}.
        const float w[3] = {16, 8, 16};
        const float x[3] = {0, 16, 24};
        MenuRect* cells[9] = {&item_->CoordsStart,         &item_->CoordsMid,         &item_->CoordsEnd,
                              &item_->CoordsStartFocused,  &item_->CoordsMidFocused,  &item_->CoordsEndFocused,
                              &item_->CoordsStartDisabled, &item_->CoordsMidDisabled, &item_->CoordsEndDisabled};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) *cells[3 * r + c] = {x[c], x[r], w[c], w[r]};
    }
    // Lists the pieces in the order they were drawn, so for a nine-piece box the entries run row
    // by row, three to a row.
    static std::vector<float> Widths() {
        std::vector<float> out;
        for (const MenuBoxPiece& p : Log().pieces) out.push_back(p.right - p.left);
        return out;
    }
    static std::vector<float> Heights() {
        std::vector<float> out;
        for (const MenuBoxPiece& p : Log().pieces) out.push_back(p.bottom - p.top);
        return out;
    }

    CTexture texture_;
};

TEST_F(MenuBoxesTest, ThreePieceBoxesPickTheirRowByState) {
    ThreePieceRows();
    // Lives on the stack while the item points to it, which is why that pointer is cleared again
    // after the loop.
    CMenuItem parent(nullptr, "NoSuchRecord", 0, 0, 0);
    struct Case {
        const char* name;
        bool        disabled, focused, disabledBySymbol, parentFocused, showsWithParent;
        float       rowX;
    } cases[] = {
        {"normal", false, false, false, false, false, 0},
        {"focused", false, true, false, false, false, 100},
        {"disabled", true, false, false, false, false, 200},
        {"disabled and focused", true, true, false, false, false, 200},
        {"disabled by its symbol", false, true, true, false, false, 200},
        {"shown focused with its parent", false, false, false, true, true, 100},
        {"parent focused, not shown with it", false, false, false, true, false, 0},
    };
    // Each round sets every input the choice depends on, so no case inherits a state from the one
    // before. Disabled beats focused, and a focused parent counts only if the item asks to be
    // shown with it.
    for (const Case& c : cases) {
        ClearLog();
        menuFocusReset();
        item_->disabled = c.disabled ? 1 : 0;
        // The item stores the symbol's hash. The symbol is set to "1" in every case, so it is this
        // reference that disables the item and not the symbol's mere existence.
        item_->DisabledSym = c.disabledBySymbol ? nameHash("_lockButtons") : 0;
        symSet("_lockButtons", "1");
        item_->parent = c.parentFocused || c.showsWithParent ? &parent : nullptr;
        item_->DisplayAsFocusedIfParentFocused = c.showsWithParent ? 1 : 0;
        item_->shownFocused = c.focused ? 1 : 0;
        if (c.parentFocused) parent.shownFocused = 1;
        MenuTextBlock block = TextBlock();
        drawBox1x3(30, 40, block);
        ASSERT_EQ(Log().pieces.size(), 3u) << c.name;
        // The half texel moves the sample to a texel centre. For the focused row's third piece the
        // value is (100 + 20 + 0.5) / 256.
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(Log().pieces[i].uv.x, (c.rowX + 10 * i + 0.5f) / 256.0f) << c.name << " piece " << i;
        parent.shownFocused = 0;
    }
    // The item outlives this test body, so the pointer to the local parent and the states set in
    // the loop are taken back.
    item_->parent = nullptr;
    item_->disabled = 0;
    item_->DisabledSym = 0;
    item_->shownFocused = 0;
}

TEST_F(MenuBoxesTest, VerticalThreePieceBoxStretchesItsMiddle) {
    ThreePieceRows();
    item_->MouseInteract = 1;
    MenuTextBlock block = TextBlock();
    // The block's height goes to the middle piece alone; the ends keep their 10, so the box is 10
    // + 40 + 10 = 60 high.
    block.height = 40.0f;
    drawBox1x3(30, 40, block);
    EXPECT_EQ(Widths(), (std::vector<float>{8, 8, 8}));
    EXPECT_EQ(Heights(), (std::vector<float>{10, 40, 10}));
    const MenuBoxPiece& first = Log().pieces[0];
    EXPECT_FLOAT_EQ(first.left, 30);
    EXPECT_FLOAT_EQ(first.top, 40);
    EXPECT_FLOAT_EQ(first.uv.y, 0.5f / 128.0f);
    // z and w are the far corner, also shifted by half a texel: 0 + 8 + 0.5 across and 0 + 10 +
    // 0.5 down. Both edges move by the same amount, so the sampled area keeps its full 8 x 10
    // size.
    EXPECT_FLOAT_EQ(first.uv.z, 8.5f / 256.0f);
    EXPECT_FLOAT_EQ(first.uv.w, 10.5f / 128.0f);
    // The last piece starts below the first and the stretched middle: 40 + 10 + 40 = 90.
    EXPECT_EQ(Log().pieces[2].top, 90);
    // Left, top, right and bottom of the whole box, not of one piece: x from 30 to 38 and y from
    // 40 to 100.
    const float zone[4] = {30, 40, 38, 100};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(item_->mouseRect[i], zone[i]) << i;
    EXPECT_FLOAT_EQ(item_->drawWidth, 8);
}

TEST_F(MenuBoxesTest, NinePieceBoxFillsTheBlock) {
    NinePieceGrid();
    // Corners keep their size and the middle takes the rest: 100 - 2 x 16 = 68 across and 60 - 2 x
    // 16 = 28 down. At scale 2 the corners grow to 32, leaving 136 and 56. Once the width is no
    // more than one corner, a single column of three pieces remains, and at zero width nothing is
    // drawn.
    struct Case {
        const char* name;
        float       width, height, scale;
        std::vector<float> widths, heights;
    } cases[] = {
        {"wide box", 100, 60, 1, {16, 68, 16, 16, 68, 16, 16, 68, 16}, {16, 16, 16, 28, 28, 28, 16, 16, 16}},
        {"at scale 2", 200, 120, 2, {32, 136, 32, 32, 136, 32, 32, 136, 32}, {32, 32, 32, 56, 56, 56, 32, 32, 32}},
        {"as wide as its corner: one column", 16, 60, 1, {16, 16, 16}, {16, 28, 16}},
        {"narrower than its corner: one column of its width", 10, 60, 1, {10, 10, 10}, {16, 28, 16}},
        {"no width: nothing", 0, 60, 1, {}, {}},
    };
    for (const Case& c : cases) {
        ClearLog();
        MenuTextBlock block = TextBlock();
        block.width  = c.width;
        block.height = c.height;
        block.scaleX = block.scaleY = c.scale;
        // The three channels differ, so the check of the green value below shows that the box
        // takes its colour from the item colour.
        block.itemColor = {0.25f, 0.5f, 1.0f};
        drawBox3x3(10, 20, block);
        EXPECT_EQ(Widths(), c.widths) << c.name;
        EXPECT_EQ(Heights(), c.heights) << c.name;
        for (const MenuBoxPiece& p : Log().pieces) EXPECT_FLOAT_EQ(p.rgb.y, 0.5f) << c.name << ": the box colour";
    }
}

TEST_F(MenuBoxesTest, LeftExtendingBoxEndsAtTheItem) {
    NinePieceGrid();
    // A box 100 wide drawn at x = 300 covers 300 to 400 by default and 200 to 300 with the flag: x
    // then marks its right edge.
    for (int32_t flags : {0, static_cast<int32_t>(kMenuFlagLeftExtending)}) {
        for (const char* callback : {"_Draw_G3x3", "_Draw_G3x3I"}) {
            ClearLog();
            MenuTextBlock block = TextBlock();
            block.width  = 100.0f;
            block.height = 60.0f;
            block.flags  = flags;
            // Goes through the lookup by name hash, so the test also covers that both names are
            // registered as callbacks.
            ASSERT_TRUE(drawRenderCallback(nameHashNoCase(callback), 300, 20, block));
            ASSERT_EQ(Log().pieces.size(), 9u) << callback;
            const bool left = flags != 0;
            EXPECT_FLOAT_EQ(Log().pieces.front().left, left ? 200 : 300) << callback;
            // Piece 2 closes the top row, so its right side is the right edge of the box.
            EXPECT_FLOAT_EQ(Log().pieces[2].right, left ? 300 : 400) << callback;
        }
    }
}

TEST_F(MenuBoxesTest, InsetBoxSplitsTheFreeWidthBySpecialPosition) {
    NinePieceGrid();
    MenuTextBlock block = TextBlock();
    block.width       = 100.0f;   // free width 100 - (16 + 16 + 8) = 60
    block.height      = 100.0f;
    block.specialPosX = 0.66f;
    block.specialPosY = 0.25f;
    // Unlike the plain box, the centre keeps its 8 and the outer pieces share the free 60. Across:
    // 16 + 39.6, 8 and 16 + 20.4, which add up to 100. Down: 16 + 15, 8 and 16 + 45, again 100.
    drawBox3x3Inset(0, 0, block);
    const std::vector<float> w = Widths(), h = Heights();
    ASSERT_EQ(w.size(), 9u);
    EXPECT_NEAR(w[0] - 16, 0.66f * 60, 1e-4);
    EXPECT_FLOAT_EQ(w[1], 8);
    EXPECT_NEAR(w[2] - 16, 0.34f * 60, 1e-4);
    // Heights are read from the first column, whose pieces are at indices 0, 3 and 6.
    EXPECT_NEAR(h[0] - 16, 0.25f * 60, 1e-4);
    EXPECT_NEAR(h[6] - 16, 0.75f * 60, 1e-4);
    EXPECT_NEAR(Log().pieces[2].right, 100, 1e-4);
}

TEST_F(MenuBoxesTest, ThreePieceTextBoxAndItsBubble) {
    ThreePieceRows();
    setLocalizedString("Wide", std::u16string(90, u'A'));   // 900 pixels
    setLocalizedString("Short", u"ABCD");
    // In the bubble cases the line count scales the piece height: three lines give q = 8.4 and 10
    // x 8.4 = 84, one line gives 28. The plain button keeps the piece height of 10 and fits its
    // middle to the text, four letters of 10 pixels each.
    struct Case {
        const char* name;
        const char* key;
        bool        bubble;
        float       boxWidth, x;
        float       pieceHeight, middleWidth, left, textY;
    } cases[] = {
        // ceil(900 x 1.6 / 500) = 3 lines: q = 3 x (20 + 8) / 10.
        {"bubble of 3 lines", "Wide", true, 500, 100, 84, 8 + 500 - 8, 100, 40 + 10},
        {"bubble kept on screen", "Wide", true, 500, 1900, 84, 500, 1920 - 500, 40 + 10},
        {"bubble in a box without width: one line", "Wide", true, 0, 0, 28, 8 + 0 - 8, 0, 40 + 10},
        {"plain button", "Short", false, 300, 100, 10, 8 + 40 - 8, 100, 40 + (10 - 20) / 2.0f},
    };
    for (const Case& c : cases) {
        ClearLog();
        MenuTextBlock block = TextBlock(c.key);
        block.width   = c.boxWidth;
        // This argument alone switches between the bubble, sized by the box width, and the button,
        // sized by its text.
        block.boolArg = c.bubble ? 1 : 0;
        ASSERT_TRUE(drawTextBox3x1(c.x, 40, block, 0)) << c.name;
        ASSERT_EQ(Log().pieces.size(), 3u) << c.name;
        for (const MenuBoxPiece& p : Log().pieces) EXPECT_NEAR(p.bottom - p.top, c.pieceHeight, 1e-4) << c.name;
        EXPECT_FLOAT_EQ(Widths()[1], c.middleWidth) << c.name;
        EXPECT_FLOAT_EQ(Log().pieces[0].left, c.left) << c.name;
        ASSERT_FALSE(TextRuns().empty()) << c.name;
        EXPECT_FLOAT_EQ(TextRuns()[0].x, c.left + 8) << c.name << ": text after the first piece";
        if (!c.bubble) {
            // The text is centred on the piece even when it is taller: (10 - 20) / 2 = -5, so it
            // starts above the box, at 35.
            EXPECT_FLOAT_EQ(TextRuns()[0].y, c.textY) << c.name;
        }
        // Estimating lines divides by the box width, so a width of zero would give an infinite
        // height; the box must fall back to one line instead.
        EXPECT_TRUE(std::isfinite(Log().pieces[0].bottom)) << c.name;
    }

    ClearLog();
    // With no localized text for the key the call returns false before drawing, so no empty frame
    // is left on screen.
    MenuTextBlock missing = TextBlock("NoSuchKey");
    EXPECT_FALSE(drawTextBox3x1(0, 0, missing, 0));
    EXPECT_TRUE(Log().pieces.empty());
    EXPECT_TRUE(Log().runs.empty());
}

TEST_F(MenuBoxesTest, NinePieceTextBoxSizesItselfAroundTheText) {
    NinePieceGrid();
    setLocalizedString("Score", u"ABCD");
    symSet("_pts", "12345");
    // The two callbacks differ in how they write the number appended to the text: the first groups
    // its digits with a comma, the second does not.
    struct Case {
        const char* callback;
        const char* shown;
    } cases[] = {
        {"_DrawUText_G3x3", "ABCD12,345"},
        {"_DrawUTextNCS_G3x3", "ABCD12345"},
    };
    item_->MouseInteract = 1;
    for (const Case& c : cases) {
        ClearLog();
        MenuTextBlock block = TextBlock("Score");
        // The number comes from the symbol and follows the localized text in the same run. It does
        // not widen the box: the middle column stays at 40, the width of "ABCD" alone.
        block.SetSymbol2("_pts");
        block.flags = kMenuFlagShadowed;   // not used by these boxes
        ASSERT_TRUE(drawRenderCallback(nameHashNoCase(c.callback), 100, 50, block)) << c.callback;
        // Columns: corner, the text's 40, corner; rows: corner, 20 - 16, corner.
        EXPECT_EQ(Widths(), (std::vector<float>{16, 40, 16, 16, 40, 16, 16, 40, 16})) << c.callback;
        EXPECT_EQ(Heights(), (std::vector<float>{16, 16, 16, 4, 4, 4, 16, 16, 16})) << c.callback;
        const std::vector<MenuTextRun>& runs = Log().runs;
        ASSERT_EQ(runs.size(), 1u) << c.callback << ": no shadow copy";
        EXPECT_EQ(Narrow(runs[0].text), c.shown) << c.callback;
        EXPECT_FLOAT_EQ(runs[0].x, 100 + 16 + 4) << c.callback;
        // The box is 16 + 4 + 16 = 36 high and the text 20, so centring adds 8 and the run starts
        // at 50 + 4 + 8 = 62.
        EXPECT_FLOAT_EQ(runs[0].y, 50 + 4 + (36 - 20) / 2.0f) << c.callback;
        // The right edge is 100 + 16 + 40 + 16 = 172, all three columns included.
        EXPECT_FLOAT_EQ(item_->mouseRect[2], 172) << c.callback << ": the box's zone, not the text's";
    }
}

TEST_F(MenuBoxesTest, NinePieceBubbleUsesTheWrappedText) {
    NinePieceGrid();
    setLocalizedString("Tip", u"AAAA BBBB CCCC");
    MenuTextBlock block = TextBlock("Tip");
    block.width   = 100.0f;   // two lines: "AAAA BBBB" (92) and "CCCC"
    block.boolArg = 1;
    // Placed near the lower right corner, so the bubble would overrun the screen on both axes and
    // has to be moved back.
    ASSERT_TRUE(drawTextBox3x3(1900, 1070, block, 0));
    // Drawing fills the wrap cache, which is keyed by the hash of the text's key, not by the words
    // themselves. The lookup therefore has to come after the draw.
    const CWrappedText* wrapped = findWrapCache(nameHash("Tip"));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->lines.size(), 2u);
    // Width: the widest line + 6; height: 0.4 x (corner height x 2) + 2 x 22.
    const std::vector<float> w = Widths(), h = Heights();
    ASSERT_EQ(w.size(), 9u);
    // The middle column follows the longest line after wrapping, 92 + 6 = 98, and not the block's
    // width of 100.
    EXPECT_FLOAT_EQ(w[1], 98);
    // The height of 12.8 + 44 = 56.8 loses one corner, not two, before it becomes the middle row:
    // 40.8, so the three rows together measure 72.8.
    EXPECT_NEAR(h[0] + h[3] + h[6], 16 + (12.8f + 44 - 16) + 16, 1e-4);
    // Kept on screen.
    EXPECT_FLOAT_EQ(Log().pieces[0].left, 1920 - (16 + 98 + 4));
    EXPECT_NEAR(Log().pieces[0].top, 1080 - (12.8f + 44 + 8), 1e-3);
}

TEST(WideTextBufferTest, GrowsInlineThenOnTheHeap) {
    CWideTextBuffer buffer;
    EXPECT_EQ(buffer.Capacity(), 128);
    buffer.Append(std::string(100, 'a').c_str());
    EXPECT_FALSE(buffer.OnHeap()) << "100 + 2 fit the inline array";

    // A fresh buffer, so that its first append already exceeds the 128 inline units and goes
    // straight to the heap.
    CWideTextBuffer grown;
    grown.Append(std::string(200, 'a').c_str());
    EXPECT_TRUE(grown.OnHeap());
    EXPECT_EQ(grown.Capacity(), 512);
    grown.Append(std::string(400, 'b').c_str());
    // The second append needs room for 600 units, more than the 512 at hand, so a heap buffer has
    // to grow into a larger one.
    EXPECT_EQ(grown.Capacity(), 1024);
    EXPECT_EQ(grown.Length(), 600);
    // Growing must carry the earlier text over; comparing the whole string catches lost or
    // overwritten units at the seam.
    EXPECT_EQ(std::u16string(grown.Text()), std::u16string(200, u'a') + std::u16string(400, u'b'));

    const char16_t wide[] = {0x0416, 0x4E2D, 0};
    // Wide text is appended unit by unit without conversion. Two units bring the length to 602,
    // and the terminator moves to index 602, just past the last one.
    grown.AppendW(wide);
    EXPECT_EQ(grown.Length(), 602);
    EXPECT_EQ(grown.Text()[600], 0x0416);
    EXPECT_EQ(grown.Text()[602], 0);

    // After freeing, the buffer is back to an empty, terminated string, so Text() can still be
    // read.
    grown.Free();
    EXPECT_FALSE(grown.OnHeap());
    EXPECT_EQ(grown.Length(), 0);
    EXPECT_EQ(grown.Text()[0], 0);
}

TEST(WideTextBufferTest, BytesWidenToTheSameCode) {
    CWideTextBuffer buffer;
    // Bytes from 0x80 up are negative where char is signed, and plain widening would turn 0xE9
    // into 0xFFE9. The expected values show that they must be taken as unsigned. The space also
    // ends the first hex escape.
    buffer.Append("caf\xE9 \xFF");
    buffer.Append("");
    // A null pointer counts as empty text and, like the empty string before it, leaves the buffer
    // unchanged.
    buffer.Append(nullptr);
    const std::u16string expected = {u'c', u'a', u'f', 0xE9, u' ', 0xFF};
    EXPECT_EQ(std::u16string(buffer.Text()), expected);
}

}  // namespace
