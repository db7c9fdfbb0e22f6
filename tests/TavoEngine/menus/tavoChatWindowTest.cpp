// The chat windows and the game log: "gamemsg" and "gmsg" lines into the
// four windows and the notices, the speaker's suffix, muting and ignoring,
// lines held until their tick, the window ring, replay records and the
// origins that may post chat.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/testEngineServices.h"
#include "tests/support/testGameApp.h"

namespace {

using Lines = std::vector<std::string>;

// The game object's chat queries, as a test sets them.
class CChatApp : public CTestGameApp {
public:
    // Plain fields, so that a test or a case's lambda can change one between two lines. With these
    // defaults chat gives no notices, spectator lines are hidden and no text is decorated.
    bool                  inMatch  = false;
    bool                  notices  = false;
    bool                  specChat = false;
    bool                  decorate = false;   // wraps the text in "[...]" (skip sender: "{...}")
    // Both sets are matched against the whole string passed in. As an entry "Eve" is enough to
    // drop "Eve:hi", the caller must pass the speaker's name without the colon and what follows.
    std::set<std::string> ignored;
    std::set<std::string> channelIgnored;

    bool IsInMatch() const override { return inMatch; }
    bool ChatShowsInGame() const override { return notices; }
    bool ShowSpectatorChat() const override { return specChat; }
    bool IsIgnoredSender(const char* text) override { return ignored.count(text) != 0; }
    bool IsChatFromIgnored(const char* text) override { return channelIgnored.count(text) != 0; }
    // The brackets differ so that a result shows which value of skipSender was passed: "{Bo:yo}"
    // with it, "[Ann:x]" without.
    void DecorateChatText(std::string& text, bool skipSender) override {
        if (decorate) text = (skipSender ? "{" : "[") + text + (skipSender ? "}" : "]");
    }
};

// Brings narrow and wide notices into one list of plain strings, in the order they are held, so
// that the cases can compare both kinds alike.
Lines noticeTexts() {
    Lines out;
    for (const FloatingNotice& n : floatingNotices()) {
        if (!n.wide) {
            out.push_back(n.text);
            continue;
        }
        std::string narrow;
        // Characters from 128 up become '?', so a notice that begins with U+00E9 reads "? cafe" in
        // the expected lists.
        for (const char16_t c : n.wideText) narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
        out.push_back(narrow);
    }
    return out;
}

// These tests work on process-wide state: the windows, the queue of held lines, the notices, the
// symbols, the console and the step counter. A line goes in through the console or a direct call,
// and the windows, notices and queue are then compared as plain strings.
class ChatLog : public testing::Test {
protected:
    void SetUp() override { Forget(); }
    void TearDown() override { Forget(); }
    // Static, and called by the table-driven tests before each case. It does not touch the flags
    // of app, so a flag such as notices can be set once ahead of a loop, but a test that changes
    // inMatch from case to case has to put it back itself.
    static void Forget() {
        chatLogResetForTest();
        floatingNoticesResetForTest();
        symTableReset();
        consoleCancelAll();
        clearConsoleReports();
        setNetConnectionState(false, false);
        // At step 0 a line stamped with tick 0 or less is due at once.
        stepCounter = 0;
    }
    // The lines in slot order. Until a window has wrapped round, that is also the order they
    // arrived in.
    static const Lines& window(int index) { return chatWindow(index).lines; }

