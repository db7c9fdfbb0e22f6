// Text runs drawn into the immediate quad batch and read back from the null
// back end's frame log: glyph quads on the canvas, the budget, the maximum
// width, link tags with their keys, symbols, badges, and the text links with
// their hover rectangle. The test font's glyphs are 8 x 16 texels, x offset
// 1, y offset 2, and move the pen 10; a blank moves it 12.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/fontFixtures.h"

namespace {

using namespace font_fixtures;

// Canvas height. Batch vertices count y upwards while the tests count it downwards, so Drawn
// subtracts each y from this: a vertex at y 668 is canvas row 52.
constexpr float kH = 720.0f;

// Materials told apart by their diffuse red in the draw's uniforms.
enum DrawnMaterial { kTextMaterial = 1, kSymbolMaterial = 2, kBadgeMaterial = 3, kRectMaterial = 9 };

struct Quad {
    float    left, top, right, bottom;   // canvas pixels, y downwards
    // Packed with red in the low byte and alpha in the top one, so opaque red is 0xFF0000FF.
    uint32_t rgba;
};

// One draw of the frame log. Tests compare the order of these entries to learn what was drawn over
// what, so Drawn keeps the log's order.
struct Draw {
    // Stays 0, which is no DrawnMaterial value, when the draw carries no diffuse uniform.
    int               material = 0;
    std::vector<Quad> quads;
};

// A test draws with Text or the font itself and then calls Drawn, which flushes and closes a
// frame. A second Drawn therefore returns just what was drawn since the first, and the tests that
// loop over cases depend on that.
class TextDrawTest : public testing::Test {
protected:
    void SetUp() override {
        frames_.Start();
        clearTextureCache();
        viewResetForTest();
        quadBatchResetForTest();
        clearTextLinks();
        menuServicesResetForTest();
        inputStateReset();
        initTextTags();
        test_packs::Members extra = drawn_beams::beamMaterialMembers({});
        // The hover rectangle uses this material. Its diffuse red of 9 is kRectMaterial; the three
        // fonts get their numbers from Drawable instead.
        extra.push_back({"data/materials/defaultMaterial2DNoTexBlendStd.mtl",
                         "new $fn\ncore beamTest.mtc\ndiffuse 9 0 0\n"});
        // The symbol font has glyphs for a and b alone, and the badge font below for x and y. So
        // <~a> and <!x> draw something, while <!z> has no glyph to draw.
        extra.push_back({"data/obj/fonts/SpecialChars.fnt", fontText(page(0, "test_1.dds"), codesOf("ab"))});
        extra.push_back({"data/obj/fonts/Badges.fnt", fontText(page(0, "test_1.dds"), codesOf("xy"))});
        // A failed ASSERT inside a helper leaves just that helper. The wrapper makes SetUp stop
        // too, before a font is created from files that were not mounted.
        ASSERT_NO_FATAL_FAILURE(mountFontFixture(extra));
        font = createFont("TestFont");
        ASSERT_NE(font, nullptr) << lastFontError();
        Drawable(font, kTextMaterial);
        Drawable(getFont(kFontSpecial), kSymbolMaterial);
        Drawable(getFont(kFontBadges), kBadgeMaterial);
    }
    // Runs even when SetUp stopped half way; font is then still null and deleting it does nothing.
    // The batch, the link list, the mouse and the packs are shared by the whole program, so they
    // are put back here for the next test.
    void TearDown() override {
        delete font;
        destroyFonts();
        quadBatchResetForTest();
        clearTextLinks();
        menuServicesResetForTest();
        inputStateReset();
        frames_.Stop();
        clearTextureCache();
        unmountAllPacks();
    }

    // The font's quads reach the log with the test core's program.
    static void Drawable(CFont* f, int id) {
        ASSERT_NE(f, nullptr) << lastFontError();
        ASSERT_TRUE(f->material2D);
        f->material2D->core = getCoreMaterial("beamTest.mtc");
        ASSERT_NE(f->material2D->core, nullptr);
        // Drawn casts this value back to an int. Small whole numbers are exact in a float, so the
        // id comes back unchanged.
        f->material2D->diffuse = {static_cast<float>(id), 0.0f, 0.0f, 1.0f};
    }

    // Draws at scale 1 in opaque red, which is why untagged glyphs are expected in kRed. The last
    // two parameters are in the opposite order to DrawText's: here the link comes before noColour.
    bool Text(float x, float y, const char* text, int* budget = nullptr, CTextLink* link = nullptr,
              bool noColour = false) {
        return font->DrawText(x, y, text, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, budget, noColour, link);
    }

