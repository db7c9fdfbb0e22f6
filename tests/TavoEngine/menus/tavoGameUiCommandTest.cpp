// The "gameui" command over a small set of loaded menu items: focus by id
// and name, the numbered focus list, the name forms of enable, hide and
// show, the text-link block, the settings and their refusals, and the
// boot script's settings.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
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
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testPacks.h"

namespace {


// Two roots. "Panel" holds Opt0 .. Opt10 (focus ids 100 .. 110), "Fallback"
// (50), "Fallback2" (60), "Box" with a child "Kid" (70, below it "Star"),
// and "Star" (80). "Other" holds "Box2" with its own "Star" (90).
std::string records() {
    // Each "add" begins a record and the "set" after it fills that record in. Star is defined once
    // but named as a child by Kid, Box2 and Panel, so the tree holds three Star items, each with
    // focus id 80; 90 is the id of Box2 itself.
    std::string text = "add MenuObject\nset Name Star Focus 80\n"
                       "add MenuObject\nset Name Kid Focus 70 Child \"Star 0 0\"\n"
                       "add MenuObject\nset Name Box Focus 30 Child \"Kid 0 0\"\n"
                       "add MenuObject\nset Name Box2 Focus 90 Child \"Star 0 0\"\n"
                       "add MenuObject\nset Name Fallback Focus 50\n"
                       "add MenuObject\nset Name Fallback2 Focus 60\n"
                       "add MenuObject\nset Name Other Child \"Box2 0 0\"\n";
    // Panel is built up in its own string because its line needs a Child entry for each Opt. It
    // has no Focus entry, and the tests rely on that: its focus id is -1, so it cannot take the
    // focus.
    std::string panel = "add MenuObject\nset Name Panel";
    for (int i = 0; i <= 10; ++i) {
        // The focus id tells which item won: Opt4 gives 104.
        text += "add MenuObject\nset Name Opt" + std::to_string(i) + " Focus " + std::to_string(100 + i) + "\n";
        panel += " Child \"Opt" + std::to_string(i) + " 0 0\"";
    }
    panel += " Child \"Fallback 0 0\" Child \"Fallback2 0 0\" Child \"Box 0 0\" Child \"Star 0 0\"\n";
    return text + panel;
}

// Each test gets the same two menu trees, built from records() through the real record loader, and
// then drives them with console lines. The items, symbols, focus and console queue are global, so
// Reset runs both before the trees are built and after the test.
class GameUiCommand : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
        resetGraphics(1920, 1080, 0, 0);
        clearConsoleReports();
        test_packs::Members members = menu_records::members(records());
        // The records must be loaded before the items are made, since each root builds its
        // children from the records of the names it lists.
        ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
        for (const char* name : {"Panel", "Other"}) {
            owned_.emplace_back(new CMenuItem(nullptr, name, 0, 0, 0));
            // The root list only borrows the pointer; owned_ keeps the item alive.
            menuRoots().push_back(owned_.back().get());
        }
        // Opt10 is the last of the numbered items and Kid lies two levels down, so finding both
        // shows that the trees were really built and the tests do not run on empty roots.
        ASSERT_NE(find("Opt10"), nullptr);
        ASSERT_NE(find("Kid"), nullptr);
        // No item has focus id 0, so a focus that is still 0 after a command means that nothing
        // took it.
        setFocusId(0);
        // Reports made while loading are dropped, because many tests check that the count is 0 or
        // above 0.
        clearConsoleReports();
    }
    void TearDown() override {
        // The items go first, while the materials, textures and renderer they may refer to still
        // exist.
        Reset();
        clearMaterialCache();
        clearTextureCache();
        unmountAllPacks();
        resetGraphicsForTest();
        renderer::shutdown();
    }
    void Reset() {
        // The root list is emptied before the items are deleted, so that it never holds pointers
        // to freed items.
        menuRoots().clear();
        owned_.clear();
        menuRecordsResetForTest();
        recordScriptReset();
        menuItemsResetForTest();
        // Lines still queued by a test are cancelled before the pending pass, so that they do not
        // run here or in the next test.
        consoleCancelAll();
        consoleRunPending(0.0f);
        symTableReset();
        floatSymResetForTest();
        menuServicesResetForTest();
        menuFocusReset();
        gameUiResetForTest();
        // One test moves the local player to slot 3, so the slot is set back here for the others.
        setNetLocalPlayerIndex(0);
        setCurrentBinding(0);
        clearConsoleReports();
    }
    static CMenuItem* find(const char* name) { return findMenuItemByName(name); }
    // The line takes effect before this returns, so tests check the state straight after it. Press
    // lines are the exception: they are only queued.
    static void run(const std::string& line) { consoleExecute(line.c_str()); }

    std::vector<std::unique_ptr<CMenuItem>> owned_;
};

