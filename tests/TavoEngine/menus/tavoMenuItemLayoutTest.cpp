// Menu item layout and timing: the screen scale, anchors and anchor fixes,
// offsets, animation keys, auto-sizers from their file, and the scrolling
// of a clipped item with its wait and its end command.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuAutoSizer.h"
#include "TavoEngine/menus/tavoLocalizedText.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testPacks.h"

namespace {


// Exercises menu item placement and timing against a null renderer. Each test loads records with
// Load, builds a CMenuItem by record name, then calls Place or UpdateTime and compares the
// resulting fields. Records, symbols, pads, console queue and screen size are shared by the whole
// process, so SetUp and TearDown both go through Reset. The order matters: records and symbols
// have to be in place before the item that reads them is built, and the screen size before Place
// or UpdateTime uses the scale.
class MenuLayout : public testing::Test {
protected:
    void SetUp() override {
        // A renderer still initialized from earlier work is shut down first, so that init starts
        // from a known state with the null back end.
        if (renderer::isInitialized()) renderer::shutdown();
        ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
        resetGraphicsForTest();
        Screen(1920, 1080);
        Reset();
    }
    void TearDown() override {
        Reset();
        unmountAllPacks();
        resetGraphicsForTest();
        renderer::shutdown();
    }
    static void Screen(int w, int h) { resetGraphics(w, h, 0, 0); }
    // Also called between the rows of a table when each row loads its own records under the same
    // name, because records, cached text and symbols would otherwise carry over from one row to
    // the next.
    static void Reset() {
        menuRecordsResetForTest();
        recordScriptReset();
        menuItemsResetForTest();
        autoSizerSetsResetForTest();
        localizedTextResetForTest();
        setMenuAnchoredAncestors(0);
        consoleCancelAll();
        symTableReset();
        clearConsoleReports();
        resetPads();
    }
    // The assertion macro returns only from this helper, not from the test that called it. Callers
    // therefore wrap Load in ASSERT_NO_FATAL_FAILURE again, which stops them from building items
    // on records that failed to load.
    void Load(const std::string& records, const test_packs::Members& extra = {}) {
        test_packs::Members members = menu_records::members(records);
        members.insert(members.end(), extra.begin(), extra.end());
        ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
    }
    // A script that yields the same keys for ten seconds.
    static CAnimScript* Script(const std::vector<std::pair<const char*, Vec3>>& vectors,
                               const std::vector<std::pair<const char*, float>>& numbers) {
        CAnimScript* script = new CAnimScript();
        // Both keys hold the same values, so any time between 0 and 10 seconds gives exactly the
        // listed numbers, however the script blends its keys. Tests can then compare results after
        // a 0.1 second step without working out an interpolation.
        for (float t : {0.0f, 10.0f}) {
            CAnimScript::Key key;
            key.time = t;
            for (const auto& v : vectors) key.vectors.push_back({nameHashNoCase(v.first), v.second});
            for (const auto& n : numbers) key.numbers.push_back({nameHashNoCase(n.first), n.second});
            script->keys.push_back(key);
        }
        return script;
    }
};

TEST_F(MenuLayout, ScreenScaleFollowsTheReferenceHeight) {
    struct Case {
        int   w, h;
        float sx, sy;
    };
    for (const Case& c : {Case{1920, 1080, 1.0f, 1.0f}, Case{1280, 720, 2.0f / 3.0f, 2.0f / 3.0f},
                          Case{1024, 768, 0.5333333f, 0.7111111f}, Case{3840, 2160, 2.0f, 2.0f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Screen(c.w, c.h);
        float sx = 0.0f, sy = 0.0f;
        menuScreenScaleXY(sx, sy);
        EXPECT_NEAR(sx, c.sx, 1e-5f);
        EXPECT_NEAR(sy, c.sy, 1e-5f);
    }
    // The same 1280 x 720 screen gave 2/3 in the table above, so a result of 1 can only come from
    // the zero reference height.
    setMenuReferenceHeight(0);
    Screen(1280, 720);
    float sx = 0.0f, sy = 0.0f;
    menuScreenScaleXY(sx, sy);
    EXPECT_EQ(sx, 1.0f) << "no reference height: no scaling";
    EXPECT_EQ(sy, 1.0f);
}

// The shift is the parent's free space: 300 - 100 = 200 across and 200 - 40 = 160 down. Right and
// Bottom take all of it and centred axes take half, so Center gives 100, 80 and LowerRight gives
// 200, 160. None and UpperLeft both leave the item at 0, 0.
TEST_F(MenuLayout, AnchorsShiftWithinTheParent) {
    struct Case {
        const char* anchor;
        float       ax, ay;
    };
    // A 100 x 40 item in a 300 x 200 parent.
    const Case cases[] = {
        {"None", 0, 0},      {"Top", 100, 0},       {"UpperRight", 200, 0}, {"Right", 200, 80},
        {"LowerRight", 200, 160}, {"Bottom", 100, 160}, {"LowerLeft", 0, 160}, {"Left", 0, 80},
        {"UpperLeft", 0, 0}, {"Center", 100, 80},
    };
    // One record is written for each anchor, named "A" plus the anchor word, because an item finds
    // its anchor through the record it is built from.
    std::string records;
    for (const Case& c : cases)
        records += std::string("add MenuObject\nset Name A") + c.anchor + " Anchor " + c.anchor +
                   " Coords \"0 0 100 40\"\n";
    ASSERT_NO_FATAL_FAILURE(Load(records));
    // The parent's origin is not zero, which keeps the two kinds of result apart: lx and ly are
    // relative to the parent, while left and top include its origin. For Center, lx is 100 and
    // left is 150.
    MenuDrawContext parent;
    parent.x = 50;
    parent.y = 60;
    parent.width  = 300;
    parent.height = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        CMenuItem item(nullptr, (std::string("A") + c.anchor).c_str(), 0, 0, 0);
        MenuPlacement p;
        item.Place(parent, parent.x, parent.y, item.Coords, p);
        EXPECT_FLOAT_EQ(p.lx, c.ax);
        EXPECT_FLOAT_EQ(p.ly, c.ay);
        EXPECT_FLOAT_EQ(p.left, 50 + c.ax);
        EXPECT_FLOAT_EQ(p.top, 60 + c.ay);
        EXPECT_FLOAT_EQ(p.right - p.left, 100);
        EXPECT_FLOAT_EQ(p.bottom - p.top, 40);
    }
}

// Without a fix, the parent width is divided by the x scale only under an anchored ancestor.
// NoXDiv stops that division, ForceXDiv divides even without an ancestor, and ForceXMult
// multiplies instead. With sx = 0.5333 a width of 600 becomes 1125 when divided and 320 when
// multiplied.
TEST_F(MenuLayout, AnchorFixDecidesTheParentWidthOnAScaledScreen) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name FixNone Anchor Right Coords \"0 0 30 30\"\n"
                                 "add MenuObject\nset Name FixNoXDiv Anchor Right AnchorFix NoXDiv Coords \"0 0 30 30\"\n"
                                 "add MenuObject\nset Name FixXDiv Anchor Right AnchorFix ForceXDiv Coords \"0 0 30 30\"\n"
                                 "add MenuObject\nset Name FixXMult Anchor Right AnchorFix ForceXMult Coords \"0 0 30 30\"\n"));
    // A 4:3 screen makes sx and sy differ, so a mix-up of the axes shows: the 30 x 30 item must
    // come out 16 wide and about 21.33 high.
    Screen(1024, 768);
    float sx = 0.0f, sy = 0.0f;
    menuScreenScaleXY(sx, sy);
    const float pw = 600.0f, w = 30.0f * sx;
    struct Case {
        const char* name;
        int         anchoredAncestors;
        float       parentWidth;   // the width anchoring used
    };
    const Case cases[] = {
        {"FixNone", 0, pw},        {"FixNone", 1, pw / sx},   {"FixNoXDiv", 1, pw},
        {"FixXDiv", 0, pw / sx},   {"FixXMult", 1, pw * sx},
    };
    MenuDrawContext parent;
    parent.width  = pw;
    parent.height = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " under " + std::to_string(c.anchoredAncestors));
        // The ancestor count is a global value rather than a field of the item, so it is set for
        // each row before Place is called.
        setMenuAnchoredAncestors(c.anchoredAncestors);
        CMenuItem item(nullptr, c.name, 10, 0, 0);
        MenuPlacement p;
        item.Place(parent, 0, 0, item.Coords, p);
        // The item's own x of 10 is scaled too. For FixNone without ancestors this is 5.333 + 600
        // - 16 = 589.333, and with one ancestor 5.333 + 1125 - 16 = 1114.333.
        EXPECT_FLOAT_EQ(p.lx, 10 * sx + c.parentWidth - w);
        EXPECT_FLOAT_EQ(p.w, w);
        EXPECT_FLOAT_EQ(p.h, 30 * sy);
    }
}