    // Flushes the batch, closes the frame and reads the 2-D view's draws.
    static std::vector<Draw> Drawn() {
        // Quads wait in the batch until they are flushed, and the log read below is that of the
        // last closed frame. Both calls are needed, in this order, before anything can be read.
        flushQuads();
        renderer::frame();
        std::vector<Draw> out;
        for (const renderer::CLogView& view : renderer::lastFrameLog().views) {
            if (view.id != kView2D) continue;
            for (const renderer::CLogDraw& d : view.draws) {
                Draw draw;
                for (const renderer::CLogUniform& u : d.uniforms)
                    if (u.name == "u_matDiffuse" && !u.values.empty()) draw.material = static_cast<int>(u.values[0]);
                std::vector<CUiVertex> v(d.transientVertexBytes.size() / sizeof(CUiVertex));
                // An empty vector may hand out a null pointer, which memcpy must not be given even
                // for zero bytes.
                if (!v.empty()) std::memcpy(v.data(), d.transientVertexBytes.data(), v.size() * sizeof(CUiVertex));
                // Glyphs put corner one at the bottom, rectangles at the
                // top: the quad is read as its extent.
                for (size_t i = 0; i + 3 < v.size(); i += 4)
                    draw.quads.push_back({std::min(v[i].x, v[i + 2].x), kH - std::max(v[i].y, v[i + 1].y),
                                          std::max(v[i].x, v[i + 2].x), kH - std::min(v[i].y, v[i + 1].y),
                                          v[i].rgba});
                // A draw is kept even if it has no quads, so an empty result means that nothing at
                // all was drawn in the 2-D view.
                out.push_back(draw);
            }
        }
        return out;
    }
    // Joins the quads of every draw with this material in draw order, so a run split by a
    // rectangle or a symbol still reads as one row of glyphs.
    static std::vector<Quad> QuadsOf(const std::vector<Draw>& draws, int material) {
        std::vector<Quad> out;
        for (const Draw& d : draws)
            if (d.material == material) out.insert(out.end(), d.quads.begin(), d.quads.end());
        return out;
    }
    // Enough to check pen movement: with x offset 1 at scale 1, each left edge is the glyph's pen
    // position plus 1.
    static std::vector<float> Lefts(const std::vector<Quad>& quads) {
        std::vector<float> out;
        for (const Quad& q : quads) out.push_back(q.left);
        return out;
    }

    // Owned by the fixture and deleted in TearDown, unlike the symbol and badge fonts, which come
    // from getFont and go with destroyFonts.
    CFont* font = nullptr;

private:
    drawn_beams::CRecordedFrames frames_;
};

constexpr uint32_t kRed   = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Four characters give three quads, because a blank moves the pen without drawing.
TEST_F(TextDrawTest, GlyphQuadsOnTheCanvas) {
    ASSERT_TRUE(Text(100.0f, 50.0f, "Ab C"));
    const std::vector<Quad> quads = QuadsOf(Drawn(), kTextMaterial);
    ASSERT_EQ(quads.size(), 3u);
    // A at pen 100: left 100 + 1, top 50 + 2, 8 x 16; b at pen 110; the
    // blank moves the pen 12, so C starts at 132.
    EXPECT_EQ(quads[0].left, 101.0f);
    EXPECT_EQ(quads[0].top, 52.0f);
    EXPECT_EQ(quads[0].right, 109.0f);
    EXPECT_EQ(quads[0].bottom, 68.0f);
    EXPECT_EQ(quads[0].rgba, kRed);
    EXPECT_EQ(Lefts(quads), (std::vector<float>{101.0f, 111.0f, 133.0f}));
}

TEST_F(TextDrawTest, ScaleAndTagsShapeTheRun) {
    // A is drawn at scale 2 and takes the pen to 20. <h> halves the scale to 1, so B is 8 wide and
    // takes the pen to 30. <R> then changes the colour but not the size.
    ASSERT_TRUE(font->DrawText(0.0f, 0.0f, "A<h>B<R>C", 2.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, nullptr, false, nullptr));
    const std::vector<Quad> quads = QuadsOf(Drawn(), kTextMaterial);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].right - quads[0].left, 16.0f) << "scale 2";
    // An alpha of 0.5 is 127.5 of 255 and is cut to 127, or 0x7F, not rounded up.
    EXPECT_EQ(quads[0].rgba, 0x7FFFFFFFu) << "the call's alpha";
    EXPECT_EQ(quads[1].left, 21.0f) << "the half-size tag: pen 20 + x offset 1";
    EXPECT_EQ(quads[1].right - quads[1].left, 8.0f);
    // A colour tag replaces red, green and blue and leaves the alpha of the call, here 0.5.
    EXPECT_EQ(quads[2].rgba, colorToPackedABGR(Color{0.9f, 0.2f, 0.1f, 0.5f})) << "the red tag's colour";
}

