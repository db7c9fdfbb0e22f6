// The menu item tree: searches over the loaded menus, recursive setters,
// the hidden, disabled and pressed predicates, hit tests in reverse draw
// order, focus passes, command runners, the mouse drag, tool-tip placement,
// animation-script values and the small single-item helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuItemAnim.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/testGameApp.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testPacks.h"

namespace {


// Tests the menu item tree by building small trees from record text and asking the tree functions
// about them. A test usually loads its records, builds items from them by name, either as roots in
// the loaded menus or as free items on the stack, changes fields, symbols or the focus id, and
// then checks results and side effects. Much of the state is global: the roots, symbols, console
// queue, focus id, binding slot and frame counter. The fixture resets most of it around each test,
// and tests that change the frame counter put it back themselves. Records must be loaded before an
// item is built from them.
class MatchApp : public CTestGameApp {
public:
    bool inMatch = false;
    bool running = false;
    bool IsInMatch() const override { return inMatch; }
    bool IsMatchRunning() const override { return running; }
};

// Gives each test an empty menu world on a 1920 by 1080 screen with the null renderer, so items,
// materials and textures can be used without a window.
class MenuTree : public testing::Test {
protected:
    void SetUp() override {
        // Resetting here as well as in TearDown means that a test does not depend on what ran
        // before it in the same process.
        Reset();
        ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
        Screen(1920, 1080);
    }
    void TearDown() override {
        // The items go first, then the material and texture caches, and the renderer last, so that
        // nothing is released after the layer it was made with.
        Reset();
        clearMaterialCache();
        clearTextureCache();
        unmountAllPacks();
        resetGraphicsForTest();
        renderer::shutdown();
    }

    // The screen the menus are drawn on.
    static void Screen(int width, int height) { resetGraphics(width, height, 0, 0); }

    void Reset() {
        // The roots are plain pointers into owned, so the list is emptied before the items are
        // destroyed; the other way round it would hold dangling pointers while their destructors
        // run.
        menuRoots().clear();
        owned.clear();
        menuRecordsResetForTest();
        recordScriptReset();
        menuItemsResetForTest();
        // This and the symbol resets come after the items are destroyed, because unload lines can
        // run on destruction and may touch symbols or the console.
        consoleCancelAll();
        symTableReset();
        floatSymResetForTest();
        menuServicesResetForTest();
        menuFocusReset();
        setNetConnectionState(false, false);
        setNetLocalPlayerIndex(0);
        setCurrentBinding(0);
        clearConsoleReports();
    }

    // The game's template and shared records with these records, loaded
    // as the menu record database.
    void Load(const std::string& records) {
        clearConsoleReports();   // what starting the null renderer reported
        // The first member has to carry text before anything is loaded. An ASSERT only leaves this
        // helper and not the test that called it, which is why the tests wrap Load in
        // ASSERT_NO_FATAL_FAILURE.
        test_packs::Members members = menu_records::members(records);
        ASSERT_FALSE(members[0].second.empty());
        ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
    }

    // A root built from its record and put into the loaded menus.
    CMenuItem* Root(const char* name) {
        // The fixture owns the item and the menu list only borrows it. The order of the Root calls
        // matters: searches visit earlier roots first, and hit tests take later roots as lying on
        // top.
        owned.emplace_back(new CMenuItem(nullptr, name, 0, 0, 0));
        menuRoots().push_back(owned.back().get());
        return owned.back().get();
    }

    // Reads the counters kept by lines such as "floatsym mod got 1 0 100", which add 1 at each
    // run, so the value is the number of times the line ran.
    static float Count(const char* name) {
        float value = 0.0f;
        floatSymGet(name, value);
        return value;
    }

    // A symbol that was never set and one set to empty text both come back as an empty string, so
    // a test that must tell them apart stores a marker first.
    static std::string Sym(const char* name) {
        std::string value;
        symGet(name, value);
        return value;
    }

    // Every item of a subtree, companions included.
    static void All(CMenuItem* item, std::vector<CMenuItem*>& out, bool withCompanions) {
        // Accepting null lets the four companion slots below be passed on without a check, since
        // an item need not have them.
        if (item == nullptr) return;
        out.push_back(item);
        for (CMenuItem* child : item->children) All(child, out, withCompanions);
        // The flag is handed down, so the companions of children and of other companions are
        // gathered too, not just those of the item at the top.
        if (withCompanions)
            for (CMenuItem* sub : {item->focusItem, item->padFocusItem, item->toolTipItem, item->conditionalItem})
                All(sub, out, withCompanions);
    }

    // Owns the roots made by Root. Items stay alive here even when a test empties the menu list,
    // so pointers taken earlier remain usable until Reset.
    std::vector<std::unique_ptr<CMenuItem>> owned;
};

// ---------------------------------------------------------------------------
// Searches

TEST_F(MenuTree, SearchesWalkTheRootsDepthFirstAndSkipCompanions) {
    // Star occurs three times and Tip both as a companion and as a child, so each search has
    // several candidates, and the one returned shows the order of the walk.
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Star Focus 7\n"
        "add MenuObject\nset Name Tip\n"
        "add MenuObject\nset Name Box Focus 7 DrawForToolTip Tip Child \"Star 0 0\"\n"
        "add MenuObject\nset Name Left DrawWhenFocused Tip Child \"Box 0 0\" Child \"Star 1 1\"\n"
        "add MenuObject\nset Name Right Child \"Star 2 2\" Child \"Tip 3 3\"\n"));
    // Left is added before Right and is therefore searched first, with its whole subtree.
    CMenuItem* left  = Root("Left");
    CMenuItem* right = Root("Right");
    CMenuItem* box   = left->children[0];

    EXPECT_EQ(findMenuItemByName(menuRoots(), "Star"), box->children[0]) << "depth first";
    // Left and its child Box both carry a Tip companion and come earlier in the walk, yet the
    // result is the plain child of Right.
    EXPECT_EQ(findMenuItemByName("Tip"), right->children[1]) << "the companions of Left are not searched";
    EXPECT_EQ(findMenuItemByName("star"), nullptr) << "names compare exactly";
    EXPECT_EQ(findMenuItemByName("Right"), right);

    EXPECT_EQ(findNamedChild(box, "Box"), nullptr) << "not the item itself";
    EXPECT_EQ(findNamedChild(left, "Star"), box->children[0]);
    EXPECT_EQ(findNamedChild(right, "Star"), right->children[0]);

    EXPECT_EQ(findMenuItemByFocusId(menuRoots(), 7), box) << "the parent comes before its child";
    EXPECT_EQ(findMenuItemByFocusId(menuRoots(), 99), nullptr);

    std::vector<CMenuItem*> group;
    collectMenuGroup(menuRoots(), "Star", group);
    // The group keeps the order of the walk: the Star inside Box comes before the Star that is a
    // direct child of Left, because Box is the earlier child.
    EXPECT_EQ(group, (std::vector<CMenuItem*>{box->children[0], left->children[1], right->children[0]}));

    // With Left missing from this list the first Star is the one under Right, although the loaded
    // menus still hold both roots.
    const MenuRoots onlyRight = {right};
    EXPECT_EQ(findMenuItemByName(onlyRight, "Star"), right->children[0]) << "the walk takes the list it is given";
}