// The offset is a sum of the parent's offset, the conditional value, the item's own offset and the
// nudge. "Wide 100 7" picks 100 when Wide is true and 7 when it is false, so the first row gives 1
// + 100 + 5 = 106. Tall is never set, so y takes 3 in each row.
TEST_F(MenuLayout, OffsetsFromSymbolsAndProperties) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Shifted RenderOffsetX 5 RenderOffsetY -2 SymCondRenderOffsetX \"Wide 100 7\"\n"
        "set SymCondRenderOffsetY \"Tall 3 4\" RenderOffsetSym Nudge\n"));
    CMenuItem item(nullptr, "Shifted", 0, 0, 0);
    MenuDrawContext parent;
    parent.width = 1920;
    parent.height = 1080;
    parent.offsetX = 1;
    parent.offsetY = 1;
    struct Case {
        const char* name;
        const char* wide;    // null: missing (counts as true)
        const char* nudge;   // null: missing
        float       x, y;
    };
    const Case cases[] = {
        {"missing symbols count as true", nullptr, nullptr, 1 + 100 + 5, 1 + 3 - 2},
        {"false", "0", nullptr, 1 + 7 + 5, 1 + 3 - 2},
        {"nudge x and y", "0", "10 20", 1 + 7 + 5 + 10, 1 + 3 - 2 + 20},
        {"nudge x only", "0", "-4", 1 + 7 + 5 - 4, 1 + 3 - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The item is built once and reused, so the changing results show that Place reads the
        // symbols at each call. Clearing the table keeps a symbol of an earlier row from standing
        // in for one that should be missing.
        symTableReset();
        if (c.wide != nullptr) symSet("Wide", c.wide);
        if (c.nudge != nullptr) symSet("Nudge", c.nudge);
        MenuPlacement p;
        item.Place(parent, 0, 0, item.Coords, p);
        EXPECT_FLOAT_EQ(p.offsetX, c.x);
        EXPECT_FLOAT_EQ(p.offsetY, c.y);
        EXPECT_FLOAT_EQ(p.left, c.x) << "drawn positions add the offsets";
    }
}

