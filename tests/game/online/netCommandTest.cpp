// The "net" command over the recording console: connecting with its
// notice (and the origin its delayed line keeps), the token checks that
// refuse what a backend answer must not drive, leaving, starting the match.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoNetOs.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "game/online/netClient.h"
#include "game/online/netCommand.h"
#include "game/online/netConnection.h"
#include "game/online/presence.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/testPacks.h"

namespace {

using online_kit::CRecordingConsole;
using online_kit::SQueuedLine;

// The backend may run "net connect" and "net connect_no_wait" in these
// tests; what else it may run is the real list's business.
const char* const kNetConnectWords[] = {"connect", "connect_no_wait", nullptr};
// The word list ends at its nullptr, while the rules are counted: the 1 in kBackendNetList is the
// number of rows here, so a second row needs a 2 there.
const ConsoleAllowRule kBackendNetRules[] = {{"net", kNetConnectWords}};
const ConsoleAllowList kBackendNetList = {kBackendNetRules, 1};

// Each test gets a fresh fixture, but the client, the message log, the console queue and the
// backend state are process-wide. SetUp and TearDown therefore put them back by hand, and a test
// that changes some other global has to restore it itself.
class NetCommand : public testing::Test {
protected:
    // The client is reset before the socket layer comes up, so it starts without a connection from
    // an earlier test. The first argument of netSocketInit is the number of connections. If that
    // ASSERT fails, the test body does not run, but TearDown still does.
    void SetUp() override {
        netClient().ResetForTest();
        netMessagesResetForTest();
        ASSERT_TRUE(netSocketInit(8, 0, nullptr, nullptr, nullptr));
        consoleCancelAll();
        backendResetForTest();
        backendEndpointsResetForTest();
        clearConsoleReports();
    }
    // The client lets go of its connection before the socket layer under it shuts down. Setting
    // the backend allow list to null matters because tests install their own lists, one of them a
    // local of the test body, and no later test should run under it.
    void TearDown() override {
        netClient().ResetForTest();
        netMessagesResetForTest();
        netSocketShutdown();
        consoleCancelAll();
        consoleSetAllowListForTesting(ConsoleOrigin::backend, nullptr);
    }
    // Keeps the order of the queue but drops delays and origins. A test that cares about either
    // reads CRecordingConsole::Queued() directly.
    static std::vector<std::string> QueuedTexts() {
        std::vector<std::string> lines;
        for (const SQueuedLine& q : CRecordingConsole::Queued()) lines.push_back(q.line);
        return lines;
    }
    // Returns the log itself, not a snapshot, so what a caller sees follows
    // netMessagesResetForTest() and later sends. The tests index it only after checking its size.
    static const std::vector<std::vector<uint8_t>>& Sent() { return netConnectionSentMessages(); }