// Focus is stored as a number, not as an item. The focused item is looked up in the tree when it
// is asked for, so an id that no item carries is accepted and simply gives null.
TEST_F(MenuTree, TheFocusedItemIsTheFirstWithTheFocusId) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Field Focus 3 TextEditableMaxLen 12\n"
        "add MenuObject\nset Name Button Focus 4 CommandPressAlt \"sym set a 1\"\n"
        "add MenuObject\nset Name Label Focus 5\n"
        "add MenuObject\nset Name Form Child \"Field 0 0\" Child \"Button 0 0\" Child \"Label 0 0\"\n"));
    CMenuItem* form = Root("Form");
    struct Case {
        const char* name;
        int         focusId;
        CMenuItem*  focused;
        bool        editable;
    };
    const Case cases[] = {
        {"a text field", 3, form->children[0], true},
        {"a button", 4, form->children[1], false},
        {"no item has the id", 42, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setFocusId(c.focusId));
        EXPECT_EQ(getFocusedMenuItem(), c.focused);
        EXPECT_EQ(isFocusedItemEditable(), c.editable);
    }
    EXPECT_FALSE(setFocusId(-1)) << "-1 is refused";
    // The refused call leaves the id of the last case in place; only resetFocusId brings it back
    // to -1.
    EXPECT_EQ(getFocusId(), 42);
    resetFocusId();
    EXPECT_EQ(getFocusId(), -1);
    EXPECT_EQ(getFocusedMenuItem(), nullptr) << "the root's Focus is -1 too, but it never holds the focus";
    // Items without a Focus setting hold -1, the same number that stands for no focus. The search
    // has to turn -1 away itself, or it would return the first such item.
    EXPECT_EQ(findMenuItemByFocusId(menuRoots(), -1), nullptr);

    // The conditions ask the same tree.
    ASSERT_TRUE(setFocusId(3));
    // The marker shows whether the line ran. Field has id 3 and is in the tree, so noFocus is
    // false and the marker stays.
    symSet("seen", "x");
    consoleExecute("if noFocus runNow sym set seen none");
    EXPECT_EQ(Sym("seen"), "x");
    // The focus id is still 3, but no item in the now empty list carries it, so noFocus becomes
    // true. The condition asks for an item, not for an id.
    menuRoots().clear();
    consoleExecute("if noFocus runNow sym set seen none");
    EXPECT_EQ(Sym("seen"), "none");

    // The items outlive the cleared list because the fixture owns them. An alternative press
    // command alone is enough to count as having press commands.
    EXPECT_TRUE(menuItemHasPressCommands(form->children[1]));
    EXPECT_FALSE(menuItemHasPressCommands(form->children[2]));
}

// ---------------------------------------------------------------------------
// Recursive setters

TEST_F(MenuTree, SettersReachTheSubtreeAndTheFadesTheCompanionsToo) {
    // Companions appear at several depths: Glow hangs on Twig and twice on Tree, and Glow and Tip
    // have a child of their own. A setter that followed only the top item's companions would miss
    // some of them.
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Leaf\n"
        "add MenuObject\nset Name Glow Child \"Leaf 0 0\"\n"
        "add MenuObject\nset Name Tip Child \"Leaf 0 0\"\n"
        "add MenuObject\nset Name Cond\n"
        "add MenuObject\nset Name Twig DrawWhenFocused Glow Child \"Leaf 0 0\" Child \"Leaf 0 0\"\n"
        "add MenuObject\nset Name Tree DrawWhenFocused Glow DrawWhenFocusedPad Glow DrawForToolTip Tip "
        "DrawOnConditional Cond Child \"Twig 0 0\" Child \"Leaf 0 0\"\n"));
    CMenuItem* tree = Root("Tree");
    std::vector<CMenuItem*> subtree, everything;
    All(tree, subtree, false);
    All(tree, everything, true);
    // The subtree is Tree, Twig and three Leaf items. The companions add 2 for the Glow on Twig, 2
    // each for both Glows and the Tip on Tree, and 1 for Cond, which makes 5 + 9 = 14.
    ASSERT_EQ(subtree.size(), 5u);
    ASSERT_EQ(everything.size(), 14u);

    setHiddenTree(tree, true);
    setMouseDisabledTree(tree, true);
    for (CMenuItem* item : everything) {
        // The hidden and mouse-disabled flags must stop at the children, so an item reached only
        // as a companion has to remain untouched.
        const bool inSubtree = std::find(subtree.begin(), subtree.end(), item) != subtree.end();
        EXPECT_EQ(item->hidden != 0, inSubtree) << item->Name;
        EXPECT_EQ(item->mouseDisabled != 0, inSubtree) << item->Name;
    }
    setHiddenTree(tree, false);
    for (CMenuItem* item : subtree) EXPECT_FALSE(item->hidden) << item->Name;

    // Each fade setter writes the length and the time left together, so a fade starts from its
    // full length.
    setFadeOutTree(tree, 0.75f);
    setFadeInTree(tree, 0.25f);
    for (CMenuItem* item : everything) {
        EXPECT_EQ(item->fadeOutLength, 0.75f) << item->Name;
        EXPECT_EQ(item->fadeOutLeft, 0.75f) << item->Name;
        EXPECT_EQ(item->fadeInLength, 0.25f) << item->Name;
        EXPECT_EQ(item->fadeInLeft, 0.25f) << item->Name;
    }
}