// Offsets are cut toward zero, so 3.7 gives 3 and -2.2 gives -2. A "pos" key is a target position
// from which the item's own is taken: 110 - 100 = 10 and 45 - 40 = 5. "offset" beats "pos"
// although "pos" comes first in the key.
TEST_F(MenuLayout, AnimationKeysMoveScaleAndColourTheItem) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Moving\n"));
    struct Case {
        const char*                                 name;
        std::vector<std::pair<const char*, Vec3>>   vectors;
        std::vector<std::pair<const char*, float>>  numbers;
        int                                         offsetX, offsetY;
    };
    const Case cases[] = {
        {"offset", {{"offset", {3.7f, -2.2f, 0}}}, {}, 3, -2},
        {"offset_x with offset_y sets only x", {}, {{"offset_x", 6.0f}, {"offset_y", 9.0f}}, 6, 0},
        {"offset_y alone", {}, {{"offset_y", 9.0f}}, 0, 9},
        {"pos", {{"pos", {110.0f, 45.0f, 0}}}, {}, 10, 5},
        {"offset wins over pos", {{"pos", {110.0f, 45.0f, 0}}, {"offset", {1.0f, 2.0f, 0}}}, {}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMenuItem item(nullptr, "Moving", 100, 40, 0);
        item.animScripts.push_back(Script(c.vectors, c.numbers));
        EXPECT_TRUE(item.UpdateTime(0.1f));
        EXPECT_EQ(item.offsetX, c.offsetX);
        EXPECT_EQ(item.offsetY, c.offsetY);
    }

    CMenuItem item(nullptr, "Moving", 0, 0, 0);
    item.animScripts.push_back(Script({{"scale", {2, 3, 0}}, {"color", {0.1f, 0.2f, 0.3f}}},
                                      {{"alpha", 0.25f}, {"rotation", 90.0f}}));
    item.UpdateTime(0.1f);
    EXPECT_FLOAT_EQ(item.animScaleX, 2);
    EXPECT_FLOAT_EQ(item.animScaleY, 3);
    EXPECT_FLOAT_EQ(item.Color.z, 0.3f);
    EXPECT_FLOAT_EQ(item.alpha, 0.25f);
    EXPECT_FLOAT_EQ(item.rotationKey, 90);
    // Twenty seconds run past the last key at 10, and the alpha must still hold that key's value.
    // The removal of the script is checked only after one further update.
    item.UpdateTime(20.0f);   // to the last key
    EXPECT_FLOAT_EQ(item.alpha, 0.25f);
    item.UpdateTime(0.1f);
    EXPECT_TRUE(item.animScripts.empty()) << "an ended script is removed";
}

