// The event feed on the null back end: what each drawn frame asks of the
// front 2-D text queue (positions, scales, colours, order), the glyph quads
// the queue then hands to view 20, the ageing, sliding, fading and retiring
// of entries, the session rule for adding and the cap on the list.

#include "game/frontend/eventFeed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "game/online/netClient.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/hudServices.h"
#include "game/match/matchState.h"
#include "tests/support/fontFixtures.h"

namespace {

using namespace font_fixtures;

// Colours in these tests are packed as RGBA with red in the high byte and alpha in the low one, so
// kRed is red 0xbf, green 0x3e, blue 0x30 and alpha 0xff.
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kRed   = 0xbf3e30ffu;   // "TC1" and the enemy colour
constexpr uint32_t kBlue  = 0x3e5ea4ffu;   // "TC0"

// Rounds each channel to the nearest byte by adding a half before the cast cuts off the fraction:
// 1.0 gives 255. Nothing is clamped, so a channel above 1 would spill into the byte next to it;
// pass values from 0 to 1.
uint32_t packed(const Vec4& c) {
    auto byte = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
    return byte(c.x) << 24 | byte(c.y) << 16 | byte(c.z) << 8 | byte(c.w);
}
uint32_t packed(const Color& c) { return packed(Vec4{c.r, c.g, c.b, c.a}); }
// Replaces the alpha by 1, so that a text's colour can be checked apart from how far it has faded.
uint32_t opaqueRgb(const Vec4& c) { return packed(Vec4{c.x, c.y, c.z, 1.0f}); }

// Wraps a minimal shader text in the container form the renderer loads. A failure is reported with
// EXPECT because the ASSERT macros return without a value and so can't be used in a function that
// returns a string.
std::string containerText(ShaderKind kind) {
    std::string bytes, error;
    EXPECT_TRUE(writeShaderContainer(kind, "#version 330 core\n// text\nvoid main() {}\n", bytes, error)) << error;
    return bytes;
}

// The feed's layout for a 2-D view and reference height, as expected.
struct Layout {
    // s is the view height over the menu reference height, 2/3 for 720 over 1080. d is the
    // shadow's offset in pixels and is kept apart from s: it is 1 at 1280 wide and 2 at both 1920
    // and 2560.
    float s, d, width, height;
    // Names are drawn at three quarters of the glyph's scale: 0.5 against 0.667 on a 720-line
    // view.
    float TextScale() const { return 0.75f * s; }
    float Row() const { return 29.0f * s; }
    float Gap() const { return 10.0f * s; }
    // The y of an entry whose offset is 0. An entry's y is this minus its offset, so a new entry
    // with a negative offset starts at a larger y and slides to 580 on a 720-line view.
    float Baseline() const { return height - 210.0f * s; }
    float Right() const { return width - 20.0f * s; }
    // Every fixture glyph moves the pen 10 texels.
    float TextWidth(const std::string& text) const { return 10.0f * static_cast<float>(text.size()) * TextScale(); }
    // The glyph is drawn at the full scale s and not at TextScale(), which makes it 6.667 pixels
    // wide on 720 lines where a letter of a name takes 5.
    float GlyphWidth() const { return 10.0f * s; }
};

// The layout most tests are checked against: 720 lines with a reference height of 1080, on the
// 1280 by 720 view that SetUp chooses.
const Layout k720 = {720.0f / 1080.0f, 1.0f, 1280.0f, 720.0f};

// Brings up the null renderer, two fixture fonts and the team colour symbols for each test, and
// puts the feed, session and network state back to a known start, because these are globals shared
// by all tests in the process.
class EventFeed : public testing::Test {
protected:
    void SetUp() override {
        // A renderer left running by an earlier test is shut down first, so that init starts from
        // nothing.
        if (renderer::isInitialized()) renderer::shutdown();
        ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
        // Recording makes the null back end keep its draws, which the quad test later reads
        // through lastFrameLog().
        renderer::setRecording(true);
        View(1280, 720);
        clearTextureCache();
        localizationTable().language = 0;
        screenTextsResetForTest();
        menuItemsResetForTest();
        localizationResetForTest();
        const std::string vs = containerText(ShaderKind::vertex);
        const std::string fs = containerText(ShaderKind::fragment);
        // The null back end still has to be given a program that isValid accepts, since the
        // fixture fonts' materials are pointed at it below.
        core_.program = renderer::createProgram(
            renderer::createVertexShader(renderer::copy(vs.data(), static_cast<uint32_t>(vs.size()))),
            renderer::createFragmentShader(renderer::copy(fs.data(), static_cast<uint32_t>(fs.size()))));
        ASSERT_TRUE(renderer::isValid(core_.program));
        // The characters both fixture fonts contain. A test that draws a name with any other
        // character would find no such glyph in the page, so extend this string first.
        const std::string all = std::string(kUpper) + kLower + "<_0123456789";
        const std::string full = fontText(page(0, "test_0.dds"), codesOf(all.c_str()));
        // A fatal failure inside a helper returns from the helper alone; this wrapper makes it end
        // SetUp too, before the fonts are asked for.
        ASSERT_NO_FATAL_FAILURE(mountFontFixture({
            {"data/obj/fonts/Roboto_Bold.fnt", full},
            {"data/obj/fonts/SpecialChars.fnt", full},
        }));
        for (int id : {kEventFeedTextFont, kEventFeedGlyphFont}) {
            CFont* font = getFont(id);
            ASSERT_NE(font, nullptr) << lastFontError();
            // The font's material keeps a plain pointer to a member of the fixture. TearDown
            // therefore destroys the fonts and clears the material cache while core_ is still
            // alive.
            if (font->material2D) font->material2D->core = &core_;
        }
        const char* names[] = {"Blue", "Red", "Green", "Yellow", "Purple", "Orange"};
        // TC0 to TC5 name the team colours. Team 0 is Blue and team 1 is Red, which is where kBlue
        // and kRed come from.
        for (int i = 0; i < 6; ++i) symSet(("TC" + std::to_string(i)).c_str(), names[i]);
        matchStateReset();
        setNetConnectionState(false, false);
        setNetLocalPlayerIndex(0);
        setSessionFlags(0);
        setFramesUnseen(false);
        // The colour table is built from the TC symbols once and then kept, so it has to be
        // dropped after symSet, or a table left by an earlier test would still be in use.
        teamColorTableInvalidate();
        eventFeedResetForTest();
    }
    // Drops the feed first, then fonts, materials and textures, and shuts the renderer down last,
    // so that nothing made with the renderer is released after it is gone.
    void TearDown() override {
        eventFeedResetForTest();
        setNetConnectionState(false, false);
        setSessionFlags(0);
        teamColorTableInvalidate();
        localizationResetForTest();
        menuItemsResetForTest();
        screenTextsResetForTest();
        destroyFonts();
        clearMaterialCache();
        clearTextureCache();
        unmountAllPacks();
        resetGraphicsForTest();
        viewResetForTest();
        renderer::shutdown();
    }