TEST_F(MenuTree, DisablingAndTheMouseRectangle) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Leaf DisabledAlphaTimeInPreWait 0.4 MouseInteractZoneExpand \"-2 -4 6 8\"\n"
        "add MenuObject\nset Name Panel Child \"Leaf 0 0\" Child \"Leaf 0 0\"\n"));
    CMenuItem* panel = Root("Panel");
    CMenuItem* leaf  = panel->children[1];

    // A fade caught halfway: the steps below tell whether a call lets it go on or cuts it short.
    leaf->disabledFadeTimer = 0.3f;
    setDisabledTree(panel, true, false);
    EXPECT_TRUE(leaf->disabled);
    EXPECT_EQ(leaf->disabledFadeTimer, 0.3f) << "not immediate: the fade goes on";
    // The leaf is already disabled, so this call changes no flag. It shows that the immediate
    // argument is obeyed before or apart from any test for a change.
    setDisabled(leaf, true, true);
    EXPECT_EQ(leaf->disabledFadeTimer, 0.0f) << "immediate ends the fade even without a change";
    // Set to zero so that a restart of the wait can be seen; its full length is the 0.4 from the
    // record.
    leaf->enableWaitLeft = 0.0f;
    setDisabledTree(panel, false, false);
    EXPECT_FALSE(leaf->disabled);
    EXPECT_EQ(leaf->enableWaitLeft, 0.4f) << "enabling restarts the pre-wait";
    leaf->enableWaitLeft = 0.0f;
    setDisabled(leaf, false, false);
    EXPECT_EQ(leaf->enableWaitLeft, 0.0f) << "no change, no restart";

    // The item was built on the full-size screen, so a halved expansion shows that the scale is
    // applied when the rectangle is set. The expansion -2 -4 6 8 becomes -1 -2 3 4, which turns
    // 100 200 300 400 into 99 198 303 404.
    Screen(960, 540);   // half the canvas
    setMouseRect(leaf, 100, 200, 300, 400);
    EXPECT_EQ(std::vector<float>(leaf->mouseRect, leaf->mouseRect + 4), (std::vector<float>{99, 198, 303, 404}));
    // A reset leaves an empty rectangle at the origin with the item's expansion still added. The
    // leaf therefore keeps -1 -2 3 4, while the panel, which has no expansion, gets zeros.
    resetMouseRectTree(panel);
    EXPECT_EQ(std::vector<float>(leaf->mouseRect, leaf->mouseRect + 4), (std::vector<float>{-1, -2, 3, 4}));
    EXPECT_EQ(std::vector<float>(panel->mouseRect, panel->mouseRect + 4), (std::vector<float>{0, 0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Predicates

TEST_F(MenuTree, HiddenRulesInTheirOrder) {
    // One record for each rule, so a case sees its own rule alone. Where a check compares with a
    // number or text, the character after the symbol name picks the comparison: < and > for
    // numbers, = and ! for text.
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Flag Hidden 1\n"
        "add MenuObject\nset Name Local HiddenCheckByLocalPlayerIndex 1\n"
        "add MenuObject\nset Name LocalInv HiddenCheckByLocalPlayerIndexInv 0\n"
        "add MenuObject\nset Name BySym HiddenCheckBySymbol Shown\n"
        "add MenuObject\nset Name BySym2 HiddenCheckBySymbol2 Shown\n"
        "add MenuObject\nset Name Inv HiddenCheckBySymbolInv Shown\n"
        "add MenuObject\nset Name Below HiddenCheckBySymbolValue \"Level<5\"\n"
        "add MenuObject\nset Name Above HiddenCheckBySymbolValue \"Level>5\"\n"
        "add MenuObject\nset Name Equal HiddenCheckBySymbolValue \"Mode=ranked\"\n"
        "add MenuObject\nset Name Differs HiddenCheckBySymbolValue \"Mode!ranked\"\n"
        "add MenuObject\nset Name Active RenderCB_Flags /activeGame\n"
        "add MenuObject\nset Name InGame RenderCB_Flags /inGameOnly\n"
        "add MenuObject\nset Name Offline RenderCB_Flags /noGSSConnectionOnly\n"
        "add MenuObject\nset Name Kid HideUnlessParentFocused 1\n"
        "add MenuObject\nset Name Host Child \"Kid 0 0\"\n"));
    // The setup functions below hold a reference to this object, so it has to live as long as the
    // table.
    MatchApp app;
    struct Case {
        const char*           name;
        const char*           record;
        std::function<void()> setup;
        bool                  hidden;
    };
    const auto none = [] {};
    // A missing symbol does not hide in any of the symbol rules, not even in the inverse or the
    // differs check. Symbol truth goes by number: "3" is true, while "yes1" is not.
    const Case cases[] = {
        {"the hidden flag", "Flag", none, true},
        {"another local player", "Local", none, true},
        {"this local player", "Local", [] { setNetLocalPlayerIndex(1); }, false},
        {"inverse check on this player", "LocalInv", none, true},
        {"inverse check on another player", "LocalInv", [] { setNetLocalPlayerIndex(2); }, false},
        {"symbol true", "BySym", [] { symSet("Shown", "1"); }, true},
        {"symbol false", "BySym", [] { symSet("Shown", "0"); }, false},
        {"symbol missing", "BySym", none, false},
        {"second symbol true", "BySym2", [] { symSet("Shown", "yes1"); }, false},
        {"second symbol numeric", "BySym2", [] { symSet("Shown", "3"); }, true},
        {"inverse symbol missing does not hide", "Inv", none, false},
        {"inverse symbol false", "Inv", [] { symSet("Shown", "0"); }, true},
        {"inverse symbol true", "Inv", [] { symSet("Shown", "1"); }, false},
        {"below 5 while 3", "Below", [] { symSetInt("Level", 3); }, true},
        {"below 5 while 5", "Below", [] { symSetInt("Level", 5); }, false},
        {"below 5 while negative", "Below", [] { symSetInt("Level", -20); }, true},
        {"below 5 with the symbol missing", "Below", none, false},
        {"above 5 while 6", "Above", [] { symSetInt("Level", 6); }, true},
        {"above 5 while 5", "Above", [] { symSetInt("Level", 5); }, false},
        {"equal text", "Equal", [] { symSet("Mode", "ranked"); }, true},
        {"other text", "Equal", [] { symSet("Mode", "casual"); }, false},
        {"differs from text", "Differs", [] { symSet("Mode", "casual"); }, true},
        {"differs with the symbol missing", "Differs", none, false},
        {"active game without a match", "Active", none, true},
        {"active game while the match runs", "Active", [&app] { app.running = true; }, false},
        {"in game only outside a match", "InGame", none, true},
        {"in game only in a match", "InGame", [&app] { app.inMatch = true; }, false},
        {"offline only while connected", "Offline", [] { setNetConnectionState(true, false); }, true},
        {"offline only without a connection", "Offline", none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Symbols, player index, connection and match flags are shared by the cases, so each
        // starts from the same state: player 0, no connection, no match.
        symTableReset();
        setNetLocalPlayerIndex(0);
        setNetConnectionState(false, false);
        app.inMatch = false;
        app.running = false;
        CMenuItem item(nullptr, c.record, 0, 0, 0);
        // The setup runs after the item is built, which shows that the rules read the symbols and
        // match state when asked and not once at construction.
        c.setup();
        EXPECT_EQ(isItemHidden(&item), c.hidden);
    }

    // The value check reads at most 31 characters of the symbol.
    {
        symTableReset();
        CMenuItem item(nullptr, "Equal", 0, 0, 0);
        // The symbol holds 36 characters and the compared text is its first 31. They are equal
        // only because the symbol is cut before the comparison.
        symSet("Mode", (std::string(31, 'r') + "anked").c_str());
        item.valueCheckText = std::string(31, 'r');
        EXPECT_TRUE(isItemHidden(&item));
    }

    CMenuItem host(nullptr, "Host", 0, 0, 0);
    EXPECT_TRUE(isItemHidden(host.children[0])) << "the parent is not focused";
    // The child looks at its parent's shownFocused flag, so setting that is enough; no focus id or
    // focus pass is involved.
    host.shownFocused = 1;
    EXPECT_FALSE(isItemHidden(host.children[0]));
}

// Disabling treats a missing symbol differently from hiding: with DisabledSym an unset symbol
// disables the item, so it stays locked until the symbol is set to false. With DisabledSymInv an
// unset symbol leaves it enabled.
TEST_F(MenuTree, DisabledAndPressed) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name BySym DisabledSym Locked\n"
        "add MenuObject\nset Name ByInv DisabledSymInv Open\n"
        "add MenuObject\nset Name Flag Disabled 1\n"
        "add MenuObject\nset Name Echo DisplayAsPressedIfParentPressed 1\n"
        "add MenuObject\nset Name Plain\n"
        "add MenuObject\nset Name Button CoordsPressed \"0 32 64 32\" Child \"Echo 0 0\" Child \"Plain 0 0\"\n"));
    struct Case {
        const char* name;
        const char* record;
        const char* symbol;
        const char* value;     // null: the symbol is missing
        bool        disabled;
    };
    const Case cases[] = {
        {"missing symbol disables", "BySym", "Locked", nullptr, true},
        {"true symbol disables", "BySym", "Locked", "1", true},
        {"false symbol", "BySym", "Locked", "0", false},
        {"inverse missing symbol", "ByInv", "Open", nullptr, false},
        {"inverse false symbol", "ByInv", "Open", "0", true},
        {"inverse true symbol", "ByInv", "Open", "1", false},
        {"the flag", "Flag", "x", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        symTableReset();
        if (c.value != nullptr) symSet(c.symbol, c.value);
        CMenuItem item(nullptr, c.record, 0, 0, 0);
        EXPECT_EQ(isItemDisabled(&item), c.disabled);
    }

    CMenuItem button(nullptr, "Button", 0, 0, 0);
    CMenuItem* echo  = button.children[0];
    CMenuItem* plain = button.children[1];
    // A press counts in its own frame and the one after it: stamped 99, the button is pressed in
    // frame 100 and no longer in 101.
    frameCounter = 100;
    button.lastPressFrame = 99;
    EXPECT_TRUE(isItemPressed(&button)) << "pressed last frame still counts";
    EXPECT_TRUE(isItemPressed(echo)) << "shown pressed with its parent";
    EXPECT_FALSE(isItemPressed(plain));
    frameCounter = 101;
    EXPECT_FALSE(isItemPressed(&button));
    EXPECT_FALSE(isItemPressed(echo));
    // The stamp is from the current frame, but Echo has no CoordsPressed, and without that an
    // item's own press does not show. Its parent's press is two frames old by now.
    echo->lastPressFrame = 101;
    EXPECT_FALSE(isItemPressed(echo)) << "no pressed rectangle of its own";
    // The counter is global and the fixture does not reset it, so it is put back here for the
    // tests that follow.
    frameCounter = 0;
}