TEST_F(TextDrawTest, BudgetCountsDrawnCharacters) {
    int budget = 1;
    // The budget goes down through the pointer. A uses the single unit, and the run stops before
    // B.
    ASSERT_TRUE(Text(0.0f, 0.0f, "AB", &budget));
    EXPECT_EQ(budget, 0);
    EXPECT_EQ(QuadsOf(Drawn(), kTextMaterial).size(), 1u) << "only A";
    // The same variable goes in again, now 0. A budget that is 0 at the start means no limit, so
    // both glyphs are drawn.
    ASSERT_TRUE(Text(0.0f, 0.0f, "AB", &budget));
    EXPECT_EQ(QuadsOf(Drawn(), kTextMaterial).size(), 2u) << "a spent budget limits nothing";

    budget = 2;
    // A and the blank use up both units, which leaves none for B and C.
    ASSERT_TRUE(Text(0.0f, 0.0f, "A BC", &budget));
    EXPECT_EQ(QuadsOf(Drawn(), kTextMaterial).size(), 1u) << "the blank counts";
    budget = 2;
    // Both A and B appear on a budget of 2, so neither <R> nor the two characters without a glyph
    // took a unit.
    ASSERT_TRUE(Text(0.0f, 0.0f, "<R>A~~B", &budget));
    EXPECT_EQ(QuadsOf(Drawn(), kTextMaterial).size(), 2u) << "tags and characters without a glyph do not count";
}

TEST_F(TextDrawTest, GlyphsOffTheCanvasAreSkippedButMoveThePen) {
    struct Case {
        const char*        what;
        float              x, y;
        std::vector<float> lefts;
    };
    // With A at pen -18 its left edge is -17 and it is skipped, but B at pen -8 is drawn from -7.
    // At pen 1295, A's left edge of 1296 is the last one drawn, and B at 1306 is dropped.
    // Vertically, pen 736 still draws and 737 does not.
    const Case cases[] = {
        {"17 pixels left of the canvas", -18.0f, 0.0f, {-7.0f}},
        {"16 pixels left is still drawn", -17.0f, 0.0f, {-16.0f, -6.0f}},
        {"16 pixels past the right edge is still drawn", 1295.0f, 0.0f, {1296.0f}},
        {"pen more than 16 below the canvas", 0.0f, 737.0f, {}},
        {"pen 16 below the canvas", 0.0f, 736.0f, {1.0f, 11.0f}},
        {"pen a canvas height above it", 0.0f, -721.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTextLink link;
        // The text has no link tag, so the link is opened by hand. It then records the characters
        // of the run, including those that get no quad.
        link.Open(kTagFirstLink);
        ASSERT_TRUE(Text(c.x, c.y, "AB", nullptr, &link));
        EXPECT_EQ(Lefts(QuadsOf(Drawn(), kTextMaterial)), c.lefts);
        EXPECT_STREQ(link.text, "AB") << "skipped glyphs still belong to the link";
    }
}

TEST_F(TextDrawTest, LinkTagsRecordLinks) {
    struct Case {
        const char* what;
        const char* text;
        int         kind;
        std::string key;
        const char* captured;
    };
    // This string and longKeyText must live as long as cases, which holds a bare pointer to the
    // text.
    const std::string longKey(70, 'k');
    const std::string longKeyText = "<.P>" + longKey + ":Go<.>";
    // In "a:bc:Join" the second colon starts the label, and the key is just the piece between the
    // two colons. In "ab<R>c:d" the scan reaches <R> before any colon, so there is no key and ab
    // counts as link text.
    const Case cases[] = {
        {"invitation with its key", "<.P>buy:Buy now<.>", 24, "buy", "Buy now"},
        {"the last colon ends the key", "<.G>a:bc:Join<.>", 25, "bc", "Join"},
        {"no colon, no key", "<.P>Join me<.>", 24, "", "Join me"},
        {"a key is cut to 63", longKeyText.c_str(), 24, longKey.substr(0, 63), "Go"},
        {"the key scan stops at a tag", "<.G>ab<R>c:d<.>", 25, "", "abcd"},
        {"a unit reference", "see <.u>Mole<.> now", 10, "", "Mole"},
        {"a plain link", "<.W>Friend<.>", 30, "", "Friend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list keeps growing from run to run, and each case expects to find exactly one link
        // in it.
        clearTextLinks();
        ASSERT_TRUE(Text(100.0f, 50.0f, c.text));
        const std::vector<CTextLink>& links = getTextLinks();
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].kind, c.kind);
        EXPECT_EQ(links[0].key, c.key);
        EXPECT_STREQ(links[0].text, c.captured);
        EXPECT_EQ(links[0].textLength, static_cast<int>(std::strlen(c.captured)));
        EXPECT_EQ(links[0].drawStamp, 0);
        // Empties the batch so that the quads of one case do not pile up into the next.
        Drawn();
    }
}

