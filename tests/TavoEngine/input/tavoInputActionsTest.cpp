/*
 * Loads small bindings texts and checks the resulting action table, then checks the pad and mouse
 * state and the switch between pad mode and mouse/keyboard mode. Text mounted under kBindingsFile
 * goes through the loader, and the tests read the outcome by index, exact name or hash of the
 * lower-case name. Mode tests feed signed scores, negative for the pad and positive for mouse and
 * keyboard, and read the mode, two symbols and the queued menu command. All of this is global
 * state that outlives a test, so the state a test touches is reset around it or at its start.
 */
#include "TavoEngine/input/tavoInputActions.h"

#include <gtest/gtest.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

// The base SetUp runs first and the base TearDown last, so the resets run while the script
// environment exists. The input state is reset along with the action table because loading and
// reading actions share the process with the tests below.
class InputActions : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        inputActionsResetForTest();
        inputStateReset();
    }
    void TearDown() override {
        inputActionsResetForTest();
        inputStateReset();
        ScriptTest::TearDown();
    }
};

// Indexes count the accepted add lines only. "add TooShort" has no label and takes no index, so
// Taunt is 3 and the second "move up" is 4, which makes five actions. The comma after "Move Down"
// separates words just as a space does.
TEST_F(InputActions, IndexFromTheAddLinesInFileOrder) {
    script_test::mountScripts({{kBindingsFile,
                                "// the actions\n"
                                "add \"Move Up\" KBMoveUp\n"
                                "bind W \"Move Up\"\n"
                                "add \"Move Down\",KBMoveDown notUnique\n"
                                "add Fire KBFire groupSpec notUnique\n"
                                "add TooShort\n"
                                "add Taunt KBTaunt sticky\n"
                                "add \"move up\" KBDuplicate\n"}});
    loadKeyBindings();
    ASSERT_EQ(inputActionCount(), 5);
    struct Case {
        const char* name;
        int         index;
    };
    const Case cases[] = {
        {"move up", 0},      // the hash is of the lower-case name: the first of two
        {"move down", 1},
        {"fire", 2},
        {"taunt", 3},
        {"tooshort", kNoInputAction},
        {"bind", kNoInputAction},
        {"", kNoInputAction},
    };
    for (const Case& c : cases) EXPECT_EQ(actionIndexByHash(nameHashNoCase(c.name)), c.index) << c.name;
    EXPECT_EQ(actionIndexByName("Move Up"), 0);
    // The two lookups differ on purpose: the hash folds case and stops at the first match, 0,
    // while the exact name passes over "Move Up" and reaches 4.
    EXPECT_EQ(actionIndexByName("move up"), 4) << "the exact name";
    EXPECT_EQ(actionIndexByName("Nothing"), kNoInputAction);

    EXPECT_EQ(inputAction(1)->flags, kActionNotUnique);
    EXPECT_EQ(inputAction(2)->flags, kActionNotUnique | kActionGroupSpec);
    EXPECT_EQ(inputAction(3)->flags, 0u) << "an unknown flag is ignored";
    EXPECT_EQ(inputAction(0)->labelHash, nameHash("KBMoveUp"));
    EXPECT_EQ(inputAction(5), nullptr);
    // The unknown word costs only a console report; Taunt itself is still added.
    EXPECT_NE(lastConsoleReport().find("[sticky] [msg: binding unknown flag]"), std::string::npos)
        << lastConsoleReport();
}

TEST_F(InputActions, NoFileNoActions) {
    // Nothing is mounted here. The direct load reports the failure by returning false, while
    // loadKeyBindings has to get through the same missing file and leave an empty table.
    EXPECT_FALSE(loadInputActions(kBindingsFile));
    loadKeyBindings();
    EXPECT_EQ(inputActionCount(), 0);
    EXPECT_EQ(actionIndexByHash(nameHashNoCase("move up")), kNoInputAction);
}

TEST_F(InputActions, SixtyFourActionsAtMost) {
    std::string text;
    // Seventy lines overfill the table by six. The load still succeeds and the surplus is dropped:
    // a62 keeps index 62, and a64, which would be the 65th action, is not found.
    for (int i = 0; i < 70; ++i) text += "add A" + std::to_string(i) + " L\n";
    script_test::mountScripts({{kBindingsFile, text}});
    ASSERT_TRUE(loadInputActions(kBindingsFile));
    EXPECT_EQ(inputActionCount(), kMaxInputActions);
    EXPECT_EQ(actionIndexByHash(nameHashNoCase("a62")), 62);
    EXPECT_EQ(actionIndexByHash(nameHashNoCase("a64")), kNoInputAction);
}

