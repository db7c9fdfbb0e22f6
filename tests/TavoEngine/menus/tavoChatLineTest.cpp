// The in-match chat line (typed characters and keys), the menu path
// "console submitChat", the access rules and the markup filter.

#include "TavoEngine/menus/tavoChatLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/testEngineServices.h"

namespace {

// The lobby as the game would answer it.
CTestLobbyState g_lobby;

// Both helpers write into g_lobby, which SetUp installs by pointer, so a test can change the
// lobby's answer between two keys.
void setInMatchmakingGroup(bool inGroup)    { g_lobby.inGroup = inGroup; }
void setLobbyCommandsAllowed(bool allowed)  { g_lobby.takesLobbyCommands = allowed; }

// Gives each test a closed line, no connection, an empty symbol table and an empty record of sent
// chat. This state is shared by the whole process, so it is put back before and after a test;
// otherwise results would depend on the order the tests run in.
class ChatLine : public testing::Test {
protected:
    void SetUp() override {
        installLobbyState(&g_lobby);
        reset();
    }
    // The lobby is taken out last, after reset() has written its defaults into it. The pointer
    // must not stay installed for tests of other fixtures.
    void TearDown() override {
        reset();
        installLobbyState(nullptr);
    }

    // Static and callable in mid-test, so that a loop over cases can start each one afresh.
    static void reset() {
        symTableReset();
        chatLineClose();
        netSentChatClear();
        setNetConnectionState(false, false);
        setInMatchmakingGroup(false);
        setLobbyCommandsAllowed(false);
        menuRoots().clear();
        consoleCancelAll();
    }

    // Types every character of text; false when one was not taken.
    static bool type(const std::string& text) {
        // In the loop the call stands before "&& all", so that a refused character does not stop
        // the later ones from being typed.
        bool all = true;
        for (char c : text)
            all = consoleTypeChar(static_cast<uint8_t>(c)) && all;
        return all;
    }

