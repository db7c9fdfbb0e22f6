/*
 * Drives key bindings from text to effect: bindings files are mounted and loaded, key events are
 * sent in as the window would send them, and the tests read action bits, key states and queued
 * script lines. A press can be captured by a pending key request or taken by the open chat line;
 * otherwise it reaches the key state of the current slot and may fire a chord. Later tests rebind
 * keys through console lines, save the differences from the defaults as JSON and load them again.
 * The modules behind this keep global state, so each fixture test starts and ends with resetInput.
 */
#include "TavoEngine/input/tavoKeyBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/core/tavoStringBuilder.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoFreeCamera.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testGameApp.h"

namespace {

// Lets a test decide whether a match is running, which decides whether the match chord list is
// consulted in addition to the global one.
class MatchApp : public CTestGameApp {
public:
    bool running = false;
    bool IsMatchRunning() const override { return running; }
};

// Returns each module these tests touch to its starting state. Besides the fixture, the rebinding
// test calls it between its cases, so it must work in the middle of a test as well.
void resetInput() {
    inputActionsResetForTest();
    keyBindingsResetForTest();
    keyStatesResetForTest();
    inputStateReset();
    menuFocusReset();
    floatSymResetForTest();
    chatLineClose();
    clearMenuCmdScripts();
    setNetConnectionState(false, false);
    // The free camera remembers held keys of its own, so they are let go here with the release
    // flag set. One test presses A and never releases it; without this loop the camera would still
    // be moving left in the next test.
    for (const char* key : {"A", "D", "S", "W"})
        freeCameraKey(keyCodeByName(key), true);
}

class KeyBindings : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        resetInput();
    }
    void TearDown() override {
        resetInput();
        ScriptTest::TearDown();
    }

    // Both files are mounted on each call, the global one empty by default, so a test that passes
    // only actions gets no global chords.
    static void load(const std::string& actions, const std::string& global = "") {
        script_test::mountScripts({{kBindingsFile, actions}, {kGlobalBindingsFile, global}});
        loadKeyBindings();
    }

    // Presses and releases as the window delivers them: "+Name" down,
    // "-Name" up.
    static void keys(std::initializer_list<const char*> events) {
        // The sign is not part of the name, hence e + 1. The second argument of onKeyEvent is true
        // for a release.
        for (const char* e : events)
            onKeyEvent(keyCodeByName(e + 1), e[0] == '-');
    }

    // Copies the texts and leaves the lines queued. A test that checks several cases has to drain
    // them itself, or earlier lines would show up again.
    static std::vector<std::string> queued() {
        std::vector<std::string> out;
        for (const script_test::Pending& p : script_test::pendingLines())
            out.push_back(p.text);
        return out;
    }

    static std::string savedJson() {
        CStringBuilder out;
        writeBindingsJson(out);
        return out.CStr();
    }

    // gtest builds a new fixture for each test, so running starts as false: chords from the match
    // list stay silent until a test sets it.
    MatchApp app;
};

// --- loading --------------------------------------------------------------------------------