// Keys from a script file can hold any number: what is not a number is
// dropped, and offsets stay within two canvases (1920 x 1080) either way.
TEST_F(MenuLayout, AnimationKeysThatAreNotNumbersAreDroppedAndOffsetsStayOnTheCanvasRange) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Moving\n"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Subtracting this position from a target of 10 gives 2147483658, which does not fit in 32
    // bits. The row that uses it expects the canvas limits 3840 and 2160, not a wrapped negative
    // number.
    constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
    struct Case {
        const char*                                 name;
        int32_t                                     x, y;   // the item's position
        std::vector<std::pair<const char*, Vec3>>   vectors;
        std::vector<std::pair<const char*, float>>  numbers;
        int                                         offsetX, offsetY;
    };
    // "pos" is limited before and after the item's position is taken off: 3e9 becomes 3840 and
    // then 3840 - 100 = 3740, while -3e9 becomes -2160, then -2200, and is limited to -2160 again.
    // One bad component drops the whole vector key, so {nan, 5} changes neither axis.
    const Case cases[] = {
        {"offset beyond the canvas", 100, 40, {{"offset", {1e10f, -1e10f, 0}}}, {}, 3840, -2160},
        {"offset not a number", 100, 40, {{"offset", {nan, 5.0f, 0}}}, {}, 7, 8},
        {"offset_x infinite", 100, 40, {}, {{"offset_x", inf}}, 7, 8},
        {"offset_y beyond the canvas", 100, 40, {}, {{"offset_y", -3e9f}}, 7, -2160},
        {"pos beyond the canvas", 100, 40, {{"pos", {3e9f, -3e9f, 0}}}, {}, 3740, -2160},
        {"pos from the far end of int", kLowest, kLowest, {{"pos", {10.0f, 10.0f, 0}}}, {}, 3840, 2160},
        {"pos not a number", 100, 40, {{"pos", {nan, 10.0f, 0}}}, {}, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMenuItem item(nullptr, "Moving", c.x, c.y, 0);
        // Starting from 7 and 8 instead of 0 tells a dropped key, which leaves them standing, from
        // one that was applied as zero.
        item.offsetX = 7;
        item.offsetY = 8;
        item.animScripts.push_back(Script(c.vectors, c.numbers));
        EXPECT_TRUE(item.UpdateTime(0.1f));
        EXPECT_EQ(item.offsetX, c.offsetX);
        EXPECT_EQ(item.offsetY, c.offsetY);
    }

    // Two finite offsets whose sum is not: dropped; the other keys still apply.
    CMenuItem item(nullptr, "Moving", 0, 0, 0);
    item.offsetX = 7;
    // Offsets of several scripts add up. 3e38 + 3e38 exceeds the largest float, about 3.4e38, so x
    // keeps its 7, while y still becomes 1 + 2 = 3. The alpha key that is not a number leaves the
    // 0.5 set below.
    item.animScripts.push_back(Script({{"offset", {3e38f, 1.0f, 0}}, {"scale", {nan, 2.0f, 0}}}, {{"alpha", nan}}));
    item.animScripts.push_back(Script({{"offset", {3e38f, 2.0f, 0}}}, {{"rotation", 45.0f}}));
    item.alpha = 0.5f;
    item.UpdateTime(0.1f);
    EXPECT_EQ(item.offsetX, 7);
    EXPECT_EQ(item.offsetY, 3);
    EXPECT_FLOAT_EQ(item.animScaleX, 1.0f) << "a scale that is not a number is dropped";
    EXPECT_FLOAT_EQ(item.alpha, 0.5f);
    EXPECT_FLOAT_EQ(item.rotationKey, 45.0f);
}

