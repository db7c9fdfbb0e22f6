// The menus' input layer driven by scripted mouse and pad frames: stick
// timing, focus moves past disabled items, arcs, drags and drops, hover
// focus, text links and the menu mouse masks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/testGameApp.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testPacks.h"

namespace {


class LinkApp : public CTestGameApp {
public:
    std::vector<CRichTextLink> opened;
    void OpenNamedLink(const CRichTextLink* link) override { opened.push_back(*link); }
};

std::vector<std::pair<std::string, std::string>> g_drops;
void recordDrop(const char* source, const char* target) { g_drops.emplace_back(source, target); }

class GameUi : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
        resetGraphics(1920, 1080, 0, 0);
    }
    void TearDown() override {
        Reset();
        clearMaterialCache();
        clearTextureCache();
        unmountAllPacks();
        resetGraphicsForTest();
        renderer::shutdown();
    }

    void Reset() {
        menuRoots().clear();
        owned.clear();
        menuRecordsResetForTest();
        recordScriptReset();
        menuItemsResetForTest();
        consoleCancelAll();
        symTableReset();
        floatSymResetForTest();
        menuServicesResetForTest();
        menuFocusReset();
        menusPendingResetForTest();
        gameUiResetForTest();
        padsResetForTest();
        setNetConnectionState(false, false);
        setNetLocalPlayerIndex(0);
        setCurrentBinding(0);
        clearTextLinks();
        clearConsoleReports();
        g_drops.clear();
    }

    void Load(const std::string& records) {
        clearConsoleReports();
        test_packs::Members members = menu_records::members(records);
        ASSERT_FALSE(members[0].second.empty());
        ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
    }

    CMenuItem* Root(const char* name) {
        owned.emplace_back(new CMenuItem(nullptr, name, 0, 0, 0));
        menuRoots().push_back(owned.back().get());
        return owned.back().get();
    }

    // The boot script's navigation values.
    static void BootValues() {
        gameUi().directionThreshold = 20000;
        gameUi().directionDelay = 0.2f;
        gameUi().directionRepeat = 0.1f;
    }

    // One pad frame of the local slot: sticks and the buttons held now and
    // in the frame before.
    static void Pad(int16_t lx, int16_t ly, uint32_t now = 0, uint32_t before = 0) {
        setPadThumbs(0, lx, ly, 0, 0);
        setPadButtons(0, now, before);
    }
    static uint32_t Bit(int button) { return 1u << button; }

    // One mouse frame: the position, then the button changes, then the UI
    // update; the frame's changes are cleared afterwards as the frame does.
    static void Mouse(int x, int y, std::vector<std::pair<int, bool>> changes = {}) {
        setMenuMouseX(x);
        setMenuMouseY(y);
        for (const auto& c : changes) setMenuMouseButton(c.first, c.second ? 1 : 0);
        gameUiUpdate(1.0f / 60.0f);
        clearMenuMouseEdges();
    }

    // C1..Cn as roots.
    std::vector<CMenuItem*> Roots(int n) {
        std::vector<CMenuItem*> out;
        for (int i = 1; i <= n; ++i) out.push_back(Root(("C" + std::to_string(i)).c_str()));
        return out;
    }

    std::vector<std::unique_ptr<CMenuItem>> owned;
};

