// Keys held down, as the window's key messages bring them: the desktop's
// auto-repeat of a held key (the message's repeat flag) keeps its place in
// the game-loop queue and reaches the input layer as no new press. Each row
// feeds a short run of key and text messages through the window procedure
// and the frame's drain into the engine's own input handler, then reads
// what acted: a text field and the open chat line repeat their editing
// keys; bindings, key requests and menu commands see the first press only.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoEventQueue.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testNetServices.h"

namespace {

// One window message: '+' key down, '*' the desktop's repeat of a held
// key, '-' key up (each with a scancode), '"' typed text.
struct SMessage {
    char        kind;
    int         scancode;
    const char* text;
};

SMessage down(int scancode) { return {'+', scancode, nullptr}; }
SMessage held(int scancode) { return {'*', scancode, nullptr}; }
SMessage up(int scancode) { return {'-', scancode, nullptr}; }
SMessage typed(const char* text) { return {'"', 0, text}; }

constexpr int kScanX  = kScanA + ('X' - 'A');
constexpr int kScanF6 = kScanF1 + 5;

void send(const SMessage& m) {
    OsWindowEvent e;
    if (m.kind == '"') {
        e.kind = OsEventKind::text;
        std::strncpy(e.text, m.text, sizeof(e.text) - 1);
    } else {
        e.kind = m.kind == '-' ? OsEventKind::keyUp : OsEventKind::keyDown;
        e.scancode = m.scancode;
        e.repeat = m.kind == '*';
    }
    gameWindowProc(e);
}

class KeyRepeat : public script_test::ScriptTest {
public:
    void SetUp() override {
        ScriptTest::SetUp();
        script_test::mountScripts({{kBindingsFile, ""},
                                   {kGlobalBindingsFile, "bindcmd F6 {\n    tc_rec f6\n}\n"}});
    }
    void TearDown() override {
        setGameLoopEventHandler(nullptr);
        Reset();
        ScriptTest::TearDown();
    }
    void Reset() {
        menuRoots().clear();
        owned.clear();
        resetGameLoopEventsForTest();
        inputActionsResetForTest();
        keyBindingsResetForTest();
        keyStatesResetForTest();
        inputStateReset();
        menuFocusReset();
        gameUiResetForTest();
        chatLineClose();
        setNetConnectionState(false, false);
    }
    // A clean start for a row: the bindings read again, the engine's input
    // handler installed, no pending line, no symbol.
    void StartRow() {
        Reset();
        loadKeyBindings();
        engineInstallEventHandler();
        script_test::drainPending();
        symTableReset();
    }

    // A focused root item, focus id 1.
    CMenuItem* Focused() {
        owned.emplace_back(new CMenuItem(nullptr, "", 0, 0, 0));
        CMenuItem* item = owned.back().get();
        item->Focus = 1;
        menuRoots().push_back(item);
        EXPECT_TRUE(setFocusId(1));
        return item;
    }
    // A focused text field holding "pilot" in the symbol "field".
    void Field() {
        CMenuItem* item = Focused();
        item->RenderCB_Text = "field";
        item->TextEditableMaxLen = 20;
        symSet("field", "pilot");
    }

    static std::vector<std::string> queued() {
        std::vector<std::string> out;
        for (const script_test::Pending& p : script_test::pendingLines())
            out.push_back(p.text);
        return out;
    }

    std::vector<std::unique_ptr<CMenuItem>> owned;
};

struct SRow {
    const char*                         name;
    std::function<void(KeyRepeat&)>     setUp;
    std::vector<SMessage>               messages;
    std::function<void()>               check;
};

const std::vector<SRow>& rows() {
    static const std::vector<SRow> table = {
        {"a held Backspace keeps deleting in a text field", [](KeyRepeat& t) { t.Field(); },
         {down(kScanBackspace), held(kScanBackspace), held(kScanBackspace), up(kScanBackspace)},
         [] { EXPECT_EQ(script_test::sym("field"), "pi"); }},
        {"a held Left keeps moving a text field's cursor; held letters type again", [](KeyRepeat& t) { t.Field(); },
         {down(kScanLeft), held(kScanLeft), up(kScanLeft), down(kScanX), typed("x"), held(kScanX), typed("x"),
          up(kScanX)},
         [] { EXPECT_EQ(script_test::sym("field"), "pilxxot"); }},
        {"a held Escape in a text field does not act again", [](KeyRepeat& t) { t.Field(); },
         {held(kScanEscape)},
         [] { EXPECT_EQ(getFocusId(), 1) << "a repeat alone does not drop the focus"; }},
        {"a held bound key fires its chord once", nullptr,
         {down(kScanF6), held(kScanF6), held(kScanF6), up(kScanF6)},
         [] { EXPECT_EQ(KeyRepeat::queued(), std::vector<std::string>{"tc_rec f6"}); }},
        {"a held key is not the key a request waits for",
         [](KeyRepeat&) { requestNextKey("keycaptured"); },
         {held(kScanReturn)},
         [] {
             EXPECT_NE(pendingKeyRequest(), 0u) << "the request still waits for a press";
             EXPECT_EQ(script_test::sym("_RequestKeyResult"), "<missing>");
         }},
        {"a held Return runs a button's enter lines once",
         [](KeyRepeat& t) { t.Focused()->CommandEnterKey = {"tc_rec enter"}; },
         {down(kScanReturn), held(kScanReturn), held(kScanReturn), up(kScanReturn)},
         [] { EXPECT_EQ(KeyRepeat::queued(), std::vector<std::string>{"tc_rec enter"}); }},
        {"a held Tab cycles the focus once",
         [](KeyRepeat& t) {
             t.Focused()->CommandTabCycle = "sym inc tabbed";
             symSet("tabbed", "0");
         },
         {down(kScanTab), held(kScanTab), held(kScanTab)},
         [] { EXPECT_EQ(script_test::sym("tabbed"), "1"); }},
        {"a held slider key steps the slider once",
         [](KeyRepeat& t) {
             CMenuItem* slider = t.Focused();
             slider->IsSliderControl = 1;
             slider->CommandFocusRight = {"tc_rec right"};
         },
         {down(kScanRight), held(kScanRight), held(kScanRight)},
         [] { EXPECT_EQ(KeyRepeat::queued(), std::vector<std::string>{"tc_rec right"}); }},
        {"a held Backspace keeps deleting in the open chat line",
         [](KeyRepeat&) { setNetConnectionState(true, false); },
         {typed("/"), typed("hey"), down(kScanBackspace), held(kScanBackspace), up(kScanBackspace)},
         [] {
             EXPECT_TRUE(chatLineIsOpen());
             EXPECT_EQ(chatLineText(), "h");
         }},
        {"a held Return opens the chat line once and leaves it open",
         [](KeyRepeat&) { setNetConnectionState(true, false); },
         {down(kScanReturn), held(kScanReturn)},
         [] { EXPECT_TRUE(chatLineIsOpen()); }},
    };
    return table;
}

TEST_F(KeyRepeat, RepeatsReachTextEntryOnly) {
    for (const SRow& row : rows()) {
        SCOPED_TRACE(row.name);
        StartRow();
        if (row.setUp) row.setUp(*this);
        for (const SMessage& m : row.messages) send(m);
        while (drainGameLoopEvents() > 0) {}
        row.check();
    }
}

}  // namespace
