// Menu item drawing on the null back end: what an item decides per drawn
// frame (off screen, hidden, faded out), its alpha fades in fixed steps,
// blink, animated rectangles, texture coordinates, rotation, the block its
// draw function receives with the editing caret, the draw passes, and the
// menu material cache.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuItemDraw.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoTimeSource.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/fontFixtures.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testGameApp.h"
#include "tests/support/testPacks.h"

namespace {


// What the game's draw function was handed.
struct DrawCall {
    std::string name;
    float       x, y;
    std::string text;
    float       alpha;
    float       width;
    int32_t     justify;
};
// Filled by recordDraw, one entry per call, in draw order. Reset empties it, and a test that draws
// several times clears it itself before each draw it wants to judge alone.
std::vector<DrawCall> g_calls;

// Copies what it needs out of the block, since the block is only lent by reference for the call.
// It also writes a made-up text end of (12, 3, 0), which lets the edit field test check that an
// item reads the value back after the call.
bool recordDraw(const char* name, float x, float y, MenuTextBlock& block) {
    g_calls.push_back({name, x, y, block.text, block.alpha, block.width, block.justify});
    block.textEnd = Vec3{12.0f, 3.0f, 0.0f};
    return true;
}

// Each test starts on a 1920 by 1080 screen, on which menu units and pixels are the same size,
// with empty menu records and a clock that moves only when a test calls At.
class MenuDraw : public testing::Test {
protected:
    void SetUp() override {
        // A renderer that is still up is shut down first, so that the init below surely brings up
        // the null back end.
        if (renderer::isInitialized()) renderer::shutdown();
        ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
        resetGraphicsForTest();
        resetGraphics(1920, 1080, 0, 0);
        quadBatchResetForTest();
        resetClockForTest();
        // The manual source has to be in place before perfSeconds is first asked, because that
        // first call fixes the zero from which the seconds given to At are counted.
        setClockTimeSource(&clock_);
        perfSeconds();   // the clock starts here
        Reset();
        setMenuGameDrawFunction(recordDraw);
        texture_.width  = 128;
        texture_.height = 128;
        texture_.name   = "test.dds";
    }
    void TearDown() override {
        setMenuGameDrawFunction(nullptr);
        Reset();
        unmountAllPacks();
        quadBatchResetForTest();
        resetClockForTest();
        // clock_ is a member of the fixture and dies with it, so the engine must let go of the
        // pointer here.
        setClockTimeSource(nullptr);
        resetGraphicsForTest();
        renderer::shutdown();
    }
    static void Reset() {
        clearMenuList();
        menuRecordsResetForTest();
        recordScriptReset();
        menuItemsResetForTest();
        consoleCancelAll();
        symTableReset();
        clearConsoleReports();
        g_calls.clear();
        setMenuDrawSequence(0);
        setMenuDrawPass(0);
    }
    // A fatal assertion leaves only the function it stands in. Callers therefore wrap Load in
    // ASSERT_NO_FATAL_FAILURE as well, or a test would run on without its records.
    void Load(const std::string& records) {
        ASSERT_NO_FATAL_FAILURE(menu_records::load(menu_records::members(records)));
    }
    // Reads the screen size at the time of the call. As the default argument of DrawOnce it is
    // evaluated anew for each draw, so a test may change the resolution in between.
    static MenuDrawContext Screen() {
        MenuDrawContext c;
        c.width  = getScreenWidth();
        c.height = getScreenHeight();
        return c;
    }
    // Draws the item once as a root and tells how many items were drawn.
    static int DrawOnce(CMenuItem& item, MenuDrawContext c = Screen()) {
        // The sequence is set back to zero so that the number returned counts this draw alone, and
        // the frame counter moves on so that each call stands for a new frame.
        setMenuDrawSequence(0);
        ++frameCounter;
        item.Draw(c);
        return menuDrawSequence();
    }

    // The engine clock at the seconds given (from the test's start).
    void At(double seconds) { clock_.Set(static_cast<int64_t>(std::llround(seconds * 1e6))); }

