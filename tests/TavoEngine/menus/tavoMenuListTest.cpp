// The menu list and menu files: the order of roots by layer and load, the
// grammar of a file (positions, arguments, validations, blocks of lines,
// state blocks), unloading by name, filter and fade-out, the per-frame
// update, and the layout, timing and auto-sizers items are drawn with.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuAutoSizer.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenusPending.h"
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


// The game object's answer to "+gameValidation": every condition named in
// `refused` fails.
class ValidatingApp : public CTestGameApp {
public:
    std::vector<std::string> refused;
    // The condition is compared as a whole string, so a name in `refused` must match exactly. With
    // the list left empty, every condition passes and menus load as if they carried no validation.
    bool CheckGameValidation(const char* condition) override {
        for (const std::string& r : refused)
            if (r == condition) return false;
        return true;
    }
};

// The list, symbols, records and console queue are global rather than members, so the fixture
// resets them before and after each test.
class MenuList : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        setGameApp(&app_);
    }
    // The list is cleared while the game object is still registered, because clearing runs the
    // roots' unload lines. The packs are unmounted last, once no root or record is left.
    void TearDown() override {
        clearMenuList();
        setGameApp(nullptr);
        Reset();
        unmountAllPacks();
    }

    // The list goes first: its unload lines can set symbols and queue more console lines, which
    // consoleCancelAll and symTableReset then discard. Reports are cleared last so that none
    // raised by the reset itself reaches a test that counts them.
    static void Reset() {
        clearMenuList();
        menuRecordsResetForTest();
        recordScriptReset();
        menuItemsResetForTest();
        autoSizerSetsResetForTest();
        menusPendingResetForTest();
        consoleCancelAll();
        symTableReset();
        clearConsoleReports();
    }

    // The game's template with the records given, and the menu files.
    void Mount(const std::string& records, const test_packs::Members& menus) {
        // Each menu is a pair of file name and contents. The name gets the data/menus/ prefix
        // here, so tests pass loadMenu the bare file name.
        test_packs::Members members = menu_records::members(records);
        for (const auto& menu : menus)
            members.push_back({"data/menus/" + menu.first, menu.second});
        // A fatal failure in a helper only returns from that helper, so it is checked here and
        // again by each test around Mount; otherwise a test would go on with nothing mounted.
        ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
    }

    // Takes the top-level items in list order and ignores their children, so one comparison checks
    // both which roots are loaded and how they are ordered.
    static std::vector<std::string> RootNames() {
        std::vector<std::string> names;
        for (const CMenuItem* root : menuList())
            names.push_back(root->Name);
        return names;
    }

    // Registered by address in SetUp. As a member it outlives TearDown, which unregisters it.
    ValidatingApp app_;
};

// ---------------------------------------------------------------------------
// The list

TEST_F(MenuList, RootsKeepLayerOrderAndLoadOrderWithinALayer) {
    ASSERT_NO_FATAL_FAILURE(Mount("add MenuObject\nset Name Low Layer 2\n"
                                  "add MenuObject\nset Name Mid Layer 5\n"
                                  "add MenuObject\nset Name High Layer 10\n",
                                  {{"mid.txt", "MO Mid {\n}\n"},
                                   {"high.txt", "MO High {\n}\n"},
                                   {"low.txt", "MO Low {\n}\n"},
                                   {"moved.txt", "MO Mid {\n\trename Moved\n\tlayer 12\n}\n"}}));
    // The second Mid (layer 5) is loaded after High (layer 10), yet must land behind the first Mid
    // and before High: equal layers keep load order, and a higher layer stays behind them.
    loadMenu("mid.txt", 0.0f);
    loadMenu("high.txt", 0.0f);
    loadMenu("mid.txt", 0.0f);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Mid", "Mid", "High"}));
    loadMenu("low.txt", 0.0f);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Low", "Mid", "Mid", "High"}))
        << "a lower layer loaded later goes before the higher layers";
    // The block starts from the Mid record, whose layer is 5, but its own layer line says 12. The
    // root has to be placed by the final value, so it goes behind High instead of next to the
    // other Mids.
    loadMenu("moved.txt", 0.0f);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Low", "Mid", "Mid", "High", "Moved"}));
    EXPECT_EQ(menuList().back()->Layer, 12);
    EXPECT_EQ(menuList().front()->menuFileName, "low.txt");
    // The five loads are mid, high, mid again, low and moved; loading the same file twice counts
    // twice.
    EXPECT_EQ(uiSkipFrames(), 5) << "one UI skip frame per file opened";

    loadMenu("missing.txt", 0.0f);
    EXPECT_EQ(menuList().size(), 5u);
    EXPECT_EQ(uiSkipFrames(), 5) << "a file that cannot be opened changes nothing";
    // Names that climb out of the directory, start at the root or hold a control character are
    // refused for their form. The first would resolve to the mounted low.txt, so a plain missing
    // file is not what stops it.
    for (const char* refused : {"../menus/low.txt", "/data/menus/low.txt", "lo\tw.txt"}) {
        loadMenu(refused, 0.0f);
        EXPECT_EQ(menuList().size(), 5u) << refused;
    }
}