// A chain of n items C1..Cn: Ci has focus id i and its neighbour in the
// direction is i + 1 (the last one's is 1).
std::string chain(int n, const char* direction) {
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "add MenuObject\nset Name C" + std::to_string(i) + " Focus " + std::to_string(i) + " " +
                direction + " " + std::to_string(i == n ? 1 : i + 1) + "\n";
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// The stick

TEST_F(GameUi, StickHeldRightStepsFirstThenAfterTheDelayThenEveryRepeat) {
    struct Case {
        const char* name;
        const char* delayMod;          // "stickInputDelayMod", null = none
        std::vector<int> stepFrames;   // frames (from 1) in which the focus moved
    };
    // Frames of 1/16 s: the delay 0.2 passes after 4 frames, the repeat 0.1
    // after 2, an extra 0.5 after 8.
    const Case cases[] = {
        {"plain", nullptr, {1, 5, 7, 9, 11, 13, 15}},
        {"delay mod added once", "0.5", {8, 12, 14, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_NO_FATAL_FAILURE(Load(chain(8, "FocusRight")));
        Roots(8);
        BootValues();
        setInputUsingMouseKeyboard(false);
        if (c.delayMod) symSet("stickInputDelayMod", c.delayMod);
        ASSERT_TRUE(setFocusId(1));
        std::vector<int> steps;
        int last = getFocusId();
        for (int frame = 1; frame <= 16; ++frame) {
            Pad(30000, 0);
            gameUiUpdate(0.0625f);
            if (getFocusId() != last) steps.push_back(frame);
            last = getFocusId();
            if (c.delayMod && frame == 8) {
                std::string mod;
                symGet("stickInputDelayMod", mod);
                EXPECT_EQ(mod, "0.0") << "reset once the wait has passed";
            }
        }
        EXPECT_EQ(steps, c.stepFrames);
    }
}

TEST_F(GameUi, StickWithinTheThresholdDoesNotStepAndRestartsTheTiming) {
    ASSERT_NO_FATAL_FAILURE(Load(chain(3, "FocusRight")));
    Roots(3);
    BootValues();
    setInputUsingMouseKeyboard(false);
    ASSERT_TRUE(setFocusId(1));
    Pad(20000, 0);
    gameUiUpdate(0.0625f);
    EXPECT_EQ(getFocusId(), 1) << "20000 is not beyond the threshold";
    Pad(20001, 0);
    gameUiUpdate(0.0625f);
    EXPECT_EQ(getFocusId(), 2);
    Pad(0, 0);
    gameUiUpdate(0.0625f);
    Pad(-30000, 0);
    gameUiUpdate(0.0625f);
    EXPECT_EQ(getFocusId(), 2) << "no left neighbour: FocusLeft -1 is refused";
}

// ---------------------------------------------------------------------------
// Focus moves

TEST_F(GameUi, DPadAndTabSkipItemsThatCannotTakeTheFocusAndALoopOfThemEndsWithTheFocusRestored) {
    // Items 2 .. 4 of a column of five are put out of reach one way each;
    // the hidden ones are what a player cannot see, so the focus must not
    // rest on them any more than on a disabled one.
    using Block = void (*)(CMenuItem*);
    struct Case {
        const char* name;
        Block       block;
    };
    const Case cases[] = {
        {"disabled", [](CMenuItem* item) { item->disabled = 1; }},
        {"hidden", [](CMenuItem* item) { item->hidden = 1; }},
        {"hidden by its symbol", [](CMenuItem* item) {
             item->HiddenCheckBySymbol = nameHash("HideRow");
             symSet("HideRow", "1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_NO_FATAL_FAILURE(Load(chain(5, "FocusDown")));
        const std::vector<CMenuItem*> column = Roots(5);
        setInputUsingMouseKeyboard(false);
        for (int i : {1, 2, 3}) c.block(column[i]);

        ASSERT_TRUE(setFocusId(1));
        Pad(0, 0, Bit(6), 0);   // DPadDown went down
        gameUiUpdate(0.0625f);
        EXPECT_EQ(getFocusId(), 5) << "three items skipped in one press";

        // Tab with the default keyboard control steps the same chain.
        ASSERT_TRUE(setFocusId(1));
        column[0]->DefaultKeyboardControl = 1;
        column[0]->CommandFocusDown = {"gameui focusID 2"};
        for (int i : {1, 2, 3}) column[i]->CommandTabCycle = "gameui focusID " + std::to_string(i + 2);
        tabCycle(column[0], false);
        EXPECT_EQ(getFocusId(), 5) << "Tab passes over them too";

        // 2 .. 5 out of reach and 5 leading back to 2: a loop that never
        // reaches an item that takes the focus.
        c.block(column[4]);
        column[4]->FocusDown = 2;
        ASSERT_TRUE(setFocusId(1));
        Pad(0, 0, Bit(6), 0);
        gameUiUpdate(0.0625f);
        EXPECT_EQ(getFocusId(), 1) << "the endless walk stops and the starting focus comes back";
    }
}

// ---------------------------------------------------------------------------
// Arcs

TEST_F(GameUi, ArcSelectsTheTargetOfTheHeadingAndTriesNeighboursOnTheReportedSide) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Ring FocusRadedaArcStart 0 FocusRadedaArcSizes \"120 120 120\" "
        "FocusRadedaTargetIDs \"11 12 Third\" Focus 10\n"
        "add MenuObject\nset Name First Focus 11\n"
        "add MenuObject\nset Name Second Focus 12\n"
        "add MenuObject\nset Name Third Focus 13\n"));
    CMenuItem* ring = Root("Ring");
    const std::vector<CMenuItem*> targets = {Root("First"), Root("Second"), Root("Third")};
    ASSERT_EQ(ring->FocusRadedaArcSizes.size(), 3u);
    struct Case {
        const char* name;
        std::vector<int> disabled;   // ids
        float heading;
        bool found;
        int id;
    };
    const Case cases[] = {
        {"first arc", {}, 30.0f, true, 11},
        {"second arc at 200", {}, 200.0f, true, 12},
        {"third by name", {}, 300.0f, true, 13},
        {"upper side tries the third first", {12}, 200.0f, true, 13},
        {"then the first", {12, 13}, 200.0f, true, 11},
        {"lower side tries the first first", {12}, 150.0f, true, 11},
        {"none enabled", {11, 12, 13}, 200.0f, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (CMenuItem* item : targets) item->disabled = 0;
        for (int id : c.disabled) findMenuItemByFocusId(menuRoots(), id)->disabled = 1;
        int32_t id = -1;
        EXPECT_EQ(ring->FindArcFocusTarget(c.heading, id), c.found);
        if (c.found) { EXPECT_EQ(id, c.id); }
    }
    EXPECT_EQ(ring->FocusRadedaTargetIDs, (std::vector<int32_t>{11, 12, 13})) << "built once, names resolved";

    ASSERT_TRUE(setFocusId(10));
    for (CMenuItem* item : targets) item->disabled = 0;
    EXPECT_TRUE(menuArcFocusStep(ring, 200.0f));
    EXPECT_EQ(getFocusId(), 12);
    EXPECT_EQ(targets[1]->arcFocusOrigin, ring);

    // However many steps a session takes, each one records its origin.
    for (int i = 0; i < 300; ++i) {
        targets[i % 3]->arcFocusOrigin = nullptr;
        ASSERT_TRUE(menuArcFocusStep(ring, 30.0f + 120.0f * static_cast<float>(i % 3)));
        ASSERT_EQ(targets[i % 3]->arcFocusOrigin, ring) << "step " << i;
    }
}

// The ring's menu goes while an item it moved the focus to stays focused:
// the stick must not reach the destroyed ring, whether an arc step or the
// "radedaMaster" setting made the link.
TEST_F(GameUi, UnloadingTheArcMasterMenuLeavesNoOriginBehind) {
    struct Case {
        const char* name;
        const char* link;   // console line making the link; null = an arc step
    };
    const Case cases[] = {
        {"arc step", nullptr},
        {"radedaMaster", "gameui set radedaMaster Second Ring"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_NO_FATAL_FAILURE(Load(
            "add MenuObject\nset Name Ring FocusRadedaArcStart 0 FocusRadedaArcSizes \"120 120 120\" "
            "FocusRadedaTargetIDs \"11 12 13\" Focus 10\n"
            "add MenuObject\nset Name First Focus 11\n"
            "add MenuObject\nset Name Second Focus 12\n"
            "add MenuObject\nset Name Third Focus 13\n"));
        CMenuItem* ring = Root("Ring");
        Root("First");
        CMenuItem* second = Root("Second");
        Root("Third");
        BootValues();
        setInputUsingMouseKeyboard(false);
        ASSERT_TRUE(setFocusId(10));
        if (c.link == nullptr) {
            ASSERT_TRUE(menuArcFocusStep(ring, 200.0f));
        } else {
            consoleExecute(c.link);
            ASSERT_TRUE(setFocusId(12));
        }
        ASSERT_EQ(second->arcFocusOrigin, ring);

        // The ring's menu is unloaded: the list destroys the root.
        ring->menuFileName = "ringMenu.txt";
        for (auto& item : owned)
            if (item.get() == ring) (void)item.release();
        unloadMenu("ringMenu");
        ASSERT_EQ(findMenuItemByName(menuRoots(), "Ring"), nullptr);
        EXPECT_EQ(second->arcFocusOrigin, nullptr);

        // Pad frames with the stick held and let go: the focus stays put.
        for (int16_t x : {30000, 0, 30000, 0}) {
            Pad(x, 0);
            gameUiUpdate(0.0625f);
        }
        EXPECT_EQ(getFocusId(), 12);
    }
}

// ---------------------------------------------------------------------------
// Mouse: drag, drop, hover focus

class GameUiMouse : public GameUi {
protected:
    void SetUpMenu() {
        ASSERT_NO_FATAL_FAILURE(Load(
            "add MenuObject\nset Name Source Focus 1 DragSource Unit CommandPress \"sym set pressed source\"\n"
            "add MenuObject\nset Name Target Focus 2 DragTarget Slot CommandPress \"sym set pressed target\"\n"
            "add MenuObject\nset Name Plain Focus 3 CommandPress \"sym set pressed plain\"\n"
            "add MenuObject\nset Name Field Focus 4 TextEditableMaxLen 12\n"));
        source = Root("Source");
        target = Root("Target");
        plain  = Root("Plain");
        field  = Root("Field");
        for (CMenuItem* item : {source, target, plain, field}) item->MouseInteract = 1;
        setMouseRect(source, 0, 0, 200, 200);
        setMouseRect(target, 300, 0, 500, 200);
        setMouseRect(plain, 600, 0, 800, 200);
        setMouseRect(field, 900, 0, 1100, 200);
        setMenuDropHandler(recordDrop);
        Mouse(1500, 500);   // start over nothing
    }
    // Runs queued lines.
    static void Drain() { for (int i = 0; i < 4; ++i) consoleRunPendingPaused(0.0f); }

    CMenuItem* source = nullptr;
    CMenuItem* target = nullptr;
    CMenuItem* plain  = nullptr;
    CMenuItem* field  = nullptr;
};

TEST_F(GameUiMouse, ADragStartsOnlyBeyondEightPixels) {
    struct Case { int dx, dy; bool drags; };
    const Case cases[] = {{8, 0, false}, {9, 0, true}, {6, 6, true}, {5, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Reset();
        ASSERT_NO_FATAL_FAILURE(SetUpMenu());
        Mouse(50, 50, {{0, false}});
        EXPECT_EQ(menuDragItem(), nullptr);
        Mouse(50 + c.dx, 50 + c.dy);
        EXPECT_EQ(menuDragItem() == source, c.drags);
    }
}

TEST_F(GameUiMouse, DropsReachTheHandlerAsArgumentsAndNeverActivate) {
    struct Case {
        const char* name;
        const char* dragSource;
        bool onTarget;                // else on Plain, which has no drag target
        std::vector<std::pair<std::string, std::string>> drops;
    };
    const Case cases[] = {
        {"on a target", "Unit", true, {{"Unit", "Slot"}}},
        {"peer text kept whole", "Friend.a\"b $x; quit", true, {{"Friend.a\"b $x; quit", "Slot"}}},
        {"no drag target", "Unit", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_NO_FATAL_FAILURE(SetUpMenu());
        source->DragSource = c.dragSource;
        Mouse(50, 50, {{0, false}});
        Mouse(80, 50);
        ASSERT_EQ(menuDragItem(), source);
        const int x = c.onTarget ? 400 : 700;
        Mouse(x, 50);
        Mouse(x, 50, {{0, true}});
        Drain();
        EXPECT_EQ(g_drops, c.drops);
        EXPECT_FALSE(symExists("pressed")) << "a drop is not an activation";
        EXPECT_EQ(menuDragItem(), source) << "the drag item stays for the cooldown";
        for (int i = 0; i < 5; ++i) Mouse(x, 50);
        EXPECT_EQ(menuDragItem(), nullptr);
        EXPECT_FALSE(symExists("quit"));
    }
}

TEST_F(GameUiMouse, AClickActivatesOnRelease) {
    ASSERT_NO_FATAL_FAILURE(SetUpMenu());
    Mouse(700, 50);
    EXPECT_EQ(getFocusId(), 3) << "hover focus";
    Mouse(700, 50, {{0, false}});
    Drain();
    EXPECT_FALSE(symExists("pressed"));
    Mouse(700, 50, {{0, true}});
    Drain();
    EXPECT_EQ(symGetPtr("pressed") ? std::string(symGetPtr("pressed")) : "", "plain");
    EXPECT_EQ(uiSkipFrames(), 3);
}

// The pointer rests on Plain; Tab moves the focus on to Target. The focus
// stays there over the frames that follow until the pointer does something
// on an item.
TEST_F(GameUiMouse, ARestingPointerLeavesTheFocusWhereTabPutIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> moves;   // after Tab, one frame each
        bool clicks;                              // then a left press where it is
        int focus;
    };
    const Case cases[] = {
        {"resting", {{700, 50}, {700, 50}, {700, 50}}, false, 2},
        {"moved on the item", {{700, 50}, {701, 50}}, false, 3},
        {"off and back onto it", {{1500, 500}, {700, 50}}, false, 3},
        {"onto another item", {{50, 50}}, false, 1},
        {"moved off onto no item", {{1500, 500}}, false, -3},
        {"clicked where it rests", {{700, 50}}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_NO_FATAL_FAILURE(SetUpMenu());
        plain->CommandTabCycle = "gameui focusName Target";
        Mouse(700, 50);
        ASSERT_EQ(getFocusId(), 3) << "hover focus";
        onKeyEvent(kKeyTab, false);
        onKeyEvent(kKeyTab, true);
        ASSERT_EQ(getFocusId(), 2) << "Tab";
        for (const auto& m : c.moves) Mouse(m.first, m.second);
        if (c.clicks) Mouse(c.moves.back().first, c.moves.back().second, {{0, false}});
        EXPECT_EQ(getFocusId(), c.focus);
    }
}

// Tab pressed while the pointer rests over no item: the focus it gives
// stays until the pointer moves.
TEST_F(GameUiMouse, APointerRestingOverNoItemLeavesTheFocusWhereTabPutIt) {
    ASSERT_NO_FATAL_FAILURE(SetUpMenu());
    plain->CommandTabCycle = "gameui focusName Target";
    Mouse(700, 50);
    Mouse(1500, 500);
    ASSERT_EQ(getFocusId(), -3) << "the pointer left the item";
    setFocusId(3);
    onKeyEvent(kKeyTab, false);
    onKeyEvent(kKeyTab, true);
    ASSERT_EQ(getFocusId(), 2) << "Tab";
    for (int frame = 0; frame < 3; ++frame) Mouse(1500, 500);
    EXPECT_EQ(getFocusId(), 2) << "resting";
    Mouse(1501, 500);
    EXPECT_EQ(getFocusId(), -3) << "moved";
}

TEST_F(GameUiMouse, OverNoItemOnlyAnEditFieldKeepsTheFocus) {
    struct Case { const char* name; int x; int focusAfter; };
    const Case cases[] = {{"edit field", 1000, 4}, {"ordinary item", 700, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_NO_FATAL_FAILURE(SetUpMenu());
        Mouse(c.x, 50);
        Mouse(1500, 600);
        EXPECT_EQ(getFocusId(), c.focusAfter);
    }
}

TEST_F(GameUiMouse, TextLinkClickOpensTheLinkUnlessAnItemCoversIt) {
    ASSERT_NO_FATAL_FAILURE(SetUpMenu());
    LinkApp app;
    setGameApp(&app);
    struct Case { const char* name; int x, y; int stamp; bool opened; };
    // The link over empty screen, then over Plain drawn later than it.
    const Case cases[] = {{"free", 1500, 500, 0, true}, {"covered", 700, 50, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.opened.clear();
        plain->drawSequence = 5;
        CTextLink link;
        link.Open(12);
        ASSERT_TRUE(link.AddGlyph('a', Vec3{float(c.x - 10), float(c.y - 10), 0}, Vec3{float(c.x + 10), float(c.y + 10), 0}));
        link.SetKey("k", 1);
        setMenuDrawSequence(c.stamp < 0 ? 1 : 10);
        clearTextLinks();
        closeTextLink(&link, nullptr);
        ASSERT_EQ(getTextLinks().size(), 1u);
        Mouse(c.x, c.y, {{0, false}});
        Mouse(c.x, c.y, {{0, true}});
        ASSERT_EQ(app.opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(app.opened[0].kind, 12);
            EXPECT_EQ(app.opened[0].text, "a");
        }
        for (int i = 0; i < 4; ++i) Mouse(c.x, c.y);
    }
    setGameApp(nullptr);
}

TEST_F(GameUiMouse, ToolTipShowsAfterItsDelayAndIsPublished) {
    ASSERT_NO_FATAL_FAILURE(SetUpMenu());
    plain->ToolTip = "Hello";
    plain->ToolTipDelayTime = 0.05f;
    Mouse(700, 50);
    EXPECT_TRUE(toolTipState().text.empty());
    EXPECT_TRUE(toolTipState().itemHasLists);
    for (int i = 0; i < 4; ++i) Mouse(700, 50);
    EXPECT_EQ(toolTipState().text, "Hello");
    EXPECT_EQ(activeToolTipText(), "Hello");
    EXPECT_EQ(std::string(symGetPtr("ActiveToolTip")), "Hello");
    Mouse(1500, 500);
    EXPECT_TRUE(toolTipState().text.empty());
    EXPECT_FALSE(toolTipState().itemHasLists);
}

// A slider keeps the drag while the button is held, wherever the pointer
// goes; let go within 15 frames it is a click, later only a drag.
TEST_F(GameUiMouse, TheSliderLatchesTheDragAndAClickNeedsFewerThanFifteenFrames) {
    struct Case {
        const char* name;
        int         heldFrames;   // frames between press and release, pointer over Plain
        const char* pressed;      // "" none
    };
    // The latch counts from the hover frame that set it: hover, press, the
    // held frames, and the release frame sees the count.
    const Case cases[] = {
        {"a quick drag is a click", 3, "slider"},
        {"released at the 14th latched frame: still a click", 12, "slider"},
        {"released at the 15th: a drag only", 13, ""},
        {"a long drag", 30, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_NO_FATAL_FAILURE(SetUpMenu());
        setMenuDropHandler(nullptr);
        CMenuItem* slider = Root("Slide");
        slider->MouseInteract = 1;
        slider->IsSliderControl = 1;
        slider->Focus = 5;
        slider->CommandPress = {"sym set pressed slider"};
        slider->CommandOnMouseDrag = {"sym set dragged $_MouseRelX"};
        slider->CommandOnMouseDragRun = 1;
        setMouseRect(slider, 0, 300, 200, 340);
        Mouse(100, 320);
        ASSERT_EQ(getFocusId(), 5);
        Mouse(100, 320, {{0, false}});
        for (int i = 0; i < c.heldFrames; ++i) Mouse(700, 50);
        EXPECT_EQ(getFocusId(), 5) << "the held slider keeps the focus off Plain";
        EXPECT_EQ(std::string(symGetPtr("dragged") ? symGetPtr("dragged") : ""), "1.000000")
            << "dragged to its end from outside";
        Mouse(100, 320, {{0, true}});
        Drain();
        EXPECT_EQ(std::string(symGetPtr("pressed") ? symGetPtr("pressed") : ""), c.pressed);
    }
}

// The right button's release runs the press-alt lines of the focused item
// under the pointer, or of the item its redirect names.
TEST_F(GameUiMouse, TheRightButtonRunsThePressAltLines) {
    struct Case {
        const char* name;
        const char* redirect;
        bool        pressAndReleaseInOneFrame;
        const char* alt;
    };
    const Case cases[] = {
        {"release after a press", "", false, "plain"},
        {"press and release in one frame", "", true, "plain"},
        {"redirected", "Target", false, "target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_NO_FATAL_FAILURE(SetUpMenu());
        plain->CommandPressAlt = {"sym set alt plain"};
        target->CommandPressAlt = {"sym set alt target"};
        plain->CommandRedirect = c.redirect;
        Mouse(700, 50);
        if (c.pressAndReleaseInOneFrame) {
            Mouse(700, 50, {{2, false}, {2, true}});
        } else {
            Mouse(700, 50, {{2, false}});
            Drain();
            EXPECT_FALSE(symExists("alt")) << "not on the press";
            Mouse(700, 50, {{2, true}});
        }
        Drain();
        EXPECT_EQ(std::string(symGetPtr("alt") ? symGetPtr("alt") : ""), c.alt);
        EXPECT_FALSE(symExists("pressed")) << "the right button presses nothing";
    }
}

// ---------------------------------------------------------------------------
// The mouse masks

TEST(MenuMouseMasks, APressAndReleaseInOneFrameLeaveTheChangedBit) {
    menuServicesResetForTest();
    setMenuMouseButton(0, 0);
    setMenuMouseButton(2, 0);
    setMenuMouseButton(0, 1);
    EXPECT_EQ(mouseButtonsHeld(), 4u);
    EXPECT_EQ(menuMouse().changedButtons, 5u) << "both buttons changed this frame";
    clearMenuMouseEdges();
    EXPECT_EQ(menuMouse().changedButtons, 0u);
    EXPECT_EQ(menuMouse().changesSeen, 5u);
    menuServicesResetForTest();
}