// ---------------------------------------------------------------------------
// Hit tests

TEST_F(MenuTree, HitTestsGoInReverseDrawOrder) {
    // With FirstDrawnChildren 2 the drawing order is child 0, child 1, the item itself, child 2,
    // child 3. The hit test has to go through it backwards, so that what is drawn last is hit
    // first.
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Cell MouseInteract 1\n"
        "add MenuObject\nset Name Stack MouseInteract 1 FirstDrawnChildren 2 "
        "Child \"Cell 0 0\" Child \"Cell 0 0\" Child \"Cell 0 0\" Child \"Cell 0 0\"\n"));
    CMenuItem* stack = Root("Stack");
    std::vector<CMenuItem*> all;
    All(stack, all, false);
    // All five share one rectangle, so position cannot decide and only the order is left to tell
    // them apart.
    for (CMenuItem* item : all) setMouseRect(item, 0, 0, 100, 100);
    CMenuItem* const c[4] = {stack->children[0], stack->children[1], stack->children[2], stack->children[3]};

    // Each step takes the last hit out of the way; the next hit shows the order.
    struct Step {
        const char* name;
        CMenuItem*  expected;
        CMenuItem*  remove;
    };
    // The steps build on each other: an item taken out stays out, so they cannot be reordered or
    // run alone.
    const Step steps[] = {
        {"the last child first", c[3], c[3]},
        {"then the child before it", c[2], c[2]},
        {"then the item", stack, stack},
        {"then the children drawn before it, from the last", c[1], c[1]},
        {"child 0 last", c[0], c[0]},
        {"nothing", nullptr, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        MenuHit hit;
        EXPECT_EQ(hitTestItem(stack, 50, 50, hit), s.expected);
        EXPECT_EQ(hit.item, s.expected);
        // The parent is taken out by mouseDisabled and not by hidden, because a hidden item hides
        // its subtree and children 0 and 1 could then no longer be hit.
        if (s.remove == stack)
            stack->mouseDisabled = 1;
        else if (s.remove != nullptr)
            s.remove->hidden = 1;
    }
}

// The two panels overlap between 50 and 100, and the wheel root covers both. Each skip case takes
// the upper cell out at 60, 60 and expects the lower one to answer instead.
TEST_F(MenuTree, WhatAHitTestSkips) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Cell MouseInteract 1\n"
        "add MenuObject\nset Name Wheel MouseInteract 1 WheelZone 1\n"
        "add MenuObject\nset Name Panel Child \"Cell 0 0\"\n"));
    CMenuItem* lower = Root("Panel");
    CMenuItem* upper = Root("Panel");
    CMenuItem* wheel = Root("Wheel");
    setMouseRect(lower->children[0], 0, 0, 100, 100);
    setMouseRect(upper->children[0], 50, 50, 150, 150);
    setMouseRect(wheel, 0, 0, 200, 200);
    struct Case {
        const char*           name;
        float                 x, y;
        std::function<void()> setup;
        CMenuItem*            expected;
    };
    const auto none = [] {};
    // At 100, 20 the point lies on the lower cell's right edge and above the upper cell, so
    // nothing is hit although the wheel zone covers it. Disabling by symbol needs no symbol value,
    // since a missing one already disables.
    const Case cases[] = {
        {"the later root lies on top", 60, 60, none, upper->children[0]},
        {"outside the upper one", 10, 10, none, lower->children[0]},
        {"right and bottom edges are outside", 100, 20, none, nullptr},
        {"a hidden parent hides its subtree", 60, 60, [&] { upper->hidden = 1; }, lower->children[0]},
        {"disabled", 60, 60, [&] { upper->children[0]->disabled = 1; }, lower->children[0]},
        {"disabled by symbol", 60, 60, [&] { upper->children[0]->DisabledSym = nameHash("Locked"); },
         lower->children[0]},
        {"mouse disabled", 60, 60, [&] { upper->children[0]->mouseDisabled = 1; }, lower->children[0]},
        {"not mouse interactive", 60, 60, [&] { upper->children[0]->MouseInteract = 0; }, lower->children[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes whatever the case before switched off. The symbol hash is cleared as well,
        // because it would go on disabling the cell with the disabled flag at 0.
        for (CMenuItem* item : {lower, upper, upper->children[0]}) {
            item->hidden = item->disabled = item->mouseDisabled = 0;
            item->DisabledSym = 0;
        }
        upper->children[0]->MouseInteract = 1;
        c.setup();
        MenuHit hit;
        EXPECT_EQ(hitTestMenus(menuRoots(), c.x, c.y, hit), c.expected);
    }

    EXPECT_EQ(hitTestMenuWheelZones(menuRoots(), 10, 10), wheel) << "a wheel zone only answers the wheel test";
    // The wheel test looks only inside the item it is given, and the lower panel has a mouse cell
    // under this point but no wheel zone.
    EXPECT_EQ(hitTestWheelZone(lower, 10, 10), nullptr);
    wheel->hidden = 1;
    EXPECT_EQ(hitTestMenuWheelZones(menuRoots(), 10, 10), nullptr);
}

// The insets shrink the rectangle before the position is taken. With 20 and 80 off a width from
// 100 to 300 the range is 120 to 220, so x = 170 gives 50 / 100 = 0.5; y = 250 in 210 to 310 gives
// 0.4. A range that is empty or turned inside out yields 0 instead of a division by zero.
TEST_F(MenuTree, RelativeMousePositions) {
    CMenuItem item(nullptr, "", 0, 0, 0);
    struct Case {
        const char* name;
        float       rect[4];
        Vec4        insets;    // left, right, top, bottom
        float       x, y;
        float       u, v;
    };
    const Case cases[] = {
        {"centre", {100, 200, 300, 400}, {0, 0, 0, 0}, 200, 300, 0.5f, 0.5f},
        {"clamped low and high", {100, 200, 300, 400}, {0, 0, 0, 0}, 50, 450, 0.0f, 1.0f},
        {"insets", {100, 200, 300, 400}, {20, 80, 10, 90}, 170, 250, 0.5f, 0.4f},
        {"zero width", {100, 200, 100, 400}, {0, 0, 0, 0}, 100, 300, 0.0f, 0.5f},
        {"zero height", {100, 200, 300, 200}, {0, 0, 0, 0}, 200, 200, 0.5f, 0.0f},
        {"insets eat the width", {100, 200, 300, 400}, {150, 50, 0, 0}, 260, 300, 0.0f, 0.5f},
        {"insets wider than the rectangle", {100, 200, 300, 400}, {0, 0, 300, 0}, 200, 300, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::copy(c.rect, c.rect + 4, item.mouseRect);
        item.MouseZoneInsetsForRel = c.insets;
        // Both start outside the range 0 to 1, so an output that is never written shows up.
        float u = -1, v = -1;
        relativeMousePos(&item, c.x, c.y, u, v);
        EXPECT_FLOAT_EQ(u, c.u);
        EXPECT_FLOAT_EQ(v, c.v);
        EXPECT_FALSE(std::isnan(u) || std::isnan(v));
    }
    // The grab offset turns a relative position back into pixels of the whole rectangle: 0.25 x
    // 200 = 50 and 0.75 x 200 = 150. The insets of the last case are still set on the item and do
    // not change the result.
    std::copy_n(cases[0].rect, 4, item.mouseRect);
    float dx = 0, dy = 0;
    dragGrabOffset(&item, 0.25f, 0.75f, dx, dy);
    EXPECT_EQ(dx, 50.0f);
    EXPECT_EQ(dy, 150.0f);
}

// ---------------------------------------------------------------------------
// Focus passes

TEST_F(MenuTree, FocusPassesFollowTheFocusId) {
    // Tab exists twice, as a child of Bar and as a root of its own, so the counters show whether
    // each item with the focus id runs its lines. Glow has no focus id and follows its parent.
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Glow DisplayAsFocusedIfParentFocused 1 FocusedTimeIn 0.2 FocusedTimeOut 0.2 "
        "ScaleXFocused 2 ScaleYFocused 2\n"
        "add MenuObject\nset Name Tab Focus 2 FocusedTimeIn 0.5 FocusedTimeOut 0.3 ScaleX 1 ScaleY 1 "
        "ScaleXFocused 1.5 ScaleYFocused 1.5 "
        "CommandGetFocus \"floatsym mod got 1 0 100\" CommandLoseFocus \"floatsym mod lost 1 0 100\" Child \"Glow 0 0\"\n"
        "add MenuObject\nset Name Other Focus 9\n"
        "add MenuObject\nset Name Bar Child \"Tab 0 0\" Child \"Other 0 0\"\n"));
    CMenuItem* first  = Root("Bar");
    CMenuItem* second = Root("Tab");
    CMenuItem* tab    = first->children[0];
    CMenuItem* glow   = tab->children[0];
    // Losing runs over all roots before gaining does, so the lose-focus lines are queued ahead of
    // the get-focus lines even when the two items sit in different roots. The lines are only
    // queued by the passes, hence the console run at the end.
    const auto passes = [] {
        for (CMenuItem* root : menuRoots()) focusLostPass(root);
        for (CMenuItem* root : menuRoots()) focusGainedPass(root);
        consoleRunPending(0.0f);
    };

    EXPECT_FLOAT_EQ(effectiveScale(tab), 1.0f);
    ASSERT_TRUE(setFocusId(2));
    // A slot other than 0, so that the change made by the focus lines can be seen.
    setCurrentBinding(3);
    passes();
    EXPECT_TRUE(tab->shownFocused);
    EXPECT_TRUE(second->shownFocused) << "items that share a focus id are focused together";
    EXPECT_FALSE(first->children[1]->shownFocused);
    EXPECT_EQ(Count("got"), 2.0f);
    EXPECT_EQ(getCurrentBinding(), 0) << "the lines run for slot 0";
    EXPECT_TRUE(tab->focusInRunning);
    EXPECT_TRUE(glow->focusInRunning) << "a child shown focused with its parent starts too";
    EXPECT_TRUE(glow->DisplaysAsFocused());
    // No time has passed since the focus changed, yet the focused scale already applies in full.
    EXPECT_FLOAT_EQ(effectiveScale(tab), 1.5f);
    EXPECT_FLOAT_EQ(effectiveScale(glow), 2.0f) << "its focused scale while shown focused with its parent";

    // The pass compares shownFocused with the focus id, and only a change between them runs lines,
    // so it can be called every frame.
    passes();
    EXPECT_EQ(Count("got"), 2.0f) << "no second get-focus while it stays";

    // A transition caught on its way; losing the focus has to start the clock again from 0.
    tab->focusTransitionClock = 0.4f;
    ASSERT_TRUE(setFocusId(9));
    passes();
    EXPECT_FALSE(tab->shownFocused);
    EXPECT_TRUE(first->children[1]->shownFocused);
    EXPECT_EQ(Count("lost"), 2.0f) << "both items of the id lose it";
    EXPECT_TRUE(tab->focusOutRunning);
    EXPECT_FALSE(tab->focusInRunning);
    EXPECT_EQ(tab->focusTransitionClock, 0.0f);
    EXPECT_TRUE(glow->focusOutRunning);
    EXPECT_FALSE(glow->DisplaysAsFocused());
}