TEST_F(MenuList, BodyLinesPlaceTheRoot) {
    struct Case {
        const char* name;
        const char* body;
        // Expected position of the root. A body that sets nothing valid leaves it at 0, 0, as the
        // pos case with three values shows.
        int         x, y;
        float       rotation;
        const char* report;   // part of the last report; "" none
    };
    // Relative moves add up all their values: $_DiamondsSrcX_ is 100, so 100 - 10 gives 90. In the
    // third case pos sets (1, 7), relposy 2 3 makes y 7 + 5 = 12, and relposx 4 makes x 5.
    // Rotation stays at the record's 5 unless a rot line replaces it.
    const Case cases[] = {
        {"pos", "pos 10 20", 10, 20, 5.0f, ""},
        {"symbol and literal added to x", "relposx $_DiamondsSrcX_ -10", 90, 0, 5.0f, ""},
        {"pos then relative moves", "pos 1 $Y0\nrelposy 2 3\nrelposx 4", 5, 12, 5.0f, ""},
        {"a missing symbol is 0", "pos $Nowhere 3", 0, 3, 5.0f, ""},
        {"pos needs exactly two values", "pos 1 2 3", 0, 0, 5.0f, "mo_init"},
        {"rotation", "rot 45", 0, 0, 45.0f, ""},
        {"unknown line reported, the block goes on", "spin 3\npos 4 4", 4, 4, 5.0f, "mo_init"},
    };
    test_packs::Members files;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        files.push_back({"box" + std::to_string(i) + ".txt", std::string("MO Box {\n") + cases[i].body + "\n}\n"});
    ASSERT_NO_FATAL_FAILURE(Mount("add MenuObject\nset Name Box DefaultRotation 5\n", files));
    // Symbols are looked up when a body line runs, so they have to be set before the loads below.
    // The table name has no leading $, which in a menu file only marks a lookup.
    symSet("_DiamondsSrcX_", "100");
    symSet("Y0", "7");
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Both are cleared for each case, so the single root and the last report can only come
        // from this file.
        clearMenuList();
        clearConsoleReports();
        loadMenu(files[i].first.c_str(), 0.0f);
        ASSERT_EQ(menuList().size(), 1u);
        EXPECT_EQ(menuList()[0]->X, c.x);
        EXPECT_EQ(menuList()[0]->Y, c.y);
        EXPECT_FLOAT_EQ(menuList()[0]->DefaultRotation, c.rotation);
        // An empty report means that no report at all was made, which is stricter than checking
        // that the last one lacks some text.
        if (c.report[0] == '\0')
            EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        else
            EXPECT_NE(lastConsoleReport().find(c.report), std::string::npos) << lastConsoleReport();
    }
}

