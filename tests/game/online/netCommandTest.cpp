// The "net" command over the recording console: connecting with its
// notice (and the origin its delayed line keeps), the token checks that
// refuse what a backend answer must not drive, leaving, starting the match.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendEndpoints.h"
#include "game/online/netClient.h"
#include "game/online/netCommand.h"
#include "game/online/netConnection.h"
#include "game/online/presence.h"
#include "tests/support/onlineTestKit.h"

namespace {

using online_kit::CRecordingConsole;
using online_kit::SQueuedLine;

// The backend may run "net connect" and "net connect_no_wait" in these
// tests; what else it may run is the real list's business.
const char* const kNetConnectWords[] = {"connect", "connect_no_wait", nullptr};
const ConsoleAllowRule kBackendNetRules[] = {{"net", kNetConnectWords}};
const ConsoleAllowList kBackendNetList = {kBackendNetRules, 1};

class NetCommand : public testing::Test {
protected:
    void SetUp() override {
        netClient().ResetForTest();
        netMessagesResetForTest();
        ASSERT_TRUE(netSocketInit(8, 0, nullptr, nullptr, nullptr));
        consoleCancelAll();
        presenceResetForTest();
        backendEndpointsResetForTest();
        clearConsoleReports();
    }
    void TearDown() override {
        netClient().ResetForTest();
        netMessagesResetForTest();
        netSocketShutdown();
        consoleCancelAll();
        consoleSetAllowListForTesting(ConsoleOrigin::backend, nullptr);
    }
    static std::vector<std::string> QueuedTexts() {
        std::vector<std::string> lines;
        for (const SQueuedLine& q : CRecordingConsole::Queued()) lines.push_back(q.line);
        return lines;
    }
    static const std::vector<std::vector<uint8_t>>& Sent() { return netConnectionSentMessages(); }

    CRecordingConsole console_;
};

TEST_F(NetCommand, ConnectShowsTheNoticeAndQueuesTheDelayedConnectWithItsOrigin) {
    struct Case {
        const char*   name;
        const char*   line;
        ConsoleOrigin origin;
        const char*   delayed;   // null: nothing queued at all
    };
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
    consoleSetAllowListForTesting(ConsoleOrigin::backend, &kBackendNetList);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        consoleCancelAll();
        symSet("_AsyncDlgMsg_", "");
        consoleExecute(c.line, nullptr, c.origin);
        const std::vector<SQueuedLine> queued = CRecordingConsole::Queued();
        if (c.delayed == nullptr) {
            EXPECT_TRUE(queued.empty());
            continue;
        }
        EXPECT_EQ(symGetPtr("_AsyncDlgMsg_"), std::string("AsyncNoticeConnectingToGSS"));
        ASSERT_EQ(queued.size(), 7u);
        const struct {
            const char* line;
            float       delay;
        } notice[] = {
            {"menuCmd net_setupForDelayedConnect", 0.0f}, {"gameUI ignoreInputTime 2", 0.0f},
            {"timer setAsyncWait 1", 0.0f},               {"timer clearAsyncWait", 2.0f},
            {"loadmenu AsyncNoticeDialog.txt", 0.0f},     {"clearmenu AsyncNoticeDialog.txt", 2.0f},
        };
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(queued[i].line, notice[i].line);
            EXPECT_FLOAT_EQ(queued[i].delay, notice[i].delay);
            EXPECT_EQ(queued[i].origin, ConsoleOrigin::local) << "the notice is the program's own";
        }
        const SQueuedLine& delayed = queued[6];
        EXPECT_EQ(delayed.line, c.delayed);
        EXPECT_FLOAT_EQ(delayed.delay, 2.0f);
        EXPECT_EQ(delayed.origin, c.origin);
        EXPECT_TRUE(delayed.expanded);
    }
}

TEST_F(NetCommand, ConnectTokensThatAreNotAHostPortTicketAndFlagAreRefused) {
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
        consoleCancelAll();
        clearConsoleReports();
        symSet("_AsyncDlgMsg_", "");
        consoleExecute(line);
        EXPECT_TRUE(CRecordingConsole::Queued().empty());
        EXPECT_EQ(symGetPtr("_AsyncDlgMsg_"), std::string());
        EXPECT_FALSE(netIsConnected());
        EXPECT_EQ(presenceLog().presenceSends, 0);
        EXPECT_NE(lastConsoleReport().find("refused"), std::string::npos) << lastConsoleReport();
    }
}

TEST_F(NetCommand, ConnectNoWaitOpensAPlayerOrSpectatorConnectionAndShowsItsLobby) {
    struct Case {
        const char* name;
        const char* line;
        bool        spectator;
    };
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
        netClient().Disconnect(0);
        consoleCancelAll();
        backendEndpointsResetForTest();
        netClient().localPlayerIndex = 3;
        consoleExecute(c.line);
        ASSERT_TRUE(netIsConnected());
        EXPECT_EQ(netIsSpectating(), c.spectator);
        EXPECT_EQ(netGetConnection()->ticketLow, 5u);
        EXPECT_EQ(netGetConnection()->port, 1234);
        EXPECT_EQ(presenceLog().lastPresence, 2);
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
    EXPECT_EQ(netGetConnection()->ticketLow, 5u);
    EXPECT_EQ(netGetConnection()->ticketHigh, 1u);
}

TEST_F(NetCommand, AConnectThatOpensNothingOnlyLogs) {
    consoleExecute("net connect_no_wait 0.0.0.0 1234 5");
    EXPECT_FALSE(netIsConnected());
    EXPECT_TRUE(CRecordingConsole::Queued().empty());
    EXPECT_EQ(lastConsoleReport(), "Couldn't connect to 0.0.0.0:1234");
}

TEST_F(NetCommand, DisconnectLeavesAndTellsTheSpectatorsMenus) {
    struct Case {
        const char* name;
        bool        connected;
        bool        spectator;
        bool        notice;
    };
    const Case cases[] = {
        {"spectator", true, true, true},
        {"player", true, false, false},
        {"no connection", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        consoleCancelAll();
        setNetConnectionState(c.connected, c.spectator);
        netClient().SetJoined("Room", 42);
        netClient().localPlayerIndex = 2;
        consoleExecute("net disconnect");
        EXPECT_FALSE(netIsConnected());
        EXPECT_EQ(netClient().joinedName, "");
        EXPECT_EQ(netClient().joinedId, 0u);
        EXPECT_EQ(netClient().localPlayerIndex, 0);
        EXPECT_EQ(presenceLog().lastPresence, 1);
        const std::vector<std::string> queued = QueuedTexts();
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
        netMessagesResetForTest();
        consoleExecute("net startMatch");
        if (c.sent) {
            ASSERT_EQ(Sent().size(), 1u);
            EXPECT_EQ(Sent()[0], std::vector<uint8_t>{16});
        } else {
            EXPECT_TRUE(Sent().empty());
        }
    }
}

}  // namespace