TEST_F(KeyBindings, BindLinesFillTheTwoSlotsInOrder) {
    load("add Fire KBFire\n"
         "add Jump KBJump\n"
         "add Three KBThree\n"
         "bind Space Fire\n"
         "bind Space Jump\n"
         "bind PadA Fire\n"
         "bind PadA Jump\n"
         "bind A B C Three\n"     // the third key replaces the second
         "bind Q Nobody\n"        // no such action
         "bind Nokey Fire\n");    // fills nothing: the slots are full, the name gives 0
    for (const char* name : {"Fire", "Jump"}) {
        const CInputAction* a = inputAction(actionIndexByName(name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->keys[0], kKeySpace) << name;
        // Fire had PadA in slot 1 until the last line. With both slots taken a further key lands
        // in slot 1, as C does for Three, and the unknown name brings code 0 there. Jump has no
        // such line and keeps PadA.
        EXPECT_EQ(a->keys[1], name == std::string("Fire") ? kKeyNone : kKeyPadA) << name;
        // Loading records the same keys as the defaults, which restoring and saving later compare
        // against.
        EXPECT_EQ(a->defaultKeys[0], a->keys[0]);
        EXPECT_EQ(a->defaultKeys[1], a->keys[1]);
    }
    EXPECT_STREQ(actionKeyName(2, 0), "A");
    EXPECT_STREQ(actionKeyName(2, 1), "C");
    EXPECT_STREQ(actionKeyName(5, 0), "---") << "a place below 64 without an action";
    EXPECT_EQ(actionKeyName(64, 0), nullptr);
    EXPECT_EQ(actionKeyName(0, 2), nullptr);

    keys({"+Space"});
    // Each action owns the bit of its index: Fire is 0x1 and Jump is 0x2, so Space gives 0x3. PadA
    // below gives only 0x2, because Fire lost it.
    EXPECT_EQ(getPlayerBindingBits(0), 0x3u) << "Space holds both actions";
    keys({"-Space"});
    EXPECT_EQ(getPlayerBindingBits(0), 0u);
    keys({"+PadA"});
    EXPECT_EQ(getPlayerBindingBits(0), 0x2u);
    keys({"-PadA"});
    EXPECT_EQ(getPlayerBindingBits(0), 0u);
}

TEST_F(KeyBindings, TwoBindLinesGiveSpaceAndPadAToTwoActions) {
    // A key may belong to several actions when it comes from the file: the second line does not
    // take Space or PadA away from Fire. Only a rebind enforces uniqueness.
    load("add Fire KBFire\nadd Jump KBJump\nbind Space PadA Fire\nbind Space PadA Jump\n");
    for (int a : {0, 1}) {
        EXPECT_STREQ(actionKeyName(a, 0), "Space");
        EXPECT_STREQ(actionKeyName(a, 1), "PadA");
    }
    keys({"+Space"});
    EXPECT_EQ(getPlayerBindingBits(0), 0x3u);
}

TEST_F(KeyBindings, ChordBlocksReadTheirKeysModifiersAndLines) {
    load("bindcmd control-F2 {\n"
         "    first line\n"
         "\n"
         "\tsecond \"quoted words\"\n"
         "}\n"
         "bindcmd shift-alt-A-B-C-D {\n"
         "    four keys\n"
         "  }\n"
         "bindcmd Nokey {\n"
         "    nothing\n"
         "}\n");
    // Modifier names become bits and do not use up one of the three key places. Inside a block the
    // indentation and the blank line are dropped, the remaining lines are joined by newlines, and
    // quotes are kept. An indented closing brace still ends the block. A block with an unknown key
    // is stored too, with key 0.
    const std::vector<CChordBinding>& chords = chordBindings(EChordList::match);
    ASSERT_EQ(chords.size(), 3u);
    EXPECT_EQ(chords[0].modifiers, kModifierControl);
    EXPECT_EQ(chords[0].keys[0], kKeyF1 + 1);
    EXPECT_EQ(chords[0].keys[1], kKeyNone);
    EXPECT_EQ(chords[0].command, "first line\nsecond \"quoted words\"");
    EXPECT_EQ(chords[1].modifiers, kModifierShift | kModifierAlt);
    EXPECT_EQ(chords[1].keys[0], kKeyA);
    EXPECT_EQ(chords[1].keys[2], kKeyA + 2) << "a fourth key is ignored";
    EXPECT_EQ(chords[1].command, "four keys");
    EXPECT_EQ(chords[2].keys[0], kKeyNone);
    EXPECT_TRUE(chordBindings(EChordList::global).empty());
}

TEST_F(KeyBindings, MissingFilesLeaveNoBindingsButKeysStillCount) {
    loadKeyBindings();
    EXPECT_EQ(inputActionCount(), 0);
    EXPECT_TRUE(chordBindings(EChordList::match).empty());
    keys({"+W"});
    // W is the 23rd letter, so its code is that of A plus 22. The key state works without any
    // action or chord being loaded.
    EXPECT_TRUE(isKeyDown(0, kKeyA + 22));
}

// --- chords ---------------------------------------------------------------------------------

const char kMatchChords[] =
    "bindcmd Escape {\n    tc_rec escape\n}\n"
    "bindcmd shift-Escape {\n    tc_rec shift-escape\n}\n"
    "bindcmd A-B {\n    tc_rec chord-ab\n}\n"
    "bindcmd F5 {\n    tc_rec match-f5\n}\n";
// F5 is in both lists with different commands, so the queued text tells which list answered. F6 is
// only here, and its two command lines arrive as two queue entries.
const char kGlobalChords[] =
    "bindcmd F5 {\n    tc_rec global-f5\n}\n"
    "bindcmd F6 {\n    tc_rec global-f6\n    tc_rec second line\n}\n";

TEST_F(KeyBindings, ChordsFireOnTheirLastKeyWithExactlyTheirModifiers) {
    struct Case {
        const char*                         name;
        bool                                inMatch;
        std::initializer_list<const char*> events;
        std::vector<std::string>            fired;
    };
    // A chord fires on the press that completes it, in either order of its keys, and only if the
    // held modifiers equal its own. Shift with Escape therefore gives only the shift chord, and
    // Control with Escape gives nothing.
    const Case cases[] = {
        {"escape alone", true, {"+Escape"}, {"tc_rec escape"}},
        {"shift then escape", true, {"+Shift", "+Escape"}, {"tc_rec shift-escape"}},
        {"right shift is shift too", true, {"+RightShift", "+Escape"}, {"tc_rec shift-escape"}},
        {"shift let go first", true, {"+Shift", "-Shift", "+Escape"}, {"tc_rec escape"}},
        {"control is not shift", true, {"+Control", "+Escape"}, {}},
        {"B while A is held", true, {"+A", "+B"}, {"tc_rec chord-ab"}},
        {"A while B is held", true, {"+B", "+A"}, {"tc_rec chord-ab"}},
        {"A alone", true, {"+A"}, {}},
        {"A let go before B", true, {"+A", "-A", "+B"}, {}},
        {"outside a match only the global list", false, {"+Escape", "+F5"}, {"tc_rec global-f5"}},
        {"in a match the match list hides the global one", true, {"+F5"}, {"tc_rec match-f5"}},
        {"in a match the global list still fires", true, {"+F6"}, {"tc_rec global-f6", "tc_rec second line"}},
        {"releases fire nothing", true, {"-Escape", "-F6"}, {}},
    };
    load(kMatchChords, kGlobalChords);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.running = c.inMatch;
        keys(c.events);
        EXPECT_EQ(queued(), c.fired);
        script_test::drainPending();
        // The cases leave keys held. Control from one case would otherwise still count in the
        // next, where A and B must fire with no modifier.
        clearKeyStates();
    }
}