    CRecordingConsole console_;
};

// "net connect" does not connect by itself. It queues seven lines: six that put up and take down
// the "connecting" notice, then a "net connect_no_wait" that does the work two seconds later.
TEST_F(NetCommand, ConnectShowsTheNoticeAndQueuesTheDelayedConnectWithItsOrigin) {
    struct Case {
        const char*   name;
        const char*   line;
        ConsoleOrigin origin;
        const char*   delayed;   // null: nothing queued at all
    };
    // A connect needs host, port and ticket, so the four-token line queues nothing. The delayed
    // line is rebuilt from the tokens: "NET Connect" comes out in lower case, while the flag stays
    // as typed. 18446744073709551615 is 2^64 - 1, the greatest ticket that fits 64 bits.
    const Case cases[] = {
        {"four tokens", "net connect 127.0.0.1 1234", ConsoleOrigin::local, nullptr},
        {"host port ticket", "net connect 127.0.0.1 1234 5", ConsoleOrigin::local,
         "net connect_no_wait 127.0.0.1 1234 5"},
        {"spectator token kept", "NET Connect localhost 9 18446744073709551615 TRUE", ConsoleOrigin::local,
         "net connect_no_wait localhost 9 18446744073709551615 TRUE"},
        {"tokens behind the spectator token dropped", "net connect 127.0.0.1 1234 5 0 extra", ConsoleOrigin::local,
         "net connect_no_wait 127.0.0.1 1234 5 0"},
        {"from the backend", "net connect 127.0.0.1 1234 5 false", ConsoleOrigin::backend,
         "net connect_no_wait 127.0.0.1 1234 5 false"},
    };
    // The last row runs with the backend's origin, so its words must be on the backend's list.
    // Installing a list of the test's own keeps that row independent of what the real one allows.
    consoleSetAllowListForTesting(ConsoleOrigin::backend, &kBackendNetList);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the queue and the symbol outlive a case. Without these two resets, the count of
        // seven lines and the notice text could come from the row before.
        consoleCancelAll();
        symSet("_AsyncDlgMsg_", "");
        consoleExecute(c.line, nullptr, c.origin);
        const std::vector<SQueuedLine> queued = CRecordingConsole::Queued();
        if (c.delayed == nullptr) {
            EXPECT_TRUE(queued.empty());
            continue;
        }
        EXPECT_EQ(symGetPtr("_AsyncDlgMsg_"), std::string("AsyncNoticeConnectingToGSS"));
        // Fatal on purpose: the code below indexes entries 0 to 6, and a shorter queue would be
        // read past its end.
        ASSERT_EQ(queued.size(), 7u);
        const struct {
            const char* line;
            float       delay;
        } notice[] = {
            {"menuCmd net_setupForDelayedConnect", 0.0f}, {"gameUI ignoreInputTime 2", 0.0f},
            {"timer setAsyncWait 1", 0.0f},               {"timer clearAsyncWait", 2.0f},
            {"loadmenu AsyncNoticeDialog.txt", 0.0f},     {"clearmenu AsyncNoticeDialog.txt", 2.0f},
        };
        // The dialog is loaded at delay 0 and cleared at 2, the same delay the connect line has,
        // so the notice is up for the time the player waits. These lines stay local even in the
        // backend row, whose allow list names no menu words.
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(queued[i].line, notice[i].line);
            EXPECT_FLOAT_EQ(queued[i].delay, notice[i].delay);
            EXPECT_EQ(queued[i].origin, ConsoleOrigin::local) << "the notice is the program's own";
        }
        // The delayed line carries the origin of the line that asked for it. If it were queued as
        // local, a backend line would gain the program's own rights merely by waiting two seconds.
        const SQueuedLine& delayed = queued[6];
        EXPECT_EQ(delayed.line, c.delayed);
        EXPECT_FLOAT_EQ(delayed.delay, 2.0f);
        EXPECT_EQ(delayed.origin, c.origin);
        EXPECT_TRUE(delayed.expanded);
    }
}