    CManualTimeSource clock_;
    CTexture          texture_;
};

TEST_F(MenuDraw, AnItemAtTheScreenEdgeIsNotDrawnAndClearsItsMouseRectangleOnce) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Kid\n"
                                 "add MenuObject\nset Name Edge\nset Child \"Kid 0 0\"\n"));
    CMenuItem item(nullptr, "Edge", 0, 0, 0);
    MenuDrawContext c = Screen();
    // An item starting at x equal to the screen width has its first pixel just past the right
    // edge, the nearest place that is wholly off screen.
    c.x = getScreenWidth();
    item.mouseRect[2] = 5.0f;
    item.children[0]->mouseRect[2] = 5.0f;
    EXPECT_EQ(DrawOnce(item, c), 0) << "nothing drawn";
    EXPECT_EQ(item.mouseRect[2], 0.0f);
    EXPECT_EQ(item.children[0]->mouseRect[2], 0.0f);
    // A fresh marker value: it survives the next draw only if the rectangle is cleared on the
    // change to off screen, and not on each frame spent there.
    item.mouseRect[2] = 7.0f;
    DrawOnce(item, c);
    EXPECT_EQ(item.mouseRect[2], 7.0f) << "cleared once, not every frame";
    // The item jumps from the right side to the left without a frame on the screen between, so
    // this is no new departure and the marker must stay.
    c.x = -getScreenWidth();
    DrawOnce(item, c);
    EXPECT_EQ(item.mouseRect[2], 7.0f);
    // One pixel inside the right edge is enough to be drawn again, which also resets the offScreen
    // flag.
    c.x = getScreenWidth() - 1.0f;
    EXPECT_EQ(DrawOnce(item, c), 2) << "back on the screen: the item and its child";
    EXPECT_FALSE(item.offScreen);
}

TEST_F(MenuDraw, DisabledAlphaFadesInFixedStepsAndHidesTheSubtree) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Kid\n"
        "add MenuObject\nset Name Fader RenderCB Probe\nset Child \"Kid 0 0\"\n"
        "add MenuObject\nset Name Half RenderCB Probe Alpha 0.5\n"
        "add MenuObject\nset Name Fixed RenderCB Probe Alpha 0.5 NoAlphaMod 1\n"
        "add MenuObject\nset Name Waits RenderCB Probe DisabledAlphaTimeInPreWait 0.04\n"));
    {
        CMenuItem item(nullptr, "Fader", 0, 0, 0);
        ASSERT_FLOAT_EQ(item.alpha, 1.0f);
        // With the last argument false the item fades out over the coming frames; with true, as
        // further down, its alpha is 0 at once.
        setDisabledTree(&item, true, false);
        int frames = 0;
        // The bound of 100 frames ends the loop even if alpha never gets to zero.
        while (item.alpha > 0.0f && frames < 100) {
            EXPECT_EQ(DrawOnce(item), 2) << "drawn with its child while fading, frame " << frames;
            ++frames;
        }
        // 0.35 s times 60 gives 21 steps of 1/21 each. The tolerance of one allows for float
        // rounding, which may leave a tiny remainder that takes one more frame.
        EXPECT_NEAR(frames, 21, 1) << "0.35 s at 60 steps a second, whatever the frame time";
        // A visible item with its child counts 2 and an off-screen one counts 0, but a faded one
        // counts 1. Use this number, not 0, to tell that a subtree is hidden by its alpha.
        EXPECT_EQ(DrawOnce(item), 1) << "faded out: neither the item nor its child is drawn";
        EXPECT_EQ(DrawOnce(item), 1);
    }
    struct Case {
        const char* name;
        int         frames;
        float       alpha;
    };
    // An enabled item gains 1/6 per frame towards 1, a fade of 0.1 s at 60 steps a second. Half
    // goes from 0.5 to 0.667 after one frame, reaches 1 after three and stays there however many
    // follow. Fixed keeps its 0.5 because NoAlphaMod switches the fade off. Waits has not been
    // disabled yet, so its wait does not show.
    const Case cases[] = {
        {"Half", 1, 0.5f + 1.0f / 6.0f}, {"Half", 3, 1.0f}, {"Half", 10, 1.0f}, {"Fixed", 10, 0.5f},
        {"Waits", 3, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(c.frames));
        // A new item for each case, so that alpha starts from the record and not from where the
        // previous case left it.
        CMenuItem item(nullptr, c.name, 0, 0, 0);
        for (int i = 0; i < c.frames; ++i) DrawOnce(item);
        EXPECT_NEAR(item.alpha, c.alpha, 1e-5f);
    }
    // An enabled item first waits out its pre-wait.
    CMenuItem waits(nullptr, "Waits", 0, 0, 0);
    // Disabled at once, then enabled with a fade: alpha starts at 0 and the pre-wait has to run
    // down before it may rise. At 1/60 s a frame, 0.04 s is 2.4 frames, so the third frame uses it
    // up and the fourth adds the first 1/6.
    setDisabledTree(&waits, true, true);
    setDisabledTree(&waits, false, false);
    DrawOnce(waits);
    DrawOnce(waits);
    DrawOnce(waits);
    EXPECT_EQ(waits.alpha, 0.0f) << "three frames of the 0.04 s wait";
    DrawOnce(waits);
    EXPECT_NEAR(waits.alpha, 1.0f / 6.0f, 1e-5f);
}