// ---------------------------------------------------------------------------
// Command lists

TEST_F(MenuTree, CommandRunnersQueueOrExecute) {
    // The command lists all write the same symbol with a different word, so one read tells which
    // list ran and whether it has run yet.
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Cmds CommandConditional \"sym set ran cond\" CommandCancel \"sym set ran cancel\" "
        "CommandLeftButton \"sym set ran left\" CommandTopButton \"sym set ran top\" "
        "CommandLoseFocus \"sym set ran lose\" CommandGetFocus \"sym set ran get\" "
        "CommandActivateToolTip \"sym set ran tip\"\n"
        "add MenuObject\nset Name Empty\n"));
    CMenuItem item(nullptr, "Cmds", 0, 0, 0);
    struct Case {
        const char*                     name;
        std::function<void(CMenuItem*)> run;
        // When set, the line waits in the console queue and has no effect until the pending
        // commands are run; otherwise it has taken effect when the runner returns.
        bool                            queued;
        const char*                     ran;
        int                             binding;    // the slot after the run
    };
    const Case cases[] = {
        {"conditional", [](CMenuItem* i) { runConditional(i); }, false, "cond", 3},
        {"cancel", [](CMenuItem* i) { runCancel(i); }, true, "cancel", 3},
        {"left button", [](CMenuItem* i) { runLeftButton(i); }, true, "left", 3},
        {"top button", [](CMenuItem* i) { runTopButton(i); }, true, "top", 3},
        {"lose focus", [](CMenuItem* i) { runLoseFocus(i); }, true, "lose", 0},
        {"get focus", [](CMenuItem* i) { runGetFocus(i, false); }, true, "get", 0},
        {"tool-tip", [](CMenuItem* i) { runToolTipActivate(i, 50); }, true, "tip", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        symSet("ran", "");
        // Starts from slot 3. The focus and tool-tip runners switch to slot 0, while the button
        // and conditional runners keep the slot of the player who acted.
        setCurrentBinding(3);
        c.run(&item);
        EXPECT_EQ(getCurrentBinding(), c.binding);
        // Read before the queue is run: still empty for a queued list, already the word for one
        // executed at once.
        EXPECT_EQ(Sym("ran"), c.queued ? "" : c.ran);
        consoleRunPending(0.0f);
        EXPECT_EQ(Sym("ran"), c.ran);
    }

    CMenuItem empty(nullptr, "Empty", 0, 0, 0);
    runConditional(&empty);
    EXPECT_EQ(Sym("_menucond"), "1") << "an empty conditional list sets the condition";

    // Get focus because the parent got it: only with DoCommandGetFocusOnParentFocus.
    symSet("ran", "");
    // The second argument says that the focus came through the parent. The item's lines are then
    // held back unless its own flag allows them.
    runGetFocus(&item, true);
    consoleRunPending(0.0f);
    EXPECT_EQ(Sym("ran"), "");
    item.DoCommandGetFocusOnParentFocus = 1;
    runGetFocus(&item, true);
    consoleRunPending(0.0f);
    EXPECT_EQ(Sym("ran"), "get");

    // The tool-tip lines run once per stretch of frames.
    struct Tip {
        int  frame;
        bool runs;
    };
    // Lines run only when at least one frame was left out since the last call. Frames 50 to 52
    // follow 49 without a gap and run nothing; 60 comes after 52 and 62 after 60, so both start a
    // new stretch.
    const Tip tips[] = {{50, false}, {51, false}, {52, false}, {60, true}, {62, true}};
    item.lastToolTipFrame = 49;
    for (const Tip& t : tips) {
        SCOPED_TRACE(t.frame);
        symSet("ran", "");
        runToolTipActivate(&item, t.frame);
        consoleRunPending(0.0f);
        EXPECT_EQ(Sym("ran"), t.runs ? "tip" : "");
        // The frame is stored even when nothing ran. Otherwise a tool-tip held for long would look
        // like a new one after its second frame.
        EXPECT_EQ(item.lastToolTipFrame, t.frame);
    }

    // Focus moves run the focus-special lines instead, at once.
    const std::vector<std::string> move = {"sym set moved down"};
    // The result is read without running the queue, which shows that the move happened at once.
    // Once the item has special lines, the given list is not run at all.
    runFocusMoveList(&item, move);
    EXPECT_EQ(Sym("moved"), "down");
    item.CommandFocusSpecial = {"sym set moved special"};
    runFocusMoveList(&item, move);
    EXPECT_EQ(Sym("moved"), "special");
}