TEST_F(TextDrawTest, BuyNowIsDrawnWithoutItsKeyAndBoxed) {
    ASSERT_TRUE(Text(100.0f, 50.0f, "<.P>buy:Buy now<.>"));
    // B still starts at pen 100, so the key and its colon neither draw nor move the pen. The blank
    // between the words has no quad, which leaves six.
    const std::vector<Quad> quads = QuadsOf(Drawn(), kTextMaterial);
    ASSERT_EQ(quads.size(), 6u) << "B u y n o w";
    EXPECT_EQ(quads[0].left, 101.0f);
    ASSERT_EQ(getTextLinks().size(), 1u);
    const CTextLink& link = getTextLinks()[0];
    EXPECT_EQ(link.boxMin[0], 101.0f);
    EXPECT_EQ(link.boxMin[1], 52.0f);
    // The pens are 100, 110 and 120 for Buy, then 142, 152 and 162 for now after the blank, so the
    // right edge is 171.
    EXPECT_EQ(link.boxMax[0], quads[5].right);
    EXPECT_EQ(link.boxMax[1], 68.0f);

    const CRichTextLink rich = toRichTextLink(link);
    EXPECT_EQ(rich.kind, 24);
    EXPECT_EQ(rich.text, "Buy now");
    EXPECT_EQ(rich.key, "buy");
}