TEST(InputState, PadSticksInUseAndMouseMasks) {
    inputStateReset();
    // Pad 31 is the highest index that holds values here, and the two extremes fit a signed 16-bit
    // stick value without being clipped. Reads for pads 32 and -1 give 0, as does pad 0, which was
    // never written.
    setPadThumbs(31, -32768, 32767, 100, -100);
    setPadThumbs(32, 1, 1, 1, 1);
    EXPECT_EQ(getPadThumbLX(31), -32768);
    EXPECT_EQ(getPadThumbLY(31), 32767);
    EXPECT_EQ(getPadThumbRX(31), 100);
    EXPECT_EQ(getPadThumbRY(31), -100);
    EXPECT_EQ(getPadThumbLX(32), 0);
    EXPECT_EQ(getPadThumbLX(-1), 0);
    EXPECT_EQ(getPadThumbRY(0), 0);

    setPadButtons(5, 1u << 3, 0);
    // The argument order differs between the two calls: the setter takes the pad first, the query
    // takes the button first. This asks for button 3 of pad 5.
    EXPECT_TRUE(padButtonPressed(3, 5));
    EXPECT_EQ(getPadThumbLX(31), -32768) << "the buttons leave the sticks alone";

    EXPECT_FALSE(isPadInUse(2));
    setPadInUse(2, true);
    setPadInUse(40, true);
    EXPECT_TRUE(isPadInUse(2));
    EXPECT_FALSE(isPadInUse(40));
    setPadInUse(2, false);
    EXPECT_FALSE(isPadInUse(2));

    setMouseButtonMasks(5, 1);
    EXPECT_EQ(mouseButtonMask(), 5u);
    EXPECT_EQ(previousMouseButtonMask(), 1u);
    inputStateReset();
    EXPECT_EQ(mouseButtonMask(), 0u);
    EXPECT_EQ(getPadThumbLX(31), 0);
}

}  // namespace

namespace {

class InputMode : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        inputStateReset();
    }
    void TearDown() override {
        inputStateReset();
        ScriptTest::TearDown();
    }
};

TEST_F(InputMode, ActivitySwitchesWithHysteresis) {
    // Mouse and keyboard is the mode after a reset, and one large negative score is enough to
    // leave it.
    addInputModeActivity(-50.0f);   // a pad button held for one frame
    EXPECT_FALSE(inputUsingMouseKeyboard());
    EXPECT_EQ(script_test::sym("InputMK"), "0");
    EXPECT_EQ(script_test::sym("InputPad"), "1");
    ASSERT_EQ(script_test::pendingLines().size(), 1u);
    EXPECT_EQ(script_test::pendingLines()[0].text, "menucmd SwitchToPad");

    for (int i = 0; i < 80; ++i) addInputModeActivity(1.0f);   // the score is not reset: -50 + 80
    EXPECT_FALSE(inputUsingMouseKeyboard()) << "30 is not above 30";
    // The 81st step brings the score to 31, the first value above 30.
    addInputModeActivity(1.0f);
    EXPECT_TRUE(inputUsingMouseKeyboard());
    EXPECT_EQ(script_test::sym("InputMK"), "1");
    EXPECT_EQ(script_test::pendingLines().back().text, "menucmd SwitchToMouseKB");
}

TEST_F(InputMode, HeldStickSwitchesAfterEighteenFrames) {
    int frames = 0;
    // The limit of 100 ends the loop if the mode never changes. Eighteen steps feed -36 in total,
    // and inputFrameUpdate runs after each one, so its effect on the score is part of the measured
    // count.
    while (inputUsingMouseKeyboard() && frames < 100) {
        ++frames;
        addInputModeActivity(-2.0f);
        inputFrameUpdate();
    }
    EXPECT_EQ(frames, 18);
}

TEST_F(InputMode, SetInputMode) {
    // The mode is already mouse and keyboard after the reset, so this call changes nothing and
    // only writes the symbols.
    setInputMode(true);
    EXPECT_TRUE(script_test::pendingLines().empty()) << "no change, no line";
    EXPECT_EQ(script_test::sym("InputMK"), "1") << "the symbols are set in every case";
    EXPECT_EQ(script_test::sym("InputPad"), "0");
    setInputMode(false);
    EXPECT_FALSE(inputUsingMouseKeyboard());
    ASSERT_EQ(script_test::pendingLines().size(), 1u);
    EXPECT_EQ(script_test::pendingLines()[0].text, "menucmd SwitchToPad");
}

}  // namespace