TEST_F(KeyBindings, AChordRunsForTheSlotWhoseKeysFiredIt) {
    load(kMatchChords, kGlobalChords);
    // The events that follow belong to slot 3. No match is running, so F6 comes from the global
    // list, and the slot is published in C_BINDING for the script lines it queues.
    setKeySlot(3);
    keys({"+F6"});
    EXPECT_EQ(getCurrentBinding(), 3);
    EXPECT_EQ(script_test::sym("C_BINDING"), "3");
    EXPECT_TRUE(isKeyDown(3, kKeyF1 + 5));
    EXPECT_FALSE(isKeyDown(0, kKeyF1 + 5));
}

// --- the key event's order --------------------------------------------------------------------

TEST_F(KeyBindings, AKeyRequestCapturesTheNextPressEvenEscape) {
    // Escape is given both an action and a chord, so the checks below can show that a captured
    // press reaches neither of them.
    load("add Back KBBack\nbind Escape Back\n" + std::string(kMatchChords));
    script_test::mountScripts({{"keyTest.txt", "Script KeyCaptured {\n    rcmd \"tc_rec captured\"\n}\n"}});
    ASSERT_TRUE(loadMenuCmdScripts("keyTest.txt"));
    app.running = true;
    // The script is declared as KeyCaptured and requested in lower case, so its name is matched
    // without regard to case.
    consoleExecute("input requestNextKey keycaptured");
    ASSERT_NE(pendingKeyRequest(), 0u);
    keys({"+Escape"});
    // The result is the key's code as text; Escape has code 5.
    EXPECT_EQ(script_test::sym("_RequestKeyResult"), "5");
    EXPECT_EQ(queued(), std::vector<std::string>{"tc_rec captured"}) << "the escape chord did not fire";
    EXPECT_FALSE(isKeyDown(0, kKeyEscape));
    EXPECT_EQ(getPlayerBindingBits(0), 0u);
    EXPECT_EQ(pendingKeyRequest(), 0u);
    keys({"-Escape", "+Escape"});
    EXPECT_TRUE(isKeyDown(0, kKeyEscape)) << "only the one press is captured";

    consoleExecute("input requestNextKey keycaptured");
    // A request can also be withdrawn before any key arrives, which sets the pending value back to
    // 0.
    consoleExecute("input clearNextKeyRequest");
    EXPECT_EQ(pendingKeyRequest(), 0u);
}