TEST_F(MenuList, HeaderArgumentsAndValidations) {
    ASSERT_NO_FATAL_FAILURE(Mount(
        "add MenuObject\nset Name Label SaveArgs 2\n",
        {{"args.txt", "MO Label /arg first /arg \"second word\" {\n\tcmd \"sym set seen $_Arg1_\"\n}\n"},
         {"checked.txt", "MO Label +gameValidation !spectator +gameValidation netgame {\n"
                         "\tcmd \"sym set ran 1\"\n\tpos 5 5\n}\n"
                         "MO Label +gameValidation !spectator {\n\tcmd \"sym set second 1\"\n}\n"}}));
    // The quotes keep "second word" together as one argument. SaveArgs 2 on the record makes the
    // root keep both arguments after the load.
    loadMenu("args.txt", 0.0f);
    ASSERT_EQ(menuList().size(), 1u);
    EXPECT_EQ(menuList()[0]->savedArgs, (std::vector<std::string>{"first", "second word"}));
    // The console queue is not flushed before this check, so the cmd line must have run during
    // loadMenu itself, with $_Arg1_ already replaced by the argument.
    std::string seen;
    EXPECT_TRUE(symGet("seen", seen));
    EXPECT_EQ(seen, "first") << "arguments are set before the body runs";

    clearMenuList();
    // The first block has two validations and only the second fails, so this shows that all of
    // them must pass. The other block does not name netgame and still builds.
    app_.refused = {"netgame"};
    loadMenu("checked.txt", 0.0f);
    ASSERT_EQ(menuList().size(), 1u) << "the failed block builds nothing";
    EXPECT_FALSE(symExists("ran")) << "a failed validation skips the block's cmd lines";
    EXPECT_TRUE(symExists("second"));
    // The skipped block would have moved its root to 5, 5, so an X of 0 shows that the surviving
    // root came from the second block.
    EXPECT_EQ(menuList()[0]->X, 0);
}

TEST_F(MenuList, BlocksOfLinesRunQueuedOrAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Mount(
        "add MenuObject\nset Name Panel\n"
        "add MenuObject\nset Name Fixed NeverUnload 1\n",
        {{"lines.txt", "onloadrun {\n\tsym set atOnce 1\n}\n"
                       "onload {\n\tsym set queued 1\n}\n"
                       "onunload {\n\tsym inc unloadQueued\n}\n"
                       "onunloadrun {\n\tsym inc unloadRun\n}\n"
                       "MO Fixed {\n}\nMO Panel {\n}\nMO Panel {\n}\n"},
         {"fixedOnly.txt", "onunloadrun {\n\tsym inc fixedUnload\n}\nMO Fixed {\n}\n"},
         {"other.txt", "ignored line here\nMO Panel {\n}\n"}}));
    // The counters start at 0 so that the checks below can tell a block that ran once from one
    // that ran twice or not at all.
    symSet("unloadQueued", "0");
    symSet("unloadRun", "0");
    loadMenu("lines.txt", 0.0f);
    EXPECT_TRUE(symExists("atOnce"));
    EXPECT_FALSE(symExists("queued")) << "onload lines wait for the queue";
    consoleFlushPending();
    EXPECT_TRUE(symExists("queued"));
    ASSERT_EQ(menuList().size(), 3u);
    EXPECT_TRUE(menuList()[0]->unloadRunLines.empty()) << "a NeverUnload root takes no unload lines";
    EXPECT_EQ(menuList()[1]->unloadRunLines.size(), 1u) << "the first root that may unload takes them";
    EXPECT_TRUE(menuList()[2]->unloadRunLines.empty());

    // Two Panels go, but only the first carries the unload lines, so each counter ends at 1 and
    // not 2. The onunloadrun lines take effect during the unload, while the onunload lines wait
    // for the flush.
    unloadAllMenus();
    EXPECT_EQ(RootNames(), std::vector<std::string>{"Fixed"});
    EXPECT_EQ(symGetInt("unloadRun"), 1);
    consoleFlushPending();
    EXPECT_EQ(symGetInt("unloadQueued"), 1);

    clearMenuList();
    symSet("fixedUnload", "0");
    // unloadAllMenus leaves Fixed in place and clearMenuList then removes it. Neither may run the
    // file's unload lines, since no root was able to take them.
    loadMenu("fixedOnly.txt", 0.0f);
    unloadAllMenus();
    clearMenuList();
    EXPECT_EQ(symGetInt("fixedUnload"), 0) << "a file whose only root never unloads drops its unload lines";

    // A stray line outside any block is skipped without a report, unlike an unknown line inside an
    // MO block, which is reported as mo_init.
    loadMenu("other.txt", 0.0f);
    EXPECT_EQ(RootNames(), std::vector<std::string>{"Panel"}) << "other top-level lines are skipped";
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