// Each "add" line holds two rectangles, the first used by list 0 and the second by list 2. The
// repeated "TAB" matches "Tab" whatever the case and is passed over without a report, which is why
// only two reports are expected.
TEST_F(MenuLayout, AutoSizersFromTheirFile) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Sized AutoSizing Tab RenderCB_Text NotAKey Coords \"0 0 40 20\"\n",
        {{"data/gameScripts/MenuAutoSizers.txt",
          "Set Tab {\n"
          "\tadd 0 0 64 32 0 32 64 32\n"
          "\tadd 0 64 128 32 0 96 128 32\n"
          "\tadd 0 128 256 32 0 160 256 32\n"
          "\tsizeXMod 10\n"
          "\tbogus 1\n"
          "}\n"
          "Set TAB {\n\tadd 0 0 8 8 0 0 8 8\n}\n"
          "stray line\n"}}));
    const uint32_t tab = nameHashNoCase("tab");
    struct Case {
        float textWidth;
        int   list;
        float x, y, w;
    };
    // sizeXMod is added to the text width before the narrowest fitting rectangle is chosen: 54 +
    // 10 = 64 still fits 64, and 55 + 10 = 65 needs 128. A text too wide for all of them, 300 +
    // 10, takes the last one, 256.
    for (const Case& c : {Case{100, 0, 0, 64, 128}, Case{300, 0, 0, 128, 256}, Case{40, 0, 0, 0, 64},
                          Case{54, 0, 0, 0, 64}, Case{55, 0, 0, 64, 128}, Case{100, 2, 0, 96, 128}}) {
        SCOPED_TRACE(std::to_string(c.textWidth) + " list " + std::to_string(c.list));
        MenuRect rect{1, 1, 1, 1};
        EXPECT_TRUE(menuAutoSizerApply(tab, c.textWidth, c.list, rect));
        EXPECT_EQ(rect.x, c.x);
        EXPECT_EQ(rect.y, c.y);
        EXPECT_EQ(rect.w, c.w) << "the first definition of a name wins";
    }
    EXPECT_EQ(consoleReportCount(), 2) << "the unknown body line and the stray line";
    MenuRect rect{1, 2, 3, 4};
    EXPECT_FALSE(menuAutoSizerApply(0, 100, 0, rect));
    EXPECT_FALSE(menuAutoSizerApply(nameHashNoCase("nothing"), 100, 0, rect));
    EXPECT_FALSE(menuAutoSizerApply(tab, 100, 3, rect)) << "the disabled state has no list";
    EXPECT_EQ(rect.w, 3);

    // The record asks for a width of 40, but an item with AutoSizing holds 2000 until a sizer
    // replaces it, so 2000 here means that no sizing took place.
    CMenuItem item(nullptr, "Sized", 0, 0, 0);
    EXPECT_EQ(item.GetStateCoords(0, 1.0f).w, 2000.0f) << "a text that is not a localisation key is not sized";
    EXPECT_EQ(item.GetStateCoords(3, 1.0f).w, 2000.0f);
}