TEST_F(MenuDraw, BlinkHalvesEachSecond) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Blinker RenderCB Probe BlinkAlpha \"0.2 0.5 1 0.5\"\n"));
    CMenuItem item(nullptr, "Blinker", 0, 0, 0);
    struct Case {
        double seconds;
        float  alpha;
    };
    // One round lasts a second: alpha 0.2 for the first half, 1 for the second. 1.2 s and 1.7 s
    // fall into the next round at 0.2 and 0.7. The times keep clear of the half-second edges,
    // where rounding could decide the outcome.
    for (const Case& c : {Case{0.1, 0.2f}, Case{0.45, 0.2f}, Case{0.55, 1.0f}, Case{0.95, 1.0f}, Case{1.2, 0.2f},
                          Case{1.7, 1.0f}}) {
        SCOPED_TRACE(c.seconds);
        At(c.seconds);
        g_calls.clear();
        DrawOnce(item);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_NEAR(g_calls[0].alpha, c.alpha, 1e-5f);
    }
}

TEST_F(MenuDraw, AnimatedRectanglesStepEverySixthFrameAndWrap) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Anim CoordsAnimationFrameTimer 0.1\n"
                                 "set CoordsAnimated \"0 0 8 8\"\nset CoordsAnimated \"8 0 8 8\"\n"
                                 "set CoordsAnimated \"16 0 8 8\"\nset CoordsAnimated \"24 0 8 8\"\n"
                                 "add MenuObject\nset Name Preset CoordsAnimationPreset 9\n"
                                 "set CoordsAnimated \"0 0 8 8\"\nset CoordsAnimated \"8 0 8 8\"\n"));
    CMenuItem item(nullptr, "Anim", 0, 0, 0);
    // The record names no texture, so the test lends the item one of its own.
    item.texture = &texture_;
    std::vector<float> xs;
    for (int frame = 0; frame < 26; ++frame) {
        DrawOnce(item);
        xs.push_back(item.Coords.x);
    }
    std::vector<float> expected;
    // 0.1 s is 6 frames, and the first draw already counts as frame 1. Frames 1 to 5 show
    // rectangle 0, frames 6 to 11 rectangle 1 at x = 8, and frame 24 gives 24 / 6 % 4 = 0, back at
    // the first. 26 frames are just enough to see that wrap.
    for (int frame = 1; frame <= 26; ++frame) expected.push_back(static_cast<float>((frame / 6) % 4) * 8.0f);
    EXPECT_EQ(xs, expected);

    CMenuItem preset(nullptr, "Preset", 0, 0, 0);
    preset.texture = &texture_;
    DrawOnce(preset);
    EXPECT_EQ(preset.Coords.x, 8.0f) << "a preset beyond the frames takes the last";
}

