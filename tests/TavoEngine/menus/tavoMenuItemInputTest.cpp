// The focused item's keys and typed characters: text fields with their
// cursor, character rules and filters, paste, enter, tab, slider keys, and
// the way the input layer's key and character events reach the item; the
// menu mouse state the window layer feeds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuMouse.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/testGameApp.h"

namespace {

// Works because the letter keys have consecutive codes: V lies 21 places after A.
constexpr int kKeyV = kKeyA + ('V' - 'A');

// Hands out its list by reference, so the object has to stay alive for as long as it is set as the
// game app.
class MaskApp : public CTestGameApp {
public:
    std::vector<std::string> words;
    const std::vector<std::string>& GetChatMaskWords() const override { return words; }
};

// Items are built by hand without records and registered as menu roots. Key and character calls
// act on the item at once, but the command lines they set off are queued, so a test calls Drain
// before it looks at what they did.
class MenuItemInput : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
        resetGraphics(1920, 1080, 0, 0);
    }
    void TearDown() override {
        // Items go first, then the caches their materials and textures come from, and the renderer
        // last.
        Reset();
        clearMaterialCache();
        clearTextureCache();
        resetGraphicsForTest();
        renderer::shutdown();
    }
    // Also called between the cases of a loop, so it has to bring back everything a case can
    // touch, including symbols, focus, clipboard and game app.
    void Reset() {
        // The roots are plain pointers to items that `owned` destroys on the next line, so they
        // are dropped first.
        menuRoots().clear();
        owned.clear();
        menuRecordsResetForTest();
        menuItemsResetForTest();
        consoleCancelAll();
        symTableReset();
        floatSymResetForTest();
        menuServicesResetForTest();
        menuFocusReset();
        menusPendingResetForTest();
        gameUiResetForTest();
        keyStatesResetForTest();
        chatLineClose();
        setNetConnectionState(false, false);
        clipboardSetText("", 1);
        setGameApp(nullptr);
    }

    // A root item of no record, focus id `focus`, that the test sets up.
    CMenuItem* Item(int focus) {
        // `owned` keeps the item alive; the root list only refers to it.
        owned.emplace_back(new CMenuItem(nullptr, "", 0, 0, 0));
        CMenuItem* item = owned.back().get();
        item->Focus = focus;
        menuRoots().push_back(item);
        return item;
    }
    // A text field on the symbol "field".
    CMenuItem* Field(int maxLen) {
        // Uses focus id 1, so a test that adds further items beside a field must give them other
        // ids.
        CMenuItem* item = Item(1);
        item->RenderCB_Text = "field";
        item->TextEditableMaxLen = maxLen;
        // Leaves a trace for each accepted edit: once the queue has run, the symbol "edited"
        // exists.
        item->CommandOnKeyboardEdit = "sym set edited 1";
        return item;
    }
    static std::string Text(const char* name = "field") {
        const char* value = symGetPtr(name);
        // Tells a symbol that was never written from one that holds an empty text.
        return value != nullptr ? value : "<missing>";
    }
    // Several passes, so that a command queued by another command gets its turn too.
    static void Drain() { for (int i = 0; i < 4; ++i) consoleRunPendingPaused(0.0f); }

    // Types a script into the item: characters go to OnChar, "<B>"
    // Backspace, "<D>" Delete, "<L>" Left, "<R>" Right, "<H>" Home,
    // "<E>" End.
    static void Type(CMenuItem* item, const std::string& script) {
        for (size_t i = 0; i < script.size(); ++i) {
            // A '<' that has no '>' two places on is typed like any other character.
            if (script[i] == '<' && i + 2 < script.size() && script[i + 2] == '>') {
                int code = kKeyNone;
                switch (script[i + 1]) {
                case 'B': code = kKeyBackspace; break;
                case 'D': code = kKeyDelete; break;
                case 'L': code = kKeyLeft; break;
                case 'R': code = kKeyRight; break;
                case 'H': code = kKeyHome; break;
                case 'E': code = kKeyEnd; break;
                default: break;
                }
                // The editing keys must be taken even where they change nothing, such as Left at
                // the start. The answer of OnChar is not checked, because scripts contain
                // characters the field is meant to refuse.
                EXPECT_TRUE(item->OnKey(code, 0)) << script;
                // With the loop's own step this passes over all three characters of the "<B>"
                // form.
                i += 2;
            } else {
                // The cast keeps bytes above 127 positive when they are widened to a character
                // code.
                item->OnChar(static_cast<uint8_t>(script[i]));
            }
        }
    }

    std::vector<std::unique_ptr<CMenuItem>> owned;
};