TEST_F(MenuLayout, ClippedTextScrollsAfterItsWaitAndRunsTheEndCommandOnce) {
    // On a 720-high screen the clip values are taken as they are.
    Screen(1280, 720);
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Scroller RenderCB_YClipConfig \"-30 0 100 0\"\n"
        "set RenderCB_Options \"/autoscroll 10 /autoScrollWait 2\"\n"));
    CMenuItem item(nullptr, "Scroller", 0, 0, 0);
    item.endOfScrollCommand = "sym inc ended";
    symSet("ended", "0");
    const float step = 0.5f;
    // Three steps make 1.5 seconds, still inside the two-second wait.
    for (int i = 0; i < 3; ++i) item.UpdateTime(step);
    EXPECT_EQ(item.RenderCB_YClipConfig[3], 0.0f) << "the automatic scroll waits two seconds";

    // The right stick (the local player's pad) moves at once.
    CNullPads pads;
    setPadBackEnd(&pads);
    setInputMode(false);
    OsPadState half;
    // Half deflection for 0.1 second at 100 units a second gives -0.5 * 0.1 * 100 = -5. The sign
    // flips on the way from the raw pad state to getPadThumbRY.
    half.axes[kOsPadRightY] = 16300;   // the controller's y grows downwards
    pads.Set(0, half);
    updatePads();
    ASSERT_EQ(getPadThumbRY(0), -16300);
    item.UpdateTime(0.1f);
    EXPECT_NEAR(item.RenderCB_YClipConfig[3], -16300.0f / 32600.0f * 0.1f * 100.0f, 1e-4f)
        << "the stick moves before the wait is over";
    pads.Set(0, OsPadState());
    updatePads();
    // The back end is a local object, so its pointer is withdrawn before the object goes out of
    // scope. The stick was released just before, which leaves only the automatic scroll at work
    // below.
    setPadBackEnd(nullptr);
    setInputMode(true);

    // Five seconds cover what is left of the wait and the 25 units from -5 to -30 at 10 units a
    // second.
    for (int i = 0; i < 10; ++i) item.UpdateTime(step);
    EXPECT_EQ(item.RenderCB_YClipConfig[3], -30.0f) << "stops at the lower limit";
    // The end command goes through the console's queue, so its effect on the symbol is read only
    // after a flush.
    consoleFlushPending();
    EXPECT_EQ(symGetInt("ended"), 1) << "the end command runs once";
    for (int i = 0; i < 3; ++i) item.UpdateTime(step);
    consoleFlushPending();
    EXPECT_EQ(symGetInt("ended"), 1);

    setDisabledTree(&item, true, false);
    item.UpdateTime(step);
    EXPECT_EQ(item.RenderCB_YClipConfig[3], 0.0f) << "disabling resets the scroll and the wait";
    setDisabledTree(&item, false, false);
    item.UpdateTime(1.0f);
    EXPECT_EQ(item.RenderCB_YClipConfig[3], 0.0f);
    // After enabling, 1.0 second lies within the new wait and the total of 2.5 is past it. The
    // step that crosses the end of the wait counts in full: 1.5 * 10 = 15 units, not just the half
    // second beyond it.
    item.UpdateTime(1.5f);
    EXPECT_FLOAT_EQ(item.RenderCB_YClipConfig[3], -15.0f);
}