TEST_F(MenuDraw, TextureCoordinatesRotationAndCaretPhases) {
    struct UvCase {
        MenuRect rect;
        bool     mirrorX, mirrorY;
        Vec4     uv;
    };
    // Both edges are moved by half a texel before dividing by the texture size, so the width stays
    // the same. In the last case y runs from 8.5 to 24.5, and mirroring swaps the two ends instead
    // of negating them.
    const UvCase uvs[] = {
        {{0, 0, 64, 32}, false, false, {0.5f / 128, 0.5f / 128, 64.5f / 128, 32.5f / 128}},
        {{0, 0, 64, 32}, true, false, {64.5f / 128, 0.5f / 128, 0.5f / 128, 32.5f / 128}},
        {{16, 8, 16, 16}, false, true, {16.5f / 128, 24.5f / 128, 32.5f / 128, 8.5f / 128}},
    };
    for (const UvCase& c : uvs) {
        const Vec4 uv = menuQuadUv(c.rect, 128, 128, c.mirrorX, c.mirrorY);
        EXPECT_FLOAT_EQ(uv.x, c.uv.x);
        EXPECT_FLOAT_EQ(uv.y, c.uv.y);
        EXPECT_FLOAT_EQ(uv.z, c.uv.z);
        EXPECT_FLOAT_EQ(uv.w, c.uv.w);
    }

    // No record is loaded here; the item is built without one and its fields are set by hand.
    CMenuItem spinner(nullptr, "Spinner", 0, 0, 0);
    spinner.DefaultRotation = 10.0f;
    spinner.rotationKey = 5.0f;
    // Without a period the angle is the sum of the two fixed parts, 10 + 5, and the time passed in
    // makes no difference.
    EXPECT_FLOAT_EQ(menuItemRotation(spinner, 3.0), 15.0f);
    spinner.RotationPeriod = 2.0f;
    struct RotCase {
        double seconds;
        float  degrees;
    };
    // With a period the fixed 15 degrees no longer count and the angle follows time alone: -360
    // times the fraction of the period gone by. 0.5 s of 2 s gives -90, and 2.5 s gives -90 again
    // one turn later.
    for (const RotCase& c : {RotCase{0.0, 0.0f}, RotCase{0.5, -90.0f}, RotCase{1.0, -180.0f}, RotCase{1.5, -270.0f},
                             RotCase{2.5, -90.0f}, RotCase{4.0, 0.0f}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_NEAR(menuItemRotation(spinner, c.seconds), c.degrees, 1e-3f);
    }

    for (double s : {0.0, 0.2, 0.34, 0.6, 0.67, 0.9, 1.0, 1.2}) {
        SCOPED_TRACE(s);
        // The caret changes every third of a second, starting with off: 0.34 s gives phase 1, on;
        // 0.67 s gives phase 2, off; 1.0 s gives phase 3, on.
        EXPECT_EQ(menuCaretOn(s), (static_cast<int>(s * 3.0) % 2) == 1);
    }
}

TEST_F(MenuDraw, AnEditFieldDrawsItsCaretInTheOnPhases) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Field RenderCB Probe RenderCB_Text NameSym\n"
                                 "set TextEditableMaxLen 12 RenderCB_TextJustify JustifyXCenter\n"
                                 "set RenderCB_Offset \"4 2\"\n"));
    symSet("NameSym", "abc");
    CMenuItem item(nullptr, "Field", 10, 20, 0);
    DrawOnce(item);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].text, "abc") << "not focused: no caret";
    EXPECT_EQ(g_calls[0].justify, 1);
    // The item stands at (10, 20) and RenderCB_Offset adds (4, 2).
    EXPECT_FLOAT_EQ(g_calls[0].x, 14.0f);
    EXPECT_FLOAT_EQ(g_calls[0].y, 22.0f);
    EXPECT_EQ(item.textEnd.x, 12.0f) << "the text end comes back from the draw function";

    item.shownFocused = 1;
    struct Case {
        double      seconds;   // since the start
        int         cursor;    // characters from the end
        std::vector<std::string> texts;
    };
    // In phases of a third of a second, 0.1 s and 0.7 s are off (0 and 2) while 0.4 s and 1.05 s
    // are on (1 and 3). With the cursor at the end the caret is simply added to the text. Further
    // in, a second call draws the part before the cursor plus the caret, so that the letters after
    // it do not shift.
    const Case cases[] = {
        {0.1, 0, {"abc"}},
        {0.4, 0, {"abc_"}},
        {0.7, 0, {"abc"}},
        {1.05, 1, {"abc", "ab_"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        At(c.seconds);
        item.textCursor = c.cursor;
        g_calls.clear();
        DrawOnce(item);
        std::vector<std::string> texts;
        for (const DrawCall& call : g_calls) {
            texts.push_back(call.text);
            EXPECT_EQ(call.justify, 0) << "editing is drawn from the left";
        }
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(MenuDraw, PassesPickTheLayerAndPropagate) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Leaf RenderCB Probe\n"
                                 "add MenuObject\nset Name Top IsTopPass 1 IsTopPassPropagated 1 RenderCB Probe\n"
                                 "set Child \"Leaf 0 0\"\n"
                                 "add MenuObject\nset Name TopAlone IsTopPass 2 RenderCB Probe\nset Child \"Leaf 0 0\"\n"));
    struct Layer {
        std::string name;
        int         layer;
    };
    std::vector<Layer> seen;
    // The lambda below captures nothing and so can reach only static storage; the pointer gives it
    // access to this test's local list.
    static std::vector<Layer>* s_seen = nullptr;
    s_seen = &seen;
    setMenuGameDrawFunction([](const char*, float, float, MenuTextBlock& block) {
        s_seen->push_back({block.name, getDraw2DLayer()});
        return true;
    });
    CMenuItem top(nullptr, "Top", 0, 0, 0);
    CMenuItem alone(nullptr, "TopAlone", 0, 0, 0);
    DrawOnce(top);
    DrawOnce(alone);
    // Parents come before their children: Top, its Leaf, TopAlone, its Leaf.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].layer, 1);
    EXPECT_EQ(seen[1].layer, 1) << "a propagated top pass carries its children";
    EXPECT_EQ(seen[2].layer, 1) << "the debug pass draws on the top layer";
    EXPECT_EQ(seen[3].layer, 0) << "without propagation the child draws in its own pass";
}