// The numbers tried begin one step after the first and stop before the second, so "3 10 1" tries 4
// to 9 and "3 10 2" tries 5, 7 and 9. The first item to take the focus ends the search, and the
// fallbacks count only when no number succeeded. Going down from 5, the 10 does not stop the
// search: 4 is disabled, so 3 takes it.
TEST_F(GameUiCommand, FocusNameTryListTriesTheNumbersBetweenAndThenTheFallbacks) {
    struct Case {
        const char*              name;
        const char*              args;      // after "gameui focusNameTryList Opt"
        std::vector<const char*> enabled;   // the Opt items that take the focus
        int                      focus;
    };
    // The largest step would overflow an int when added to 3. It must simply end the search, not
    // wrap round to a negative number. A step of 0 would never move on, so it tries nothing and
    // goes to the fallback.
    const Case cases[] = {
        {"from 3 to 10 the first one after 3", "3 10 1 /tryOnFail Fallback", {"Opt4", "Opt9"}, 104},
        {"3 itself is never tried", "3 10 1 /tryOnFail Fallback", {"Opt3"}, 50},
        {"10 is never tried", "3 10 1 /tryOnFail Fallback", {"Opt10"}, 50},
        {"9 is the last tried", "3 10 1 /tryOnFail Fallback", {"Opt9"}, 109},
        {"step 2 skips", "3 10 2 /tryOnFail Fallback", {"Opt4", "Opt5"}, 105},
        {"downwards from 5", "5 10 -1", {"Opt3", "Opt2"}, 103},
        {"from 0 downwards no number is tried", "0 10 -1 /tryOnFail Fallback", {"Opt0", "Opt1"}, 50},
        {"step 0 tries no number and ends", "3 10 0 /tryOnFail Fallback", {"Opt3", "Opt4"}, 50},
        {"a step near the int limit does not wrap", "3 10 2147483647 /tryOnFail Fallback", {"Opt4"}, 50},
        {"every fallback is tried: the last success wins", "3 10 1 /tryOnFail Fallback /tryOnFail Fallback2", {}, 60},
        {"a pair without the keyword is skipped", "3 10 1 tryOnFail Fallback /tryOnFail Fallback2", {}, 60},
        {"too few tokens does nothing", "3 10", {"Opt4"}, 0},
        {"nothing to focus leaves the focus", "3 10 1", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with all the Opt items disabled and then enables its own, so no case
        // depends on the one before. The two fallbacks stay enabled throughout.
        for (int i = 0; i <= 10; ++i) setDisabled(find(("Opt" + std::to_string(i)).c_str()), true, true);
        for (const char* name : c.enabled) setDisabled(find(name), false, false);
        setFocusId(0);
        run(std::string("gameui focusNameTryList Opt ") + c.args);
        EXPECT_EQ(getFocusId(), c.focus);
    }
}

// focusID takes the number as it stands, even if no item has it, as with 42. The name forms look
// the item up and use its own id. focusNameTry passes over Nope and Panel without a report and
// stops at Fallback, unlike the fallbacks of focusNameTryList, where the last success wins.
TEST_F(GameUiCommand, FocusByIdAndByName) {
    struct Case {
        const char* name;
        const char* line;
        int         focus;
        const char* report;   // "" none
    };
    // A child that exists elsewhere does not count: Opt1 is under Panel, not under Box, so that
    // line leaves the focus alone. It is also silent, while a missing parent is reported.
    const Case cases[] = {
        {"an id", "gameui focusID 42", 42, ""},
        {"-1 is ignored", "gameui focusID -1", 0, ""},
        {"the command and keyword ignore case", "GameUI FOCUSid 43", 43, ""},
        {"an extra token does nothing", "gameui focusID 42 43", 0, ""},
        {"a name", "gameui focusName Kid", 70, ""},
        {"a name with focus id -1 is refused", "gameui focusName Panel", 0, ""},
        {"a missing name is reported with the local slot", "gameui focusName Nope", 0,
         "failed to find focusName: [Nope] controller [3]"},
        {"a named child", "gameui focusNamedChild Box Star", 80, ""},
        {"the child is looked up below the parent only", "gameui focusNamedChild Other Star", 80, ""},
        {"a missing child does nothing", "gameui focusNamedChild Box Opt1", 0, ""},
        {"a missing parent is reported", "gameui focusNamedChild Nope Star", 0,
         "failed to find focusNamedChild: [Nope, -1]"},
        {"the first name that can take the focus", "gameui focusNameTry Nope Panel Fallback Fallback2", 50, ""},
    };
    // A slot other than the 0 set by Reset, so that "controller [3]" in the report shows that the
    // slot was really read.
    setNetLocalPlayerIndex(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFocusId(0);
        clearConsoleReports();
        run(c.line);
        EXPECT_EQ(getFocusId(), c.focus);
        // A case without an expected report also demands silence, so a command that works but
        // complains still fails.
        if (c.report[0] != '\0')
            EXPECT_EQ(lastConsoleReport(), c.report);
        else
            EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    }
    // No item has id 77: saving writes the current number to the symbol as text, without looking
    // for an item.
    setFocusId(77);
    run("gameui saveFocusID SavedFocus");
    std::string saved;
    symGet("SavedFocus", saved);
    EXPECT_EQ(saved, "77");
}

TEST_F(GameUiCommand, NameFormsOfEnableHideAndShow) {
    // Each case starts from everything enabled and shown, then checks the
    // flags of Opt1, Opt2, Box, Kid (Box's child) and the Star below Kid.
    struct Flags {
        bool opt1, opt2, box, kid, star;
    };
    struct Case {
        const char*              name;
        std::vector<const char*> before;   // lines run first
        const char*              line;
        bool                     hidden;   // the flag checked: hidden, else disabled
        Flags                    expected;
    };
    // The forms differ in how they treat a second name. enable ignores it, hide and showAll do
    // nothing at all when there is one, and the group forms, disableAll and hideAll act on each
    // name. Flags are kept for each item separately, so showChildOf shows Kid while Box above it
    // and Star below it stay hidden.
    const Case cases[] = {
        {"enable takes the first name only", {"gameui disableGroup Opt1 Opt2"}, "gameui enable Opt1 Opt2", false,
         {false, true, false, false, false}},
        {"enableGroup takes both", {"gameui disableGroup Opt1 Opt2"}, "gameui enableGroup Opt1 Opt2", false,
         {false, false, false, false, false}},
        {"disableAll takes subtrees", {}, "gameui disableAll Box Opt1", false, {true, false, true, true, true}},
        {"disable takes the item alone", {}, "gameui disable Box", false, {false, false, true, false, false}},
        {"disableChildOf", {}, "gameui disableChildOf Box Kid", false, {false, false, false, true, false}},
        {"disableAllChildOf", {}, "gameui disableAllChildOf Box Kid", false, {false, false, false, true, true}},
        {"enableAllChildOf", {"gameui disableAll Box"}, "gameui enableAllChildOf Box Kid", false,
         {false, false, true, false, false}},
        {"showAll with two names does nothing", {"gameui hideAll Box Opt1"}, "gameui showAll Box Opt1", true,
         {true, false, true, true, true}},
        {"showAll with one name shows the subtree", {"gameui hideAll Box Opt1"}, "gameui showAll Box", true,
         {true, false, false, false, false}},
        {"hideAll hides both subtrees", {}, "gameui hideAll Box Opt1", true, {true, false, true, true, true}},
        {"hide with two names does nothing", {}, "gameui hide Box Opt1", true, {false, false, false, false, false}},
        {"hideGroup", {}, "gameui hideGroup Opt1 Opt2", true, {true, true, false, false, false}},
        {"showToggle twice", {"gameui showToggle Kid"}, "gameui showToggle Opt2", true,
         {false, true, false, true, false}},
        {"hideChildOf", {}, "gameui hideChildOf Box Kid", true, {false, false, false, true, false}},
        {"showChildOf", {"gameui hideAll Box"}, "gameui showChildOf Box Kid", true, {false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are cleared through the functions and not through console lines, so that a
        // faulty command in one case cannot spoil the next.
        for (CMenuItem* root : menuRoots()) {
            setDisabledTree(root, false, true);
            setHiddenTree(root, false);
        }
        for (const char* line : c.before) run(line);
        run(c.line);
        CMenuItem* kid = find("Kid");
        // Looked up below Kid, because the name Star occurs in three places and a search by name
        // alone could return another one.
        CMenuItem* star = findNamedChild(kid, "Star");
        // Only the flag that the case is about is read; the other one is not checked.
        auto flag = [&](CMenuItem* it) { return c.hidden ? it->hidden != 0 : it->disabled != 0; };
        EXPECT_EQ(flag(find("Opt1")), c.expected.opt1);
        EXPECT_EQ(flag(find("Opt2")), c.expected.opt2);
        EXPECT_EQ(flag(find("Box")), c.expected.box);
        EXPECT_EQ(flag(kid), c.expected.kid);
        EXPECT_EQ(flag(star), c.expected.star);
    }
}

// The three are below Kid, below Panel and below Box2, so the command has to search both roots and
// carry on after the first match. Their parents must stay enabled.
TEST_F(GameUiCommand, DisableAllNamedReachesEveryItemOfTheName) {
    run("gameui disableAllNamed Star");
    std::vector<CMenuItem*> stars;
    collectMenuGroup(menuRoots(), "Star", stars);
    ASSERT_EQ(stars.size(), 3u);
    for (CMenuItem* star : stars) EXPECT_TRUE(star->disabled);
    EXPECT_FALSE(find("Kid")->disabled);
}

// Each step builds on the flags left by the one before. The forms with All reach Kid through Box,
// while the plain ones touch only the named item: after mEnable Box, Kid is still disabled until
// mEnableAll.
TEST_F(GameUiCommand, MouseFlags) {
    run("gameui mDisableAll Box");
    EXPECT_TRUE(find("Box")->mouseDisabled);
    EXPECT_TRUE(find("Kid")->mouseDisabled);
    run("gameui mEnable Box");
    EXPECT_FALSE(find("Box")->mouseDisabled);
    EXPECT_TRUE(find("Kid")->mouseDisabled);
    run("gameui mEnableAll Box");
    EXPECT_FALSE(find("Kid")->mouseDisabled);
    run("gameui mDisable Kid");
    EXPECT_TRUE(find("Kid")->mouseDisabled);
    EXPECT_FALSE(find("Box")->mouseDisabled);
}

// The block is a count and not a switch: two hides need two shows before it is 0 again, so nested
// users do not release each other's block. A word other than hide or show leaves it at 1.
TEST_F(GameUiCommand, TextLinkBlockCountsHidesAndShows) {
    const char* steps[][2] = {
        {"gameui tagZones hide", "1"},  {"gameui tagZones hide", "2"}, {"gameui tagZones show", "1"},
        {"gameui tagZones other", "1"}, {"gameui tagZones show", "0"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step[0]);
        run(step[0]);
        EXPECT_EQ(std::to_string(gameUi().textLinkBlock), step[1]);
    }
}

TEST_F(GameUiCommand, Settings) {
    struct Case {
        const char* name;
        const char* line;
        bool        reported;
    };
    // The order matters: the refused sizes come after the good ones, so the checks after the loop
    // also prove that 0, -720 and "tall" left 1280 and 720 in place.
    const Case cases[] = {
        {"threshold", "gameui set menuDirectionThreshhold 15000", false},
        {"delay", "gameui set menuDirectionDelay 0.5", false},
        {"repeat", "gameui SET menudirectionrepeatdelay 0.25", false},
        {"canvas width", "gameui set canvasDX 1280", false},
        {"canvas height", "gameui set canvasDY 720", false},
        {"a width of 0 is refused", "gameui set canvasDX 0", true},
        {"a negative height is refused", "gameui set canvasDY -720", true},
        {"a text height is refused", "gameui set canvasDY tall", true},
        {"an unknown key", "gameui set colour 3", true},
        {"radedaMaster with one name is an unknown key", "gameui set radedaMaster Kid", true},
        {"no value does nothing", "gameui set canvasDX", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearConsoleReports();
        run(c.line);
        EXPECT_EQ(consoleReportCount() > 0, c.reported) << lastConsoleReport();
    }
    const GameUiState& ui = gameUi();
    EXPECT_EQ(ui.directionThreshold, 15000);
    EXPECT_FLOAT_EQ(ui.directionDelay, 0.5f);
    EXPECT_FLOAT_EQ(ui.directionRepeat, 0.25f);
    EXPECT_EQ(ui.canvasWidth, 1280);
    EXPECT_EQ(ui.canvasHeight, 720);
    // The canvas size is held both as whole numbers and as floats, and one setting has to update
    // the two together.
    EXPECT_FLOAT_EQ(ui.canvasWidthF, 1280.0f);
    EXPECT_FLOAT_EQ(ui.canvasHeightF, 720.0f);
    EXPECT_FLOAT_EQ(canvasHeight(), 720.0f);   // what the menu text scales by

    // This key needs two names, the item and its origin. An origin that cannot be found clears the
    // link, where keeping Box would be the other possible outcome.
    run("gameui set radedaMaster Kid Box");
    EXPECT_EQ(find("Kid")->arcFocusOrigin, find("Box"));
    run("gameui set radedaMaster Kid Nope");
    EXPECT_EQ(find("Kid")->arcFocusOrigin, nullptr);
}

TEST_F(GameUiCommand, TimersAndFlags) {
    run("gameui ignoreInputTime 2");
    run("gameui ignoreInputTime 0.5");
    EXPECT_FLOAT_EQ(gameUi().ignoreInputTime, 0.5f) << "replaces the running time";
    run("gameui ignoreActivateTime 0.25");
    EXPECT_FLOAT_EQ(gameUi().ignoreActivateTime, 0.25f);
    // This must come before the plain form: the flag starts false and nothing here clears it, so
    // afterwards a wrongly accepted argument would go unnoticed.
    run("gameui focusRadedaReset extra");
    EXPECT_FALSE(gameUi().stickHold) << "takes no argument";
    run("gameui focusRadedaReset");
    EXPECT_TRUE(gameUi().stickHold);
    run("gameui waitMouseMove");
    EXPECT_TRUE(gameUi().waitMouseMove);
}

TEST_F(GameUiCommand, UnknownSubCommandsAndReplayNames) {
    struct Case {
        const char* name;
        const char* line;
        bool        reported;
    };
    // A plain name is accepted, while one that starts at the root or steps up with ".." is refused
    // with a report. For the accepted names only the silence is checked, not that anything is
    // played or recorded.
    const Case cases[] = {
        {"no sub-command does nothing", "gameui", false},
        {"an unknown sub-command", "gameui focusEverything", true},
        {"a replay name", "gameui replay menus1", false},
        {"a recording name", "gameui record menus1", false},
        {"an absolute replay name", "gameui replay /tmp/menus", true},
        {"a replay name with a parent step", "gameui record ../menus", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearConsoleReports();
        run(c.line);
        EXPECT_EQ(consoleReportCount() > 0, c.reported) << lastConsoleReport();
    }
}

TEST_F(GameUiCommand, DirectPushQueuesThePressLinesOfTheRedirectTarget) {
    CMenuItem* box = find("Box");
    CMenuItem* kid = find("Kid");
    // With a redirect set, the push must use Kid's press lines alone. Box has press and
    // conditional lines of its own, so that either would show up in the queue if it were taken by
    // mistake.
    box->CommandRedirect = "Kid";
    box->CommandPress = {"sym set Pressed box"};
    box->CommandConditional = {"sym set Cond box"};
    kid->CommandPress = {"sym set Pressed kid", "sym set Second kid"};
    run("gameui directPushName Box");
    std::vector<std::string> lines;
    // The press lines are queued, not run, so they are read from the queue in order. Entries that
    // are no longer live are left out, and each text is copied by its stored length.
    for (const CPendingCmd* p : consolePendingQueue())
        if (p->IsLive()) lines.emplace_back(p->text, p->length);
    EXPECT_EQ(lines, (std::vector<std::string>{"sym set Pressed kid", "sym set Second kid"}));
}

TEST_F(GameUiCommand, TheBootScriptSetsPadNavigationAndTheCanvas) {
    std::istringstream boot(test_packs::sourceText("data/gameScripts/console/boot.txt"));
    std::string line;
    // Only lines that begin exactly with "gameui " are run, so the other commands in the script
    // have no effect on the test. An indented or differently cased line would be passed over.
    while (std::getline(boot, line))
        if (line.rfind("gameui ", 0) == 0) run(line);
    const GameUiState& ui = gameUi();
    // These values come from the script itself, so a change to its settings has to be made here
    // too.
    EXPECT_EQ(ui.directionThreshold, 20000);
    EXPECT_FLOAT_EQ(ui.directionDelay, 0.2f);
    EXPECT_FLOAT_EQ(ui.directionRepeat, 0.1f);
    EXPECT_EQ(ui.canvasWidth, 1920);
    EXPECT_EQ(ui.canvasHeight, 1080);
    // Having no reports shows that each of the lines run was understood, including those whose
    // values are not checked above.
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

}  // namespace