TEST_F(MenuTree, MouseDragPublishesTheRelativePosition) {
    // The queued item writes $$ before the symbol names and the immediate one a single $. The
    // doubled form survives the queueing and is read only when the line runs.
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Queued CommandOnMouseDrag \"sym set seen $$_MouseRelX\" "
        "CommandOnMouseDrag \"sym set seenDY $$_MouseRelDY\"\n"
        "add MenuObject\nset Name Now CommandOnMouseDragRun 1 CommandOnMouseDrag \"sym set seen $_MouseRelX\"\n"
        "add MenuObject\nset Name Scroller ScrollbarPos ListScroll RenderCB_YClipConfig \"72 0 0 0\"\n"));
    frameCounter = 77;
    CMenuItem queued(nullptr, "Queued", 0, 0, 0);
    mouseDragItem(&queued, 0.25f, 0.5f, 3.0f, -4.0f);
    // A drag also stamps the item with the current frame, so a dragged item counts as pressed.
    EXPECT_EQ(queued.lastPressFrame, 77u);
    EXPECT_EQ(Sym("seen"), "") << "only queued";
    // Changed between queueing and running: the line picks up 0.75 and not the 0.25 of the drag,
    // so the last value published before the queue runs is the one it sees.
    symSetFloat("_MouseRelX", 0.75f);
    consoleRunPending(0.0f);
    EXPECT_EQ(Sym("seen"), Sym("_MouseRelX")) << "the symbols are read when the queue runs";
    EXPECT_EQ(Sym("seen"), "0.750000");
    EXPECT_EQ(Sym("seenDY"), "-4");
    EXPECT_FLOAT_EQ(symGetFloat("_MouseRelY"), 0.5f);
    EXPECT_EQ(Sym("_MouseRelDX"), "3");

    CMenuItem now(nullptr, "Now", 0, 0, 0);
    mouseDragItem(&now, 1.0f, 0.0f, 0.0f, 2.0f);
    EXPECT_EQ(Sym("seen"), "1.000000") << "executed at once";

    // The scrollbar: value - dy, within [-(extent), 0]; the extent is 72
    // canvas pixels scaled by screen height / 720.
    CMenuItem scroller(nullptr, "Scroller", 0, 0, 0);
    // Taken from the item and not written as a number, since the configured 72 is scaled when the
    // item is built. It must be above 0, or both stops would fall together and the cases would
    // prove nothing.
    const float extent = scroller.RenderCB_YClipConfig[0];
    ASSERT_GT(extent, 0.0f);
    struct Case {
        const char* name;
        float       before, dy, after;
    };
    // Dragging down by 5 moves -10 to -15. Dragging up by 30 would give 20 and is held at 0, and
    // dragging down by 1000 is held at the negative extent.
    const Case cases[] = {
        {"moves", -10.0f, 5.0f, -15.0f},
        {"stops at 0", -10.0f, -30.0f, 0.0f},
        {"stops at the extent", -10.0f, 1000.0f, -extent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        floatSymSet("ListScroll", c.before);
        symSet("_MouseRelX", "untouched");
        mouseDragItem(&scroller, 0.5f, 0.5f, 0.0f, c.dy);
        float value = 1.0f;
        ASSERT_TRUE(floatSymGet("ListScroll", value));
        EXPECT_FLOAT_EQ(value, c.after);
        // The item keeps the same position with the sign turned, as a distance from 0 up to the
        // extent.
        EXPECT_FLOAT_EQ(scroller.RenderCB_YClipConfig[3], -c.after);
        EXPECT_EQ(Sym("_MouseRelX"), "untouched") << "no drag lines, no symbols";
    }
    // With the symbol gone there is no position to move, and the drag must not bring one into
    // being.
    floatSymResetForTest();
    mouseDragItem(&scroller, 0.5f, 0.5f, 0.0f, 5.0f);
    float value = 0.0f;
    EXPECT_FALSE(floatSymGet("ListScroll", value)) << "a missing float symbol is not created";
    frameCounter = 0;
}

// ---------------------------------------------------------------------------
// Tool-tips

TEST_F(MenuTree, LeftRightToolTipsGoToTheSideWithRoom) {
    // The tool-tip goes right when the item's centre is left of the screen's centre, and otherwise
    // left. An item at x = 100, 200 wide, has its centre at 200 of 480, so the tip starts at 100 +
    // 200 + 5 = 305. At x = 600 it starts at 600 - 150 - 5 = 445.
    MenuToolTipPlacement placement;
    parseToolTipPositioning("/mode leftright /size 300 200 /xMargin 10 /yMargin 20 /modeSym TipSide", placement);
    ASSERT_EQ(placement.mode, 1);
    // Parsing alone already sets the side symbol to 0, before anything is placed.
    EXPECT_EQ(Sym("TipSide"), "0");
    // Set after parsing, so the halved sizes show that scaling happens at placement: the tip
    // becomes 150 by 100 with margins of 5 and 10. The largest y is then 540 - 100 - 10 = 430.
    Screen(960, 540);   // sx = sy = 0.5
    struct Case {
        const char* name;
        float       x, w, y;
        float       outX, outY;
        const char* side;
    };
    const Case cases[] = {
        {"left of centre goes right", 100, 200, 100, 305, 100, "0"},
        {"right of centre goes left", 600, 200, 100, 445, 100, "1"},
        {"centre goes left", 380, 200, 100, 225, 100, "1"},
        {"above the top margin", 100, 200, 5, 305, 10, "0"},
        {"below the bottom bound", 100, 200, 500, 305, 430, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the side of the case before, so placeToolTip has to write it again each time,
        // even when it stays the same.
        symSet("TipSide", "x");
        float x = 0, y = 0;
        placeToolTip(placement, c.x, c.w, c.y, x, y);
        EXPECT_FLOAT_EQ(x, c.outX);
        EXPECT_FLOAT_EQ(y, c.outY);
        EXPECT_EQ(Sym("TipSide"), c.side);
    }
    MenuToolTipPlacement plain;
    float x = 0, y = 0;
    placeToolTip(plain, 600, 200, 5, x, y);
    EXPECT_EQ(x, 600.0f) << "mode 0 leaves the place to the item draw";
    EXPECT_EQ(y, 5.0f);
}

// ---------------------------------------------------------------------------
// Animation scripts

TEST_F(MenuTree, AddUIAnimStartsAScriptOnTheNamedItem) {
    // Starting a script goes through the console command with the item name, the script name, the
    // speed and the start time.
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Badge\n"
        "add MenuObject\nset Name Hud Child \"Badge 0 0\"\n"));
    // The first key names an item variable in place of a number, so the loaded key shows whether
    // the script was read with this item at hand.
    test_packs::mountMembers({{"data/animScripts/pulse.txt",
                               "kf time 0 {\n offset .cOffsetX 0 0\n}\nkf time 1 {\n offset 1 2 3\n}\n"}},
                             "anim");
    CMenuItem* hud   = Root("Hud");
    CMenuItem* badge = hud->children[0];
    // Has to be set before the command, because the variable is replaced by its value when the
    // script is read.
    badge->offsetX = 14;
    ASSERT_TRUE(consoleExecute("addUIAnim Badge pulse 2 0.5"));
    ASSERT_EQ(badge->animScripts.size(), 1u);
    EXPECT_EQ(badge->animScripts[0]->speed, 2.0f);
    EXPECT_EQ(badge->animScripts[0]->time, 0.5f);
    // Stops before the key is indexed below, so a script that loaded empty fails the test instead
    // of crashing it.
    ASSERT_FALSE(badge->animScripts[0]->keys.empty());
    ASSERT_FALSE(badge->animScripts[0]->keys[0].vectors.empty());
    EXPECT_EQ(badge->animScripts[0]->keys[0].vectors[0].second.x, 14.0f) << "the script read the item's value";
    EXPECT_TRUE(hud->animScripts.empty());

    EXPECT_FALSE(startMenuItemAnimScript("badge", "pulse", 1.0f, 0.0f)) << "names compare exactly";
    EXPECT_FALSE(startMenuItemAnimScript("Nobody", "pulse", 1.0f, 0.0f));
    EXPECT_FALSE(startMenuItemAnimScript("Badge", "missing", 1.0f, 0.0f));
    // The three refused calls must not leave a half-made script on the item.
    EXPECT_EQ(badge->animScripts.size(), 1u);
}