    // The render surface and the 2-D view (the text-shadow offset follows
    // the surface's width).
    static void View(int width, int height) {
        resetGraphicsForTest();
        resetGraphics(width, height, 0, 0);
        setScreenSize(width, height);
    }

    // One drawn frame: what the feed asked of the text queue.
    static std::vector<CScreenText> Frame() {
        screenTextsEndFrame();
        eventFeedDraw();
        return screenTexts();
    }
    // Draws frames and throws their texts away. Each one ages the entries by 1/60 second, so 300
    // of them stand for five seconds.
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    CCoreMaterial core_;   // the program the fixture fonts draw with
};

// ---------------------------------------------------------------------------
// The line

TEST_F(EventFeed, AnEntrysFirstFrameFadesItsGlyphInWhileItsNamesAreOpaque) {
    eventFeedAdd(0, 0, "Ann", "Bob");
    ASSERT_EQ(eventFeedEntries().size(), 1u);
    EXPECT_EQ(eventFeedEntries()[0].offset, -60.0f);
    EXPECT_EQ(eventFeedEntries()[0].age, 0.0f);

    const std::vector<CScreenText> t = Frame();
    // Read after Frame(), because the drawing itself moves and ages the entry.
    const EventFeedEntry& entry = eventFeedEntries()[0];
    EXPECT_FLOAT_EQ(entry.offset, -52.8f);
    EXPECT_EQ(entry.age, 1.0f / 60.0f);

    // Right to left: text B, the glyph, text A; each shadow first.
    ASSERT_EQ(t.size(), 6u);
    const Layout& l = k720;
    // The fade-in lasts half a second, so the first frame's age of 1/60 second gives (1/60) / 0.5
    // = 1/30.
    const float alpha = 1.0f / 30.0f;
    const float y = l.Baseline() + 52.8f;
    // Places are worked out from the right edge leftwards. On 720 lines the edge is 1266.667, so
    // "Bob" starts at 1251.667, the glyph at 1238.333 and "Ann" at 1216.667.
    const float xB = l.Right() - l.TextWidth("Bob");
    const float xGlyph = xB - l.Gap() - l.GlyphWidth();
    const float xA = xGlyph - l.Gap() - l.TextWidth("Ann");
    struct Want {
        const char* name;
        const char* text;
        int         font;
        float       scale;
        float       x, y;
        uint32_t    rgb;     // with alpha 1
        float       alpha;
    };
    // In queue order: shadows at even places and the texts they belong to at the odd ones. Shadows
    // take the fading alpha even under a name that is already opaque, which is why alpha stands in
    // its own column.
    const Want want[] = {
        {"text B's shadow", "Bob", 11, l.TextScale(), xB + l.d, y - l.d, 0x000000ffu, alpha},
        {"text B: the enemy's red, opaque", "Bob", 11, l.TextScale(), xB, y, kRed, 1.0f},
        {"the glyph's shadow", "X", 0, l.s, xGlyph + l.d, y - l.d, 0x000000ffu, alpha},
        {"the glyph: white, fading in", "X", 0, l.s, xGlyph, y, kWhite, alpha},
        {"text A's shadow", "Ann", 11, l.TextScale(), xA + l.d, y - l.d, 0x000000ffu, alpha},
        {"text A: own side white, opaque", "Ann", 11, l.TextScale(), xA, y, kWhite, 1.0f},
    };
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(t[i].text, want[i].text);
        EXPECT_EQ(t[i].font, want[i].font);
        // back is false for the texts of the front queue, the one drawText2DFront() draws.
        EXPECT_FALSE(t[i].back);
        EXPECT_FLOAT_EQ(t[i].scale, want[i].scale);
        EXPECT_FLOAT_EQ(t[i].position.x, want[i].x);
        EXPECT_FLOAT_EQ(t[i].position.y, want[i].y);
        EXPECT_EQ(opaqueRgb(t[i].colour), want[i].rgb);
        EXPECT_FLOAT_EQ(t[i].colour.w, want[i].alpha);
    }
}