TEST_F(TextDrawTest, LinksWithoutCharactersAreNotListed) {
    // Four ways to capture nothing: an empty link, a key without a label, characters without a
    // glyph, and a badge whose letter the badge font lacks.
    for (const char* text : {"<.u><.>", "<.P>key:<.>", "<.u>~~<.>", "<!z>"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(Text(0.0f, 0.0f, text));
        EXPECT_TRUE(getTextLinks().empty());
    }
}

TEST_F(TextDrawTest, ALinkCapturesSixtyThreeCharactersAndKeepsGrowing) {
    const std::string text = "<.u>" + std::string(70, 'A') + "<.>";
    // The captured text stops at 63 characters while all 70 glyphs are drawn, so the hover box has
    // to cover more than the text that was kept.
    ASSERT_TRUE(Text(100.0f, 0.0f, text.c_str()));
    ASSERT_EQ(getTextLinks().size(), 1u);
    const CTextLink& link = getTextLinks()[0];
    EXPECT_EQ(link.textLength, 63);
    EXPECT_EQ(std::string(link.text), std::string(63, 'A'));
    EXPECT_EQ(link.boxMax[0], 100.0f + 69 * 10.0f + 9.0f) << "the 70th glyph's right edge";
}

TEST_F(TextDrawTest, AGivenLinkSpansLines) {
    CTextLink link;
    // x is at pen 100 and the blank takes the pen from 110 to 122, so A starts at 122 and B at
    // 132. B's right edge is 132 + 9 = 141.
    ASSERT_TRUE(Text(100.0f, 50.0f, "x <.u>AB", nullptr, &link));
    EXPECT_TRUE(getTextLinks().empty()) << "still open at the end of the first line";
    EXPECT_EQ(link.recording, 1);
    // The same link goes in again, so CD is added to AB and the box grows over both lines. A link
    // left open by a run is finished this way.
    ASSERT_TRUE(Text(100.0f, 80.0f, "CD<.> y", nullptr, &link));
    ASSERT_EQ(getTextLinks().size(), 1u);
    const CTextLink& closed = getTextLinks()[0];
    EXPECT_STREQ(closed.text, "ABCD");
    EXPECT_EQ(closed.boxMin[0], 101.0f) << "C on the second line starts furthest left";
    EXPECT_EQ(closed.boxMin[1], 52.0f);
    EXPECT_EQ(closed.boxMax[0], 141.0f) << "B on the first line ends furthest right";
    // Second line at 80, plus y offset 2, plus the glyph height of 16.
    EXPECT_EQ(closed.boxMax[1], 98.0f);
    EXPECT_EQ(link.recording, 0) << "closing resets the caller's link";
    EXPECT_EQ(link.kind, 0);
}

TEST_F(TextDrawTest, NoColourOnlyOpensInvitations) {
    // With noColour set, <.u> opens no link and <~a> draws no symbol, but A and B are still drawn.
    ASSERT_TRUE(Text(0.0f, 0.0f, "<.u>A<.><~a>B", nullptr, nullptr, true));
    std::vector<Draw> draws = Drawn();
    EXPECT_TRUE(QuadsOf(draws, kSymbolMaterial).empty()) << "no symbol";
    EXPECT_EQ(QuadsOf(draws, kTextMaterial)[0].rgba, kRed) << "no link colour";
    EXPECT_TRUE(getTextLinks().empty());

    CTextLink link;
    // <.P> still opens and its key is still split off. There is no end tag, so the link stays open
    // and is read from the caller's object, not from the list.
    ASSERT_TRUE(Text(0.0f, 0.0f, "<.P>k:AB", nullptr, &link, true));
    EXPECT_EQ(link.kind, 24);
    EXPECT_STREQ(link.key, "k");
    EXPECT_STREQ(link.text, "AB");
}

TEST_F(TextDrawTest, SymbolIsDrawnOverTheFollowingText) {
    ASSERT_TRUE(Text(100.0f, 50.0f, "<~a>AB"));
    const std::vector<Draw> draws = Drawn();
    const std::vector<Quad> symbol = QuadsOf(draws, kSymbolMaterial);
    const std::vector<Quad> text = QuadsOf(draws, kTextMaterial);
    ASSERT_EQ(symbol.size(), 1u);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(symbol[0].left, text[0].left) << "the pen did not move";
    // The symbol is white although the run is red, so it does not take the colour of the call.
    EXPECT_EQ(symbol[0].rgba, kWhite);
    EXPECT_EQ(text[0].rgba, kRed);
    EXPECT_EQ(draws.front().material, kSymbolMaterial) << "drawn first, so the text lies over it";
    EXPECT_TRUE(getTextLinks().empty());
}

TEST_F(TextDrawTest, BadgeIsALinkDrawnAtTwiceTheScale) {
    ASSERT_TRUE(Text(100.0f, 50.0f, "A<!x>B"));
    const std::vector<Draw> draws = Drawn();
    const std::vector<Quad> badge = QuadsOf(draws, kBadgeMaterial);
    const std::vector<Quad> text = QuadsOf(draws, kTextMaterial);
    ASSERT_EQ(badge.size(), 1u);
    ASSERT_EQ(text.size(), 2u);
    // The badge's x offset is scaled along with its glyph: 110 + 1 x 2 = 112, and the width is 8 x
    // 2 = 16.
    EXPECT_EQ(badge[0].left, 112.0f) << "pen 110 + x offset 1 x 2";
    EXPECT_EQ(badge[0].right - badge[0].left, 16.0f);
    EXPECT_EQ(badge[0].rgba, kWhite);
    EXPECT_EQ(text[1].left, 111.0f) << "the pen did not move";
    ASSERT_EQ(getTextLinks().size(), 1u);
    // The badge is listed without any end tag. Its text is the letter that picked the glyph, and
    // its box is that of the enlarged glyph.
    EXPECT_EQ(getTextLinks()[0].kind, kTagBadge);
    EXPECT_STREQ(getTextLinks()[0].text, "x");
    EXPECT_EQ(getTextLinks()[0].boxMin[0], 112.0f);
}

TEST_F(TextDrawTest, HoverRectangleAroundTheLinkUnderTheMouse) {
    struct Case {
        const char* what;
        int         mouseX, mouseY;
        uint32_t    buttons, previous;
        bool        shown;
        // grow widens the rectangle on the left, the top and the right; the bottom has its own
        // smaller amount.
        float       grow, below;
        uint32_t    alphaByte;
    };
    // The link "AB" at pen (100, 50) has the box (101, 52)-(119, 68).
    const Case cases[] = {
        {"hovered", 110, 60, 0, 0, true, 3.0f, 2.0f, 0x26},
        {"on the box's corner", 119, 68, 0, 0, true, 3.0f, 2.0f, 0x26},
        {"left button held", 110, 60, 1, 0, true, 5.0f, 4.0f, 0x4C},
        {"left button down last frame", 110, 60, 0, 1, true, 5.0f, 4.0f, 0x4C},
        {"right button held", 110, 60, 4, 0, true, 3.0f, 2.0f, 0x26},
        {"outside", 120, 60, 0, 0, false, 0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearTextLinks();
        // The mouse must be in place before the text is drawn, because the rectangle goes into the
        // batch in the middle of the run, between the link's glyphs and those after it.
        setMenuMouseX(c.mouseX);
        setMenuMouseY(c.mouseY);
        setMouseButtonMasks(c.buttons, c.previous);
        ASSERT_TRUE(Text(100.0f, 50.0f, "<.u>AB<.>CD"));
        const std::vector<Draw> draws = Drawn();
        EXPECT_EQ(getTextLinks().size(), 1u) << "listed whether hovered or not";
        if (!c.shown) {
            EXPECT_TRUE(QuadsOf(draws, kRectMaterial).empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 3u) << "the link's glyphs, the rectangle, the glyphs after it";
        EXPECT_EQ(draws[0].material, kTextMaterial);
        EXPECT_EQ(draws[0].quads.size(), 2u);
        ASSERT_EQ(draws[1].material, kRectMaterial);
        ASSERT_EQ(draws[1].quads.size(), 1u);
        const Quad& rect = draws[1].quads[0];
        // For the plain hover case the box (101, 52)-(119, 68) becomes (98, 49)-(122, 70); with
        // the left button it becomes (96, 47)-(124, 72).
        EXPECT_EQ(rect.left, 101.0f - c.grow);
        EXPECT_EQ(rect.top, 52.0f - c.grow);
        EXPECT_EQ(rect.right, 119.0f + c.grow);
        EXPECT_EQ(rect.bottom, 68.0f + c.below);
        EXPECT_EQ(rect.rgba >> 24, c.alphaByte);
        EXPECT_EQ(draws[2].material, kTextMaterial) << "the text goes on over the rectangle";
        EXPECT_EQ(draws[2].quads.size(), 2u);
    }
}

TEST_F(TextDrawTest, WideRunsStopAtTheMaximumWidth) {
    struct Case {
        float  maxWidth;
        size_t quads;
    };
    // Every glyph takes the pen 10 further: the tenth reaches 100.
    const Case cases[] = {{100.0f, 10}, {102.0f, 10}, {92.0f, 9}, {0.0f, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxWidth);
        // The run starts at 200, so the maximum counts from the start of the run and not from the
        // canvas edge. At 102 the eleventh glyph would end at 110 and is left out; at 92 the tenth
        // is. A maximum of 0 means no limit.
        ASSERT_TRUE(font->DrawTextW(200.0f, 0.0f, u"AAAAAAAAAAAA", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, nullptr,
                                    c.maxWidth, false, nullptr));
        EXPECT_EQ(QuadsOf(Drawn(), kTextMaterial).size(), c.quads);
    }
    // A takes the pen to 10, the no-break space to 22 and B to 32, where C starts. In the key,
    // 0x0162 keeps its low byte 0x62, which is b.
    ASSERT_TRUE(font->DrawTextW(0.0f, 0.0f, u"A\u00A0B\u4E2D<.P>k\u0162:C<.>", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f,
                                nullptr, 0.0f, false, nullptr));
    EXPECT_EQ(Lefts(QuadsOf(Drawn(), kTextMaterial)), (std::vector<float>{1.0f, 23.0f, 33.0f}))
        << "the no-break space is a blank; a character without a glyph takes no room";
    ASSERT_EQ(getTextLinks().size(), 1u);
    EXPECT_STREQ(getTextLinks()[0].key, "kb") << "keys keep the low byte";
}

TEST_F(TextDrawTest, AFontWithoutAPageDrawsNothing) {
    CFont empty;
    // The false result is the caller's sign that the font cannot draw. Both the narrow and the
    // 16-bit path must return it and leave the batch empty.
    EXPECT_FALSE(empty.DrawText(0.0f, 0.0f, "AB", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, nullptr, false, nullptr));
    EXPECT_FALSE(empty.DrawTextW(0.0f, 0.0f, u"AB", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, nullptr, 0.0f, false,
                                 nullptr));
    EXPECT_TRUE(Drawn().empty());
}

}  // namespace