TEST_F(NetCommand, ConnectTokensThatAreNotAHostPortTicketAndFlagAreRefused) {
    // Each line breaks one rule: a port must be all digits and within 1 to 65535 (70000 and 0
    // fail), a host may not hold a blank or a semicolon or begin with a dash, and a ticket must
    // fit 64 bits (18446744073709551616 is 2^64, one too many). Two rows use connect_no_wait
    // directly, which shows that it checks its tokens too and does not rely on "net connect"
    // having done so.
    const char* const lines[] = {
        "net connect 127.0.0.1 80x 5",          "net connect 127.0.0.1 70000 5",
        "net connect 127.0.0.1 0 5",            "net connect 127.0.0.1 -1 5",
        "net connect \"127.0.0.1 x\" 1234 5",   "net connect -oProxy 1234 5",
        "net connect 127.0.0.1 1234 5x",        "net connect 127.0.0.1 1234 -5",
        "net connect 127.0.0.1 1234 18446744073709551616",
        "net connect 127.0.0.1 1234 5 maybe",   "net connect_no_wait 127.0.0.1 1234 5 maybe",
        "net connect_no_wait 127.0.0.1 80x 5",  "net connect 127.0.0.1;exit 1234 5",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // The queue, the report and the symbol are cleared for each line, so an earlier refusal
        // cannot stand in for this one. The last presence is not cleared here: SetUp emptied it,
        // and it has to stay empty through all the lines.
        consoleCancelAll();
        clearConsoleReports();
        symSet("_AsyncDlgMsg_", "");
        consoleExecute(line);
        EXPECT_TRUE(CRecordingConsole::Queued().empty());
        EXPECT_EQ(symGetPtr("_AsyncDlgMsg_"), std::string());
        EXPECT_FALSE(netIsConnected());
        EXPECT_EQ(online_kit::lastPresenceSent(), "");
        EXPECT_NE(lastConsoleReport().find("refused"), std::string::npos) << lastConsoleReport();
    }
}