// Checks that scale, edges, gaps and shadow follow the screen for several sizes. A reference
// height of 0 must give scale 1 and not a division by zero.
TEST_F(EventFeed, TheLayoutFollowsTheViewAndTheReferenceHeight) {
    struct Case {
        const char* name;
        int         width, height;
        int32_t     reference;
        Layout      layout;
    };
    const Case cases[] = {
        {"720 lines: two thirds, shadow 1", 1280, 720, 1080, k720},
        {"1080 lines: full size, shadow 2", 1920, 1080, 1080, {1.0f, 2.0f, 1920.0f, 1080.0f}},
        {"a wide 1440-line view", 2560, 1440, 1080, {1440.0f / 1080.0f, 2.0f, 2560.0f, 1440.0f}},
        {"reference 0: no scaling", 1280, 720, 0, {1.0f, 1.0f, 1280.0f, 720.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view and the reference height are set before the entry is added, so that its whole
        // life runs under one layout.
        View(c.width, c.height);
        setMenuReferenceHeight(c.reference);
        eventFeedResetForTest();
        eventFeedAdd(1, 0, "", "Bob");
        // By 300 frames the slide has ended and the fade-in is over, while the fade-out does not
        // begin before frame 600. The remaining difference in y is small but need not be zero,
        // hence the tolerance below.
        Frames(300);   // settled in row 0
        const std::vector<CScreenText> t = Frame();
        // With text A empty there are four texts: B's shadow at 0, B at 1, the glyph's shadow at 2
        // and the glyph at 3.
        ASSERT_EQ(t.size(), 4u);
        const Layout& l = c.layout;
        const float xB = l.Right() - l.TextWidth("Bob");
        EXPECT_FLOAT_EQ(t[1].position.x, xB);
        EXPECT_NEAR(t[1].position.y, l.Baseline(), 1e-3f);
        EXPECT_FLOAT_EQ(t[1].scale, l.TextScale());
        EXPECT_FLOAT_EQ(t[0].position.x - t[1].position.x, l.d);
        EXPECT_FLOAT_EQ(t[1].position.y - t[0].position.y, l.d);
        EXPECT_FLOAT_EQ(t[3].position.x, xB - l.Gap() - l.GlyphWidth());
        EXPECT_FLOAT_EQ(t[3].scale, l.s);
    }
}

// An empty name or a kind without a glyph adds neither a text nor a shadow. The viewer is player
// 0, so an entry of team 0 is an own one.
TEST_F(EventFeed, KindsDrawTheirPartsAndSkipWhatIsEmpty) {
    setLocalizedString("Feed_Captured", u"captured the base");
    struct Case {
        const char*                 name;
        int                         kind;
        int                         team;
        const char*                 textA;
        const char*                 textB;
        std::vector<std::string>    texts;    // drawn, shadows left out
        std::vector<uint32_t>       colours;  // with alpha 1
    };
    const Case cases[] = {
        {"an outpost: text B and a white C", 2, 0, "", "Depot", {"Depot", "C"}, {kRed, kWhite}},
        {"a unit kill: an F in the team's victim-side colour (own: white)", 1, 0, "", "Bob", {"Bob", "F"},
         {kRed, kWhite}},
        {"a unit kill by the other team: a red F", 1, 1, "", "Bob", {"Bob", "F"}, {kWhite, kRed}},
        {"a core grab: the name and a G of the other team", 5, 0, "Ann", "", {"G", "Ann"}, {kRed, kWhite}},
        {"a mine", 3, 0, "", "Bob", {"Bob", "X"}, {kRed, kWhite}},
        {"a kind without a glyph", 7, 0, "Ann", "Bob", {"Bob", "Ann"}, {kRed, kWhite}},
        {"a negative kind has no glyph either", -1, 0, "", "Bob", {"Bob"}, {kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eventFeedResetForTest();
        eventFeedAdd(c.kind, c.team, c.textA, c.textB);
        const std::vector<CScreenText> t = Frame();
        // Each visible part is queued twice, shadow first: part i has its shadow at 2 * i and its
        // text at 2 * i + 1.
        ASSERT_EQ(t.size(), 2 * c.texts.size());
        for (size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(t[2 * i].text, c.texts[i]) << "shadow " << i;
            // The shadow is black with the first frame's alpha of 1/30. Both sides go through
            // packed(), so the rounding of 8.5 cannot make them differ.
            EXPECT_EQ(packed(t[2 * i].colour), packed(Vec4{0.0f, 0.0f, 0.0f, 1.0f / 30.0f}));
            EXPECT_EQ(t[2 * i + 1].text, c.texts[i]) << i;
            EXPECT_EQ(opaqueRgb(t[2 * i + 1].colour), c.colours[i]) << i;
        }
    }
}

// A scripted entry is a single wide text made of text A and the localised text found under text B
// as a key. Unlike a name it fades in itself, and it stays white even though these entries are
// given team 1.
TEST_F(EventFeed, AScriptedLineIsThePrefixAndTheLocalisedKeyInWhite) {
    setLocalizedString("Feed_Captured", u"captured the base");
    struct Case {
        const char*    name;
        const char*    textA;
        const char*    textB;
        std::u16string shown;
        float          texels;   // letters 10, blanks 12
    };
    // Widths are given in texels because blanks count 12 and not 10. "Ann captured the base" has
    // 18 letters and 3 blanks, 216 texels, which is 108 pixels at scale 0.5, so it starts at
    // 1266.667 - 108 = 1158.667. A trailing blank of the prefix counts too.
    const Case cases[] = {
        {"a known key", "Ann ", "Feed_Captured", u"Ann captured the base", 18 * 10 + 3 * 12},
        {"a key without a text shows the prefix alone", "Ann ", "Feed_Missing", u"Ann ", 3 * 10 + 12},
        {"no key", "Ann", "", u"Ann", 3 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eventFeedResetForTest();
        eventFeedAdd(kEventFeedKindScript, 1, c.textA, c.textB);
        const std::vector<CScreenText> t = Frame();
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[1].wideText, c.shown);
        EXPECT_EQ(t[1].font, kEventFeedTextFont);
        EXPECT_FLOAT_EQ(t[1].scale, k720.TextScale());
        EXPECT_EQ(packed(t[1].colour), packed(Vec4{1.0f, 1.0f, 1.0f, 1.0f / 30.0f})) << "white, fading in";
        EXPECT_EQ(t[0].wideText, c.shown);
        EXPECT_EQ(packed(t[0].colour), packed(Vec4{0.0f, 0.0f, 0.0f, 1.0f / 30.0f}));
        EXPECT_FLOAT_EQ(t[1].position.x, k720.Right() - c.texels * k720.TextScale());
        EXPECT_FLOAT_EQ(t[0].position.x, t[1].position.x + k720.d);
    }
}

// A player sees the own side in white and the other in red, whichever team number he has; a
// spectator sees the teams' own colours. Local player 3 belongs to team 1, as the odd indices do.
TEST_F(EventFeed, NamesTakeTheTeamColoursOfTheViewer) {
    struct Case {
        const char* name;
        bool        spectating;
        int         local;
        int         team;
        uint32_t    textA;
        uint32_t    textB;
    };
    const Case cases[] = {
        {"own team's entry: A white, B red", false, 0, 0, kWhite, kRed},
        {"another team's entry: A red, B white", false, 0, 1, kRed, kWhite},
        {"own team as player 3", false, 3, 1, kWhite, kRed},
        {"spectating team 0: A blue, B the other team's red", true, 0, 0, kBlue, kRed},
        {"spectating team 1: A red, B blue", true, 0, 1, kRed, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setNetConnectionState(c.spectating, c.spectating);
        setNetLocalPlayerIndex(c.local);
        eventFeedResetForTest();
        eventFeedAdd(0, c.team, "Ann", "Bob");
        const std::vector<CScreenText> t = Frame();
        ASSERT_EQ(t.size(), 6u);
        // Text A is queued last, at place 5 after its shadow, and text B is at place 1. The whole
        // value is compared, alpha included, so this also checks that names are opaque from the
        // first frame.
        EXPECT_EQ(packed(t[5].colour), c.textA);
        EXPECT_EQ(packed(t[1].colour), c.textB);
    }
}

// For a core the colour is that of the opposing team: team 0 gives team 1's, and teams 1 and 3
// both give team 0's. For a unit kill it is the entry's own team's.
TEST_F(EventFeed, GlyphsAndTheirColoursByKind) {
    setNetConnectionState(true, true);   // spectating: each team in its own colour
    struct Case {
        const char* name;
        int         kind;
        int         team;
        bool        has;
        char        glyph;
        uint32_t    colour;
    };
    const Case cases[] = {
        {"a kill", 0, 1, true, 'X', kWhite},
        {"a unit kill: the team's colour", 1, 1, true, 'F', kRed},
        {"a unit kill of team 0", 1, 0, true, 'F', kBlue},
        {"an outpost", 2, 1, true, 'C', kWhite},
        {"a mine", 3, 0, true, 'X', kWhite},
        {"a blast", 4, 0, true, 'X', kWhite},
        {"a core of team 0: team 1's colour", 5, 0, true, 'G', kRed},
        {"a core of team 1: team 0's colour", 5, 1, true, 'G', kBlue},
        {"a core of team 3: team 0's colour", 5, 3, true, 'G', kBlue},
        {"scripts", 6, 0, false, 0, kWhite},
        {"above 6", 9, 0, false, 0, kWhite},
        {"negative", -3, 0, false, 0, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start with values no case expects. A kind without a glyph must therefore
        // write them as well, glyph 0 and white, besides returning false.
        char glyph = '?';
        Color colour = {0.0f, 0.0f, 0.0f, 0.0f};
        EXPECT_EQ(eventFeedGlyph(c.team, glyph, c.kind, colour), c.has);
        EXPECT_EQ(glyph, c.glyph);
        EXPECT_EQ(packed(colour), c.colour);
    }
}

// ---------------------------------------------------------------------------
// Ageing, sliding, fading, retiring

TEST_F(EventFeed, AnEntryFadesInOverThirtyFramesAndOutFromItsSixHundredth) {
    eventFeedAdd(4, 0, "", "Bob");
    struct Step {
        int         frame;
        const char* what;
        float       low, high;   // the glyph's alpha
    };
    // Bounds instead of exact values, because the age is a sum of many float steps of 1/60 and
    // drifts a little: after 30 frames it is 0.5000002.
    const Step steps[] = {
        {1, "the first frame", 1.0f / 30.0f, 1.0f / 30.0f},
        {29, "still fading in", 0.96f, 0.97f},
        {30, "fully visible (age 0.5000002)", 1.0f, 1.0f},
        {599, "last full frame", 1.0f, 1.0f},
        {600, "fading out", 0.9999f, 0.99999f},
        {629, "nearly gone", 0.03f, 0.04f},
        {630, "age above 10.5: alpha 0, then removed", 0.0f, 0.0f},
    };
    int frame = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Stops one frame short of the wanted one, which is then drawn by Frame() below. From step
        // 30 to step 599 that is 568 frames here and one there.
        Frames(s.frame - frame - 1);
        // Checked before the frame is drawn: ahead of frame 630 the entry must still be there,
        // since that frame draws it once more with alpha 0 and then removes it.
        ASSERT_EQ(eventFeedEntries().size(), 1u);
        const std::vector<CScreenText> t = Frame();
        frame = s.frame;
        ASSERT_EQ(t.size(), 4u);
        EXPECT_GE(t[3].colour.w, s.low);
        EXPECT_LE(t[3].colour.w, s.high);
        EXPECT_EQ(t[2].colour.w, t[3].colour.w) << "the shadow fades with it";
        EXPECT_EQ(t[1].colour.w, 1.0f) << "the name stays opaque";
    }
    EXPECT_TRUE(eventFeedEntries().empty()) << "removed at the end of its 630th frame";
    EXPECT_TRUE(Frame().empty());
}

// Entries are kept newest first, and entry n settles n rows from the baseline. Ten entries added
// together also expire together, yet just one may leave in each frame.
TEST_F(EventFeed, TenEventsInOneTickSlideIntoRowsAndRetireOnePerFrame) {
    for (int i = 0; i < 10; ++i) eventFeedAdd(0, 0, "Ann", ("P" + std::to_string(i)).c_str());
    ASSERT_EQ(eventFeedEntries().size(), 10u);
    EXPECT_EQ(eventFeedEntries().front().textB, "P9") << "newest first";

    Frames(299);
    const std::vector<CScreenText> t = Frame();
    // Ten entries with two names and a glyph queue six texts each. Entry n begins at 6 * n and its
    // text B is one further; for n = 9 that is place 55, showing "P0".
    ASSERT_EQ(t.size(), 60u);
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(eventFeedEntries()[static_cast<size_t>(n)].offset, n * k720.Row(), 1e-3f);
        EXPECT_EQ(t[6 * static_cast<size_t>(n) + 1].text, "P" + std::to_string(9 - n));
        EXPECT_NEAR(t[6 * static_cast<size_t>(n) + 1].position.y, k720.Baseline() - n * k720.Row(), 1e-3f);
    }

    Frames(329);   // 629 frames: every entry is 10.48 s old
    EXPECT_EQ(eventFeedEntries().size(), 10u);
    // All ten pass 10.5 seconds on the next frame. That frame removes P0 and leaves P1 at the
    // back; the following ones take P1, P2 and so on, until the tenth empties the list.
    for (int left = 9; left >= 0; --left) {
        Frame();
        ASSERT_EQ(eventFeedEntries().size(), static_cast<size_t>(left));
        if (left > 0) {
            EXPECT_EQ(eventFeedEntries().back().textB, "P" + std::to_string(10 - left)) << "the oldest leaves first";
        }
    }
}

// An entry is refused if either session flag is set or the frames are unseen. The net game flag
// must not count as a reason, so the rule has to test single bits and not whether the flags are
// nonzero.
TEST_F(EventFeed, NothingIsAddedWhileNothingIsSeen) {
    struct Case {
        const char* name;
        uint32_t    flags;
        bool        unseen;
        size_t      entries;
    };
    const Case cases[] = {
        {"no drawing (0x04)", kSessionNoDraw, false, 0},
        {"frames skipped (0x20)", kSessionSkipping, false, 0},
        {"both", kSessionNoDraw | kSessionSkipping, false, 0},
        {"frames unseen (headless)", 0, true, 0},
        {"a network game is drawn", kSessionNetGame, false, 1},
        {"nothing set", 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eventFeedResetForTest();
        setSessionFlags(c.flags);
        setFramesUnseen(c.unseen);
        eventFeedAdd(0, 0, "Ann", "Bob");
        EXPECT_EQ(eventFeedEntries().size(), c.entries);
    }
    // TearDown does not restore this setting, so it is put back here whatever case comes last in
    // the table.
    setFramesUnseen(false);
}

// The list holds 64 entries. The 65th, E64, goes in at the front and E0 falls off the back; one
// more then removes E1. No frame is drawn in between, so ageing plays no part.
TEST_F(EventFeed, TheSixtyFifthEntryPushesTheOldestOut) {
    for (int i = 0; i < 65; ++i) eventFeedAdd(0, 0, "", ("E" + std::to_string(i)).c_str());
    // A reference to the live list, not a copy, so the checks after the next eventFeedAdd see its
    // new contents.
    const std::vector<EventFeedEntry>& entries = eventFeedEntries();
    ASSERT_EQ(entries.size(), static_cast<size_t>(kEventFeedMaxEntries));
    EXPECT_EQ(entries.front().textB, "E64");
    EXPECT_EQ(entries.back().textB, "E1");
    eventFeedAdd(0, 0, "", "E65");
    EXPECT_EQ(entries.size(), 64u);
    EXPECT_EQ(entries.back().textB, "E2");
}

// Changing a TC symbol does not reach a colour table that is already built. eventFeedClear() drops
// the table along with the entries, so the next entry of team 1 comes out green.
TEST_F(EventFeed, ClearingEmptiesTheFeedAndReadsTheColoursAgain) {
    setNetConnectionState(true, true);
    eventFeedAdd(0, 1, "Ann", "Bob");
    EXPECT_EQ(packed(Frame()[5].colour), kRed);
    symSet("TC1", "Green");
    eventFeedClear();
    EXPECT_TRUE(eventFeedEntries().empty());
    EXPECT_TRUE(Frame().empty());
    eventFeedAdd(0, 1, "Ann", "Bob");
    EXPECT_EQ(packed(Frame()[5].colour), 0x4abe3bffu);
}

// ---------------------------------------------------------------------------
// The quads

TEST_F(EventFeed, TheFirstFramesQuadsCarryTheGlyphsAlphaAndOpaqueNames) {
    eventFeedAdd(2, 0, "", "Bob");
    Frame();
    drawText2DFront();
    renderer::frame();
    std::vector<renderer::CLogDraw> draws;
    for (const renderer::CLogView& v : renderer::lastFrameLog().views)
        if (v.id == kView2D) draws = v.draws;
    // One batch a font, in the order the fonts were first used: the names,
    // then the glyphs.
    ASSERT_EQ(draws.size(), 2u);
    // Copies the logged bytes into real vertices instead of casting the pointer, since a byte
    // buffer need not be aligned for CUiVertex.
    auto vertices = [](const renderer::CLogDraw& draw) {
        std::vector<CUiVertex> out(draw.transientVertexBytes.size() / sizeof(CUiVertex));
        std::memcpy(out.data(), draw.transientVertexBytes.data(), out.size() * sizeof(CUiVertex));
        return out;
    };
    const std::vector<CUiVertex> names = vertices(draws[0]);
    const std::vector<CUiVertex> glyphs = vertices(draws[1]);
    // Four vertices a letter: "Bob" twice makes 24, with the shadow's 12 first. The single "C"
    // makes 8 in the same way.
    ASSERT_EQ(names.size(), 4u * 6u) << "\"Bob\" and its shadow";
    ASSERT_EQ(glyphs.size(), 4u * 2u) << "\"C\" and its shadow";
    // Vertex alpha is cut off and not rounded: 1/30 * 255 is about 8.5 and becomes 8, giving
    // 0x08000000. packed() rounds, so it can't be used for this value.
    const uint32_t faint = static_cast<uint32_t>(1.0f / 30.0f * 255.0f) << 24;   // alpha in the high byte
    for (size_t k = 0; k < 12; ++k) EXPECT_EQ(names[k].rgba, faint) << "shadow vertex " << k;
    // Vertices hold their bytes as ABGR, so the RGBA constant goes through the engine's own
    // conversion.
    const uint32_t red = colorToPackedABGRClamped(colorFromPackedRGBA(kRed));
    EXPECT_EQ(red >> 24, 0xffu);
    for (size_t k = 12; k < 24; ++k) EXPECT_EQ(names[k].rgba, red) << "opaque red, vertex " << k;
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(glyphs[k].rgba, faint) << k;
    for (size_t k = 4; k < 8; ++k) EXPECT_EQ(glyphs[k].rgba, faint | 0x00ffffffu) << k;
    // The glyph's image starts one texel (at scale s) right of its pen.
    const float pen = k720.Right() - k720.TextWidth("Bob") - k720.Gap() - k720.GlyphWidth();
    // Vertices 4 to 7 are the lit glyph, after the four of its shadow. On 720 lines the pen is at
    // 1238.333 and the image starts 0.667 further, at 1239.
    EXPECT_FLOAT_EQ(glyphs[5].x, pen + k720.s);
    EXPECT_FLOAT_EQ(glyphs[6].y, k720.Baseline() + 52.8f - 2.0f * k720.s) << "the glyph hangs from the line's top";
}

}  // namespace
