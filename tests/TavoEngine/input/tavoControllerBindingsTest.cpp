/*
 * Feeds binding scripts and made-up pad states to the controller binding registry and compares the
 * console lines that come out. A test mounts its script as a pack file, then either loads it and
 * inspects the registry directly or calls frame(), which sets the pad, runs updatePads() and
 * collects the queued lines. Those lines are dropped, not run, so a test sets the game state they
 * would change through app_. The registries, pad state and pause flags are shared by all tests of
 * the process, which is why the fixture resets them on both sides. Successive frames within a test
 * build on each other, since presses and releases are differences between two frames.
 */
#include "TavoEngine/input/tavoControllerBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testGameApp.h"

namespace {

// Stands in for the game when conditions of bindings are evaluated. CheckGameValidation() holds
// for one name at a time, so an empty condition makes +gameValidation tutorial fail.
class StateApp : public CTestGameApp {
public:
    bool        inMatch = false;
    std::string condition;   // the one named condition that holds
    bool IsInMatch() const override { return inMatch; }
    bool CheckGameValidation(const char* name) override { return condition == name; }
};

// Each button number is a bit position, so several buttons are or-ed together. An empty list is a
// pad with nothing pressed.
OsPadState held(std::initializer_list<int> buttons) {
    OsPadState s;
    for (const int b : buttons) s.buttons |= 1u << b;
    return s;
}

class ControllerBindings : public script_test::ScriptTest {
protected:
    // The back end and the app are members of the fixture, so each test has its own. Focus is
    // always granted and mouse and keyboard input switched off, so the outcome of a frame does not
    // depend on a real window or device.
    void SetUp() override {
        ScriptTest::SetUp();
        reset();
        setPadBackEnd(&pads_);
        setPadFocusQuery([] { return true; });
        setInputUsingMouseKeyboard(false);
        setGameApp(&app_);
    }
    void TearDown() override {
        setGameApp(nullptr);
        reset();
        ScriptTest::TearDown();
    }
    static void reset() {
        inputActionsResetForTest();
        keyBindingsResetForTest();
        keyStatesResetForTest();
        inputStateReset();
        menuFocusReset();
        controllerBindingsResetForTest();
        // frame() drives pad 0, so the local player has to be 0 again after a test that chose
        // another index.
        setNetLocalPlayerIndex(0);
    }
    // The game's bindings file (and others beside it); the registry builds
    // itself from it at the first pad frame.
    static void mount(const std::string& bindings, script_test::Members more = {}) {
        more.push_back({kControllerBindingsFile, bindings});
        script_test::mountScripts(more);
    }
    // One pad frame of the local player's pad holding these buttons; the
    // lines it queued (then dropped).
    std::vector<std::string> frame(std::initializer_list<int> buttons) {
        pads_.Set(0, held(buttons));
        updatePads();
        std::vector<std::string> out;
        for (const script_test::Pending& p : script_test::pendingLines()) out.push_back(p.text);
        // Without this the next frame would return these lines a second time.
        script_test::drainPending();
        return out;
    }
    using Lines = std::vector<std::string>;