    // A live reference to the record, not a snapshot: it grows when a later Enter sends a line,
    // and reset() empties it.
    static const std::vector<std::string>& sent() { return netSentChat().matchChat; }
};

// --- typing ---------------------------------------------------------------------

// One input step: a typed text, or a key press.
struct Step {
    // When text is set the key is ignored; the tables write 0 there.
    const char* text;   // null: a key
    int         key;
};

// One run from a closed line: the steps are played in order, then the chat sent, whether the line
// is open and the text left in it are compared.
struct TypingCase {
    const char*              name;
    bool                     connected;
    const char*              accessLevel;   // null: no "P_AccessLevel"
    std::vector<Step>        steps;
    std::vector<std::string> sent;
    bool                     openAfter;
    const char*              textAfter;
};

// The slash that opens a closed line is swallowed, so "/hi" sends "hi". In a line opened by Enter
// a slash is text, so "/kick bob" stays whole and is held to the access rule. "//kick bob" comes
// to the same thing: the first slash opens the line and the second is kept.
const TypingCase kTypingCases[] = {
    {"SlashOpensAndEnterSends", true, nullptr, {{"/hi", 0}, {nullptr, kKeyReturn}}, {"hi"}, false, ""},
    {"EnterOpensAndPadEnterSends", true, nullptr,
     {{nullptr, kKeyReturn}, {"gg all", 0}, {nullptr, kKeyNumEnter}}, {"gg all"}, false, ""},
    {"BackspaceRemovesTheLastCharacter", true, nullptr,
     {{"/abc", 0}, {nullptr, kKeyBackspace}, {nullptr, kKeyReturn}}, {"ab"}, false, ""},
    {"BackspaceOnAnEmptyLineKeepsItOpen", true, nullptr,
     {{"/", 0}, {nullptr, kKeyBackspace}}, {}, true, ""},
    {"EscapeEmptiesAndCloses", true, nullptr, {{"/abc", 0}, {nullptr, kKeyEscape}}, {}, false, ""},
    {"AnEmptyLineSendsNothing", true, nullptr, {{"/", 0}, {nullptr, kKeyReturn}}, {}, false, ""},
    {"OtherKeysAreSwallowed", true, nullptr, {{"/a", 0}, {nullptr, kKeyA}, {nullptr, kKeyUp}},
     {}, true, "a"},
    {"KickIsRefusedWithoutAccess", true, nullptr,
     {{nullptr, kKeyReturn}, {"/kick bob", 0}, {nullptr, kKeyReturn}}, {}, false, ""},
    {"KickIsSentWithAccess", true, "1",
     {{nullptr, kKeyReturn}, {"/kick bob", 0}, {nullptr, kKeyReturn}}, {"/kick bob"}, false, ""},
    {"SlashOpensThenSlashKickIsRefused", true, "0",
     {{"//kick bob", 0}, {nullptr, kKeyReturn}}, {}, false, ""},
    // The text is the player's words: no symbol is expanded into it and no
    // blank, comma or quote is lost on its way out.
    {"TextIsSentExactlyAsTyped", true, "0",
     {{"/$P_AccessLevel #@P_AccessLevel@,  \"quoted\" //x", 0}, {nullptr, kKeyReturn}},
     {"$P_AccessLevel #@P_AccessLevel@,  \"quoted\" //x"}, false, ""},
    {"NothingOpensWithoutAConnection", false, nullptr, {{"/hi", 0}, {nullptr, kKeyReturn}}, {}, false, ""},
};

// googletest finds this function by the argument's type and prints the case's name in a failure,
// where it would otherwise dump the struct's bytes.
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

// TEST_P needs a fixture that is both a test and a source of parameters; deriving from ChatLine
// brings its SetUp and helpers along.
class ChatTyping : public ChatLine, public testing::WithParamInterface<TypingCase> {};

TEST_P(ChatTyping, Sends) {
    const TypingCase& c = GetParam();
    setNetConnectionState(c.connected, false);
    // Without a level the symbol stays missing, as SetUp emptied the table. That is a different
    // state from a level of "0", and the table covers both.
    if (c.accessLevel != nullptr)
        symSet(kAccessLevelSymbol, c.accessLevel);
    // What type() and chatLineKey() return is not looked at, because one case expects refusal:
    // without a connection nothing opens the line.
    for (const Step& s : c.steps) {
        if (s.text != nullptr)
            type(s.text);
        else
            chatLineKey(s.key);
    }
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(chatLineIsOpen(), c.openAfter);
    EXPECT_EQ(chatLineText(), c.textAfter);
    // Chat never travels as a console line.
    EXPECT_EQ(consolePendingLiveCount(), 0);
}

// The lambda turns the case's name into the test's name, so the names must be unique and made of
// letters, digits or underscores, with no blanks.
INSTANTIATE_TEST_SUITE_P(Cases, ChatTyping, testing::ValuesIn(kTypingCases),
                         [](const testing::TestParamInfo<TypingCase>& i) { return std::string(i.param.name); });

TEST_F(ChatLine, WhatIsTakenWhileClosed) {
    // Connected, so that each refusal below comes from the key or character and not from a missing
    // connection.
    setNetConnectionState(true, false);
    EXPECT_FALSE(consoleTypeChar('a'));
    EXPECT_FALSE(chatLineKey(kKeyEscape));
    EXPECT_FALSE(chatLineKey(kKeyNumEnter));   // only the main Enter opens it
    EXPECT_FALSE(chatLineIsOpen());

    // A focused text field takes typed text: '/' is its, Enter still opens.
    CMenuItem field(nullptr, "chatField", 0, 0, 0);
    // An item with a focus id that takes up to 20 characters counts as a text field; setting the
    // length to 0 further down makes the same item a plain button.
    field.Focus = 3;
    field.TextEditableMaxLen = 20;
    // The menu tree now points at a local object. It has to be cleared within this test, since
    // TearDown runs after field is gone.
    menuRoots() = {&field};
    ASSERT_TRUE(setFocusId(3));
    EXPECT_FALSE(consoleTypeChar('/'));
    EXPECT_TRUE(chatLineKey(kKeyReturn));
    EXPECT_TRUE(chatLineIsOpen());
    // Closed again so that the next slash has to open the line itself and is not typed into an
    // open one.
    chatLineClose();
    // A focused button takes no text: '/' opens the line.
    field.TextEditableMaxLen = 0;
    EXPECT_TRUE(consoleTypeChar('/'));
    EXPECT_TRUE(chatLineIsOpen());
    chatLineClose();
    menuRoots().clear();

    // While the lobby commands are allowed Enter is the menu's; '/' opens.
    setLobbyCommandsAllowed(true);
    EXPECT_FALSE(chatLineKey(kKeyReturn));
    EXPECT_FALSE(chatLineIsOpen());
    EXPECT_TRUE(consoleTypeChar('/'));
    EXPECT_TRUE(chatLineIsOpen());
    EXPECT_EQ(chatLineText(), "");   // the '/' that opened it is not kept
}

// The prompt says where the line goes as it stands: the player's default,
// the other way for a leading '!', and Tab switches the default for this
// line and the ones after it. Where the text goes is the client's rule:
// the line hands it over as typed.
TEST_F(ChatLine, ThePromptSaysWhereTheLineGoesAndTabSwitchesIt) {
    // Tab changes the stored default, and the mark turns round whatever that is. In "Tab and a
    // mark" the default starts as the team and one Tab makes it all; the '!' then points to the
    // team, while the default left behind is all. Hence the prompt "To team: " with teamAfter
    // false.
    const struct {
        const char* name;
        bool        teamByDefault;
        bool        spectator;
        const char* typed;
        int         tabs;
        const char* prompt;
        bool        teamAfter;   // the default after the line
    } cases[] = {
        {"to all by default", false, false, "/hi", 0, "To all: ", false},
        {"to the team by default", true, false, "/hi", 0, "To team: ", true},
        {"a leading mark goes to the team", false, false, "/!hi", 0, "To team: ", false},
        {"a leading mark goes to all", true, false, "/!hi", 0, "To all: ", true},
        {"Tab switches to the team", false, false, "/hi", 1, "To team: ", true},
        {"Tab twice switches back", false, false, "/hi", 2, "To all: ", false},
        {"Tab and a mark", true, false, "/!hi", 1, "To team: ", false},
        {"a spectator's chat has no teams", false, true, "/hi", 0, "Say: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes first in a case: it empties the record of sent chat, so the comparison at the end
        // sees one line and not those of earlier cases.
        reset();
        setNetConnectionState(true, c.spectator);
        testNetServices().teamChat = c.teamByDefault;
        type(c.typed);
        for (int i = 0; i < c.tabs; ++i)
            EXPECT_TRUE(chatLineKey(kKeyTab));
        // Read before Enter, while the line is open and still holds the text that decides the
        // prompt.
        EXPECT_STREQ(chatLinePrompt(), c.prompt);
        EXPECT_EQ(testNetServices().teamChat, c.teamAfter);
        chatLineKey(kKeyReturn);
        // typed + 1 skips the slash that opened the line; a leading '!' is still expected in what
        // is sent.
        EXPECT_EQ(sent(), std::vector<std::string>{std::string(c.typed + 1)});
    }
    // The default outlives the case that changed it, so it is put back for the tests that follow.
    testNetServices().teamChat = false;
}

TEST_F(ChatLine, KeepsAtMost139Characters) {
    setNetConnectionState(true, false);
    // Opens the line on its own, so that none of the 150 characters below is spent on opening it.
    type("/");
    const std::string typed(150, 'w');
    EXPECT_TRUE(type(typed));   // characters past the limit are taken and dropped
    // The first 139 are kept and the last 11 dropped, so typing on does not push out the
    // beginning.
    EXPECT_EQ(chatLineText(), typed.substr(0, kChatLineMaxChars));
    chatLineKey(kKeyReturn);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].size(), 139u);
}