// No local player yet (key slot -1): the wheel, the chat line and the free
// camera still see the keys; no key state is written anywhere.
TEST_F(KeyBindings, WithoutAKeySlotOnlyTheKeyStateIsSkipped) {
    load("add Left KBLeft\nbind A Left\n", "bindcmd F6 {\n    tc_rec global\n}\n");
    setKeySlot(-1);
    keys({"+WheelDown"});
    // The symbol holds the direction: 1 for down and -1 for up.
    EXPECT_EQ(script_test::sym("_Wheel"), "1");
    keys({"-WheelDown", "+WheelUp"});
    EXPECT_EQ(script_test::sym("_Wheel"), "-1");
    keys({"+A", "+Shift"});
    EXPECT_TRUE(freeCamera().left);
    EXPECT_EQ(getModifierState(), kModifierShift);
    // Shift has to be up before F6. The F6 chord has no modifiers, so with Shift held it would
    // stay silent anyway, and the empty queue at the end would say nothing about the missing slot.
    keys({"-Shift", "+F6"});

    setNetConnectionState(true, false);
    // The slash opens the line but is not kept as text: after "h" and one backspace the text is
    // empty, not "/".
    onCharEvent('/');
    ASSERT_TRUE(chatLineIsOpen());
    onCharEvent('h');
    keys({"+Backspace"});
    EXPECT_EQ(chatLineText(), "") << "the chat line took the backspace";
    keys({"+Escape"});
    EXPECT_FALSE(chatLineIsOpen());

    // A press sent without a slot must not end up in some default slot, so all of them are
    // searched for the letter, wheel, function and editing keys sent above.
    for (int slot = 0; slot < kBindingSlots; ++slot) {
        EXPECT_EQ(getPlayerBindingBits(slot), 0u) << slot;
        for (int code : {int(kKeyA), int(kKeyWheelDown), kKeyF1 + 5, int(kKeyBackspace)})
            EXPECT_FALSE(isKeyDown(slot, code)) << slot << " " << code;
    }
    EXPECT_TRUE(queued().empty()) << "no chord fires without a slot";
}

TEST_F(KeyBindings, TheOpenChatLineTakesKeysBeforeTheBindings) {
    load("add Left KBLeft\nbind A Left\n");
    setNetConnectionState(true, false);
    onCharEvent('/');
    keys({"+A"});
    EXPECT_EQ(getPlayerBindingBits(0), 0u);
    keys({"-A"});
    EXPECT_FALSE(isKeyDown(0, kKeyA)) << "releases still reach the key state";
}

// --- rebinding ------------------------------------------------------------------------------

// Sixteen actions; action 13 has E and F. D sits in action 2 (same group),
// 4 ("notUnique"), 5 (the spectators' group) and 6 (same group, slot 1).
std::string rebindFixture(bool action13SecondSlotEmpty) {
    // Each add line is accepted, so the index of an action equals the number in its name. In "bind
    // G D a6" G takes slot 0, which is how D comes to sit in slot 1.
    std::string text;
    for (int i = 0; i < 16; ++i) {
        text += "add a" + std::to_string(i) + " KB" + std::to_string(i);
        if (i == 4) text += " notUnique";
        if (i == 5) text += " groupSpec";
        text += "\n";
    }
    text += action13SecondSlotEmpty ? "bind E a13\n" : "bind E F a13\n";
    text += "bind D a2\nbind D a4\nbind D a5\nbind G D a6\n";
    return text;
}