    CNullPads pads_;
    StateApp  app_;
};

TEST_F(ControllerBindings, HeadersAndBodiesAsRead) {
    mount("// comment\n"
          "Start PRESSED +paused @pauseMenu {\n"
          "    first line\n"
          "    second  line \"quoted\"\n"
          "}\n"
          "stray line outside a block\n"
          "a B +inGame -inGame unknownToken X {\n"
          "  inner { \n"
          "\n"
          "  kept\n"
          "}\n"
          "Y +gameValidation netgame RELEASED -paused {\n"
          "}\n"
          "LShoulderAnalog EDITMODE {\n"
          "}\n");
    // Loaded by hand, since this test looks at the registry and runs no pad frame.
    loadControllerBindings(kControllerBindingsFile);

    // A lookup word joins the button with its press and pause flags, so this finds only the block
    // whose header says both PRESSED and +paused. The group is stored without its '@'.
    const auto& start = controllerBindingsFor(kCBindStart | kCBindPressed | kCBindPaused);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].group, "pauseMenu");
    EXPECT_TRUE(start[0].needsPaused);
    // Indentation is removed, but the double space and the quotes inside the line have to survive,
    // as the console gets the line as it stands.
    EXPECT_EQ(start[0].commands, (Lines{"first line", "second  line \"quoted\""}));

    // The header names A, B and X, and the block is filed under X alone. With no press word it is
    // found by the bare button. unknownToken is passed over without spoiling the rest.
    const auto& x = controllerBindingsFor(kCBindX);
    ASSERT_EQ(x.size(), 1u) << "the last button named counts, case ignored";
    EXPECT_TRUE(x[0].needsInMatch);
    EXPECT_TRUE(x[0].needsNotInMatch);
    EXPECT_EQ(x[0].buttons[0], kCBindA);
    EXPECT_EQ(x[0].buttons[1], kCBindB);
    EXPECT_EQ(x[0].buttons[2], kCBindX);
    // "inner {" opens no nested block: the single "}" after "kept" closes the binding, and the Y
    // header that follows is read as a new one.
    EXPECT_EQ(x[0].commands, (Lines{"kept"})) << "lines ending in \"{\" and empty lines are skipped";

    // The word after +gameValidation is taken as the condition's name, and the flags behind it
    // still count. The block has no lines and is registered all the same.
    const auto& y = controllerBindingsFor(kCBindY | kCBindReleased | kCBindNotPaused);
    ASSERT_EQ(y.size(), 1u);
    EXPECT_TRUE(y[0].needsGameCondition);
    EXPECT_EQ(y[0].gameCondition, "netgame");

    EXPECT_EQ(controllerBindingsFor(kCBindLShoulderAnalog | kCBindEditMode).size(), 1u);
}