TEST_F(MenuTree, AnimationVariablesOfAnItem) {
    CMenuItem item(nullptr, "", 0, 0, 0);
    item.offsetX    = 30;
    item.offsetY    = -8;
    item.animScaleX = 1.5f;
    item.animScaleY = 0.5f;
    struct Case {
        const char* name;
        bool        resolved;
        float       value;
    };
    // Only the part from the dot on counts, in any letter case. An offset takes an amount in
    // brackets and adds it: 30 + 12 = 42 and -8 - 2.5 = -10.5, while an open bracket with no
    // number adds nothing. A scale with brackets is not resolved, nor is a name without the dot.
    const Case cases[] = {
        {".cOffsetX", true, 30.0f},
        {".coffsety", true, -8.0f},
        {".cScaleX", true, 1.5f},
        {".CSCALEY", true, 0.5f},
        {"button.cOffsetX(12)", true, 42.0f},
        {"button.cOffsetY(-2.5)", true, -10.5f},
        {"panel.COFFSETX", true, 30.0f},
        {"panel.cOffsetX(", true, 30.0f},
        {"panel.cScaleX(2)", false, 0.0f},
        {"cOffsetX", false, 0.0f},
        {"", false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value no case expects, so a call that reports success without writing the output
        // fails.
        float out = -999.0f;
        EXPECT_EQ(menuItemAnimVar(&item, c.name, out), c.resolved);
        if (c.resolved) {
            EXPECT_FLOAT_EQ(out, c.value);
        }
    }
}

// ---------------------------------------------------------------------------
// Single-item helpers

TEST_F(MenuTree, BindingTheMaterialSetsTheAlphaReferenceFromItsFloatSymbol) {
    CMaterial material;
    CMaterial other;
    CMenuItem item(nullptr, "", 0, 0, 0);
    // Hashed without regard to case, so a float symbol stored as cardfade answers to CardFade.
    item.MatAlphaTestRefSymbol = nameHashNoCase("CardFade");
    struct Case {
        const char* name;
        bool        hasSymbol;
        const char* symbol;     // null: the float symbol is missing
        float       value;
        float       alphaRef;   // what the material holds after the bind
    };
    // In the last case the float symbol exists and the item still holds its hash; only the item's
    // flag is off, and that alone keeps the material's value.
    const Case cases[] = {
        {"the float symbol", true, "cardfade", 0.25f, 0.25f},
        {"a missing float symbol is 1", true, nullptr, 0.0f, 1.0f},
        {"no alpha-test symbol leaves it", false, "CardFade", 0.5f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        floatSymResetForTest();
        if (c.symbol != nullptr) floatSymSet(c.symbol, c.value);
        // Set again for each case, because the bind writes into the shared material and the value
        // would carry over to the next one.
        material.alphaRef       = 0.75f;
        item.hasAlphaTestSymbol = c.hasSymbol ? 1 : 0;
        item.material           = &material;
        // Binding another material first makes the check below meaningful; otherwise the right one
        // could still be bound from the case before.
        other.Bind();
        bindItemMaterial(&item);
        EXPECT_FLOAT_EQ(material.alphaRef, c.alphaRef);
        EXPECT_EQ(currentImmediateMaterial(), &material);
    }
    item.material = nullptr;
    other.Bind();
    bindItemMaterial(&item);
    EXPECT_EQ(currentImmediateMaterial(), &other) << "no material: nothing is bound";
}

// The flags are asked in a fixed order, code, then alphanumeric, then pin, and the first one set
// decides alone. With all three set 9 is refused, since code takes letters, 2 to 7 and the dash;
// with the last two set x is taken.
TEST_F(MenuTree, EditFieldsAcceptCharactersByTheirFlags) {
    CMenuItem item(nullptr, "", 0, 0, 0);
    struct Case {
        const char* name;
        uint8_t     code, alphaNumeric, pin;
        char        typed;
        // The text already in the field. It matters for a pin, where 0 is refused only as the
        // first character.
        const char* current;
        bool        accepted;
        char        stored;
    };
    const Case cases[] = {
        {"pin refuses a leading 0", 0, 0, 1, '0', "", false, '0'},
        {"pin takes 0 later", 0, 0, 1, '0', "4", true, '0'},
        {"pin takes other digits first", 0, 0, 1, '7', "", true, '7'},
        {"pin refuses letters", 0, 0, 1, 'a', "1", false, 'a'},
        {"code raises lower case", 1, 0, 0, 'q', "", true, 'Q'},
        {"code keeps upper case", 1, 0, 0, 'Z', "", true, 'Z'},
        {"code takes 2 to 7", 1, 0, 0, '7', "", true, '7'},
        {"code refuses 8", 1, 0, 0, '8', "", false, '8'},
        {"code refuses 0 and 1", 1, 0, 0, '1', "", false, '1'},
        {"code takes a dash", 1, 0, 0, '-', "", true, '-'},
        {"code wins over the other flags", 1, 1, 1, '9', "", false, '9'},
        {"alphanumeric takes a blank", 0, 1, 0, ' ', "", true, ' '},
        {"alphanumeric refuses an underscore", 0, 1, 0, '_', "", false, '_'},
        {"alphanumeric before pin", 0, 1, 1, 'x', "", true, 'x'},
        {"no flags take anything", 0, 0, 0, '_', "", true, '_'},
        {"high characters are no letters", 1, 0, 0, static_cast<char>(0xE9), "", false, static_cast<char>(0xE9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        item.TextEditableCode         = c.code;
        item.TextEditableAlphaNumeric = c.alphaNumeric;
        item.TextEditablePin          = c.pin;
        // A copy, since the call may change the character in place: code turns q into Q. A refused
        // character comes back as it was typed.
        char typed = c.typed;
        EXPECT_EQ(acceptEditChar(&item, typed, c.current), c.accepted);
        EXPECT_EQ(typed, c.stored);
    }
}

TEST_F(MenuTree, ColoursAndIntegerArguments) {
    struct Colour {
        const char* text;
        Vec3        rgb;
    };
    // Six hex digits give one byte for each colour, so 80 is 128 / 255. Fewer digits give black,
    // not the blue that 0x00ff would be as a number. Decimal values fill from red on, and those
    // left out are 0.
    const Colour colours[] = {
        {"0xff8000", {1.0f, 128.0f / 255.0f, 0.0f}},
        {"0.5", {0.5f, 0.0f, 0.0f}},
        {"0.1 0.2 0.3", {0.1f, 0.2f, 0.3f}},
        {"0x00ff", {0.0f, 0.0f, 0.0f}},
        {"", {0.0f, 0.0f, 0.0f}},
    };
    for (const Colour& c : colours) {
        SCOPED_TRACE(c.text);
        const Vec3 rgb = parseItemColour(c.text);
        EXPECT_NEAR(rgb.x, c.rgb.x, 1e-6);
        EXPECT_NEAR(rgb.y, c.rgb.y, 1e-6);
        EXPECT_NEAR(rgb.z, c.rgb.z, 1e-6);
    }
    EXPECT_NEAR(parseItemColour("0xff8000").y, 0.50196f, 1e-5);

    symSetInt("Width", 640);
    // Forty-two digits, far beyond a 32-bit integer. The test only asks that the argument gives
    // the same result as reading the symbol as an integer, whatever that is.
    symSet("Wide", (std::string("12") + std::string(40, '9')).c_str());
    const CConsoleArgs line("child 42 $Width $Nobody -7 abc $Wide");
    struct Int {
        int     token;
        int32_t value;
    };
    // Token 0 is the word child. Token 7 lies past the end of the line and counts as 0, like a
    // missing symbol and like text that is no number.
    const Int ints[] = {{1, 42}, {2, 640}, {3, 0}, {4, -7}, {5, 0}, {7, 0}, {6, symGetInt("Wide")}};
    for (const Int& i : ints) {
        SCOPED_TRACE(i.token);
        EXPECT_EQ(itemIntArg(line, i.token), i.value);
    }
}

// Headings are in degrees and a negative bound has 360 added, so -45 is 315 and -90 is 270. An arc
// whose start is above its end runs through 0.
TEST_F(MenuTree, ArcsAndConditionalValues) {
    struct Arc {
        const char* name;
        float       start, end, heading;
        bool        inside, nearEnd;
    };
    // The nearer bound is measured around the circle and is reported outside the arc too; a tie
    // goes to the end. For 300 to 60, heading 180 is 120 from both and counts as the end, while
    // 200 is 100 from the start and 140 from the end.
    const Arc arcs[] = {
        {"inside, near the start", 10, 90, 20, true, false},
        {"inside, at the middle", 10, 90, 50, true, true},
        {"on the end", 10, 90, 90, true, true},
        {"outside", 10, 90, 120, false, true},
        {"negative start wraps", -45, 45, 350, true, false},
        {"wrapped arc, before 0", 300, 60, 320, true, false},
        {"wrapped arc, after 0", 300, 60, 40, true, true},
        {"wrapped arc, outside, as near the end as the start", 300, 60, 180, false, true},
        {"wrapped arc, outside, nearer the start", 300, 60, 200, false, false},
        {"negative end is 270", 90, -90, 200, true, true},
    };
    for (const Arc& a : arcs) {
        SCOPED_TRACE(a.name);
        // Starts as the opposite of the expected answer, so a call that leaves it unwritten fails.
        bool nearEnd = !a.nearEnd;
        EXPECT_EQ(arcContains(a.start, a.end, a.heading, nearEnd), a.inside);
        EXPECT_EQ(nearEnd, a.nearEnd);
    }

    symSet("Flip", "0");
    symSet("On", "1");
    struct Cond {
        const char* name;
        uint32_t    symbol;
        float       value;
    };
    // Without a symbol the result is 0 and neither of the two values. A symbol that is named but
    // not set picks the true value.
    const Cond conds[] = {
        {"no symbol", 0, 0.0f},
        {"true", nameHash("On"), 4.0f},
        {"false", nameHash("Flip"), -4.0f},
        {"missing counts as true", nameHash("Missing"), 4.0f},
    };
    for (const Cond& c : conds) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(conditionalValue(MenuSymCondValue{c.symbol, 4.0f, -4.0f}), c.value);
    }
}

// Sender and Lost differ only in whether the target can be found in the loaded menus. A redirect
// always yields an item, so a caller needs no check for null.
TEST_F(MenuTree, DrawContextRedirectsAndDestruction) {
    ASSERT_NO_FATAL_FAILURE(Load(
        "add MenuObject\nset Name Target\n"
        "add MenuObject\nset Name Sender CommandRedirect Target\n"
        "add MenuObject\nset Name Lost CommandRedirect Nowhere\n"
        "add MenuObject\nset Name Screen Child \"Target 0 0\" Child \"Sender 0 0\" Child \"Lost 0 0\"\n"));
    CMenuItem* screen = Root("Screen");
    EXPECT_EQ(redirectTarget(screen->children[1]), screen->children[0]);
    EXPECT_EQ(redirectTarget(screen->children[2]), screen->children[2]) << "not found: the item itself";
    EXPECT_EQ(redirectTarget(screen), screen);

    MenuTextBlock context;
    // Leftovers from an earlier draw; the text and flags must be gone after the init, since a
    // context may be used again for the next item.
    context.SetText("old");
    context.flags = 5;
    initItemDrawContext(context, screen);
    EXPECT_EQ(context.item, screen);
    EXPECT_EQ(context.scaleX, 1.0f);
    EXPECT_EQ(context.scaleY, 1.0f);
    EXPECT_EQ(context.textColor.x, 1.0f);
    EXPECT_EQ(context.textColor.z, 1.0f);
    EXPECT_EQ(context.specialPosX, 0.5f);
    EXPECT_EQ(context.specialPosY, 0.5f);
    EXPECT_EQ(context.font, 7);
    EXPECT_STREQ(context.text, "");
    EXPECT_EQ(context.flags, 0);
    EXPECT_EQ(context.width, 0.0f);

    // The flag makes the children depend on the item's own material, and this item has none.
    // Without the flag the missing material does not matter.
    screen->NoDrawChildrenOnMissingTexture = 1;
    EXPECT_FALSE(canDrawChildren(screen)) << "no material";
    screen->NoDrawChildrenOnMissingTexture = 0;
    EXPECT_TRUE(canDrawChildren(screen));

    // These are plain allocations that no fixture member owns. The range call takes them over,
    // destroys them and empties the list, so the pointers must not be used afterwards.
    std::vector<CMenuItem*> range = {new CMenuItem(nullptr, "Target", 0, 0, 0), new CMenuItem(nullptr, "Target", 0, 0, 0)};
    for (CMenuItem* item : range) item->unloadRunLines = {"floatsym mod gone 1 0 100"};
    setMenuDragItem(range[1]);
    destroyMenuItemRange(range);
    EXPECT_TRUE(range.empty());
    // The count is read without running the console queue, so the unload lines are executed during
    // the destruction itself and not left waiting for an item that is gone.
    EXPECT_EQ(Count("gone"), 2.0f) << "each item ran its unload lines";
    EXPECT_EQ(menuDragItem(), nullptr) << "the dragged item's destruction clears the drag";
}

}  // namespace