    CChatApp app;
};

// ---------------------------------------------------------------------------
// Lines into the windows

TEST_F(ChatLog, SubCommandsFillTheirWindowsAndNotices) {
    // The five lists are complete expectations, so a line that also lands in a wrong window fails
    // just as a missing one does.
    struct Case {
        const char* name;
        const char* line;
        Lines       chat, global, faction, log, notices;
    };
    // With 150 characters the colon lies beyond the 139 in which a speaker is looked for, so the
    // line counts as one without a speaker and gets no suffix.
    const std::string longSpeaker(150, 'x');
    // Kept in a named string because the table stores its c_str(), which must stay valid for the
    // whole loop.
    const std::string farColon = "gamemsg chat " + longSpeaker + ":hi";
    // The suffix goes in before the first colon: "Ann:a:b" becomes "Ann (all):a:b". Global,
    // faction, private and log lines get none. Chat text keeps its form, while addF joins its
    // tokens with single blanks, so "a   b" is shown as "a b".
    const Case cases[] = {
        {"a team line", "gamemsg tchat Ann:hello", {"Ann (team):hello"}, {}, {}, {}, {"Ann (team):hello"}},
        {"all, by either name", "gamemsg achat Ann:gl hf", {"Ann (all):gl hf"}, {}, {}, {}, {"Ann (all):gl hf"}},
        {"a whisper", "gamemsg wchat Ann:psst", {"Ann (whisper):psst"}, {}, {}, {}, {"Ann (whisper):psst"}},
        {"a system line", "gamemsg syschat Server:restart", {"Server (system):restart"}, {}, {},
         {}, {"Server (system):restart"}},
        {"no colon: unchanged", "gamemsg chat hello there", {"hello there"}, {}, {}, {}, {"hello there"}},
        {"the colon past the speaker's 139 characters", farColon.c_str(), {longSpeaker + ":hi"}, {}, {}, {},
         {longSpeaker + ":hi"}},
        {"the first colon ends the speaker", "gamemsg chat Ann:a:b", {"Ann (all):a:b"}, {}, {}, {},
         {"Ann (all):a:b"}},
        {"global chat: no suffix, no notice", "gamemsg gchat Ann:hi", {}, {"Ann:hi"}, {}, {}, {}},
        {"faction chat", "gamemsg fchat Ann:hi", {}, {}, {"Ann:hi"}, {}, {}},
        {"a private line: no notice", "gamemsg pchat Ann:hi", {"Ann:hi"}, {}, {}, {}, {}},
        {"the log is not formatted", "gamemsg log Score: 3", {}, {}, {}, {"Score: 3"}, {}},
        {"spectator chat is hidden", "gamemsg schat Ann:hi", {}, {}, {}, {}, {}},
        {"a format in the text is text", "gamemsg chat Ann:%s %n %d", {"Ann (all):%s %n %d"}, {}, {}, {},
         {"Ann (all):%s %n %d"}},
        {"the short name", "gmnr TCHAT Ann:hi", {"Ann (team):hi"}, {}, {}, {}, {"Ann (team):hi"}},
        {"add shows nothing", "gamemsg add Ann:hi", {}, {}, {}, {}, {}},
        {"addF: a notice of the joined words", "gamemsg addF a   b", {}, {}, {}, {}, {"a b"}},
        {"too few tokens", "gamemsg chat", {}, {}, {}, {}, {}},
        {"an unknown sub-command", "gamemsg shout Ann:hi", {}, {}, {}, {}, {}},
    };
    app.notices = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        consoleExecute(c.line);
        EXPECT_EQ(window(kChatWindowMain), c.chat);
        EXPECT_EQ(window(kChatWindowGlobal), c.global);
        EXPECT_EQ(window(kChatWindowFaction), c.faction);
        EXPECT_EQ(window(kChatWindowGameLog), c.log);
        EXPECT_EQ(noticeTexts(), c.notices);
    }
}

TEST_F(ChatLog, NoticesOfChatOnlyWhileTheGameWantsThem) {
    consoleExecute("gamemsg tchat Ann:hello");
    EXPECT_EQ(window(kChatWindowMain), Lines{"Ann (team):hello"});
    EXPECT_TRUE(floatingNotices().empty());
    app.notices = true;
    consoleExecute("gamemsg tchat Ann:hello");
    // One notice, from the second line: the first was handled while notices were off and is not
    // made up for later.
    EXPECT_EQ(noticeTexts(), Lines{"Ann (team):hello"});
}