TEST_F(KeyBindings, RebindMovesTheKeyIntoTheScrolledActionAndOutOfItsGroup) {
    struct Case {
        const char* name;
        bool        secondSlotEmpty;
        const char* slot0;
        const char* slot1;
    };
    // Both cases ask for slot 0. When slot 1 is empty the new key goes there instead and E
    // survives; when both are taken, the asked slot is overwritten and E is lost.
    const Case cases[] = {
        {"both slots taken: the asked slot", false, "D", "F"},
        {"second slot empty: it takes the key", true, "E", "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(rebindFixture(c.secondSlotEmpty));
        // The symbol's 0.5 of 20 gives a scroll of 10. The rebind line then names offset 3, slot 0
        // and code 31: 3 + 10 is action 13, and 31 is three past A at 28, which is D.
        floatSymSet("scroll", 0.5f);
        consoleExecute("input rebindScrollUpdate scroll 0 20");
        ASSERT_EQ(getRebindScroll(), 10);
        consoleExecute("input rebind 3 0 31");
        EXPECT_STREQ(actionKeyName(13, 0), c.slot0);
        EXPECT_STREQ(actionKeyName(13, 1), c.slot1);
        EXPECT_STREQ(actionKeyName(2, 0), "---") << "same group";
        EXPECT_STREQ(actionKeyName(4, 0), "D") << "notUnique keeps it";
        EXPECT_STREQ(actionKeyName(5, 0), "D") << "another group keeps it";
        EXPECT_STREQ(actionKeyName(6, 0), "G");
        EXPECT_STREQ(actionKeyName(6, 1), "---");
        // The next case loads a different fixture under the same file name, so the bindings and
        // the mounted files of this one have to go first.
        resetInput();
        unmountAllPacks();
    }
}

TEST_F(KeyBindings, RebindingAnActionsOwnKeySwapsItsSlots) {
    load("add Fire KBFire\nbind E F Fire\n");
    // The key is F, already in slot 1 of this action. Asking for it in slot 0 exchanges the two
    // slots, so F is not held twice and E is not lost.
    rebindActionKey(0, 0, kKeyA + 5);
    EXPECT_STREQ(actionKeyName(0, 0), "F");
    EXPECT_STREQ(actionKeyName(0, 1), "E");
    rebindActionKey(0, 0, kKeyA + 5);
    EXPECT_STREQ(actionKeyName(0, 0), "F") << "already there";
    restoreDefaultBindings();
    EXPECT_STREQ(actionKeyName(0, 0), "E");
}

// Rebinds that name no action, a slot other than 0 and 1, or a code past
// the key state change nothing (the action is offset plus scroll, as one
// byte: 250 + 10 is action 4).
TEST_F(KeyBindings, RebindsOutsideTheTablesChangeNothing) {
    load(rebindFixture(false));
    setRebindScroll(10);
    // Nothing has been rebound yet, so this is the empty object, and any stray change to a slot
    // would show up as a member.
    const std::string before = savedJson();
    // With the scroll of 10, offset 6 gives action 16, one past the last, and 300 gives 310, which
    // is 54 as a byte and has no action. The other lines carry a bad slot, a bad code or no code
    // at all.
    for (const char* line : {"input rebind 6 0 31", "input rebind 300 0 31", "input rebind 3 2 31",
                             "input rebind 3 -1 31", "input rebind 3 0 160", "input rebind 3 0 -5",
                             "input rebind 3 0"}) {
        consoleExecute(line);
        EXPECT_EQ(savedJson(), before) << line;
    }
    // Code 40 is twelve past A, which is M. Action 4 has D in slot 0 and nothing in slot 1, so M
    // goes to slot 1 although slot 0 was asked for.
    consoleExecute("input rebind 250 0 40");
    EXPECT_STREQ(actionKeyName(4, 0), "D");
    EXPECT_STREQ(actionKeyName(4, 1), "M");
}

// --- saved bindings -------------------------------------------------------------------------

TEST_F(KeyBindings, SavedBindingsHoldOnlyWhatDiffersFromTheDefaults) {
    // The four backslashes are two in the file, a spelling that the key table also accepts for the
    // backslash key.
    load("add \"Move Up\" KBUp\nadd Fire KBFire\nbind W \"Move Up\"\nbind Space \\\\ Fire\n");
    EXPECT_EQ(savedJson(), "{}");
    rebindActionKey(0, 1, kKeyA + 18);
    rebindActionKey(1, 0, kKeyPadA);
    const std::string saved = savedJson();
    // A member's name is the slot in brackets followed by the action's name. W, Space's neighbour
    // and every other unchanged slot are left out, so a later change to a default still reaches
    // players who never touched that slot.
    EXPECT_EQ(saved, "{\"[1]Move Up\": \"S\",\"[0]Fire\": \"PadA\"}");

    // Clearing the rebinds first makes sure that the values checked below come from the JSON.
    restoreDefaultBindings();
    ASSERT_TRUE(loadBindingsJson(saved.data(), saved.size()));
    EXPECT_STREQ(actionKeyName(0, 1), "S");
    EXPECT_STREQ(actionKeyName(1, 0), "PadA");
    EXPECT_STREQ(actionKeyName(1, 1), "\\") << "the backslash default stays";
    EXPECT_EQ(savedJson(), saved);
}

TEST_F(KeyBindings, LoadingSavedBindingsStartsFromTheDefaultsAndSkipsWhatItDoesNotKnow) {
    load("add \"Move Up\" KBUp\nadd Fire KBFire\nbind W \"Move Up\"\nbind Space Fire\n");
    struct Case {
        const char* name;
        const char* json;
        bool        parsed;
        const char* moveUp[2];
        const char* fire[2];
    };
    // A slot the JSON does not mention gets its default, not its current key. A name that is no
    // key is still applied, as code 0, so it removes the default Space. Text that fails to parse
    // returns false, yet the rebind made before it is undone all the same.
    const Case cases[] = {
        {"names ignore case; the backslash key", "{\"[1]move up\": \"\\\\\", \"[0]FIRE\": \"pada\"}", true,
         {"W", "\\"}, {"PadA", "---"}},
        {"slot 2, unknown actions and other members", "{\"[2]Fire\": \"A\", \"[0]Nope\": \"A\", \"x\": 1, \"[0]\": \"B\"}",
         true, {"W", "---"}, {"Space", "---"}},
        {"no key name clears the slot", "{\"[0]Fire\": \"Nokey\"}", true, {"W", "---"}, {"---", "---"}},
        {"not JSON: the defaults", "{\"[0]Fire\": \"A\" x}", false, {"W", "---"}, {"Space", "---"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebindActionKey(0, 0, kKeyA);   // something to undo
        EXPECT_EQ(loadBindingsJson(c.json, std::string(c.json).size()), c.parsed);
        for (int slot : {0, 1}) {
            EXPECT_STREQ(actionKeyName(0, slot), c.moveUp[slot]);
            EXPECT_STREQ(actionKeyName(1, slot), c.fire[slot]);
        }
    }
}

// --- disabled names and the other commands ----------------------------------------------------

TEST_F(KeyBindings, InputBindingDisablesForAllSlotsAndEnablesForOne) {
    // Without a number the line applies to every slot; with one it applies to that slot alone.
    // Names are compared without regard to case.
    consoleExecute("inputBinding disable Fire");
    for (int slot = 0; slot < kBindingSlots; ++slot)
        EXPECT_FALSE(isBindingEnabled(slot, "fire")) << slot;
    EXPECT_TRUE(isBindingEnabled(0, "Jump"));
    consoleExecute("inputBinding enable FIRE 2");
    for (int slot = 0; slot < kBindingSlots; ++slot)
        EXPECT_EQ(isBindingEnabled(slot, "Fire"), slot == 2) << slot;
    // The name is disabled twice and enabled once. If the second disable added another entry, one
    // enable would leave the name blocked.
    consoleExecute("inputBinding disable Fire 2");
    consoleExecute("inputBinding disable Fire 2");
    consoleExecute("inputBinding enable Fire 2");
    EXPECT_TRUE(isBindingEnabled(2, "Fire")) << "disabling twice adds one entry";

    clearConsoleReports();
    consoleExecute("inputBinding toggle Fire");
    consoleExecute("inputBinding disable");
    // One report comes from the unknown verb and one from the missing name.
    EXPECT_EQ(consoleReportCount(), 2);
    EXPECT_FALSE(isBindingEnabled(3, "Fire")) << "bad lines change nothing";
}

// The two mapping values land in the application object, while the others go to the input and menu
// state. Setting preferMouseKeyboard to 0 switches the mode at once.
TEST_F(KeyBindings, InputSetStoresTheSettings) {
    consoleExecute("input set controllerMapping 2");
    consoleExecute("input set controllerShoulderMapping 1");
    consoleExecute("input set cursor 0");
    consoleExecute("input set padFocusFallback PlayButton");
    consoleExecute("input set preferMouseKeyboard 0");
    EXPECT_EQ(app.padMapping, 2);
    EXPECT_EQ(app.padShoulderMapping, 1);
    EXPECT_FALSE(cursorWanted());
    EXPECT_EQ(padFocusFallback(), "PlayButton");
    EXPECT_EQ(script_test::sym("_padFocusFallback"), "PlayButton");
    EXPECT_FALSE(inputUsingMouseKeyboard());

    clearConsoleReports();
    // Each line is wrong in its own way: an unknown setting, a missing value, an unknown command,
    // no command, and one word too many. Each must give exactly one report.
    for (const char* line : {"input set colour 1", "input set controllerMapping", "input bogus", "input",
                             "input rebindScrollUpdate scroll 0 20 extra"})
        consoleExecute(line);
    EXPECT_EQ(consoleReportCount(), 5);
}

}  // namespace
