/*
 * Feeds made-up controller states through the pad layer and checks what comes out: engine frames,
 * press and release edges, key states, queued binding lines and the switching between pad and
 * mouse-and-keyboard. A state given to the CNullPads back end is read by readPad; updatePads turns
 * the differences between frames into edges and, for the local slot, into key events.
 * Computer-driven slots take staged frames instead. The input state is shared by the whole
 * process, so the fixture resets it around each test, and a test that resets between table rows
 * installs the back end and focus query again. A last test, outside the fixture, checks the back
 * end chosen without a display.
 */
#include "TavoEngine/input/tavoPads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoNullGameWindow.h"
#include "TavoEngine/input/tavoControllerBindings.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoUiReplay.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/platform/tavoCursor.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

// Stands in for the window's focus. testFocus reads it at each call, so a test can change the
// focus between two frames.
bool g_focused = true;
bool testFocus() { return g_focused; }

// Mask in the engine's numbering, where A is 1 and the right trigger 16. held() shifts by the
// kOsPad numbers instead, so the two kinds of mask must not be mixed.
constexpr uint32_t bit(int button) { return 1u << button; }

OsPadState held(std::initializer_list<int> buttons) {
    OsPadState s;
    for (const int b : buttons) s.buttons |= 1u << b;
    return s;
}

// Raw controller axes, where y grows downward. readPad flips the sign, so -9000 here arrives as
// 9000 in the engine's frame.
OsPadState sticks(int16_t lx, int16_t ly, int16_t rx = 0, int16_t ry = 0) {
    OsPadState s;
    s.axes[kOsPadLeftX] = lx;
    s.axes[kOsPadLeftY] = ly;
    s.axes[kOsPadRightX] = rx;
    s.axes[kOsPadRightY] = ry;
    return s;
}

// Raw travel from 0 to 32767; readPad scales it to 255 steps and reports a trigger as a button,
// not as an axis.
OsPadState triggers(int16_t left, int16_t right) {
    OsPadState s;
    s.axes[kOsPadTriggerLeft] = left;
    s.axes[kOsPadTriggerRight] = right;
    return s;
}

class Pads : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        reset();
        // Installed after reset(), the same order the table tests repeat for each row.
        setPadBackEnd(&pads_);
        setPadFocusQuery(testFocus);
    }
    void TearDown() override {
        reset();
        ScriptTest::TearDown();
    }
    // Has no call for pads_ or the queued console lines: the back end keeps its last state, and
    // tests that check the queue row by row drain it themselves.
    static void reset() {
        g_focused = true;
        inputActionsResetForTest();
        keyBindingsResetForTest();
        keyStatesResetForTest();
        inputStateReset();
        controllerBindingsResetForTest();
        menuServicesResetForTest();
        osCursorResetForTest();
        uiReplayClose();
        setMouseInsideClient(false);
        setNetLocalPlayerIndex(0);
    }
    // One frame of the driver: the mode's decay, then the pads.
    static void frame() {
        inputFrameUpdate();
        updatePads();
    }
    static bool anyKeyState() {
        // Looks at the binding bits of each slot and at codes 1 to 159; a key code of 160 or more
        // would go unnoticed.
        for (int slot = 0; slot < kBindingSlots; ++slot) {
            if (getPlayerBindingBits(slot) != 0) return true;
            for (int code = 1; code < 160; ++code)
                if (isKeyDown(slot, code)) return true;
        }
        return false;
    }
    // Keeps the text and drops the delay and origin. Reading does not empty the queue.
    static std::vector<std::string> queued() {
        std::vector<std::string> out;
        for (const script_test::Pending& p : script_test::pendingLines()) out.push_back(p.text);
        return out;
    }

    CNullPads pads_;
};