// The windows show the decorated line (the sender skipped, but for the
// game log); the notice shows the line as it was formatted.
TEST_F(ChatLog, TheWindowsShowTheDecoratedLine) {
    app.notices = true;
    app.decorate = true;
    // The suffix is added before the decoration, so the braces stand around "Ann (all):hi" and not
    // around "Ann:hi".
    consoleExecute("gamemsg chat Ann:hi");
    consoleExecute("gamemsg gchat Bo:yo");
    consoleExecute("gamemsg log Ann:x");
    EXPECT_EQ(window(kChatWindowMain), Lines{"{Ann (all):hi}"});
    EXPECT_EQ(window(kChatWindowGlobal), Lines{"{Bo:yo}"});
    EXPECT_EQ(window(kChatWindowGameLog), Lines{"[Ann:x]"});
    EXPECT_EQ(noticeTexts(), Lines{"Ann (all):hi"});
}

TEST_F(ChatLog, MutedIgnoredAndSpectatorLines) {
    struct Case {
        const char*                 name;
        // Runs after Forget() and before the line; the other way round, Forget() would wipe the
        // mute entries and connection state it sets.
        std::function<void(CChatApp&)> set;
        const char*                 line;
        bool                        shown;
    };
    // A mute pattern is held against the speaker, the part before the colon: "Bo*" stops Bob and
    // lets Rob through, and even "*" cannot mute "hi", which has no speaker. The two ignore lists
    // differ in reach: channel ignoring drops global and faction lines but not those for the chat
    // window.
    const Case cases[] = {
        {"muted by a pattern", [](CChatApp&) { muteChatName("Bo*"); }, "gamemsg chat Bob:hi", false},
        {"muted in global chat too", [](CChatApp&) { muteChatName("Bo*"); }, "gamemsg gchat Bob:hi", false},
        {"the pattern does not match", [](CChatApp&) { muteChatName("Bo*"); }, "gamemsg chat Rob:hi", true},
        {"a star mutes everyone", [](CChatApp&) { muteChatName("*"); }, "gamemsg chat Rob:hi", false},
        {"a line without a speaker is never muted", [](CChatApp&) { muteChatName("*"); }, "gamemsg chat hi",
         true},
        {"the game's ignore list", [](CChatApp& a) { a.ignored = {"Eve"}; }, "gamemsg tchat Eve:hi", false},
        {"channel ignoring leaves the chat window alone", [](CChatApp& a) { a.channelIgnored = {"Eve"}; },
         "gamemsg chat Eve:hi", true},
        {"channel ignoring drops global chat", [](CChatApp& a) { a.channelIgnored = {"Eve"}; },
         "gamemsg gchat Eve:hi", false},
        {"channel ignoring drops faction chat", [](CChatApp& a) { a.channelIgnored = {"Eve"}; },
         "gamemsg fchat Eve:hi", false},
        {"spectator chat shown", [](CChatApp& a) { a.specChat = true; }, "gamemsg schat Ann:hi", true},
        {"chat switched off drops global chat", [](CChatApp& a) { a.options.chatEnabled = false; },
         "gamemsg gchat Ann:hi", false},
        {"chat switched off keeps the chat window", [](CChatApp& a) { a.options.chatEnabled = false; },
         "gamemsg chat Ann:hi", true},
        {"a spectator's untimed line in a match",
         [](CChatApp& a) {
             // Three things have to meet for this line to be dropped: a match, a spectator's
             // connection and a line without a tick. The two cases after it each take one of them
             // away.
             a.inMatch = true;
             setNetConnectionState(true, true);
         },
         "gamemsg chat Ann:hi", false},
        {"a spectator's untimed line outside a match", [](CChatApp&) { setNetConnectionState(true, true); },
         "gamemsg chat Ann:hi", true},
        {"a spectator's timed line in a match",
         [](CChatApp& a) {
             a.inMatch = true;
             setNetConnectionState(true, true);
             // Tick 5 has passed at step 10, so the line is shown at once; a held line would count
             // as not shown.
             stepCounter = 10;
         },
         "gmsg a 5 Ann:hi", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        // A new app for each case, so that an option changed by one lambda, such as chatEnabled,
        // does not reach the next case.
        CChatApp caseApp;
        c.set(caseApp);
        consoleExecute(c.line);
        // Summed over the windows, since the cases differ in where the line goes. A line put into
        // two windows would give 2 and fail.
        size_t lines = 0;
        for (int i = 0; i < kChatWindowCount; ++i) lines += window(i).size();
        EXPECT_EQ(lines, c.shown ? 1u : 0u);
    }
}

TEST_F(ChatLog, UnmutingRemovesEveryEqualEntryOrAll) {
    // The list keeps duplicates and both spellings. Unmuting "Bob" takes out its two entries and
    // leaves "bob", as the comparison minds capitals; null empties the list.
    for (const char* name : {"Bob", "bob", "Bob", "Ann"}) muteChatName(name);
    unmuteChatName("Bob");
    EXPECT_EQ(chatMuteList(), (Lines{"bob", "Ann"}));
    unmuteChatName(nullptr);
    EXPECT_TRUE(chatMuteList().empty());
}

TEST_F(ChatLog, MessageTypesRouteToTheirWindowsAndNotices) {
    app.inMatch = true;
    // Types 2 to 5 go to the four windows, one each, and 0, 1, 7 and 8 become notices. The range
    // also takes in -1 and 6, which must show up nowhere; the comparisons of whole lists below
    // check that.
    for (int type = -1; type <= 8; ++type) gameMessage(type, "type %d", type);
    EXPECT_EQ(window(kChatWindowMain), Lines{"type 2"});
    EXPECT_EQ(window(kChatWindowGlobal), Lines{"type 3"});
    EXPECT_EQ(window(kChatWindowFaction), Lines{"type 4"});
    EXPECT_EQ(window(kChatWindowGameLog), Lines{"type 5"});
    EXPECT_EQ(noticeTexts(), (Lines{"type 0", "type 1", "type 7", "type 8"}));
    EXPECT_EQ(floatingNoticeCount(7), 1);
    // A message is cut to 511 characters.
    gameMessage(kMsgGameLog, "%s", std::string(600, 'a').c_str());
    // The 600 characters come in through "%s", so the limit is seen to apply to the formatted text
    // and not to the format.
    EXPECT_EQ(window(kChatWindowGameLog).back().size(), kGameMessageLimit);
}

// ---------------------------------------------------------------------------
// The windows

TEST_F(ChatLog, AFullWindowReplacesItsOldestLine) {
    CChatWindow& chat = chatWindow(kChatWindowMain);
    for (int i = 1; i <= 65; ++i) chat.AddLine(("line " + std::to_string(i)).c_str());
    ASSERT_EQ(chat.lines.size(), 64u);
    EXPECT_EQ(chat.lines[0], "line 65");
    EXPECT_EQ(chat.writeIndex, 1);
    const std::u16string text = chat.BuildText();
    EXPECT_EQ(text.substr(0, 7), u"line 2\n");
    EXPECT_EQ(text.substr(text.size() - 8), u"line 65\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), u'\n'), 64);
}

TEST_F(ChatLog, BuildTextMakesEachByteOneCharacter) {
    CChatWindow& log = chatWindow(kChatWindowGameLog);
    // The byte 0xe9 has to widen to 0x00e9. Taken as a signed char it would become 0xffe9, and
    // read as UTF-8 it would be an incomplete sequence.
    log.AddLine("a\xe9");
    // An empty line is still a line and adds its line break, whereas a window without lines gives
    // an empty text.
    log.AddLine("");
    EXPECT_EQ(log.BuildText(), (std::u16string{u'a', char16_t(0xe9), u'\n', u'\n'}));
    EXPECT_EQ(chatWindow(kChatWindowMain).BuildText(), u"");
}

TEST_F(ChatLog, TheDirtyFlagIsMirroredInTheWindowsSymbol) {
    const struct {
        int         index;
        const char* symbol;
    } windows[] = {{0, "_pchat_d_"}, {1, "_gchat_d_"}, {2, "_fchat_d_"}, {3, "_lchat_d_"}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.symbol);
        CChatWindow& window = chatWindow(w.index);
        // Forget() leaves the windows clean, so the first take must find nothing.
        EXPECT_FALSE(window.TakeDirty());
        window.AddLine("x");
        EXPECT_TRUE(symIsTrue(w.symbol));
        // Taking the flag also lowers it, in the window and in its symbol, so one change is
        // reported once.
        EXPECT_TRUE(window.TakeDirty());
        EXPECT_FALSE(symIsTrue(w.symbol));
        EXPECT_FALSE(window.TakeDirty());
        // Emptying a window is a change as well and raises the flag just as a new line does.
        window.Clear();
        EXPECT_TRUE(symIsTrue(w.symbol));
    }
    // Other indexes are the chat window.
    EXPECT_EQ(&chatWindow(7), &chatWindow(0));
    // Compared by address: an index below or above the range gives the chat window itself, not a
    // copy of it.
    EXPECT_EQ(&chatWindow(-1), &chatWindow(0));
    EXPECT_EQ(chatWindow(1).lineLimit, 512);
    EXPECT_EQ(chatWindow(2).lineLimit, 512);
    EXPECT_EQ(chatWindow(3).lineLimit, 128);
}

TEST_F(ChatLog, ClearSubCommands) {
    struct Case {
        const char* line;
        // One flag per window, by index: chat, global, faction and game log.
        bool        cleared[kChatWindowCount];
    };
    const Case cases[] = {
        {"gamemsg clearChat", {true, false, false, false}},
        {"gamemsg clearChatAll", {true, true, true, true}},
        {"gamemsg clearGameLog", {false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Forget();
        // Each window gets a line first, so a command that clears too much is noticed as well as
        // one that clears too little.
        for (int i = 0; i < kChatWindowCount; ++i) chatWindow(i).AddLine("kept?");
        consoleExecute(c.line);
        for (int i = 0; i < kChatWindowCount; ++i) EXPECT_EQ(window(i).empty(), c.cleared[i]) << "window " << i;
    }
}

// ---------------------------------------------------------------------------
// Lines held until their tick

TEST_F(ChatLog, AServerLineWaitsForItsTick) {
    // The line is stamped 600. At step 500 it is queued, at 599 a drain leaves it where it is, and
    // at 600 it comes out, since reaching the tick is enough.
    stepCounter = 500;
    consoleExecute("gmsg a 600 Ann:hi");
    EXPECT_TRUE(window(kChatWindowMain).empty());
    ASSERT_EQ(delayedChatLines().size(), 1u);
    // The suffix is already in the held text: a line is formatted when it arrives, not when it is
    // drained.
    EXPECT_EQ(delayedChatLines()[0].text, "Ann (all):hi");
    stepCounter = 599;
    drainDelayedChatLines();
    EXPECT_TRUE(window(kChatWindowMain).empty());
    stepCounter = 600;
    drainDelayedChatLines();
    EXPECT_EQ(window(kChatWindowMain), Lines{"Ann (all):hi"});
    EXPECT_TRUE(delayedChatLines().empty());
}

TEST_F(ChatLog, TheServerCommandsTokens) {
    struct Case {
        const char* line;
        Lines       shown;
    };
    // The tokens are a channel letter in either case, a decimal tick with an optional minus sign,
    // and the text. The text is taken as it stands, so the two blanks survive. "0x10" and "ten"
    // are not ticks and cost the whole line; they do not count as 0, which would have shown it.
    const Case cases[] = {
        {"gmsg t 0 Ann:go", {"Ann (team):go"}},
        {"gmsg s 0 Ann:go", {}},   // spectator chat is not shown
        {"gmsg A 0 Ann:two  blanks", {"Ann (all):two  blanks"}},
        {"gmsg a 0x10 Ann:go", {}},
        {"gmsg a ten Ann:go", {}},
        {"gmsg a 0", {}},
        {"gmsg w 0 Ann:go", {}},
        {"gmsg", {}},
        {"gmsg a -5 Ann:past", {"Ann (all):past"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Forget();
        consoleExecute(c.line);
        EXPECT_EQ(window(kChatWindowMain), c.shown);
        // A refused line must not end up in the queue either.
        EXPECT_TRUE(delayedChatLines().empty());
    }
    // The loop's last case began with Forget() and its line was accepted, so the single report
    // counted here comes from this line.
    consoleExecute("gmsg w 0 Ann:go");
    EXPECT_EQ(consoleReportCount(), 1) << "an unknown channel is reported";
}

TEST_F(ChatLog, ALineNotYetDueHoldsBackLaterOnes) {
    stepCounter = 1;
    // The queue goes by arrival and not by tick. At step 7 the second line is due but stands
    // behind the first, which waits for 10; at 10 both come out in the order they were posted.
    postChatLine(10, "first", kChatAll, false);
    postChatLine(5, "second", kChatAll, false);
    stepCounter = 7;
    drainDelayedChatLines();
    EXPECT_TRUE(window(kChatWindowMain).empty());
    stepCounter = 10;
    drainDelayedChatLines();
    EXPECT_EQ(window(kChatWindowMain), (Lines{"first", "second"}));
}

// Lines may arrive stamped with any tick; the queue keeps 512 and drops
// the rest, and a layout update empties it.
TEST_F(ChatLog, TheDelayedQueueHoldsAtMost512Lines) {
    for (int i = 0; i < 513; ++i) postChatLine(1000 + i, ("line " + std::to_string(i)).c_str(), kChatAll, false);
    ASSERT_EQ(delayedChatLines().size(), kDelayedChatLimit);
    EXPECT_EQ(delayedChatLines().back().text, "line 511");
    stepCounter = 5000;
    drainDelayedChatLines();
    // One drain lets out the 512 lines together, but the window's ring keeps the last 64 of them.
    EXPECT_EQ(window(kChatWindowMain).size(), 64u);
    // The newest line sits just before writeIndex. Adding 63 and taking the remainder by 64 steps
    // back by one without going below 0: after 512 lines, 8 full rounds, writeIndex is 0 and the
    // slot is 63.
    EXPECT_EQ(window(kChatWindowMain)[(chatWindow(0).writeIndex + 63) % 64], "line 511");

    // Tick 9000 is still ahead of step 5000, so the line is held and the layout update has
    // something to drop.
    postChatLine(9000, "held", kChatAll, false);
    chatLogUpdateLayout();
    EXPECT_TRUE(delayedChatLines().empty());
}

// ---------------------------------------------------------------------------
// Replay records

TEST_F(ChatLog, ChatIsRecordedIntoTheReplay) {
    struct Case {
        const char*  name;
        std::string  line;
        std::string  bytes;
    };
    // 304 characters, more than a single length byte can count; the record keeps the first 255,
    // with 0xff as the length.
    const std::string longText = "Ann:" + std::string(300, 'z');
    // A record is a mark byte, the channel, a length byte and the text without its suffix. A timed
    // one has another mark and puts the tick after the channel, in four bytes with the lowest
    // first: 600 is 0x258, so 58 02 00 00. Sizes are passed because the bytes contain zeros: 3 + 6
    // = 9 and 1 + 1 + 4 + 1 + 6 = 13. The literals are split so that the 'A' of "Ann" is not read
    // as part of the hex escape.
    const Case cases[] = {
        {"all", "gamemsg chat Ann:hi", std::string("\xfa\x00\x06" "Ann:hi", 9)},
        {"team", "gamemsg tchat Ann:hi", std::string("\xfa\x01\x06" "Ann:hi", 9)},
        {"whisper", "gamemsg wchat Ann:hi", std::string("\xfa\x02\x06" "Ann:hi", 9)},
        {"spectator, even when hidden", "gamemsg schat Ann:hi", std::string("\xfa\x03\x06" "Ann:hi", 9)},
        {"system", "gamemsg syschat Ann:hi", ""},
        {"global", "gamemsg gchat Ann:hi", ""},
        {"faction", "gamemsg fchat Ann:hi", ""},
        {"private", "gamemsg pchat Ann:hi", ""},
        {"log", "gamemsg log Ann:hi", ""},
        {"timed", "gmsg t 600 Ann:hi", std::string("\xfb\x01\x58\x02\x00\x00\x06" "Ann:hi", 13)},
        {"cut to 255 bytes", "gamemsg chat " + longText, std::string("\xfa\x00\xff", 3) + longText.substr(0, 255)},
        {"notices are not chat", "gamemsg addF Ann:hi", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        CTestSymbolJournal replay;
        replay.recording = true;
        // Needs a name, as a temporary would be gone before the line below runs. Declared after
        // the journal, it is also destroyed before it.
        CInstalledForTest<ISymbolJournal> installed(installSymbolJournal, &replay);
        consoleExecute(c.line.c_str());
        EXPECT_EQ(replay.bytes, c.bytes);
    }
    // Nothing is written while no replay is recorded.
    CTestSymbolJournal idle;
    CInstalledForTest<ISymbolJournal> installed(installSymbolJournal, &idle);
    // Tick 0 is due at once, so the line is shown; the empty record is then due to recording being
    // off and not to a lost line.
    sendChatLine(kChatAll, 0, "Ann:hi");
    EXPECT_TRUE(idle.bytes.empty());
    EXPECT_EQ(window(kChatWindowMain), Lines{"Ann (all):hi"});
}

// ---------------------------------------------------------------------------
// The commands' names and origins

TEST_F(ChatLog, TheCommandsAreRegisteredUnderTheirHashesAndBoundToTheLevel) {
    // The hashes are pinned as numbers, so a change to a name or to the hash function is noticed
    // here and not at the lookup alone.
    EXPECT_EQ(nameHashNoCase("gmsg"), 0xc1467c38u);
    EXPECT_EQ(nameHashNoCase("gmnr"), 0x02da3eacu);
    for (const uint32_t hash : {0xc1467c38u, 0x02da3eacu, nameHashNoCase("gamemsg")}) {
        SCOPED_TRACE(hash);
        const CConsoleEntry* entry = consoleFind(hash);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->levelBound);
    }
    // Queued lines of them go when the level is cleared.
    consoleQueue("gamemsg log later", 0.5f);
    consoleQueue("gmsg a 0 Ann:later", 0.5f);
    consoleLevelExit();
    // Given 1.0, past the 0.5 both lines were queued with: had the level exit left them in the
    // queue, they would now appear in the windows.
    consoleRunPending(1.0f);
    EXPECT_TRUE(window(kChatWindowGameLog).empty());
    EXPECT_TRUE(window(kChatWindowMain).empty());
}

TEST_F(ChatLog, RemoteLinesMayOnlyPostChat) {
    struct Case {
        ConsoleOrigin origin;
        const char*   line;
        bool          runs;
    };
    // Origin, command and sub-command decide together. The backend may post chat and log lines, by
    // the long name or the short one, but not through gmsg, which is open to the game server. The
    // news and replay lines are refused even for plain chat, while a local line may clear a
    // window.
    const Case cases[] = {
        {ConsoleOrigin::backend, "gamemsg chat Ann:hi", true},
        {ConsoleOrigin::backend, "gamemsg log Ann:hi", true},
        {ConsoleOrigin::backend, "gmnr gchat Ann:hi", true},
        {ConsoleOrigin::backend, "gamemsg addF Ann:hi", false},
        {ConsoleOrigin::backend, "gamemsg clearChatAll", false},
        {ConsoleOrigin::backend, "gamemsg setPos 0 0", false},
        {ConsoleOrigin::backend, "gmsg a 0 Ann:hi", false},
        {ConsoleOrigin::gameServer, "gmsg a 0 Ann:hi", true},
        {ConsoleOrigin::gameServer, "gamemsg tchat Ann:hi", true},
        {ConsoleOrigin::gameServer, "gamemsg addTR Ann:hi", false},
        {ConsoleOrigin::news, "gamemsg chat Ann:hi", false},
        {ConsoleOrigin::replay, "gmsg a 0 Ann:hi", false},
        {ConsoleOrigin::local, "gamemsg clearChat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(consoleOriginName(c.origin)) + ": " + c.line);
        Forget();
        // The return value tells a refused line from one that ran; the windows are not compared
        // here.
        EXPECT_EQ(consoleExecute(c.line, nullptr, c.origin), c.runs);
    }
}

// ---------------------------------------------------------------------------
// Notice sub-commands

TEST_F(ChatLog, NoticeSubCommands) {
    // The strings are set once for the whole test, as Forget() does not drop them. It does empty
    // the symbol table, so "Key" has to be set again in the loop.
    setLocalizedString("Hint_Key", u"Press @Key@");
    setLocalizedString("Hint_Pad", u"Press A");
    symSet("Key", "F");
    struct Case {
        const char*              name;
        std::function<void()>    set;
        const char*              line;
        Lines                    notices;
        int                      centred;
    };
    // addF_U looks its text up and expands symbols, so "@Key@" becomes "F"; the centred forms show
    // the text as it is stored. A tag is "U+" with four hex digits in upper case, which rules out
    // "U+00e9" and "U+0E9"; a bad tag drops the notice together with its text.
    const Case cases[] = {
        {"a localised notice, expanded", [] {}, "gamemsg addF_U Hint_Key", {"Press F"}, 0},
        {"an unknown key", [] {}, "gamemsg addF_U Nope", {}, 0},
        {"a code point tag", [] {}, "gamemsg addF_UTag U+00E9 cafe", {"? cafe"}, 0},
        {"a tag in lower case", [] {}, "gamemsg addF_UTag U+00e9 cafe", {}, 0},
        {"a tag of three digits", [] {}, "gamemsg addF_UTag U+0E9 cafe", {}, 0},
        {"the centred notice outside a match", [] {}, "gamemsg addTR Well done", {}, 0},
        {"the centred notice", [this] { app.inMatch = true; }, "gamemsg addTR Well done", {"Well done"}, 1},
        {"a localised centred notice, not expanded", [this] { app.inMatch = true; }, "gamemsg addTR_U Hint_Key",
         {"Press @Key@"}, 1},
        {"addTR_U takes exactly three tokens", [this] { app.inMatch = true; }, "gamemsg addTR_U Hint_Key x", {},
         0},
        {"by the input: mouse and keyboard", [this] { app.inMatch = true; },
         "gamemsg addTR_U_InputSelected Hint_Key Hint_Pad", {"Press @Key@"}, 1},
        {"by the input: the pad",
         [this] {
             app.inMatch = true;
             // With mouse and keyboard off, the second of the two keys is looked up instead of the
             // first.
             setInputUsingMouseKeyboard(false);
         },
         "gamemsg addTR_U_InputSelected Hint_Key Hint_Pad", {"Press A"}, 1},
        {"clearTR takes the centred notice",
         [this] {
             app.inMatch = true;
             // One notice of each kind, so that the case also shows clearTR leaving the stack
             // alone.
             addNotice(kNoticeCentred, "centre");
             addNotice(kNoticeStack, "stack");
         },
         "gamemsg clearTR", {"stack"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        // Defaults first, then c.set(): a match or a pad chosen by one case must not reach the
        // next.
        app.inMatch = false;
        setInputUsingMouseKeyboard(true);
        symSet("Key", "F");
        c.set();
        consoleExecute(c.line);
        EXPECT_EQ(noticeTexts(), c.notices);
        EXPECT_EQ(floatingNoticeCount(kNoticeCentred), c.centred);
    }
    Forget();
    // The 'u' has to be a capital as well. The loop checks that a bad tag shows no notice; this
    // checks that it is reported.
    consoleExecute("gamemsg addF_UTag u+0041 x");
    EXPECT_NE(lastConsoleReport().find("bad UTag"), std::string::npos);
    // The input device and the strings are shared with other tests, so this one does not leave its
    // own values behind.
    setInputUsingMouseKeyboard(true);
    localizationResetForTest();
}

TEST_F(ChatLog, SetPosMovesTheColumnAndTheStackUntilTheNextLayout) {
    // The command's numbers are unscaled: at a scale of 0.5, 100 and 300 become 50 and 150.
    setNoticeLayoutScale(0.5f);
    consoleExecute("gamemsg setPos 100 300");
    EXPECT_EQ(noticeLayout().noticeX, 50.0f);
    EXPECT_EQ(noticeLayout().stackBase, 150.0f);
    // A layout update works the column's position out anew and overwrites what the command set, so
    // the 50 must be gone.
    chatLogUpdateLayout();
    EXPECT_NE(noticeLayout().noticeX, 50.0f);
}

}  // namespace