// Without a draw function of its own, a name the render callbacks do not
// know goes to the game object's draw slot; names they know never do.
TEST_F(MenuDraw, UnknownDrawNamesReachTheGameObjectsSlot) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Probe RenderCB _HudMiniMap\n"
                                 "add MenuObject\nset Name Known RenderCB _FramesPerSecond\n"));
    class CDrawApp : public CTestGameApp {
    public:
        bool DrawMinimap(const char* name, float, float, MenuTextBlock&) override {
            names.push_back(name);
            return true;
        }
        std::vector<std::string> names;
    } game;
    // SetUp installed recordDraw, which would take the name before the game object is asked.
    setMenuGameDrawFunction(nullptr);
    CMenuItem probe(nullptr, "Probe", 0, 0, 0);
    CMenuItem known(nullptr, "Known", 0, 0, 0);
    DrawOnce(probe);
    DrawOnce(known);
    // Comparing the whole list proves two things: the unknown name arrived exactly once, and the
    // known one did not arrive.
    EXPECT_EQ(game.names, std::vector<std::string>{"_HudMiniMap"});
}

TEST_F(MenuDraw, TheDrawFunctionGetsTheItemsPlaceAndSize) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Label RenderCB Probe RenderCB_DX 200 RenderCB_DY 40\n"
                                 "set RenderCB_Offset \"5 6\" RenderOffsetX 3\n"
                                 "add MenuObject\nset Name Panel Coords \"0 0 400 300\" Anchor Center\n"
                                 "set Child \"Label 20 30\"\n"));
    // At 1920 by 1080 the scale is 1 and a forgotten factor would not show; this size gives 2/3.
    resetGraphics(1280, 720, 0, 0);
    CMenuItem panel(nullptr, "Panel", 0, 0, 0);
    DrawOnce(panel);
    ASSERT_EQ(g_calls.size(), 1u);
    const float s = 2.0f / 3.0f;
    // The centred panel is 266.67 by 200 pixels, so its corner is at (506.67, 260). The label adds
    // 20 + 3 + 5 units in x and 30 + 6 in y, each times 2/3, and ends up at (525.33, 284).
    const float panelX = (1280 - 400 * s) / 2, panelY = (720 - 300 * s) / 2;
    // The child of an anchored item divides the parent width by sx, but
    // the child itself has no anchor.
    EXPECT_NEAR(g_calls[0].x, panelX + 20 * s + 3 * s + 5 * s, 1e-3f);
    EXPECT_NEAR(g_calls[0].y, panelY + 30 * s + 6 * s, 1e-3f);
    EXPECT_NEAR(g_calls[0].width, 200 * s, 1e-3f);
    EXPECT_EQ(menuAnchoredAncestors(), 0) << "the count goes down after the draw";
}