TEST_F(Pads, ReadPadTurnsTheControllerIntoTheEnginesFrame) {
    struct Case {
        const char* name;
        OsPadState  in;
        uint32_t    buttons;
        int16_t     lx, ly, rx, ry;
    };
    // The dead zone is a square: both axes must be inside it to read 0, so y at -9000 lets x =
    // 7000 through unchanged. On the left 7849 is already outside, on the right 8688 is still
    // inside. Negating -32768 does not fit 16 bits, hence 32767. A trigger needs more than 200 of
    // 255: 25829 x 255 / 32767 is 201 and presses, 25700 gives 200 and does not.
    const Case cases[] = {
        {"left stick inside its square", sticks(7000, 7000), 0, 0, 0, 0, 0},
        {"left stick y beyond the zone keeps x", sticks(7000, -9000), 0, 7000, 9000, 0, 0},
        {"left x at the zone's edge", sticks(7849, 0), 0, 7849, 0, 0, 0},
        {"controller y -32768 reads 32767", sticks(0, -32768), 0, 0, 32767, 0, 0},
        {"controller y 32767 reads -32767", sticks(0, 32767), 0, 0, -32767, 0, 0},
        {"right stick has the larger zone", sticks(0, 0, 8688, -8000), 0, 0, 0, 0, 0},
        {"right stick beyond its zone", sticks(0, 0, 8689, -8000), 0, 0, 0, 8689, 8000},
        {"right trigger 201 of 255", triggers(0, 25829), bit(16), 0, 0, 0, 0},
        {"right trigger 200 of 255", triggers(0, 25700), 0, 0, 0, 0, 0},
        {"left trigger full", triggers(32767, 0), bit(15), 0, 0, 0, 0},
        {"face buttons", held({kOsPadA, kOsPadB, kOsPadX, kOsPadY}), bit(1) | bit(2) | bit(3) | bit(4), 0, 0, 0, 0},
        {"d-pad", held({kOsPadDpadUp, kOsPadDpadDown, kOsPadDpadLeft, kOsPadDpadRight}),
         bit(5) | bit(6) | bit(7) | bit(8), 0, 0, 0, 0},
        {"shoulders and clicks", held({kOsPadLeftShoulder, kOsPadRightShoulder, kOsPadLeftStick, kOsPadRightStick}),
         bit(9) | bit(10) | bit(11) | bit(12), 0, 0, 0, 0},
        {"back, start; the guide is no button", held({kOsPadBack, kOsPadStart, kOsPadGuide}), bit(13) | bit(14), 0, 0,
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pads_.Set(0, c.in);
        CPadFrame f;
        // A centred stick must be written as 0, which the frame's own default could not show.
        f.lx = 1;   // overwritten
        ASSERT_EQ(readPad(0, f), 0);
        EXPECT_EQ(f.buttons, c.buttons);
        EXPECT_EQ(f.lx, c.lx);
        EXPECT_EQ(f.ly, c.ly);
        EXPECT_EQ(f.rx, c.rx);
        EXPECT_EQ(f.ry, c.ry);
    }
}

TEST_F(Pads, AbsentPadsAndAnUnfocusedWindowReadNeutral) {
    CPadFrame f;
    // A marker value that shows whether a failed read touches the frame.
    f.buttons = 7;
    EXPECT_EQ(readPad(0, f), kPadNotConnected) << "nothing connected";
    EXPECT_EQ(f.buttons, 7u) << "the frame stays as passed";
    // A slot number past the last one is answered like an empty slot.
    EXPECT_EQ(readPad(32, f), kPadNotConnected);

    // In mouse-and-keyboard mode the slot would stay neutral anyway, and the focus checks below
    // would prove nothing.
    setInputUsingMouseKeyboard(false);
    pads_.Set(0, held({kOsPadA}));
    g_focused = false;
    ASSERT_EQ(readPad(0, f), 0);
    // The pad is connected, so the read succeeds, yet it clears the 7 left in the frame. Losing
    // the focus looks like letting go of the buttons, not like losing the pad.
    EXPECT_EQ(f.buttons, 0u);
    frame();
    EXPECT_FALSE(padButtonDown(1, 0));
    EXPECT_FALSE(anyKeyState());

    g_focused = true;
    frame();
    EXPECT_TRUE(padButtonPressed(1, 0)) << "focused again, the held button is pressed";
    EXPECT_TRUE(isKeyDown(0, kKeyPadA));

    pads_.Disconnect(0);
    // The failed read has to count as a neutral frame here; otherwise the A key would stay down
    // with no pad left to release it.
    frame();
    EXPECT_TRUE(padButtonReleased(1, 0)) << "a pad pulled out lets go";
    EXPECT_FALSE(isKeyDown(0, kKeyPadA));
}

TEST_F(Pads, UsersFollowTheSlotsUserIndex) {
    pads_.Set(2, held({kOsPadB}));
    CPadFrame f;
    // Slot 0 starts out on user 0, who has no pad. The state belongs to user 2 and is reachable
    // just after the mapping changes.
    EXPECT_EQ(readPad(0, f), kPadNotConnected);
    setPadUserIndex(0, 2);
    ASSERT_EQ(readPad(0, f), 0);
    EXPECT_EQ(f.buttons, bit(2));
    EXPECT_EQ(padUserIndex(0), 2);
    EXPECT_EQ(padUserIndex(32), -1);
}

TEST_F(Pads, APressAndReleaseInOneFramePairAreTwoEdgesOnConsecutiveFrames) {
    setInputUsingMouseKeyboard(false);
    // Script plays one state per frame, so X is down for the first frame alone.
    pads_.Script(0, {held({kOsPadX}), OsPadState(), OsPadState()});
    frame();
    EXPECT_TRUE(padButtonPressed(3, 0));
    EXPECT_TRUE(padButtonDown(3, 0));
    EXPECT_TRUE(isKeyDown(0, kKeyPadX)) << "the press reached the key state";
    frame();
    EXPECT_TRUE(padButtonReleased(3, 0));
    EXPECT_FALSE(padButtonPressed(3, 0));
    EXPECT_FALSE(isKeyDown(0, kKeyPadX));
    frame();
    EXPECT_FALSE(padButtonReleased(3, 0)) << "one release only";
    // The controller bindings are updated on each of the three frames, including the last, which
    // has no edge.
    EXPECT_EQ(controllerBindingsLog().updates, 3);
    EXPECT_EQ(controllerBindingsLog().lastSlot, 0);
}

TEST_F(Pads, EdgesOfOneFrameArriveInTheTablesOrder) {
    std::string global;
    // Each pad key is bound to a command that carries its own name, so the order of the queued
    // lines shows the order in which the edges were handled.
    for (const char* key : {"PadA", "PadB", "PadX", "PadY", "PadUp", "PadDown", "PadLeft", "PadRight",
                            "PadLeftShoulder", "PadRightShoulder", "PadL3", "PadR3", "PadBack", "PadStart",
                            "PadLT", "PadRT"})
        global += std::string("bindcmd ") + key + " {\n    tc_rec " + key + "\n}\n";
    script_test::mountScripts({{kBindingsFile, ""}, {kGlobalBindingsFile, global}});
    loadKeyBindings();
    setInputUsingMouseKeyboard(false);
    OsPadState all = held({kOsPadA, kOsPadB, kOsPadX, kOsPadY, kOsPadBack, kOsPadStart, kOsPadLeftStick,
                           kOsPadRightStick, kOsPadLeftShoulder, kOsPadRightShoulder, kOsPadDpadUp,
                           kOsPadDpadDown, kOsPadDpadLeft, kOsPadDpadRight});
    // With both triggers fully pulled, all sixteen buttons go down in the same frame.
    all.axes[kOsPadTriggerLeft] = all.axes[kOsPadTriggerRight] = 32767;
    pads_.Set(0, all);
    frame();
    // The order differs from the button numbers: Start (14) comes before Back (13), the triggers
    // (15, 16) before the stick clicks (11, 12), and the d-pad (5 to 8) last.
    EXPECT_EQ(queued(), (std::vector<std::string>{
                            "tc_rec PadA", "tc_rec PadB", "tc_rec PadX", "tc_rec PadY", "tc_rec PadStart",
                            "tc_rec PadBack", "tc_rec PadLeftShoulder", "tc_rec PadRightShoulder", "tc_rec PadLT",
                            "tc_rec PadRT", "tc_rec PadL3", "tc_rec PadR3", "tc_rec PadUp", "tc_rec PadDown",
                            "tc_rec PadLeft", "tc_rec PadRight"}));
}

TEST_F(Pads, InMouseKeyboardModeThePadOnlyCountsAsActivity) {
    struct Case {
        const char* name;
        OsPadState  pad;
        int         framesToSwitch;   // 0: none within 200 frames
    };
    // A button or trigger switches the mode in its first frame, while a stick beyond 9000 has to
    // be held for 18. Exactly 9000 is no activity at all.
    const Case cases[] = {
        {"one held button", held({kOsPadStart}), 1},
        {"a held trigger", triggers(32767, 0), 1},
        {"left stick right beyond 9000", sticks(9001, 0), 18},
        {"right stick down beyond 9000", sticks(0, 0, 0, 9500), 18},
        {"stick at 9000", sticks(9000, 0), 0},
        {"nothing", OsPadState(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        setPadBackEnd(&pads_);
        setPadFocusQuery(testFocus);
        // Lines left from the previous row would spoil the exact queue comparison below.
        script_test::drainPending();
        pads_.Set(0, c.pad);
        int frames = 0;
        while (inputUsingMouseKeyboard() && frames < 200) {
            ++frames;
            frame();
            // Asked again after the frame because that frame may have switched the mode, and then
            // the pad is allowed to show.
            if (inputUsingMouseKeyboard()) {
                EXPECT_EQ(padButtonDown(1, 0) || getPadThumbLX(0) != 0 || getPadThumbRY(0) != 0, false)
                    << "the frame stays neutral in mouse-and-keyboard mode";
                EXPECT_FALSE(anyKeyState());
            }
        }
        // A row that never leaves mouse-and-keyboard mode runs all 200 frames and is recorded as
        // 0.
        EXPECT_EQ(inputUsingMouseKeyboard() ? 0 : frames, c.framesToSwitch);
        if (c.framesToSwitch != 0) {
            EXPECT_EQ(queued(), std::vector<std::string>{"menucmd SwitchToPad"});
            EXPECT_EQ(script_test::sym("InputMK"), "0");
            EXPECT_EQ(script_test::sym("InputPad"), "1");
            frame();
            // Each switching row uses Start, the left trigger, left x or right y, so one of these
            // four must show.
            EXPECT_NE(padButtonDown(14, 0) || padButtonDown(15, 0) || getPadThumbLX(0) != 0 || getPadThumbRY(0) != 0,
                      false)
                << "the next frame reads the pad";
        }
    }
}

TEST_F(Pads, QuickMouseEventsSwitchBackAndSlowOnesDoNot) {
    struct Case {
        const char* name;
        int         burst;      // events in the first frame
        int         period;     // then one event every `period` frames (0: none)
        bool        switches;
    };
    const Case cases[] = {
        {"31 events in one frame", 31, 0, true},
        {"30 events in one frame", 30, 0, false},
        {"one event every third frame", 0, 3, false},
        {"one event every frame", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        setPadBackEnd(&pads_);
        setPadFocusQuery(testFocus);
        // Starts in pad mode. The queue is drained afterwards so that just the switch under test
        // can be found in it.
        setInputMode(false);
        script_test::drainPending();
        // Each call is one mouse event. The limit must be exceeded, not reached: the 31st event
        // switches and the 30th does not.
        for (int e = 0; e < c.burst; ++e) addInputModeActivity(1.0f);
        for (int f = 0; f < 600 && !inputUsingMouseKeyboard(); ++f) {
            // An event every third frame is outrun by the decay for all 600 frames, while one per
            // frame piles up past the limit.
            if (c.period != 0 && f % c.period == 0) addInputModeActivity(1.0f);
            frame();
        }
        EXPECT_EQ(inputUsingMouseKeyboard(), c.switches);
        if (c.switches) {
            EXPECT_EQ(queued(), std::vector<std::string>{"menucmd SwitchToMouseKB"});
        }
    }
}

TEST_F(Pads, AButtonHeldAcrossAnInputModeSwitchIsOnePress) {
    // Frame by frame: whether Start is held, and the mouse events that
    // arrive before the frame; the frames (from 1) in which Start counts
    // as pressed.
    struct Case {
        const char*       name;
        bool              padMode;
        std::vector<bool> start;
        std::vector<int>  mouse;
        std::vector<int>  pressed;
    };
    // In the last row Start goes down in frame 1 and counts. The 40 events before frame 3 hand
    // control to the mouse, the held button takes it back, and that return is no new press.
    // Released in frame 7, Start counts again in frame 8. In the second row the busy mouse moves
    // the press from frame 1 to frame 2.
    const Case cases[] = {
        {"an idle mouse: the press that switches counts on its frame", false,
         {true, true, false}, {}, {1}},
        {"a busy mouse: held two frames still counts once", false,
         {true, true, false, false}, {40}, {2}},
        {"a busy mouse and a one-frame press: it only switches", false,
         {true, false, false}, {40}, {}},
        {"held while the mouse takes over and the pad back: no second press", true,
         {true, true, true, true, true, true, false, true, false}, {0, 0, 40}, {1, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The previous row may end with edges or a held button remembered, which would change what
        // counts as a press here.
        padsResetForTest();
        setPadBackEnd(&pads_);
        setPadFocusQuery(testFocus);
        setInputUsingMouseKeyboard(!c.padMode);
        std::vector<OsPadState> states;
        for (const bool down : c.start) states.push_back(down ? held({kOsPadStart}) : OsPadState());
        pads_.Script(0, states);
        std::vector<int> pressed;
        for (size_t f = 0; f < c.start.size(); ++f) {
            // Frames past the end of the mouse list have no events. They are added before frame(),
            // so the decay acts on them first and the pads are read after.
            for (int e = 0; e < (f < c.mouse.size() ? c.mouse[f] : 0); ++e) addInputModeActivity(1.0f);
            frame();
            if (padButtonPressed(14, 0)) pressed.push_back(static_cast<int>(f) + 1);
        }
        EXPECT_EQ(pressed, c.pressed);
    }
}

TEST_F(Pads, SwitchingToThePadReturnsTheMenusFocus) {
    struct Case {
        const char* name;
        int         saved;   // -100: nothing saved
        int         focus;   // the focus id after the switch; -1: left alone
    };
    // -100 is this test's own mark for leaving the saved id alone. Id 0 has its own row because a
    // test for zero would wrongly treat it as nothing saved.
    const Case cases[] = {
        {"nothing saved yet", -100, -1},
        {"id 0 is an item like any other", 0, 0},
        {"a saved id", 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();   // the pads' start state as well
        setPadBackEnd(&pads_);
        setPadFocusQuery(testFocus);
        EXPECT_EQ(savedPadFocusId(), kNoSavedPadFocus);
        if (c.saved != -100) setSavedPadFocusId(c.saved);
        // Clears the focus to -1, so a different id afterwards can only come from the switch.
        resetFocusId();
        // One large negative step crosses the limit toward the pad, the mirror image of 31 mouse
        // events.
        addInputModeActivity(-31.0f);
        EXPECT_FALSE(inputUsingMouseKeyboard());
        EXPECT_EQ(getFocusId(), c.focus);
        resetFocusId();
        setInputMode(false);
        EXPECT_EQ(getFocusId(), c.focus) << "also when the mode stays the pad";
        resetFocusId();
        setInputMode(true);
        EXPECT_EQ(getFocusId(), -1) << "the mouse and keyboard take no saved focus";
    }
}

TEST_F(Pads, AComputerDrivenLocalSlotIsDroppedAtTheNextFrame) {
    setInputUsingMouseKeyboard(false);
    // Slot 0 is the local player's, which reset() set. The flag is cleared by the next frame
    // instead of taking effect, and that frame raises no edges.
    setPadInUse(0, true);
    CPadFrame staged;
    staged.buttons = bit(2);
    stagePadFrame(0, staged);
    // The empty second state separates the A held during the dropped frame from the A of the
    // third, which is then a fresh press.
    pads_.Script(0, {held({kOsPadA}), OsPadState(), held({kOsPadA})});
    frame();
    EXPECT_FALSE(isPadInUse(0));
    EXPECT_FALSE(isKeyDown(0, kKeyPadA)) << "no edges while a computer drove it";
    EXPECT_EQ(controllerBindingsLog().updates, 0);
    EXPECT_FALSE(padButtonDown(2, 0)) << "the local slot never takes a staged frame";
    frame();
    frame();
    EXPECT_TRUE(padButtonPressed(1, 0));
    EXPECT_TRUE(isKeyDown(0, kKeyPadA)) << "the pad drives the slot again";
    // Two updates for three frames: the frame that dropped the computer's claim ran no bindings.
    EXPECT_EQ(controllerBindingsLog().updates, 2);
}

TEST_F(Pads, OtherComputerDrivenSlotsStepThroughTheirStagedFrames) {
    CPadFrame staged;
    staged.buttons = bit(4);
    staged.lx = 12000;
    // No mode is set here, so the staged frames are seen to work in mouse-and-keyboard mode as
    // well.
    setPadInUse(3, true);
    stagePadFrame(3, staged);
    stagePadFrame(4, staged);   // not computer-driven: never steps
    frame();
    EXPECT_TRUE(padButtonPressed(4, 3));
    EXPECT_EQ(getPadThumbLX(3), 12000);
    EXPECT_FALSE(padButtonDown(4, 4));
    EXPECT_FALSE(anyKeyState()) << "a computer's buttons raise no key events";
    // Nothing new was staged, so the slot steps to a neutral frame. That raises the release and
    // centres the stick, but the slot stays computer-driven.
    frame();
    EXPECT_TRUE(padButtonReleased(4, 3)) << "the staged frame is used once";
    EXPECT_EQ(getPadThumbLX(3), 0);
    EXPECT_TRUE(isPadInUse(3));

    // Clears the flag and the edges together; a release still pending from the last frame is
    // forgotten.
    resetPads();
    EXPECT_FALSE(isPadInUse(3));
    EXPECT_FALSE(padButtonDown(4, 3) || padButtonReleased(4, 3));
}

TEST_F(Pads, ALocalSlotBeyondTheKeyStatesRaisesNoKeyState) {
    setInputUsingMouseKeyboard(false);
    setNetLocalPlayerIndex(9);
    // Slot 9 is pointed at user 0, the one whose pad is set below.
    setPadUserIndex(9, 0);
    // A slot that is neither 0 nor 9, so failing to restore it after the frame would show.
    setKeySlot(1);
    pads_.Set(0, held({kOsPadA, kOsPadRightShoulder}));
    frame();
    EXPECT_TRUE(padButtonPressed(1, 9));
    EXPECT_TRUE(padButtonPressed(10, 9));
    EXPECT_FALSE(anyKeyState());
    EXPECT_EQ(getKeySlot(), 1) << "the key slot is restored";
    EXPECT_EQ(controllerBindingsLog().lastSlot, 9);
}

TEST_F(Pads, TheCursorFollowsTheWishWhileTheMouseIsInside) {
    struct Step {
        const char* name;
        bool        inside;
        bool        wanted;
        bool        shown;
        int         changes;
    };
    // The rows build on each other. The count rises just when visibility changes: hiding on entry
    // makes it 1, staying inside adds nothing, leaving shows the cursor and makes it 2, and a
    // wanted cursor stays shown on re-entry.
    const Step steps[] = {
        {"outside, not wanted", false, false, true, 0},
        {"inside, not wanted", true, false, false, 1},
        {"still inside", true, false, false, 1},
        {"left the window", false, false, true, 2},
        {"inside, wanted", true, true, true, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        setMouseInsideClient(s.inside);
        setCursorWanted(s.wanted);
        inputFrameUpdate();
        EXPECT_EQ(osCursorLog().shown, s.shown);
        EXPECT_EQ(osCursorLog().changes, s.changes);
    }
}

}  // namespace

// Without a display nobody can hold a pad: start-up polls no game
// controller, and every slot reads as not connected.
TEST(PadLibrary, WithoutADisplayNoControllerIsOpened) {
    // The flag separates a variable that was unset from one that was empty, so each can be put
    // back as it was.
    struct Saved {
        const char* name;
        std::string value;
        bool        had;
    } saved[] = {{"SDL_VIDEODRIVER", "", false}, {"DISPLAY", "", false}, {"WAYLAND_DISPLAY", "", false}};
    for (Saved& s : saved) {
        const char* v = std::getenv(s.name);
        s.had = v != nullptr;
        // Copied into a string because the pointer from getenv may not survive the setenv and
        // unsetenv calls below.
        if (s.had) s.value = v;
    }
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // SDL's dummy video driver starts without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Removes the installed back end, so the one checked below is the choice of loadPadLibrary.
    setPadBackEnd(nullptr);
    loadPadLibrary();
    EXPECT_NE(dynamic_cast<CNullPads*>(padBackEnd()), nullptr);
    updatePads();
    CPadFrame frame;
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(readPad(slot, frame), kPadNotConnected) << slot;
    // Drops the back end chosen for the changed environment, so later tests do not inherit it.
    setPadBackEnd(nullptr);
    for (const Saved& s : saved) {
        if (s.had) {
            setenv(s.name, s.value.c_str(), 1);
        } else {
            unsetenv(s.name);
        }
    }
}
