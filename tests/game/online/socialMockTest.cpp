// Friends and the party against the mock backend, over a real loopback TLS
// connection: what the backend pushes reaches the panel's rows, a name
// that holds a blank, a quote and a '$' travels unchanged, and pushed
// lines that would act for the player are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/social.h"
#include "game/online/backendConnection.h"
#include "game/online/friends.h"
#include "game/online/netClient.h"
#include "game/online/party.h"
#include "tests/support/backendMockClient.h"
#include "tests/support/mockBackendStart.h"
#include "tests/support/onlineTestKit.h"
#include "tests/support/peerHarness.h"
#include "tools/mockBackend/mockSocial.h"

namespace {

constexpr const char* kToken = "tok-social";
// SetUp gives the symbol X the value "Pwned", so a step that expanded the '$X' would turn this
// into "Al 'the' Pwned" and the exact comparisons below would fail.
const std::string     kOddName = "Al 'the' $X";

// A symbol that is not set reads as "", so a pump condition can ask for one before it is
// published; building a std::string from the null pointer would be undefined.
std::string sym(const char* name) {
    const char* value = symGetPtr(name);
    return value != nullptr ? value : "";
}

class SocialMock : public testing::Test {
protected:
    void SetUp() override {
        symTableReset();
        friendsResetForTest();
        partyResetForTest();
        socialResetForTest();
        scratch_ = peer_harness::testScratch();
        ASSERT_NO_FATAL_FAILURE(backend_mock::startMock(mock_, scratch_, {kToken}, ""));
        // The social side is attached before the mock's thread starts, so it is in place by the
        // time the client connects and logs in.
        social_.Install(mock_);
        mockThread_.Start();
        ASSERT_NO_FATAL_FAILURE(backend_mock::connectQuietClient(mock_, scratch_));
        backendLoggedIn(kToken);
        ASSERT_TRUE(online_kit::pumpNetUntil([] { return backendState() == kBackendConnected; })) << backendState();
        symSet("P_Name", "Me");
        symSet("X", "Pwned");
    }
    // gtest calls this even when SetUp stopped at a failed ASSERT. The resets clear state shared
    // by the whole process, which would otherwise leak into the next test.
    void TearDown() override {
        mockThread_.Stop();
        backend_mock::disconnectClient();
        friendsResetForTest();
        partyResetForTest();
        socialResetForTest();
        symTableReset();
    }

    online_kit::CManualClock                clock_;
    peer_harness::fs::path                  scratch_;
    CMockBackend                            mock_;
    CMockSocial                             social_{"Me"};
    // Holds a reference to mock_, so it stays declared after it: members are destroyed in reverse
    // order, and the thread object goes before the mock it refers to.
    peer_harness::CPeerThread<CMockBackend> mockThread_{mock_};
};

TEST_F(SocialMock, APushedStateChangeRepublishesTheFriendsRows) {
    social_.SetFriend("carl", "offline");
    consoleExecute("friends flushState");
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return sym("FR_Name0") == "carl"; }));
    EXPECT_EQ(sym("FR_State0"), "Offline");

    // No command is run on the client this time, so bob's row can come only from the push. He
    // takes row 0 and carl moves to row 1, so the old rows cannot satisfy the wait.
    social_.PushFriendState("bob", "online");
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return sym("FR_Name0") == "bob"; }));
    EXPECT_EQ(sym("FR_State0"), "Online");
    EXPECT_EQ(sym("FR_StatusCode0"), "1");
    EXPECT_EQ(sym("FR_Name1"), "carl");
    EXPECT_EQ(sym("FR_TotalCount"), " <W>2 / 0</>");
}

TEST_F(SocialMock, AnOddNameInvitedFromThePanelReachesTheBackendUnchanged) {
    // The invite below names a row, not a player. After the reset in SetUp this is the one
    // recently met entry, so row 0 is the odd name.
    socialAddRecentlyMet(kOddName.c_str(), false);
    consoleExecute("social scrollUpdate recentlyMet");
    consoleExecute("social inviteRecentlyMet 0");
    ASSERT_TRUE(online_kit::pumpNetUntil([this] { return !social_.Users("/friends/add").empty(); }));
    EXPECT_EQ(social_.Users("/friends/add"), std::vector<std::string>{kOddName});
    bool encoded = false;
    // The search starts at the blank line that ends the headers, so "user=" must open the body.
    // The blanks travel as %20, the quotes as %27 and the '$' as %24.
    for (const SMockCapture& c : mock_.Captures())
        if (c.path == "/friends/add") encoded = c.bytes.find("\r\n\r\nuser=Al%20%27the%27%20%24X") != std::string::npos;
    EXPECT_TRUE(encoded) << "the form holds the name URL-encoded";

    // The backend's answer asks for the list again: the new friend is pending.
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return sym("FR_Name0") == kOddName; }));
    EXPECT_EQ(sym("FR_State0"), "Pending");

    consoleExecute("social inviteFriend 0");
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return sym("_PartySize_") == "2"; }));
    EXPECT_EQ(social_.PartyMembers(), (std::vector<std::string>{"Me", kOddName}));
    EXPECT_EQ(sym("PartyName1"), kOddName);
    EXPECT_EQ(sym("_PartyLeader_"), "1");

    // Here the name passes through a command line, so it is quoted to stay one argument despite
    // its blanks. Promotion moves it from PartyName1 to PartyName0, which is what the wait looks
    // for.
    consoleExecute(("party promote \"" + kOddName + "\"").c_str());
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return sym("PartyName0") == kOddName; }));
    EXPECT_EQ(sym("MatchmakingInPartyNotLeader"), "1");

    consoleExecute("party leave");
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return sym("_InParty_") == "0"; }));
    EXPECT_EQ(sym("_PartySize_"), "0");
}

TEST_F(SocialMock, PushedLinesThatActForThePlayerAreRefusedAndLogged) {
    // Puts the client in a party without telling the mock, whose member list stays empty. Both
    // party checks at the end rest on this.
    consoleExecute("party members Me bob");
    clearConsoleReports();
    for (const char* line : {"friends add x", "party leave", "social ignore x", "social ignorePlayer x"})
        mock_.PushLine(line);
    // An accepted line sent last serves as a marker: lines on one connection arrive in order, so
    // once Done is set the four before it have been dealt with. Without it the checks that nothing
    // happened could pass too early.
    mock_.PushLine("sym set Done 1");
    ASSERT_TRUE(online_kit::pumpNetUntil([] { return sym("Done") == "1"; }));
    EXPECT_TRUE(social_.Users("/friends/add").empty());
    EXPECT_TRUE(social_.PartyMembers().empty()) << "nothing reached the party channel";
    for (const auto& chat : mock_.ChatLines()) EXPECT_NE(chat.second, "/leave");
    EXPECT_TRUE(socialIgnoreList().empty());
    EXPECT_TRUE(partyJoined());
    // One report for each of the four refused lines; other reports may add to the count. The last
    // one must name 'social', the first word of the fourth line.
    EXPECT_GE(consoleReportCount(), 4);
    EXPECT_EQ(lastConsoleReport(), "console: refused 'social' from backend");
}

}  // namespace