TEST_F(MenuItemInput, TextFieldEditing) {
    struct Case {
        const char* name;
        int         maxLen;
        uint8_t     code, alphaNumeric;
        const char* script;
        const char* text;
        // The cursor is counted from the end of the text: 0 means appending, and the text's length
        // means the very start.
        int         cursor;
    };
    // In "hello<L><L><B>" the cursor stands at 2, after "hel", so Backspace takes the second l and
    // the count stays 2. Delete takes a character behind the cursor, so "abc<H><D>" drops the
    // count from 3 to 2. Three code groups come to 15 characters in a field of 14, as the last
    // dash is added after the length check. The final case ends at 3, the start of "BCE".
    const Case cases[] = {
        {"typing appends", 12, 0, 0, "abc", "abc", 0},
        {"backspace at the end", 12, 0, 0, "hello<B>", "hell", 0},
        {"backspace two before the end", 12, 0, 0, "hello<L><L><B>", "helo", 2},
        {"backspace at the start removes nothing", 12, 0, 0, "ab<H><B>", "ab", 2},
        {"home then a character inserts at the start", 12, 0, 0, "abc<H>x", "xabc", 3},
        {"end goes back to appending", 12, 0, 0, "abc<H><E>x", "abcx", 0},
        {"left stops at the start, right at the end", 12, 0, 0, "ab<L><L><L><L>x<R><R><R>y", "xaby", 0},
        {"delete removes the character after the cursor", 12, 0, 0, "abc<H><D>", "bc", 2},
        {"delete at the end removes nothing", 12, 0, 0, "abc<D>", "abc", 0},
        {"a fifth character in a 4-character field", 4, 0, 0, "abcde", "abcd", 0},
        {"a full field takes nothing at the cursor either", 4, 0, 0, "abcd<H>e", "abcd", 4},
        {"code: four letters and a dash", 14, 1, 0, "abcd", "ABCD-", 0},
        {"code: digits outside 2-7 refused", 14, 1, 0, "ab1c", "ABC", 0},
        {"code: a typed dash is regrouped away", 14, 1, 0, "abcd-", "ABCD-", 0},
        {"code: a dash in the middle is regrouped", 14, 1, 0, "ab-cdef", "ABCD-EF", 0},
        {"code: three groups", 14, 1, 0, "abcdefghijkl", "ABCD-EFGH-IJKL-", 0},
        {"code: a regrouping that drops a stray dash keeps the cursor in the text", 14, 1, 0,
         "abcde<L><L><B><L><L><B>-", "BCE", 3},
        {"alphanumeric refuses punctuation", 12, 0, 1, "a;b$c\"d", "abcd", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the text of the previous case would still be in the symbol and the new
        // script would add to it.
        Reset();
        CMenuItem* field = Field(c.maxLen);
        field->TextEditableCode = c.code;
        field->TextEditableAlphaNumeric = c.alphaNumeric;
        Type(field, c.script);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(field->textCursor, c.cursor);
    }
}

TEST_F(MenuItemInput, CharactersAnswerWhetherTheFieldTookThem) {
    CMenuItem* field = Field(4);
    field->TextEditableCode = 1;
    // The answer false means the character was not used at all: no text is written and no edit
    // command queued.
    EXPECT_FALSE(field->OnChar('1')) << "refused by the code rule";
    Drain();
    EXPECT_FALSE(symExists("edited")) << "a refused character is no edit";
    EXPECT_EQ(Text(), "<missing>") << "nothing written";
    EXPECT_TRUE(field->OnChar('a'));
    Drain();
    EXPECT_EQ(Text("edited"), "1");
    // Replaces the "A" typed above with a text that fills the field to its limit of 4.
    symSet("field", "ABCD");
    // True here means consumed, not inserted, so callers cannot take the answer as proof that the
    // text changed.
    EXPECT_TRUE(field->OnChar('e')) << "a full field still takes the character";
    EXPECT_EQ(Text(), "ABCD");
    EXPECT_FALSE(field->OnChar('\n')) << "control characters never go in";
    EXPECT_FALSE(field->OnChar(0x7F));

    CMenuItem* plain = Item(2);
    // A text symbol alone does not make a field; TextEditableMaxLen is left unset here.
    plain->RenderCB_Text = "other";
    EXPECT_FALSE(plain->OnChar('a')) << "not a text field";
    EXPECT_FALSE(symExists("other"));
}

// Scripts may shorten the text under a cursor that counts from its end:
// the cursor then stands at the start, and no key reaches outside the text.
TEST_F(MenuItemInput, ACursorBeyondATextShortenedByAScriptStandsAtItsStart) {
    struct Case {
        const char* name;
        const char* script;
        const char* text;
    };
    // The count of 6 is cut to 2, the length of "ab", before the key acts. Delete then takes the
    // a, Backspace finds nothing in front, typing inserts before the a, and Right moves to 1,
    // between the two letters.
    const Case cases[] = {
        {"delete", "<D>", "b"},
        {"backspace", "<B>", "ab"},
        {"typing", "x", "xab"},
        {"right", "<R>y", "ayb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        CMenuItem* field = Field(12);
        Type(field, "abcdef<H>");
        ASSERT_EQ(field->textCursor, 6);
        symSet("field", "ab");
        Type(field, c.script);
        EXPECT_EQ(Text(), c.text);
        // The rule that must hold after every key: the count from the end is no larger than the
        // text.
        EXPECT_LE(field->textCursor, static_cast<int>(Text().size()));
    }
}

TEST_F(MenuItemInput, MaskWordsAreOverwrittenAsTheyAreTyped) {
    MaskApp app;
    app.words = {"bad"};
    setGameApp(&app);
    struct Case { const char* name; uint8_t alphaNumeric; };
    // Reset is not used between these cases, because it would take away the game app that supplies
    // the mask words.
    for (const Case& c : {Case{"alphanumeric field: X", 1}, Case{"other field: masking characters", 0}}) {
        SCOPED_TRACE(c.name);
        symSet("field", "");
        CMenuItem* field = Field(20);
        field->TextEditableProfanityFiltered = 1;
        field->TextEditableAlphaNumeric = c.alphaNumeric;
        // "BaD" matches the mask word whatever its case. It is overwritten when the D arrives, and
        // the letters on both sides stay as typed.
        Type(field, "aBaDb");
        const std::string text = Text();
        ASSERT_EQ(text.size(), 5u);
        EXPECT_EQ(text.front(), 'a');
        EXPECT_EQ(text.back(), 'b');
        for (char m : text.substr(1, 3)) {
            if (c.alphaNumeric) EXPECT_EQ(m, 'X');
            else EXPECT_NE(std::string("*!@#").find(m), std::string::npos) << text;
        }
        // Only the root list is emptied here; `owned` keeps the old field alive until TearDown.
        menuRoots().clear();
    }
    // However long the text, a word at its end is masked.
    symSet("field", std::string(300, 'a').c_str());
    CMenuItem* longField = Field(400);
    longField->TextEditableProfanityFiltered = 1;
    longField->TextEditableAlphaNumeric = 1;
    Type(longField, "bad");
    EXPECT_EQ(Text(), std::string(300, 'a') + "XXX");
    // `app` is a local and is gone by the time TearDown runs, so it must be unset here.
    setGameApp(nullptr);
}

TEST_F(MenuItemInput, PasteKeys) {
    struct Case {
        const char* name;
        int         code;
        uint32_t    modifiers;
        bool        pastes;
    };
    // Insert needs Shift and V needs Control; the paste key needs no modifier. The last three
    // cases hold the same keys without the right modifier.
    const Case cases[] = {
        {"Shift+Insert", kKeyInsert, kModifierShift, true},
        {"Control+V", kKeyV, kModifierControl, true},
        {"the paste key", kKeyPaste, 0, true},
        {"Insert alone", kKeyInsert, 0, false},
        {"V alone", kKeyV, 0, false},
        {"Alt+V", kKeyV, kModifierAlt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        CMenuItem* field = Field(12);
        // The cursor is still at 0, the end, so a paste appends to this text.
        symSet("field", "ab");
        clipboardSetText("xy", 2);
        EXPECT_TRUE(field->OnKey(c.code, c.modifiers)) << "a text field takes every key";
        Drain();
        EXPECT_EQ(Text(), c.pastes ? "abxy" : "ab");
        // Only a paste counts as an edit; a key that is merely taken must not queue the edit
        // command.
        EXPECT_EQ(symExists("edited"), c.pastes);
    }
}

TEST_F(MenuItemInput, PastedTextIsTypedAsTypingWouldGiveIt) {
    struct Case {
        const char* name;
        std::string clipboard;
        int         maxLen;
        uint8_t     code;
        std::string text;
    };
    // The bytes C3 A9 become the single byte E9. The three bytes after the first a encode a
    // character beyond Latin-1 and vanish as a whole; a lone C3 is dropped but the c after it
    // stays. The literals are split because b and c are hex digits and would otherwise be read as
    // part of the escape. In the last case the field has room for 400, so it is the paste limit of
    // 256 that cuts the text.
    const Case cases[] = {
        {"line breaks and tabs dropped", "ab\ncd\te\r", 12, 0, "abcde"},
        {"UTF-8 Latin-1 letters as one character", "caf\xC3\xA9", 12, 0, "caf\xE9"},
        {"beyond Latin-1 and broken bytes dropped", "a\xE2\x82\xAC" "b\xC3" "c\xFF", 12, 0, "abc"},
        {"through the code rule", "abcd1efgh", 14, 1, "ABCD-EFGH-"},
        {"up to the field's length", "abcdefghijklmnop", 5, 0, "abcde"},
        {"at most 256 bytes", std::string(300, 'a') + "b", 400, 0, std::string(256, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        CMenuItem* field = Field(c.maxLen);
        field->TextEditableCode = c.code;
        clipboardSetText(c.clipboard.c_str(), c.clipboard.size());
        EXPECT_TRUE(field->OnKey(kKeyPaste, 0));
        // No Drain is needed: the text itself changes during the key call, and only the edit
        // command is queued.
        EXPECT_EQ(Text(), c.text);
    }
}

TEST_F(MenuItemInput, EnterTabEscapeAndSliderKeys) {
    struct Case {
        const char* name;
        int         code;
        uint32_t    modifiers;
        bool        handled;
        const char* ran;       // the symbol "ran" afterwards, "" none
        int         focus;     // the focus id afterwards
    };
    // Item 1: enter lines, tab lines; item 2: default keyboard control
    // with press lines only; item 3: a slider; item 4: nothing.
    const Case cases[] = {
        {"Return runs the enter lines", kKeyReturn, 0, true, "enter", 1},
        {"NumEnter too", kKeyNumEnter, 0, true, "enter", 1},
        {"Tab cycles forward", kKeyTab, 0, true, "", 2},
        {"Shift+Tab backwards", kKeyTab, kModifierShift, true, "", 3},
        {"Escape on no text field", kKeyEscape, 0, false, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        CMenuItem* item = Item(1);
        // The item has both enter and press lines, so the result "enter" also shows that Return
        // prefers the enter lines.
        item->CommandEnterKey = {"sym set ran enter"};
        item->CommandPress = {"sym set ran press"};
        item->CommandTabCycle = "gameui focusID 2";
        item->CommandTabCycleRev = "gameui focusID 3";
        // The tab commands move the focus to ids 2 and 3, so items with those ids have to exist.
        Item(2);
        Item(3);
        ASSERT_TRUE(setFocusId(1));
        EXPECT_EQ(item->OnKey(c.code, c.modifiers), c.handled);
        Drain();
        EXPECT_EQ(symExists("ran") ? Text("ran") : "", c.ran);
        EXPECT_EQ(getFocusId(), c.focus);
    }

    Reset();
    CMenuItem* keyboard = Item(2);
    // This flag lets Return run the press lines of an item that has no enter lines.
    keyboard->DefaultKeyboardControl = 1;
    keyboard->CommandPress = {"sym set ran press"};
    EXPECT_TRUE(keyboard->OnKey(kKeyReturn, 0));
    Drain();
    EXPECT_EQ(Text("ran"), "press") << "default keyboard control presses";
    CMenuItem* none = Item(4);
    none->CommandPress = {"sym set ran other"};
    // Unhandled keys must answer false, so that the caller knows the item made no use of them.
    EXPECT_FALSE(none->OnKey(kKeyReturn, 0)) << "press lines alone are no enter key";
    EXPECT_FALSE(none->OnKey(kKeyTab, 0));
    EXPECT_FALSE(none->OnKey(kKeyA, 0));

    CMenuItem* slider = Item(3);
    slider->IsSliderControl = 1;
    slider->CommandFocusLeft = {"sym set slid left"};
    slider->CommandFocusRight = {"sym set slid right"};
    struct Slide { int code; const char* slid; };
    for (const Slide& s : {Slide{kKeyMinus, "left"}, Slide{kKeyLeft, "left"}, Slide{kKeyEquals, "right"},
                           Slide{kKeyRight, "right"}}) {
        // Two cases in a row expect the same word, so the symbol is emptied first; otherwise a key
        // that did nothing would pass on the result of the one before.
        symSet("slid", "");
        EXPECT_TRUE(slider->OnKey(s.code, 0));
        Drain();
        EXPECT_EQ(Text("slid"), s.slid);
    }
    EXPECT_FALSE(slider->OnKey(kKeyEscape, 0)) << "other keys pass a slider by";

    CMenuItem* field = Field(8);
    // The field needs the focus first, or its loss through Escape could not be seen.
    ASSERT_TRUE(setFocusId(1));
    EXPECT_TRUE(field->OnKey(kKeyEscape, 0));
    EXPECT_EQ(getFocusId(), -3) << "Escape leaves a text field";
}

TEST_F(MenuItemInput, NoKeyWhileTheMenusIgnoreInputOrTheChatLineIsOpen) {
    CMenuItem* field = Field(8);
    field->CommandEnterKey = {"sym set ran enter"};
    // Both an editing key and Return are tried, since the block has to cover text changes as well
    // as commands.
    raiseUiIgnoreInputTime(0.5f);
    EXPECT_FALSE(field->OnKey(kKeyHome, 0));
    EXPECT_FALSE(field->OnKey(kKeyReturn, 0));
    uiInputTimersResetForTest();
    // With a text field in focus the '/' below would be typed into it instead of opening the chat
    // line.
    resetFocusId();
    setNetConnectionState(true, false);   // the chat line opens in a network match
    ASSERT_TRUE(consoleTypeChar('/'));
    ASSERT_TRUE(chatLineIsOpen());
    EXPECT_FALSE(field->OnKey(kKeyReturn, 0)) << "the chat line has Return";
    chatLineClose();
    setNetConnectionState(false, false);
    // The same key on the same item is taken once the line is closed, so the refusal above was due
    // to the chat line alone.
    EXPECT_TRUE(field->OnKey(kKeyReturn, 0));
}

TEST_F(MenuItemInput, TheInputLayerHandsKeysAndCharactersToTheFocusedField) {
    CMenuItem* field = Field(12);
    ASSERT_TRUE(setFocusId(1));
    // These events name no item: the input layer finds the field through the focus set above.
    for (char c : std::string("pilot")) onCharEvent(static_cast<uint8_t>(c));
    // The second argument tells a release from a press. Home is pressed and let go, and the
    // release must not act as a second key.
    onKeyEvent(kKeyHome, false);
    onKeyEvent(kKeyHome, true);
    onCharEvent('A');
    onKeyEvent(kKeyEnd, false);
    onKeyEvent(kKeyBackspace, false);
    // "pilot", Home and A give "Apilot"; End returns to the end and Backspace takes the t.
    EXPECT_EQ(Text(), "Apilo");
    EXPECT_EQ(field->textCursor, 0);
    // Shift is held down across the Insert event and released after it, because the modifiers are
    // worked out from the keys held at that moment.
    onKeyEvent(kKeyLeftShift, false);
    clipboardSetText("7", 1);
    onKeyEvent(kKeyInsert, false);
    onKeyEvent(kKeyLeftShift, true);
    EXPECT_EQ(Text(), "Apilo7") << "the held Shift reaches the item as a modifier";
    onCharEvent('/');
    EXPECT_EQ(Text(), "Apilo7/") << "'/' opens no chat line over a text field";
    EXPECT_FALSE(chatLineIsOpen());
}

// ---------------------------------------------------------------------------
// The menu mouse state

TEST(MenuMouseState, PositionsMovesAndButtons) {
    // The mouse state is global and this test has no fixture, so it resets the state itself, here
    // and again at the end.
    menuMouseResetForTest();
    setMenuMouseX(100);
    setMenuMouseY(50);
    setMenuMouseX(130);
    setMenuMouseY(20);
    EXPECT_EQ(menuMouse().cursorX, 130.0f);
    EXPECT_EQ(menuMouse().cursorY, 20.0f);
    // Measured against the position just before: 130 - 100, not the whole way since the reset. For
    // y the sign is turned round, 50 - 20.
    EXPECT_EQ(menuMouse().changeX, 30);
    EXPECT_EQ(menuMouse().changeY, 30) << "upwards is positive";
    int x = 0, y = 0;
    getMousePosition(x, y);
    EXPECT_EQ(x, 130);
    EXPECT_EQ(y, 20);

    struct Step { int button, state; uint32_t held, changed; };
    // Button n is bit n, so button 0 is 1 and button 2 is 4. Each step builds on the state the
    // earlier ones left: after both presses held and changed are 5, and releasing button 0 leaves
    // 4 held while changed still shows 5.
    const Step steps[] = {
        {0, 0, 1u, 1u},          // press left
        {0, 7, 1u, 1u},          // any state but 1 presses; no change
        {2, 0, 5u, 5u},          // press right
        {0, 1, 4u, 5u},          // release left in the same frame: its bit stays
        {32, 0, 4u, 5u},         // out of range: ignored
        {-1, 0, 4u, 5u},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.button << " " << s.state);
        setMenuMouseButton(s.button, s.state);
        EXPECT_EQ(mouseButtonsHeld(), s.held);
        EXPECT_EQ(menuMouse().changedButtons, s.changed);
    }
    // Ends the frame's edges only. A second record, changesSeen, keeps the same bits until it is
    // cleared by its own call, and neither call touches the buttons held.
    clearMenuMouseEdges();
    EXPECT_EQ(menuMouse().changedButtons, 0u);
    EXPECT_EQ(menuMouse().changesSeen, 5u) << "kept until the mouse moves";
    clearMenuMouseChangesSeen();
    EXPECT_EQ(menuMouse().changesSeen, 0u);
    EXPECT_EQ(mouseButtonsHeld(), 4u);

    consoleExecute("input set cursor 1");
    EXPECT_EQ(menuMouse().inputFlag, 1);
    consoleExecute("input set cursor 0");
    EXPECT_EQ(menuMouse().inputFlag, 0);
    menuMouseResetForTest();
}

}  // namespace