TEST_F(MenuDraw, MenuMaterialsAreSharedByTextureBlendAndGreyState) {
    CTexture other = texture_;
    other.name = "other.dds";
    CMaterial base;
    base.name = "baseMat";
    // Other tests may have left materials behind, so the count and the numbered name are checked
    // relative to this value.
    const int before = menuMaterialCount();
    CMaterial* a = getMenuMaterial(&base, &texture_, nullptr, 1, false, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "menu" + std::to_string(before + 1) + "_baseMat_test.dds");
    EXPECT_EQ(a->textures[kSlotColor], &texture_);
    EXPECT_EQ(getMenuMaterial(&base, &texture_, nullptr, 1, false, false), a) << "the same key: the same material";
    // Each of the next three requests differs from the first in one part of the key: colour
    // texture, second texture, grey state. Together with the first they make four materials.
    CMaterial* b = getMenuMaterial(&base, &other, nullptr, 1, false, false);
    CMaterial* c = getMenuMaterial(&base, &texture_, &other, 1, false, false);
    CMaterial* d = getMenuMaterial(&base, &texture_, nullptr, 1, false, true);
    EXPECT_NE(b, a);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->textures[kSlotTile], &other);
    EXPECT_NE(d, a);
    EXPECT_EQ(menuMaterialCount(), before + 4);
    EXPECT_EQ(getMenuMaterial(&base, nullptr, nullptr, 1, false, false), nullptr) << "no texture, no material";
}

// The materials a menu's items asked for go with the last item that holds
// them: a menu of two panels on one texture (one material between them)
// and a greyed one (another), loaded and cleared again and again, leaves
// no material behind, and items loaded together still share theirs.
TEST_F(MenuDraw, AMenusMaterialsGoWhenItsLastItemGoes) {
    test_packs::Members members = menu_records::members(
        "add MenuObject\nset Name Panel\nset Texture panel FilterName Panels\n"
        "add MenuObject\nset Name Greyed\nset Texture panel DrawGreyScale 1\n");
    members.push_back({"data/materials/menu2DBlendStd.mtl", "new menu2DBlendStd\n"});
    members.push_back({"data/materials/menu2DGreyed.mtl", "new menu2DGreyed\n"});
    members.push_back({"data/textures/panel.dds", font_fixtures::ddsPage(4, 4)});
    members.push_back({"data/menus/panels.txt", "MO Panel {\n}\nMO Panel {\n}\nMO Greyed {\n}\n"});
    ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
    const int before = menuMaterialCount();
    // Over twenty rounds even a single material left behind per round would pile up and show in
    // the count.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        consoleExecute("loadmenu panels");
        ASSERT_EQ(menuList().size(), 3u);
        const CMaterial* first = menuList()[0]->material;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(menuList()[1]->material, first) << "the same request, the same material";
        EXPECT_NE(menuList()[2]->material, first);
        EXPECT_EQ(first->textures[kSlotColor], menuList()[0]->texture);
        EXPECT_EQ(menuMaterialCount(), before + 2);
        // Re-reading the item's record asks for the same key again, which must give back the same
        // pointer.
        menuItemRefresh(menuList()[0], "Panels", 0);
        EXPECT_EQ(menuList()[0]->material, first) << "a re-read keeps the material it asks for again";
        consoleExecute("clearmenu panels");
        ASSERT_TRUE(menuList().empty());
        EXPECT_EQ(menuMaterialCount(), before);
    }
    // The cached texture and materials came from this test's pack, so they go before TearDown
    // unmounts it and shuts the renderer down.
    clearMaterialCache();
    clearTextureCache();
}

}  // namespace