TEST_F(ControllerBindings, IncludesRetailAndGroupsAtLoad) {
    struct Case {
        const char*         name;
        script_test::Members files;
        Lines               aLines;     // the A binding's lines, in list order
        bool                reported;   // a parser report was made
    };
    const std::string dir = "data/gameScripts/keyBindings/";
    // The expected order shows how includes are read: "one", "two", "three" means the included
    // file is parsed at the point of its include, not after the file. A missing file and a !Retail
    // block pass silently, while loops, parent steps and an unclosed block must leave a report.
    // The parent-step path would lead to the mounted inc.txt if it were normalised, so getting
    // only "one" proves it was refused.
    const Case cases[] = {
        {"an include reads at its place",
         {{kControllerBindingsFile, "A {\n one\n}\ninclude " + dir + "inc.txt\nA {\n three\n}\n"},
          {dir + "inc.txt", "A {\n two\n}\n"}},
         {"one", "two", "three"}, false},
        {"a missing include gives nothing",
         {{kControllerBindingsFile, "include " + dir + "none.txt\nA {\n one\n}\n"}}, {"one"}, false},
        {"an include of itself is skipped",
         {{kControllerBindingsFile, "A {\n one\n}\ninclude " + dir + "controllerBindings.txt\n"}}, {"one"}, true},
        {"a cycle through a second file is skipped",
         {{kControllerBindingsFile, "include " + dir + "b.txt\nA {\n top\n}\n"},
          {dir + "b.txt", "A {\n b\n}\ninclude " + dir + "controllerBindings.txt\n"}},
         {"b", "top"}, true},
        {"an include with a parent step is refused",
         {{kControllerBindingsFile, "include data/../" + dir + "inc.txt\nA {\n one\n}\n"},
          {dir + "inc.txt", "A {\n two\n}\n"}},
         {"one"}, true},
        {"a !Retail binding never loads",
         {{kControllerBindingsFile, "A {\n one\n}\nA !Retail {\n dev\n}\n"}}, {"one"}, false},
        {"a block without its closing brace keeps its lines",
         {{kControllerBindingsFile, "A {\n one\n two\n"}}, {"one", "two"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script_test::mountScripts(c.files);
        clearConsoleReports();
        // The registry is not reset between cases, so a load has to replace what the last one
        // registered. Otherwise the lines of earlier cases would turn up here.
        loadControllerBindings(kControllerBindingsFile);
        Lines lines;
        for (const CControllerBinding& b : controllerBindingsFor(kCBindA))
            lines.insert(lines.end(), b.commands.begin(), b.commands.end());
        EXPECT_EQ(lines, c.aLines);
        EXPECT_EQ(consoleReportCount() > 0, c.reported) << lastConsoleReport();
        // Keeps the files of one case from answering an include of the next.
        unmountAllPacks();
    }
}

TEST_F(ControllerBindings, IncludesNestDeeperThanEightAreSkipped) {
    // Each file binds A to its depth and includes the next one.
    const std::string dir = "data/gameScripts/keyBindings/";
    script_test::Members files;
    // Ten files exist, so the chain could go on past the eighth and only the depth limit can end
    // it. The main file counts as depth 1, which makes the include written in d8.txt the first one
    // to be skipped.
    for (int depth = 1; depth <= 10; ++depth) {
        const std::string path = depth == 1 ? std::string(kControllerBindingsFile) : dir + "d" + std::to_string(depth) + ".txt";
        files.push_back({path, "A {\n depth " + std::to_string(depth) + "\n}\ninclude " + dir + "d" +
                                   std::to_string(depth + 1) + ".txt\n"});
    }
    script_test::mountScripts(files);
    loadControllerBindings(kControllerBindingsFile);
    Lines lines;
    // One line is taken from each binding. at(0) throws if a block came out empty, where [0] would
    // be undefined.
    for (const CControllerBinding& b : controllerBindingsFor(kCBindA)) lines.push_back(b.commands.at(0));
    EXPECT_EQ(lines, (Lines{"depth 1", "depth 2", "depth 3", "depth 4", "depth 5", "depth 6", "depth 7", "depth 8"}));
    EXPECT_NE(lastConsoleReport().find("deeper than 8"), std::string::npos) << lastConsoleReport();
}

TEST_F(ControllerBindings, StartPressedFiresByPauseWord) {
    mount("Start PRESSED +paused {\n  whilePaused\n}\n"
          "Start PRESSED {\n  anyway\n}\n"
          "Start PRESSED -paused {\n  whileRunning\n}\n");
    struct Case {
        const char* name;
        int         pauseLevel;
        Lines       press, hold, release;
    };
    // "anyway" comes first although its block stands second in the script: the plain PRESSED word
    // is fired before the words that add a pause state. File order counts only among bindings of
    // the same word.
    const Case cases[] = {
        {"paused", 1, {"anyway", "whilePaused"}, {}, {}},
        {"not paused", 0, {"anyway", "whileRunning"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.pauseLevel = c.pauseLevel;
        // The three frames are press, hold and release. PRESSED answers the first alone, and the
        // last one lifts Start so that the next case begins with a fresh press.
        EXPECT_EQ(frame({kOsPadStart}), c.press);
        EXPECT_EQ(frame({kOsPadStart}), c.hold);
        EXPECT_EQ(frame({}), c.release);
    }
}

TEST_F(ControllerBindings, PlainHeldAndReleasedWords) {
    mount("DPadUp {\n  up\n}\n"
          "DPadUp RELEASED {\n  upReleased\n}\n"
          "Back PRESSED {\n  back\n}\n"
          "Start PRESSED {\n  start\n}\n"
          "LShoulderAnalog {\n  never\n}\n"
          "A EDITMODE {\n  never\n}\n");
    // A header without a press word fires on every frame the button is down, the first included,
    // and not on the frame that lets go of it.
    EXPECT_EQ(frame({kOsPadDpadUp}), (Lines{"up"}));
    // A goes down here too, but its only binding is for EDITMODE, so it adds nothing.
    EXPECT_EQ(frame({kOsPadDpadUp, kOsPadA}), (Lines{"up"})) << "held: every frame";
    EXPECT_EQ(frame({}), (Lines{"upReleased"}));
    // Back stands before Start in the script, so the result follows the engine's own order of
    // buttons and not the file.
    EXPECT_EQ(frame({kOsPadBack, kOsPadStart}), (Lines{"start", "back"})) << "Start before Back";
}

TEST_F(ControllerBindings, BindingsOfOneWordFireInFileOrderSettingTheSlotOnce) {
    mount("A PRESSED {\n  first\n  second\n}\nA PRESSED {\n  third\n}\n");
    // Slot 5 is set first so that a change to 3, and later the lack of a change, can be seen.
    setCurrentBinding(5);
    loadControllerBindings(kControllerBindingsFile);
    // Fires a word directly, without a pad, which also lets the test choose the slot. The return
    // value tells whether a binding fired.
    EXPECT_TRUE(fireControllerBindings(kCBindA | kCBindPressed, 3));
    EXPECT_EQ(getCurrentBinding(), 3);
    Lines lines;
    for (const script_test::Pending& p : script_test::pendingLines()) {
        lines.push_back(p.text);
        // The lines are queued without delay, so they stay in the order in which they were added.
        EXPECT_EQ(p.delay, 0.0f);
    }
    EXPECT_EQ(lines, (Lines{"first", "second", "third"}));
    script_test::drainPending();

    setCurrentBinding(5);
    EXPECT_FALSE(fireControllerBindings(kCBindB, 3)) << "nothing bound";
    EXPECT_EQ(getCurrentBinding(), 5) << "the slot changes only when one fires";
    // The binding exists, so these two calls fail on the slot alone: 8 and -1 are out of range and
    // must not become the current slot.
    EXPECT_FALSE(fireControllerBindings(kCBindA | kCBindPressed, 8));
    EXPECT_FALSE(fireControllerBindings(kCBindA | kCBindPressed, -1));
    EXPECT_EQ(getCurrentBinding(), 5);
}

TEST_F(ControllerBindings, Conditions) {
    // All five blocks share the word of a held A, so they are tried in file order and each case
    // shows which ones their conditions filter out.
    mount("A {\n  plain\n}\n"
          "A +inGame {\n  inMatch\n}\n"
          "A -inGame {\n  outOfMatch\n}\n"
          "A +gameValidation tutorial {\n  tutorial\n}\n"
          "A @menus {\n  menus\n}\n");
    struct Case {
        const char* name;
        bool        inMatch;
        const char* condition;
        const char* disabledGroup;
        Lines       lines;
    };
    const Case cases[] = {
        {"outside a match", false, "", nullptr, {"plain", "outOfMatch", "menus"}},
        {"in a match", true, "", nullptr, {"plain", "inMatch", "menus"}},
        {"the named condition holds", false, "tutorial", nullptr, {"plain", "outOfMatch", "tutorial", "menus"}},
        {"the group disabled", false, "", "menus", {"plain", "outOfMatch"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.inMatch = c.inMatch;
        app_.condition = c.condition;
        // Without a slot number the command applies to all slots, so the local player's is
        // covered.
        if (c.disabledGroup != nullptr) consoleExecute((std::string("cbinding disable ") + c.disabledGroup).c_str());
        EXPECT_EQ(frame({kOsPadA}), c.lines);
        frame({});
        // The bindings are not loaded again between cases, so a disabled group would stay disabled
        // for the cases after it.
        if (c.disabledGroup != nullptr) consoleExecute((std::string("cbinding enable ") + c.disabledGroup).c_str());
    }
}

TEST_F(ControllerBindings, GroupDisabledAtLoadWaitsForItsSlot) {
    mount("X PRESSED !@orderMenu {\n  order\n}\n");
    // '!' before the group makes it start out disabled. This first frame also builds the registry,
    // so the commands below act on a group that has been read.
    EXPECT_EQ(frame({kOsPadX}), Lines{}) << "disabled from the start";
    frame({});
    // Groups are switched per slot. The pad frames run for local player 0, so enabling slot 1
    // changes what slot 1 reports and nothing the frames can show.
    consoleExecute("cbinding enable orderMenu 1");
    EXPECT_TRUE(isControllerGroupDisabled("orderMenu", 0));
    EXPECT_FALSE(isControllerGroupDisabled("orderMenu", 1));
    EXPECT_EQ(frame({kOsPadX}), Lines{}) << "enabled for another slot only";
    frame({});
    consoleExecute("cbinding enable orderMenu 0");
    EXPECT_EQ(frame({kOsPadX}), (Lines{"order"}));
    frame({});
    consoleExecute("cbinding disable orderMenu");
    for (int slot = 0; slot < kControllerBindingSlots; ++slot)
        EXPECT_TRUE(isControllerGroupDisabled("orderMenu", slot)) << slot;
    EXPECT_EQ(frame({kOsPadX}), Lines{});
    frame({});

    clearConsoleReports();
    consoleExecute("cbinding toggle orderMenu");
    EXPECT_GT(consoleReportCount(), 0) << "an unknown sub-command is reported";
    // A slot out of range must not be read as a missing one, which would enable the group
    // everywhere, slot 0 included.
    consoleExecute("cbinding enable orderMenu 8");
    consoleExecute("cbinding enable orderMenu -1");
    EXPECT_TRUE(isControllerGroupDisabled("orderMenu", 0));
}

TEST_F(ControllerBindings, MultiPressFiresWhenTheLastButtonGoesDown) {
    // The second chord has an analog button in the middle. The walk over its buttons ends there,
    // so B is not asked for and A alone completes it.
    mount("MultiPress LShoulder RShoulder {\n  shot\n}\n"
          "MultiPress A LShoulderAnalog B {\n  onlyA\n}\n");
    struct Step {
        const char*               name;
        std::initializer_list<int> buttons;
        Lines                     lines;
    };
    // The steps are consecutive frames and depend on their order. The chord fires on the frame in
    // which all its buttons are down and at least one has just gone down: once when right joins
    // left, not while both are held, and once, not twice, when both go down together.
    const Step steps[] = {
        {"left alone", {kOsPadLeftShoulder}, {}},
        {"right joins", {kOsPadLeftShoulder, kOsPadRightShoulder}, {"shot"}},
        {"both merely held", {kOsPadLeftShoulder, kOsPadRightShoulder}, {}},
        {"both up", {}, {}},
        {"both at once", {kOsPadLeftShoulder, kOsPadRightShoulder}, {"shot"}},
        {"right up", {kOsPadLeftShoulder}, {}},
        {"the walk stops at an analog button", {kOsPadA}, {"onlyA"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(frame(s.buttons), s.lines);
    }
}

TEST_F(ControllerBindings, PlayerInputPause) {
    // An index other than the default 0 shows that the local form follows the player index and not
    // a fixed slot.
    setNetLocalPlayerIndex(2);
    consoleExecute("playerinputpause 1");
    for (int slot = 0; slot < kInputPauseSlots; ++slot) EXPECT_TRUE(isPlayerInputPaused(slot)) << slot;
    // A word after the flag limits the change to the local player: with all slots paused before,
    // only slot 2 is released. Without it the flag goes to every slot.
    consoleExecute("playerinputpause 0 local");
    for (int slot = 0; slot < kInputPauseSlots; ++slot) EXPECT_EQ(isPlayerInputPaused(slot), slot != 2) << slot;
    consoleExecute("playerinputpause false");
    for (int slot = 0; slot < kInputPauseSlots; ++slot) EXPECT_FALSE(isPlayerInputPaused(slot)) << slot;
    // "x" works like "local" above, and "true" and "false" are taken as well as 1 and 0.
    consoleExecute("playerinputpause true x");
    EXPECT_TRUE(isPlayerInputPaused(2));
    EXPECT_FALSE(isPlayerInputPaused(0));
    consoleExecute("playerinputpause");
    EXPECT_TRUE(isPlayerInputPaused(2)) << "without the flag nothing changes";
    clearPlayerInputPause();
    EXPECT_FALSE(isPlayerInputPaused(2));
}

TEST_F(ControllerBindings, TheGamesOwnBindingsPauseOnStartAndCloseOnB) {
    const std::string menus = "data/gameScripts/keyBindings/controllerBindingsMenus.txt";
    // Uses the real scripts from the source tree, so a change to the default pad controls that
    // breaks these basic ones fails here. The menus file is mounted under its own name beside the
    // main one.
    mount(test_packs::sourceText(kControllerBindingsFile), {{menus, test_packs::sourceText(menus)}});
    app_.inMatch = true;
    EXPECT_EQ(frame({kOsPadStart}), (Lines{"menucmd PauseShow"}));
    EXPECT_EQ(frame({}), Lines{});
    // The pause is set by hand because "menucmd PauseShow" was only collected and never run.
    app_.pauseLevel = 1;
    EXPECT_EQ(frame({kOsPadB}), (Lines{"clearmenu pauseMenu", "pausegame 0"}));
    app_.pauseLevel = 0;
    // B is let go and the left shoulder goes down in the same frame, and neither queues a line.
    // The right shoulder then completes the chord in the next frame.
    EXPECT_EQ(frame({kOsPadLeftShoulder}), Lines{});
    EXPECT_EQ(frame({kOsPadLeftShoulder, kOsPadRightShoulder}), (Lines{"gfx screenShot"}));
}

}  // namespace