TEST_F(NetCommand, ConnectNoWaitOpensAPlayerOrSpectatorConnectionAndShowsItsLobby) {
    struct Case {
        const char* name;
        const char* line;
        bool        spectator;
    };
    // "1" and "true" in either case make a spectator; no flag, "false" or "0" make a player. In
    // the last row the 1 stands behind the flag's place and is not read, so the 0 decides.
    const Case cases[] = {
        {"no flag", "net connect_no_wait 127.0.0.1 1234 5", false},
        {"1", "net connect_no_wait 127.0.0.1 1234 5 1", true},
        {"true", "net connect_no_wait 127.0.0.1 1234 5 true", true},
        {"TRUE", "net connect_no_wait 127.0.0.1 1234 5 TRUE", true},
        {"false", "net connect_no_wait 127.0.0.1 1234 5 false", false},
        {"0 and a further token", "net connect_no_wait 127.0.0.1 1234 5 0 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The connection of the case before is left first. The two resets must come after it,
        // because leaving can itself queue a menu line and send a presence, which would then be
        // counted for the new connection.
        netClient().Disconnect(0);
        consoleCancelAll();
        backendEndpointsResetForTest();
        // 3 is a value the command does not set by itself. A player connection puts the index back
        // to 0, a spectator connection leaves it alone, and starting from 0 would hide the
        // difference.
        netClient().localPlayerIndex = 3;
        consoleExecute(c.line);
        ASSERT_TRUE(netIsConnected());
        EXPECT_EQ(netIsSpectating(), c.spectator);
        EXPECT_EQ(netGetConnection()->ticketLow, 5u);
        EXPECT_EQ(netGetConnection()->port, 1234);
        EXPECT_EQ(online_kit::lastPresenceSent(), "state=mplobby");
        const std::vector<std::string> queued = QueuedTexts();
        if (c.spectator) {
            EXPECT_EQ(queued, std::vector<std::string>{"menucmd showGameLobbySpectator"});
            EXPECT_EQ(netClient().localPlayerIndex, 3);
        } else {
            EXPECT_EQ(queued, std::vector<std::string>{"menucmd showGameLobby"});
            EXPECT_EQ(netClient().localPlayerIndex, 0);
        }
        // A player's army configuration goes to the backend.
        EXPECT_EQ(backendAnswerForTest("configureArmy", ""), !c.spectator);
    }
    // The ticket's high half.
    consoleExecute("net connect_no_wait 127.0.0.1 1234 4294967301");
    ASSERT_TRUE(netIsConnected());
    // 4294967301 is 1 * 2^32 + 5, so the halves are 5 and 1. The last case of the loop also had
    // ticket 5, which makes the high half the one that shows the new ticket arrived.
    EXPECT_EQ(netGetConnection()->ticketLow, 5u);
    EXPECT_EQ(netGetConnection()->ticketHigh, 1u);
}

// A host that does not resolve opens nothing: logged, the presence is back
// to online and the player gets the failed-connection message (which takes
// down the "connecting" wait), as for a connection the server refuses.
TEST_F(NetCommand, AConnectThatOpensNothingTellsThePlayer) {
    // The no-wait form is used so that the attempt happens within this call. "net connect" would
    // queue its notice lines first, and the queue could not be compared with the single failure
    // message.
    consoleExecute("net connect_no_wait 0.0.0.0 1234 5");
    EXPECT_FALSE(netIsConnected());
    EXPECT_EQ(QueuedTexts(), std::vector<std::string>{"menuCmd net_hostConnectFailed"});
    EXPECT_EQ(lastConsoleReport(), "Couldn't connect to 0.0.0.0:1234");
    EXPECT_EQ(online_kit::lastPresenceSent(), "state=online");
}

TEST_F(NetCommand, DisconnectLeavesAndTellsTheSpectatorsMenus) {
    struct Case {
        const char* name;
        bool        connected;
        bool        spectator;
        bool        notice;
    };
    // Leaving without a connection is not a no-op: the third row also expects the joined game, the
    // player index and the presence to be put back. The menu line alone depends on having been a
    // spectator.
    const Case cases[] = {
        {"spectator", true, true, true},
        {"player", true, false, false},
        {"no connection", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        consoleCancelAll();
        setNetConnectionState(c.connected, c.spectator);
        // The name, the id and the index get values other than their resting ones, so the checks
        // below see a real reset and not what was there anyway.
        netClient().SetJoined("Room", 42);
        netClient().localPlayerIndex = 2;
        consoleExecute("net disconnect");
        EXPECT_FALSE(netIsConnected());
        EXPECT_EQ(netClient().joinedName, "");
        EXPECT_EQ(netClient().joinedId, 0u);
        EXPECT_EQ(netClient().localPlayerIndex, 0);
        EXPECT_EQ(online_kit::lastPresenceSent(), "state=online");
        const std::vector<std::string> queued = QueuedTexts();
        // Searched for and not compared with the whole queue: this test fixes whether the
        // spectator line is there, and leaves open what else leaving may queue.
        const bool told = std::find(queued.begin(), queued.end(), "menuCmd OnSpectatorGameDisconnect") != queued.end();
        EXPECT_EQ(told, c.notice);
    }
}

TEST_F(NetCommand, StartMatchSendsPacket16OnlyOnAPlayerConnection) {
    struct Case {
        const char* name;
        bool        connected;
        bool        spectator;
        bool        sent;
    };
    const Case cases[] = {
        {"player", true, false, true},
        {"spectator", true, true, false},
        {"no connection", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setNetConnectionState(c.connected, c.spectator);
        // The log is emptied after the connection state is set and before the command, so what is
        // counted below was sent by "net startMatch" alone.
        netMessagesResetForTest();
        consoleExecute("net startMatch");
        if (c.sent) {
            ASSERT_EQ(Sent().size(), 1u);
            // The whole message is its one id byte, 16, with nothing behind it.
            EXPECT_EQ(Sent()[0], std::vector<uint8_t>{16});
        } else {
            EXPECT_TRUE(Sent().empty());
        }
    }
}

// Reads a text field up to its zero byte or the end of the packet, whichever comes first. The
// offset skips what stands before the text: 1 in packet 17, behind the id, and 5 in packet 27,
// where the clock comes in between. An offset past the end gives an empty text.
std::string packetText(const std::vector<uint8_t>& packet, size_t from) {
    std::string text;
    for (size_t i = from; i < packet.size() && packet[i] != 0; ++i) text.push_back(static_cast<char>(packet[i]));
    return text;
}

TEST_F(NetCommand, BackendChannelsGetTheTextOrTheSymbolsValueWithoutMarkup) {
    struct Case {
        const char* name;
        const char* line;
        const char* channel;   // null: nothing queued
        const char* text;
    };
    symSet("ChatSym", "from <b>a symbol");
    // The plain forms take the rest of the line as typed, so the two blanks in "hello  all"
    // survive. The Sym forms want exactly one token, the symbol's name, and queue nothing when
    // another follows. A text that is empty once its markup is gone is not sent either: "<b>"
    // leaves nothing.
    const Case cases[] = {
        {"gchat without text", "net gchat", nullptr, nullptr},
        {"gchat", "net gchat hello  all", "global", "hello  all"},
        {"gchatForced", "net gchatForced hi", "global", "hi"},
        {"gchatSym", "net gchatSym ChatSym", "global", "from a symbol"},
        {"gchatSym with a further token", "net gchatSym ChatSym x", nullptr, nullptr},
        {"fchat", "net fchat f", "faction", "f"},
        {"fchatSym", "net fchatSym ChatSym", "faction", "from a symbol"},
        {"pchat", "net pchat p", "party", "p"},
        {"pchatSym", "net pchatSym ChatSym", "party", "from a symbol"},
        {"only markup", "net pchat <b>", nullptr, nullptr},
        {"missing symbol", "net gchatSym NoSuchChatSym", nullptr, nullptr},
    };
    // Offline, the backend connection keeps what it discards: the texts
    // the sub-commands handed it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This empties the discard log, so that the size checked below counts the texts of this
        // one line.
        backendResetForTest();
        consoleExecute(c.line);
        const auto& sent = backendDiscardLog().chat;
        if (c.channel == nullptr) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, c.channel);
        EXPECT_EQ(sent[0].second, c.text);
    }
    backendResetForTest();
}

TEST_F(NetCommand, PlayerChatGoesAsPacket17) {
    struct Case {
        const char* name;
        const char* line;
        bool        teamChat;
        const char* sent;   // null: nothing sent
    };
    // With team chat on, the "!" works as a switch: "hi" goes out as "!hi", and a typed "!hi" goes
    // out as "hi". A slash command is put together again from its tokens, so "/kick  Bob" loses
    // one blank where ordinary text keeps both.
    const Case cases[] = {
        {"text kept as typed", "net chat hello  there", false, "hello  there"},
        {"a slash command joins its words by single blanks", "net chat /kick  Bob", false, "/kick Bob"},
        {"team chat adds the mark", "net chat hi", true, "!hi"},
        {"team chat takes a typed mark away", "net chat !hi", true, "hi"},
        {"markup only", "net chat <b>", false, nullptr},
        {"no text", "net chat", false, nullptr},
    };
    setNetConnectionState(true, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matchToggles.defaultTeamChat = c.teamChat;
        netMessagesResetForTest();
        consoleExecute(c.line);
        if (c.sent == nullptr) {
            EXPECT_TRUE(Sent().empty());
            continue;
        }
        ASSERT_EQ(Sent().size(), 1u);
        // The packet has a fixed size whatever the text: one id byte and a 140-byte field. The
        // field's last byte, at index 140, stays zero, which leaves 139 characters for the text.
        ASSERT_EQ(Sent()[0].size(), 141u);
        EXPECT_EQ(Sent()[0][0], 17);
        EXPECT_EQ(packetText(Sent()[0], 1), c.sent);
        EXPECT_EQ(Sent()[0][140], 0);
    }
    // matchToggles is a global the fixture does not reset, so team chat has to be switched off
    // again for the tests that follow.
    matchToggles.defaultTeamChat = false;
}

// Tab in the chat line switches the player's team chat: the line goes to
// the team (the game server's mark put on), a marked line after it to
// everybody, and the setting is kept in the settings store.
TEST_F(NetCommand, TabInTheChatLineSwitchesTeamChatAndKeepsIt) {
    // The setting is written to the store in this test, so the store is pointed at a scratch
    // folder first and does not touch a real one. The symbol must also be registered as persisted,
    // which an earlier test in the same process may have done already.
    const std::string store = test_packs::scratchFolder();
    kvStoreSetFolder(store.c_str());
    ASSERT_TRUE(symIsPersisted("DefaultTC") || addRegSym("DefaultTC"));
    setNetConnectionState(true, false);
    matchToggles.defaultTeamChat = false;

    // The first Return opens the chat line and a later one sends it. Tab is pressed with "hi"
    // already typed, so the switch has to change the prompt and the mark without losing the text.
    ASSERT_TRUE(chatLineKey(kKeyReturn));
    for (const char c : std::string("hi")) consoleTypeChar(static_cast<uint8_t>(c));
    chatLineKey(kKeyTab);
    EXPECT_STREQ(chatLinePrompt(), "To team: ");
    chatLineKey(kKeyReturn);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(packetText(Sent()[0], 1), "!hi");
    // The switch has to reach three places: the toggle the chat code reads, the symbol, and the
    // stored value that outlasts the program.
    EXPECT_TRUE(matchToggles.defaultTeamChat);
    EXPECT_EQ(std::string(symGetPtr("DefaultTC")), "1");
    std::string stored;
    EXPECT_TRUE(registryReadString(kRegistryKey, "DefaultTC", stored));
    EXPECT_EQ(stored, "1");

    // Team chat is still on here. Typing "!" turns this one line round, so the prompt reads "To
    // all: " before anything is sent, and the mark is taken off on the way out.
    netMessagesResetForTest();
    ASSERT_TRUE(chatLineKey(kKeyReturn));
    for (const char c : std::string("!gg")) consoleTypeChar(static_cast<uint8_t>(c));
    EXPECT_STREQ(chatLinePrompt(), "To all: ");
    chatLineKey(kKeyReturn);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(packetText(Sent()[0], 1), "gg");

    matchToggles.defaultTeamChat = false;
    kvStoreSetFolder(nullptr);
}

TEST_F(NetCommand, ChatTextsLoseLineBreaksAndControlCharactersAndStayInTheirField) {
    struct Case {
        const char* name;
        std::string text;
        std::string sent;
    };
    // A line feed becomes a blank so that the words stay apart, while the bell, the tab and the
    // delete character simply vanish: "a\tb" turns into "ab". The 300 characters are cut to 139,
    // which leaves the field its closing zero.
    const Case cases[] = {
        {"line feed and bell", "one\ntwo\athree", "one twothree"},
        {"tab and delete", "a\tb\x7f", "ab"},
        {"long text cut to 139", std::string(300, 'x'), std::string(139, 'x')},
    };
    setNetConnectionState(true, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        netMessagesResetForTest();
        netServices().SendChat(c.text.c_str());   // the engine's chat line
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(packetText(Sent()[0], 1), c.sent);
    }
}

TEST_F(NetCommand, SpectatorChatGoesAsPacket27WithTheMatchClock) {
    setNetConnectionState(true, true);
    symSet("P_Name", "Spec");
    const uint32_t saved = stepCounter;
    // The clock runs at 60 steps a second, so this is 7507 steps: 2 minutes, 5 seconds and 7
    // steps. The text shows 2:05 and drops the odd steps, while the packet carries the full
    // number.
    stepCounter = 3600 * 2 + 60 * 5 + 7;
    consoleExecute("net chat gg\n");
    netServices().SendChat("bell\a!");
    // Put back before the first check, so that a failing ASSERT cannot leave the changed clock to
    // other tests.
    stepCounter = saved;
    ASSERT_EQ(Sent().size(), 2u);
    ASSERT_EQ(Sent()[0].size(), 145u);
    EXPECT_EQ(Sent()[0][0], 27);
    // The low byte comes first: 7507 is 0x1D53, sent as 0x53 and then 0x1D.
    EXPECT_EQ(Sent()[0][1] | Sent()[0][2] << 8, 3600 * 2 + 60 * 5 + 7);
    // The sender's name and the match time are part of the text itself. The blank at the end is
    // the line feed that was typed behind "gg".
    EXPECT_EQ(packetText(Sent()[0], 5), "Spec: (2:05) gg ");
    EXPECT_EQ(packetText(Sent()[1], 5), "Spec: (2:05) bell!");
}

TEST_F(NetCommand, MuteAndUnmuteActOnTheChatWindowWithoutAConnection) {
    struct Case {
        const char*              line;
        std::vector<std::string> muted;
    };
    chatLogResetForTest();
    // The rows build on each other: each one expects the list as all rows before it have left it,
    // so their order matters. "/unmute" without a name empties the list.
    const Case cases[] = {
        {"net chat /mute Bob", {"Bob"}},
        {"net chat /mute Ann", {"Bob", "Ann"}},
        {"net chat /mute Ann extra", {"Bob", "Ann"}},   // not a mute line: no connection, nothing sent
        {"net chat /unmute Bob", {"Ann"}},
        {"net chat /unmute", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        consoleExecute(c.line);
        EXPECT_EQ(chatMuteList(), c.muted);
    }
    netServices().SendChat("/mute Cy");
    EXPECT_EQ(chatMuteList(), std::vector<std::string>{"Cy"});
    EXPECT_TRUE(Sent().empty());
    chatLogResetForTest();
}

TEST_F(NetCommand, DownloadsLinksAndFoldersAreTheProgramsOwn) {
    struct Case {
        const char*   name;
        const char*   line;
        ConsoleOrigin origin;
        bool          opened;       // the browser was started
        bool          refusedLog;   // a "refused" line went to the debug log
    };
    // The list names the three words on purpose. A backend line that is still refused is then
    // stopped by the command's own check of the origin and not by the list.
    const char* const kUtilityWords[] = {"openlink", "openrel", "download", nullptr};
    const ConsoleAllowRule rules[] = {{"net", kUtilityWords}};
    const ConsoleAllowList everything = {rules, 1};   // even a list that names them
    consoleSetAllowListForTesting(ConsoleOrigin::backend, &everything);
    // Not every line that opens nothing logs a refusal: the ftp link and the folder outside are
    // dropped without the word "refused", while backend lines and bad download targets are
    // reported with it.
    const Case cases[] = {
        {"local link", "net openlink https://127.0.0.1/page", ConsoleOrigin::local, true, false},
        {"backend link", "net openlink https://127.0.0.1/page", ConsoleOrigin::backend, false, true},
        {"ftp link", "net openlink ftp://127.0.0.1/x", ConsoleOrigin::local, false, false},
        {"backend folder", "net openrel .", ConsoleOrigin::backend, false, true},
        {"folder outside", "net openrel ../..", ConsoleOrigin::local, false, false},
        {"backend download", "net download http://127.0.0.1:1/x x.txt", ConsoleOrigin::backend, false, true},
        {"download upwards", "net download u ../x", ConsoleOrigin::local, false, true},
        {"download absolute", "net download u /tmp/x", ConsoleOrigin::local, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so that Opened() cannot still hold the link of the first
        // row.
        online_kit::CRecordingBrowser browser;
        clearConsoleReports();
        consoleExecute(c.line, nullptr, c.origin);
        EXPECT_EQ(!browser.Opened().empty(), c.opened);
        EXPECT_EQ(lastConsoleReport().find("refused") != std::string::npos, c.refusedLog) << lastConsoleReport();
    }
}

TEST_F(NetCommand, DownloadTargetsAreRelativeNamesWithoutUpwardSteps) {
    // Two dots count only as a whole path step, so "a..b" is an ordinary name while "a/.." is
    // refused even at the end. An empty name, a leading slash and a control character are refused
    // as well.
    const struct {
        const char* name;
        bool        allowed;
    } cases[] = {
        {"x.txt", true}, {"dir/x.txt", true}, {"a..b", true}, {"../x", false}, {"a/../x", false},
        {"a/..", false}, {"/x", false},       {"", false},    {"a\nb", false},
    };
    for (const auto& c : cases) EXPECT_EQ(netIsDownloadTarget(c.name), c.allowed) << c.name;
}

TEST_F(NetCommand, JoinedQueuejoinAndRecustomize) {
    consoleExecute("net joined Room 18446744073709551615");
    EXPECT_EQ(netClient().joinedName, "Room");
    EXPECT_EQ(netClient().joinedId, UINT64_MAX);
    // The id is checked before anything is stored. If the name were set first, this line would
    // leave "Other" beside the id of "Room".
    consoleExecute("net joined Other 12x");
    EXPECT_EQ(netClient().joinedName, "Room") << "a bad id changes nothing";

    // The quotes make the location one token. It is encoded before it enters the form (blank to
    // %20, & to %26, = to %3D), since a bare & would end the field and start a new one called x.
    consoleExecute("net queuejoin \"us east&x=1\"");
    EXPECT_EQ(backendLastFormForTest("queuejoin"), "location=us%20east%26x%3D1&version=67564");

    consoleExecute("net recustomize");
    EXPECT_FALSE(backendAnswerForTest("configureArmy", "")) << "no connection: nothing sent";
    setNetConnectionState(true, false);
    consoleExecute("net recustomize");
    EXPECT_TRUE(backendAnswerForTest("configureArmy", ""));
}

// The machine's interface addresses as a test gives them.
struct SListedAddresses {
    bool                  readable = true;
    std::vector<uint32_t> addresses;
};
// The lister is installed as a plain function without a context argument, so the case at hand
// reaches it through this global.
SListedAddresses g_listed;

bool listedAddresses(std::vector<uint32_t>& addresses) {
    addresses = g_listed.addresses;
    return g_listed.readable;
}

// "net myIp" sets the first interface address other than the loopback
// one, and "0.0.0.0" when there is none (or the list cannot be read). The
// listed addresses stay in the loopback range: any but 127.0.0.1 counts.
TEST_F(NetCommand, MyIpIsTheFirstAddressOtherThanTheLoopbackOne) {
    // The addresses are numbers with the first part in the highest byte: 0x7F000002 is 127.0.0.2.
    // The second case has them in falling order, which tells "first in the list" from "lowest".
    const struct {
        const char*       name;
        SListedAddresses  listed;
        const char*       value;
    } cases[] = {
        {"loopback first", {true, {0x7F000001u, 0x7F000002u, 0x7F000003u}}, "127.0.0.2"},
        {"in the list's order", {true, {0x7F000003u, 0x7F000002u}}, "127.0.0.3"},
        {"only the loopback address", {true, {0x7F000001u}}, "0.0.0.0"},
        {"no address", {true, {}}, "0.0.0.0"},
        {"the list cannot be read", {false, {0x7F000002u}}, "0.0.0.0"},
    };
    setLocalAddressLister(listedAddresses);
    for (const auto& c : cases) {
        g_listed = c.listed;
        symSet("MyIpTest", "none");
        consoleExecute("net myIp MyIpTest");
        EXPECT_STREQ(symGetPtr("MyIpTest"), c.value) << c.name;
    }
    // Null brings back the machine's own list, which the rest of the test reads. It also keeps the
    // test's function from staying installed.
    setLocalAddressLister(nullptr);

    // The machine's own list: an address, never the loopback one.
    symSet("MyIpTest", "none");
    consoleExecute("net myIp MyIpTest");
    const std::string own = symGetPtr("MyIpTest");
    // What the machine has is not known here, so the value itself is left open. "none" would mean
    // that the command never set the symbol.
    EXPECT_NE(own, "none");
    EXPECT_NE(own, "127.0.0.1");
}

}  // namespace