// Text cached under the item's "/cache" name scrolls its own height past
// the configured lower limit; the end command runs there, once.
TEST_F(MenuLayout, ClippedCachedTextScrollsByItsHeightAndRunsTheEndCommandAtItsEnd) {
    Screen(1280, 720);
    struct Case {
        const char* name;
        const char* clip;          // RenderCB_YClipConfig
        const char* cache;         // "/cache" name, or null
        float       blockHeight;   // < 0: no block cached under the name
        float       lower;         // where the scroll stops and the command runs
    };
    // The cached block's height is taken off the lower limit: -30 - 100 = -130. In the last row 40
    // - 25 = 15 is capped at 0, where the scroll already stands. A name with nothing cached under
    // it leaves the limit at -30.
    const Case cases[] = {
        {"no cached block named", "-30 0 0 0", nullptr, 100.0f, -30.0f},
        {"the named block is not cached", "-30 0 0 0", "Story", -1.0f, -30.0f},
        {"the block's height past the limit", "-30 0 0 0", "Story", 100.0f, -130.0f},
        {"never above 0", "40 60 0 0", "Story", 25.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        std::string options = "/autoscroll 10 /autoScrollWait 0";
        if (c.cache != nullptr) options += std::string(" /cache ") + c.cache;
        ASSERT_NO_FATAL_FAILURE(Load(std::string("add MenuObject\nset Name Scroller RenderCB_YClipConfig \"") +
                                     c.clip + "\"\nset RenderCB_Options \"" + options + "\"\n"));
        if (c.blockHeight >= 0.0f)
            wrapToCache(u"", nameHashNoCase("Story"), MenuTextBlock()).height = c.blockHeight;
        CMenuItem item(nullptr, "Scroller", 0, 0, 0);
        item.endOfScrollCommand = "sym inc ended";
        symSet("ended", "0");
        // Scroll positions in this table are never positive, so 1.0 means "not fired yet". Once a
        // position of 0 or below is stored, the condition in the loop fails and the first firing
        // position is kept.
        float firedAt = 1.0f;
        // Forty steps of 0.5 second allow 200 units of scrolling, more than the longest distance
        // of 130, and leave time in which a second run of the command would show.
        for (int i = 0; i < 40; ++i) {
            item.UpdateTime(0.5f);
            consoleFlushPending();
            if (firedAt > 0.0f && symGetInt("ended") == 1) firedAt = item.RenderCB_YClipConfig[3];
        }
        EXPECT_EQ(item.RenderCB_YClipConfig[3], c.lower);
        EXPECT_EQ(firedAt, c.lower);
        EXPECT_EQ(symGetInt("ended"), 1) << "once";
    }
}

TEST_F(MenuLayout, FadesAndFocusTransitionsAdvanceOnTheirClocks) {
    ASSERT_NO_FATAL_FAILURE(Load("add MenuObject\nset Name Kid\n"
                                 "add MenuObject\nset Name Fading FocusedTimeIn 0.2 FocusedTimeOut 0.3\n"
                                 "set Child \"Kid 0 0\"\n"));
    CMenuItem item(nullptr, "Fading", 0, 0, 0);
    // The focus-in time of the record is 0.2, so the first 0.1 step leaves the transition running
    // and the second ends it and sets the clock back to 0.
    item.focusInRunning = 1;
    item.UpdateTime(0.1f);
    EXPECT_TRUE(item.focusInRunning);
    EXPECT_FLOAT_EQ(item.focusTransitionClock, 0.1f);
    item.UpdateTime(0.1f);
    EXPECT_FALSE(item.focusInRunning);
    EXPECT_EQ(item.focusTransitionClock, 0.0f);

    // Parent and child get the same fade. The first update takes 0.1 from both; the second uses up
    // the parent's remaining 0.1 and returns false before reaching the child, which therefore
    // keeps its 0.1.
    item.fadeOutLength = item.fadeOutLeft = 0.2f;
    item.children[0]->fadeOutLength = item.children[0]->fadeOutLeft = 0.2f;
    EXPECT_TRUE(item.UpdateTime(0.1f));
    EXPECT_FLOAT_EQ(item.children[0]->fadeOutLeft, 0.1f) << "the subtree is updated";
    EXPECT_FALSE(item.UpdateTime(0.15f)) << "the fade-out ended";
    EXPECT_FLOAT_EQ(item.children[0]->fadeOutLeft, 0.1f) << "nothing more of the item is updated";
}

}  // namespace