TEST_F(MenuList, StateBlocksCountLoadsAndAbort) {
    ASSERT_NO_FATAL_FAILURE(Mount(
        "add MenuObject\nset Name Panel\n",
        {{"tutorial.txt", "stateBlock SeenTutorial {\n\tsym inc blockRuns\n}\nMO Panel {\n}\n"},
         {"once.txt", "MO Panel {\n}\nonunloadrun {\n\tsym set dropped 1\n}\n"
                      "stateBlock SeenOnce {\n\tsym inc onceRuns\n\t#abort#\n}\nMO Panel {\n}\n"},
         {"blocked.txt", "blockLoadOnConsoleSym StopHere\nMO Panel {\n}\n"}}));
    symSet("blockRuns", "0");
    // The block's symbol counts the loads: the first turns the missing symbol into 1 and skips the
    // block, the second makes it 2 and queues the lines. The flush after each load shows that the
    // first queued nothing.
    loadMenu("tutorial.txt", 0.0f);
    consoleFlushPending();
    EXPECT_EQ(symGetInt("SeenTutorial"), 1);
    EXPECT_EQ(symGetInt("blockRuns"), 0) << "the first load runs nothing of the block";
    loadMenu("tutorial.txt", 0.0f);
    consoleFlushPending();
    EXPECT_EQ(symGetInt("SeenTutorial"), 2);
    EXPECT_EQ(symGetInt("blockRuns"), 1) << "the second load queues the block";
    EXPECT_EQ(menuList().size(), 2u);

    clearMenuList();
    symSet("onceRuns", "0");
    loadMenu("once.txt", 0.0f);
    EXPECT_EQ(menuList().size(), 2u) << "the first load reads the whole file";
    // Clearing runs the unload lines kept by the first load, which sets dropped to 1. It is put
    // back to 0 so that the aborted load can be checked for the opposite result.
    clearMenuList();
    EXPECT_EQ(symGetInt("dropped"), 1);
    symSet("dropped", "0");
    // The block is now active, so reading stops at #abort#: the Panel above it is already in the
    // list, and the one below is not built.
    loadMenu("once.txt", 0.0f);
    EXPECT_EQ(menuList().size(), 1u) << "#abort# ends the second load; the root built before it stays";
    consoleFlushPending();
    EXPECT_EQ(symGetInt("onceRuns"), 1) << "the lines before #abort# are queued";
    clearMenuList();
    EXPECT_EQ(symGetInt("dropped"), 0) << "an aborted load drops its unload lines";

    struct Case {
        const char* value;   // null: no symbol
        size_t      roots;
    };
    // The order matters. The symbol is not removed between cases, so the missing one has to come
    // first. A missing symbol, "0" and "false" let the file load; "1" and "true" stop it before
    // any root is built.
    for (const Case& c : {Case{nullptr, 1u}, Case{"0", 1u}, Case{"false", 1u}, Case{"1", 0u}, Case{"true", 0u}}) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(missing)");
        clearMenuList();
        if (c.value != nullptr)
            symSet("StopHere", c.value);
        loadMenu("blocked.txt", 0.0f);
        EXPECT_EQ(menuList().size(), c.roots);
    }
}