TEST_F(ChatLine, PercentIsDoubledForDrawingOnly) {
    setNetConnectionState(true, false);
    type("/50% off %d");
    // A doubled % comes out as one when the text goes through a printf-style format, and "%d" is
    // not taken for a conversion. The line itself keeps the single ones, which is what Enter
    // sends.
    EXPECT_EQ(chatLineDisplayText(), "50%% off %%d");
    chatLineKey(kKeyReturn);
    EXPECT_EQ(sent(), std::vector<std::string>{"50% off %d"});
}

// --- access and markup ------------------------------------------------------------------

TEST_F(ChatLine, PrivilegedCommandsNeedAnAccessLevel) {
    struct Case {
        const char* text;
        bool        allowed;
    };
    // A guarded word counts in the middle of a text and in capitals too, so "please /votekick x"
    // and "/KICK bob" are refused. The slash belongs to it: "kick bob" passes, and so does "/kic
    // k", where a blank breaks the word.
    const Case cases[] = {
        {"/kick bob", false},     {"/KICK bob", false},   {"please /votekick x", false},
        {"/afkkick", false},      {"/Start", false},      {"//kick", false},
        {"a//start", false},      {"/kic k", true},       {"kick bob", true},
        {"/sta rt", true},        {"", true},             {"hello", true},
    };
    // Zero and a negative level are treated alike: it takes a level above 0 to get access.
    for (const char* level : {"0", "-2"}) {
        symSet(kAccessLevelSymbol, level);
        for (const Case& c : cases)
            EXPECT_EQ(chatCommandAllowed(c.text), c.allowed) << c.text << " at level " << level;
    }
    symTableReset();   // no symbol counts as level 0
    EXPECT_FALSE(chatCommandAllowed("/kick bob"));
    // At level 2 the same texts pass, refused ones included, so the table's allowed column is not
    // used in this loop.
    symSet(kAccessLevelSymbol, "2");
    for (const Case& c : cases)
        EXPECT_TRUE(chatCommandAllowed(c.text)) << c.text;
    EXPECT_TRUE(chatCommandAllowed(nullptr));
}

TEST_F(ChatLine, MarkupIsStrippedWithoutAnAccessLevel) {
    struct Case {
        const char* text;
        const char* stripped;
    };
    // A tag is '<', one or two characters and '>', so "<b>" and "<de>" go while "<>" stays. In
    // "<<b>>" the match begins at the first '<' with "<b" as its two characters, which leaves the
    // last '>'. A line break becomes a blank.
    const Case cases[] = {
        {"a<b>c<de>f<>g", "acf<>g"},
        {"<W>red</> and <.a>Name<.>", "red and Name"},
        {"<abc> stays", "<abc> stays"},
        {"x <y> z", "x  z"},
        {"x < y > z", "x < y > z"},      // three characters between: not a tag
        {"a<b", "a<b"},
        {"a<bc", "a<bc"},
        {"ends<", "ends<"},
        {"<<b>>", ">"},
        {"two\nlines\n", "two lines "},
    };
    for (const Case& c : cases) {
        // The filter works in place, so it gets a copy and the table's text stays as it was for
        // the second loop.
        std::string text = c.text;
        stripChatMarkup(text);
        EXPECT_EQ(text, c.stripped) << c.text;
    }
    // With access the filter must leave the text alone, including the line breaks it otherwise
    // turns into blanks.
    symSet(kAccessLevelSymbol, "1");
    for (const Case& c : cases) {
        std::string text = c.text;
        stripChatMarkup(text);
        EXPECT_EQ(text, c.text);
    }
}

// --- the menu path -------------------------------------------------------------------------

struct SubmitCase {
    const char*                                       name;
    bool                                              connected;
    bool                                              inGroup;
    const char*                                       accessLevel;
    std::string                                       text;
    // What is expected on the two ways out; no case in the table fills both.
    std::vector<std::string>                          matchChat;
    std::vector<std::pair<std::string, std::string>>  backendChat;
};

// A connection wins over a group: the first case has both and expects match chat alone, with
// markup and symbol name untouched. Stripping belongs to the way to the backend and comes before
// the test for empty text, so "<b></b>" becomes nothing and is not sent. "/start now" is refused
// at level 0 although both ways are open.
const SubmitCase kSubmitCases[] = {
    {"ConnectedGoesToTheMatch", true, true, "0", "hi <b>all</b>, $P_AccessLevel",
     {"hi <b>all</b>, $P_AccessLevel"}, {}},
    {"InAGroupGoesToTheBackendStripped", false, true, "0", "hi <b>all</b>\nyes",
     {}, {{"mm", "hi all yes"}}},
    {"StaffMarkupIsKept", false, true, "1", "<R>note</>", {}, {{"mm", "<R>note</>"}}},
    {"NothingLeftAfterStrippingSendsNothing", false, true, "0", "<b></b>", {}, {}},
    {"NeitherConnectedNorInAGroup", false, false, "0", "hello", {}, {}},
    {"RefusedCommand", true, true, "0", "/start now", {}, {}},
    {"CutTo140Characters", true, false, "0", std::string(150, 'c'), {std::string(140, 'c')}, {}},
    {"EmptyText", true, true, "0", "", {}, {}},
};

void PrintTo(const SubmitCase& c, std::ostream* os) { *os << c.name; }

class ChatSubmit : public ChatLine, public testing::WithParamInterface<SubmitCase> {};

// The symbol has to end up empty whether the text was sent, refused or had nowhere to go.
TEST_P(ChatSubmit, SendsAndEmptiesTheSymbol) {
    const SubmitCase& c = GetParam();
    setNetConnectionState(c.connected, false);
    setInMatchmakingGroup(c.inGroup);
    symSet(kAccessLevelSymbol, c.accessLevel);
    symSetStr("chatText", c.text);
    // The console line carries the symbol's name and not the chat, so blanks, quotes or a '$' in
    // the text are not parsed as part of a command. It succeeds for refused and empty texts too.
    ASSERT_TRUE(consoleExecute("console submitChat chatText"));
    EXPECT_EQ(netSentChat().matchChat, c.matchChat);
    EXPECT_EQ(netSentChat().backendChat, c.backendChat);
    // A marker that differs from an empty text, so that a symbol which was removed instead of
    // emptied does not pass for an empty one.
    std::string after = "<missing>";
    symGet("chatText", after);
    EXPECT_EQ(after, "");
    EXPECT_EQ(consolePendingLiveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChatSubmit, testing::ValuesIn(kSubmitCases),
                         [](const testing::TestParamInfo<SubmitCase>& i) { return std::string(i.param.name); });

TEST_F(ChatLine, SubmitIgnoresAMissingName) {
    setNetConnectionState(true, false);
    // Neither null nor an empty string names a symbol; both calls have to return without sending.
    submitChatFromSymbol(nullptr);
    submitChatFromSymbol("");
    submitChatFromSymbol("neverSet");   // no text: nothing sent, the symbol is emptied
    EXPECT_TRUE(sent().empty());
    // Emptying a symbol that was not there creates it, so the name exists afterwards.
    EXPECT_TRUE(symExists("neverSet"));
}

}  // namespace