TEST_F(MenuList, UnloadByNameFilterAndFade) {
    ASSERT_NO_FATAL_FAILURE(Mount(
        "add MenuObject\nset Name Dialog FilterName DialogBox\n"
        "add MenuObject\nset Name Shop FilterName Shop FilterName2 Store\n"
        "add MenuObject\nset Name Hud FilterName Hud NeverUnload 1\n",
        {{"dialogbox.txt", "MO Dialog {\n}\nMO Dialog {\n}\n"},
         {"shop.txt", "MO Shop {\n}\n"},
         {"hud.txt", "MO Hud {\n}\n"}}));
    // Rebuilds the same four roots for each case: Dialog, Dialog, Shop, Hud. The records set no
    // layer, so this is plain load order.
    auto loadAll = [] {
        clearMenuList();
        loadMenu("dialogbox.txt", 0.0f);
        loadMenu("shop.txt", 0.0f);
        loadMenu("hud.txt", 0.0f);
    };
    struct Case {
        const char*              name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void                     (*unload)();
        std::vector<std::string> left;
    };
    // unloadMenu goes by the file a root came from and removes even NeverUnload roots. The filter
    // calls go by FilterName or FilterName2 and spare them: in the last case Hud does not match
    // Dialog* and stays only because of NeverUnload.
    const Case cases[] = {
        {"by name without the extension", [] { unloadMenu("dialogbox"); }, {"Shop", "Hud"}},
        {"by file name", [] { unloadMenu("dialogbox.txt"); }, {"Shop", "Hud"}},
        {"letter case ignored", [] { unloadMenu("DialogBox"); }, {"Shop", "Hud"}},
        {"NeverUnload does not stop unloadMenu", [] { unloadMenu("hud"); }, {"Dialog", "Dialog", "Shop"}},
        {"all but NeverUnload", [] { unloadAllMenus(); }, {"Hud"}},
        {"filter on the second name", [] { unloadMenusByFilter("Sto*"); }, {"Dialog", "Dialog", "Hud"}},
        {"filter keeps NeverUnload", [] { unloadMenusByFilter("*"); }, {"Hud"}},
        {"all except the filter", [] { unloadMenusExceptFilter("Dialog*"); }, {"Dialog", "Dialog", "Hud"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadAll();
        c.unload();
        EXPECT_EQ(RootNames(), c.left);
    }

    loadAll();
    fadeOutMenu("SHOP", 0.5f);
    EXPECT_FLOAT_EQ(uiIgnoreInputTime(), 0.5f) << "input waits for the fade";
    // The second call replaces the fade length with 0.2 but does not shorten the input wait, which
    // keeps the larger 0.5.
    fadeOutMenu("shop", 0.2f);
    EXPECT_FLOAT_EQ(uiIgnoreInputTime(), 0.5f) << "only raised";
    EXPECT_FLOAT_EQ(menuList()[2]->fadeOutLength, 0.2f);
    updateMenus(0.1f);
    EXPECT_EQ(menuList().size(), 4u);
    // 0.1 + 0.15 = 0.25 s is past the new length of 0.2 but well short of the first 0.5, so
    // removal here also proves that the shorter fade took over.
    updateMenus(0.15f);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Dialog", "Dialog", "Hud"}))
        << "a root whose fade-out ended is removed";
}

TEST_F(MenuList, FadeInReachesEveryItemAndRefreshFindsFilters) {
    ASSERT_NO_FATAL_FAILURE(Mount(
        "add MenuObject\nset Name Kid FilterName KidFilter SaveArgs 1 RenderCB_Text @_Arg1_@\n"
        "add MenuObject\nset Name Parent\nset Child \"Kid 1 1 old\"\n",
        {{"parent.txt", "MO Parent {\n}\n"}}));
    // The fade-in time is given for the file's root, but the checks look at its child, which must
    // receive the same 0.4.
    loadMenu("parent.txt", 0.4f);
    ASSERT_EQ(menuList().size(), 1u);
    CMenuItem* kid = menuList()[0]->children.at(0);
    EXPECT_FLOAT_EQ(kid->fadeInLeft, 0.4f);
    updateMenus(0.1f);
    EXPECT_FLOAT_EQ(kid->fadeInLeft, 0.3f);
    // The updates add up to 0.45 s, more than the 0.4 s fade, so the overshoot must end it and set
    // the length to 0.
    updateMenus(0.35f);
    EXPECT_FLOAT_EQ(kid->fadeInLength, 0.0f) << "a finished fade-in ends";
    EXPECT_EQ(kid->RenderCB_Text, "old");
    // Changing a saved argument does not touch the text already built from @_Arg1_@; the refresh
    // has to expand it again. The filter is matched against children too, since Kid is not a root.
    kid->savedArgs[0] = "new";
    menuRefreshFilterName("Kid*", 0);
    EXPECT_EQ(kid->RenderCB_Text, "new");
}

// Lines run while menus load or draw may load and unload menus.
TEST_F(MenuList, MenusLoadedAndUnloadedByTheirOwnLines) {
    ASSERT_NO_FATAL_FAILURE(Mount(
        "add MenuObject\nset Name Panel\n"
        "add MenuObject\nset Name Kid\n"
        "add MenuObject\nset Name Closer DrawOnConditional Kid DrawOnConditionalCond \"clearmenu\"\n",
        {{"self.txt", "MO Panel {\n\tcmd \"loadmenu self\"\n}\n"},
         {"selfUnload.txt", "MO Panel {\n}\nonunload {\n\tsym inc unloaded\n}\n"
                            "onloadrun {\n\tclearmenu selfUnload\n}\nMO Panel {\n}\n"},
         {"closer.txt", "MO Closer {\n}\nMO Panel {\n}\n"}}));
    // Each load of the file adds one Panel and its cmd line loads the file again, so the eight
    // roots stand for eight nested loads.
    loadMenu("self.txt", 0.0f);
    EXPECT_EQ(menuList().size(), 8u) << "a file loading itself stops at the nesting limit";

    clearMenuList();
    // The first Panel exists when the onloadrun block unloads this very file, halfway through
    // reading it. Reading must then go on and build the second Panel without touching the removed
    // one.
    loadMenu("selfUnload.txt", 0.0f);
    EXPECT_EQ(RootNames(), std::vector<std::string>{"Panel"}) << "the root built after the unload stays";
    EXPECT_TRUE(menuList()[0]->unloadQueueLines.empty()) << "the unload lines belonged to the unloaded first root";

    clearMenuList();
    // The null back end lets drawMenus run without a window. Drawing is needed because the Closer
    // record's condition is a console line evaluated by the draw.
    ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
    resetGraphicsForTest();
    resetGraphics(1280, 720, 0, 0);
    loadMenu("closer.txt", 0.0f);
    ASSERT_EQ(menuList().size(), 2u);
    // The condition runs clearmenu with no name while the draw is walking the list, so Closer
    // itself and the Panel still to be drawn both vanish under the loop. The second draw checks
    // that an empty list is handled too.
    drawMenus();
    EXPECT_TRUE(menuList().empty()) << "a line run by the draw unloaded every menu";
    drawMenus();
    resetGraphicsForTest();
    renderer::shutdown();
}

// This test does not use the fixture, so it resets the symbol table itself at both ends.
TEST(MenuIntArg, SymbolsAndNumbers) {
    symTableReset();
    symSet("Seven", "7");
    symSet("Word", "abc");
    struct Case {
        const char* text;
        int32_t     value;
    };
    // A leading $ means a symbol lookup. Text that does not start with a number gives 0, as do a
    // missing symbol and an empty string, and trailing letters are ignored, so 4px is 4.
    for (const Case& c : {Case{"12", 12}, Case{"-3", -3}, Case{"$Seven", 7}, Case{"$Word", 0}, Case{"$Missing", 0},
                          Case{"4px", 4}, Case{"", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(menuIntArg(c.text), c.value);
    }
    symTableReset();
}

}  // namespace

namespace {

// A menu that a peer's line loads or unloads runs its lines under the
// peer's origin: each of them passes the peer's allow-list, whenever the
// unload happens.
TEST_F(MenuList, AMenuReachedFromAPeersLineRunsItsLinesUnderThePeersOrigin) {
    // Each rule pairs a command with the words it may be used with, in a list ended by null. Here
    // sym set is allowed and sym inc is not, so in each menu block the set shows that lines run
    // and the inc shows that they are checked.
    static const char* const kSets[]  = {"set", nullptr};
    static const char* const kMenus[] = {"remote", nullptr};
    static const ConsoleAllowRule kRules[] = {{"sym", kSets}, {"loadmenu", kMenus}, {"clearmenu", kMenus}};
    // The 3 is the number of entries in kRules and has to change with it.
    static const ConsoleAllowList kList = {kRules, 3};
    consoleSetAllowListForTesting(ConsoleOrigin::backend, &kList);
    // Removes the test's list even when an ASSERT returns early, so later tests do not inherit it.
    struct ListGuard {
        ~ListGuard() { consoleSetAllowListForTesting(ConsoleOrigin::backend, nullptr); }
    } guard;
    ASSERT_NO_FATAL_FAILURE(Mount(
        "add MenuObject\nset Name Panel\n",
        {{"remote.txt", "onloadrun {\n\tsym set loadSet 1\n\tsym inc loadInc\n}\n"
                        "onload {\n\tsym inc loadQueuedInc\n}\n"
                        "onunloadrun {\n\tsym set unloadSet 1\n\tsym inc unloadInc\n}\n"
                        "onunload {\n\tsym inc unloadQueuedInc\n}\nMO Panel {\n}\n"},
         {"other.txt", "onloadrun {\n\tsym set otherRan 1\n}\nMO Panel {\n}\n"}}));
    for (const char* counter : {"loadInc", "loadQueuedInc", "unloadInc", "unloadQueuedInc"})
        symSet(counter, "0");
    const ConsoleOrigin backend = ConsoleOrigin::backend;

    struct Step {
        const char*   name;
        const char*   line;          // null: the program unloads every menu itself
        ConsoleOrigin origin;
        const char*   counter;       // the "sym inc" counter the step reaches
        int           expected;      // its value after the step
        const char*   setSymbol;     // the "sym set" symbol the step reaches, or null
    };
    // The steps form one sequence and depend on the menus left by the ones before. The unnamed
    // step unloads what the peer loaded; unloadInc stays 0 because the lines keep the origin of
    // the load. The last two run under the local origin, so each inc goes from 0 to 1.
    const Step steps[] = {
        {"a listed menu loads with its listed lines", "loadmenu Singleton remote.txt", backend, "loadInc", 0,
         "loadSet"},
        {"its queued load lines are checked too", "", backend, "loadQueuedInc", 0, nullptr},
        {"it unloads with its listed lines", "clearmenu remote", backend, "unloadInc", 0, "unloadSet"},
        {"its queued unload lines are checked too", "", backend, "unloadQueuedInc", 0, nullptr},
        {"loaded by the peer, unloaded by the program: still the peer's", "loadmenu remote", backend,
         "loadInc", 0, nullptr},
        {"", nullptr, ConsoleOrigin::local, "unloadInc", 0, nullptr},
        {"the program's own load runs every line", "loadmenu remote", ConsoleOrigin::local, "loadInc", 1,
         nullptr},
        {"and its own unload", "clearmenu remote.txt", ConsoleOrigin::local, "unloadInc", 1, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Zeroed just before the line runs, so a 1 afterwards can only come from this step.
        if (step.setSymbol != nullptr) symSet(step.setSymbol, "0");
        if (step.line == nullptr)
            unloadAllMenus();
        else if (step.line[0] != '\0')
            consoleExecute(step.line, nullptr, step.origin);
        // Lines queued by a load or unload run here, in the same step. The steps with an empty
        // line therefore execute nothing new and just read the queued counter.
        consoleFlushPending();
        EXPECT_EQ(symGetInt(step.counter), step.expected);
        if (step.setSymbol != nullptr) {
            EXPECT_STREQ(symGetPtr(step.setSymbol), "1");
        }
    }

    // Menus the list does not name, and the unload of every menu, are
    // refused.
    consoleExecute("loadmenu other", nullptr, backend);
    // The menu's own line is a sym set, which the peer may use, so a missing symbol shows that
    // loadmenu itself was refused and not the line inside.
    EXPECT_FALSE(symExists("otherRan"));
    // Loaded by the program so that there is a root the bare clearmenu could remove; with an empty
    // list the size check would prove nothing.
    consoleExecute("loadmenu remote", nullptr, ConsoleOrigin::local);
    const size_t loaded = menuList().size();
    consoleExecute("clearmenu", nullptr, backend);
    EXPECT_EQ(menuList().size(), loaded);
}

}  // namespace
