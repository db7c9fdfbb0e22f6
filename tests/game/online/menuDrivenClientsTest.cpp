// Two players, each the game program as it ships, in a process and on a
// desktop of its own, driven only through what their windows show: the
// pointer clicks the items the screen draws and the keys type into its
// fields (tests/support/drivenProgram.h), and nothing else reaches the
// programs, no console line among it. Around them the loopback peers as the
// README starts them: the mock backend (tools/mockBackend) with both
// accounts, their data and the store, a relay ticket for each account and a
// ping server for the server location; the lockstep relay
// (tools/lockstepRelay) with the network arena's match for the two, which
// slot 1 concedes after a few seconds of play so the match is short (the
// relay's own "concede" line; the game is unchanged).
//
// Ann and Bob sign in and see their wallets; Ann buys the red team colour
// with kudos from its tile on the home screen, Bob a kudos boost with
// diamonds in the store. Ann hosts a room from the room browser and Bob joins
// it from the room list; the lobby shows both, and what each wears; Ann
// starts the match, both build a unit with the key "1", the match ends;
// both see their rewards counted up on the end screen and go back home.
// Ann ignores Bob, whom she met in the match, from the social panel, signs
// out, signs in again and finds him still ignored: the ignore list went to
// the backend with her settings and came back from it. Both quit.
//
// Afterwards the peers tell what reached them: the start-up requests of
// every log-in (prices, game data, pings), the two purchases, one room
// made and one joined, both match reports, the settings with the ignored
// name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/drivenProgram.h"
#include "tests/support/peerHarness.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/testTimeScale.h"
#include "tools/httpFileServer/httpFileServer.h"
#include "tools/testCa/testCa.h"

namespace {

namespace fs = std::filesystem;
using namespace peer_harness;
using driven_program::CDrivenProgram;
using driven_program::SDrawnReport;

const fs::path kFixtures = fs::path(QUORVEL_FIXTURE_DIR) / "game" / "online";

constexpr int kConcedeAt = 600;   // slot 1 concedes at this sequence: ten seconds of play

struct SAccount {
    const char* email;
    const char* password;
    const char* token;
    const char* name;
    const char* ticket;
};
const SAccount kAnn = {"ann@quorvel.test", "Ann-pass-7", "tok-ann-menus", "Ann", "7001"};
const SAccount kBob = {"bob@quorvel.test", "Bob-pass-9", "tok-bob-menus", "Bob", "7002"};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

uint16_t connectionPort(const std::string& output) {
    for (const std::string& line : textLines(output))
        if (line.compare(0, 11, "connection ") == 0)
            return static_cast<uint16_t>(std::strtoul(line.c_str() + 11, nullptr, 10));
    return 0;
}

// The home screen, alone: the start menu has given way.
bool atHome(const SDrawnReport& r) { return r.HasItem("HomeRooms") && !r.HasItem("StartPlay"); }

// The log-in panel: e-mail, password, Return; then the home screen.
bool signIn(CDrivenProgram& p, const SAccount& a) {
    return p.WaitForItem("LoginEmailField") && p.TypeInto("LoginEmailField", a.email) &&
           p.TypeInto("LoginPasswordField", a.password) && p.Press("Return") && p.WaitFor("the home screen", atHome);
}

// The end screen's rewards have counted up: the kudos total is a number
// (not the "..." of the wait) and stays the same in a later report.
bool rewardsShown(CDrivenProgram& p, std::string& kudos) {
    std::string last;
    return p.WaitFor("the rewards counted up", [&](const SDrawnReport& r) {
        const std::string now = r.TextOf("EndMatchKudosValue");
        const bool number = !now.empty() && now.find_first_not_of("0123456789,") == std::string::npos && now != "0";
        const bool still = number && now == last && r.TextOf("EndMatchExpValue") != "...";
        last = now;
        return still && r.HasItem("EndMatchBack");
    }, 180) && !(kudos = last).empty();
}

TEST(MenuDrivenClients, SignInHostJoinPlayRewardsAndAnIgnoreListThatStays) {
    if (access(test_display::kXvfb, X_OK) != 0) GTEST_SKIP() << "no Xvfb: the programs need desktops of their own";
    for (const char* name : {"quorvel", "varnBase.tpk", "varn.tpk"})
        if (!fs::exists(fs::path(QUORVEL_BINARY_DIR) / name)) GTEST_SKIP() << name << " not built";
    const fs::path scratch = testScratch();
    const fs::path ca = scratch / "ca";
    std::string error;
    ASSERT_TRUE(writeTestCa(ca.string(), TestCaOptions{}, error)) << error;

    // The relay: the network arena for Ann (slot 0, the host) and Bob;
    // the host starts the match; Bob concedes after ten seconds.
    fs::copy_file(kFixtures / "arenaNet.gamedata", scratch / "arenaNet.gamedata");
    {
        std::ofstream script(scratch / "match.relay", std::ios::binary);
        script << "ticket " << kAnn.ticket << " 0 " << kAnn.name << "\n"
               << "ticket " << kBob.ticket << " 1 " << kBob.name << "\n"
               << "host 0\nautostart off\nping 0\ngamedata arenaNet.gamedata\n"
               << "symbols sym set NetMode pvp\nsymbols sym set ai_mask 12\nsymbols sym set net_players 2\n"
               << "symbols sym set max_players 4\nload loadmap ArenaNet.lvl netgame coop nowait\n"
               << "concede 1 " << kConcedeAt << "\n";
    }
    CPeerProcess relay;
    ASSERT_TRUE(relay.Start({builtProgram("lockstepRelay"), "--script", (scratch / "match.relay").string(), "--log",
                             (scratch / "relay.log").string()},
                            1, &error, test_time::scaledSeconds(10) * 1000, (scratch / "relay.err").string()))
        << error;
    const std::string relayPort = std::to_string(relay.Ports().at(0));

    // The ping server of the one server location.
    fs::create_directories(scratch / "pings");
    CPeerProcess pings;
    ASSERT_TRUE(pings.Start({builtProgram("httpFileServer"), "--folder", (scratch / "pings").string()}, 1, &error,
                            test_time::scaledSeconds(10) * 1000, (scratch / "pings.err").string()))
        << error;

    ProcessArgv mockArgv = {builtProgram("mockBackend"), "--cert", (ca / kTestCaServerCertFile).string(), "--key",
                            (ca / kTestCaServerKeyFile).string(), "--log", (scratch / "mock.log").string(),
                            "--account-data", "--store", "--server", "usca",
                            "127.0.0.1:" + std::to_string(pings.Ports().at(0))};
    for (const SAccount* a : {&kAnn, &kBob}) {
        for (const char* arg : {"--account", a->email, a->password, "", a->token, a->name}) mockArgv.push_back(arg);
        for (const std::string& arg : {std::string("--relay"), relayPort, std::string(a->ticket), std::string(a->token)})
            mockArgv.push_back(arg);
    }
    CPeerProcess mock;
    ASSERT_TRUE(mock.Start(mockArgv, 1, &error, test_time::scaledSeconds(10) * 1000, (scratch / "mock.err").string()))
        << error;
    const uint16_t connection = connectionPort(mock.Output());
    ASSERT_NE(connection, 0) << mock.Output();
    const std::string settings = "Net_BackendHost = 127.0.0.1\nNet_BackendPort = " + std::to_string(mock.Ports().at(0)) +
                                 "\nNet_ConnectionPort = " + std::to_string(connection) +
                                 "\nNet_TrustedRoots = " + (ca / kTestCaCertFile).string() + "\n";

    const std::vector<std::string> options = {"/res", "960", "540", "/gfx", "Low", "/nosound"};
    CDrivenProgram ann("Ann's program"), bob("Bob's program");
    ASSERT_TRUE(ann.Start(scratch / "ann", settings, options));
    ASSERT_TRUE(bob.Start(scratch / "bob", settings, options));

    // Both sign in and come to the home screen.
    ASSERT_TRUE(signIn(ann, kAnn));
    ASSERT_TRUE(signIn(bob, kBob));
    EXPECT_EQ(ann.Last().TextOf("HomePilotName"), "ANN") << "the account's name, as the home screen writes it";

    // The wallets as the store gives them: kudos, diamonds, locked diamonds.
    ASSERT_TRUE(ann.WaitForText("HomeWalletValue", "2,500|40|0"));
    ASSERT_TRUE(bob.WaitForText("HomeWalletValue", "2,500|40|0"));

    // Ann buys the red team colour with kudos from its tile: the dialog
    // shows the store's prices, and her kudos go down by the price.
    ASSERT_TRUE(ann.Click("HomeTileRed"));
    ASSERT_TRUE(ann.WaitForText("UnlockDialogPriceKudos", "800"));
    ASSERT_TRUE(ann.WaitForText("UnlockDialogPriceDiamonds", "80"));
    ASSERT_TRUE(ann.ClickFor("UnlockDialogBuyKudos", "the red colour bought", [](const SDrawnReport& r) {
        return !r.HasItem("UnlockDialogBuyKudos") && r.TextOf("HomeWalletValue").rfind("1,700|", 0) == 0;
    }));

    // Bob buys a kudos boost with diamonds in the store.
    ASSERT_TRUE(bob.Click("HomeStoreScreen"));
    ASSERT_TRUE(bob.WaitForText("StoreBoostCost0", "30 diamonds"));
    ASSERT_TRUE(bob.Click("StoreBoost0"));
    ASSERT_TRUE(bob.WaitForItem("UnlockDialogBuyDiamonds"));
    ASSERT_TRUE(bob.ClickFor("UnlockDialogBuyDiamonds", "the boost bought",
                             [](const SDrawnReport& r) { return !r.HasItem("UnlockDialogBuyDiamonds"); }));
    ASSERT_TRUE(bob.ClickFor("StoreClose", "the home screen", atHome));
    // (The mock's store keeps one wallet for every account: only the
    // currency each spent is looked at.)
    ASSERT_TRUE(bob.WaitForText("HomeWalletValue", "|10|"));

    // Ann hosts: the room browser, Host, her room's lobby.
    ASSERT_TRUE(ann.Click("HomeRooms"));
    ASSERT_TRUE(ann.WaitForText("RoomHostChoice", "ArenaNet, 4 players"));
    ASSERT_TRUE(ann.Click("RoomHost"));
    ASSERT_TRUE(ann.WaitForItem("SessionStart"));

    // Bob finds her room in the list and joins it.
    ASSERT_TRUE(bob.Click("HomeRooms"));
    ASSERT_TRUE(bob.WaitForText("RoomRow0", "Ann"));
    ASSERT_TRUE(bob.Click("RoomJoin0"));
    ASSERT_TRUE(bob.WaitForItem("SessionLeave"));

    // Both lobbies show both players with what each wears (the colour
    // their set-ups ask for), under the team colours the room chose.
    for (CDrivenProgram* p : {&ann, &bob}) {
        ASSERT_TRUE(p->WaitFor("both players and their looks in the lobby", [](const SDrawnReport& r) {
            return r.TextOf("LobbySlotName").find("Ann|Bob") != std::string::npos &&
                   r.TextOf("LobbySlotLooks") == "Blue|Blue" && r.TextOf("LobbyTeamLabel") == "BLUE|RED";
        }));
    }

    // Ann starts; both play (a unit built with "1") until the match ends.
    ASSERT_TRUE(ann.Click("SessionStart"));
    for (CDrivenProgram* p : {&ann, &bob}) {
        ASSERT_TRUE(p->WaitFor("the match", [](const SDrawnReport& r) { return !r.TextOf("HudClockText").empty(); }));
        ASSERT_TRUE(p->Press("1"));
    }
    std::string kudos[2];
    ASSERT_TRUE(rewardsShown(ann, kudos[0]));
    ASSERT_TRUE(rewardsShown(bob, kudos[1]));
    EXPECT_NE(kudos[0], kudos[1]) << "the winner's rewards hold the win bonus";

    // Back goes home (the start menu it passes through gives way).
    for (CDrivenProgram* p : {&ann, &bob})
        ASSERT_TRUE(p->ClickFor("EndMatchBack", "the home screen", atHome));

    // Ann ignores Bob, whom she met.
    ASSERT_TRUE(ann.Click("HomeFriends"));
    ASSERT_TRUE(ann.WaitForText("SocialMet0", "Bob"));
    ASSERT_TRUE(ann.Click("SocialMet0"));
    ASSERT_TRUE(ann.WaitForText("DialogNotFriendSecond", "IGNORE"));
    ASSERT_TRUE(ann.Click("DialogNotFriendSecond"));
    ASSERT_TRUE(ann.WaitForText("SocialIgnored0", "Bob"));
    ASSERT_TRUE(ann.Click("SocialClose"));

    // Signed out and in again, she finds him still ignored.
    ASSERT_TRUE(ann.Click("LoginSignOut"));
    ASSERT_TRUE(signIn(ann, kAnn));
    ASSERT_TRUE(ann.Click("HomeFriends"));
    ASSERT_TRUE(ann.WaitForText("SocialIgnored0", "Bob"));
    ASSERT_TRUE(ann.Click("SocialClose"));

    // Both quit from the home screen.
    for (CDrivenProgram* p : {&ann, &bob}) ASSERT_TRUE(p->ClickToEnd("HomeQuit"));
    EXPECT_EQ(ann.WaitForExit(), 0) << ann.ErrorTail();
    EXPECT_EQ(bob.WaitForExit(), 0) << bob.ErrorTail();

    std::string stop;
    EXPECT_TRUE(relay.Stop(10000, &stop)) << stop;
    EXPECT_TRUE(mock.Stop(10000, &stop)) << stop;
    EXPECT_TRUE(pings.Stop(10000, &stop)) << stop;
    const std::vector<std::string> report = textLines(relay.Output());
    EXPECT_NE(std::find(report.begin(), report.end(), "match 1 no mismatch"), report.end()) << relay.Output();
    EXPECT_NE(std::find(report.begin(), report.end(), "match 1 results agree"), report.end()) << relay.Output();

    // What the backend heard: every log-in's start-up requests, one room
    // made and one joined, both reports, and Ann's ignore list saved.
    std::vector<SPeerLogEntry> entries;
    ASSERT_TRUE(parsePeerLog(fileText(scratch / "mock.log"), entries));
    int prices = 0, gameData = 0, pingReports = 0, created = 0, joined = 0, reports = 0, kudosBuys = 0,
        diamondBuys = 0;
    bool ignoredSaved = false;
    for (const SPeerLogEntry& e : entries) {
        if (!e.request) continue;
        const std::string head = e.bytes.substr(0, e.bytes.find('\r'));
        EXPECT_EQ(e.status, 200) << head;
        prices += contains(head, " /prices ") ? 1 : 0;
        gameData += contains(head, " /gameData ") ? 1 : 0;
        pingReports += contains(head, " /serverpings ") ? 1 : 0;
        created += contains(head, " /creategame ") ? 1 : 0;
        joined += contains(head, " /joingame ") ? 1 : 0;
        reports += contains(head, " /completeGame ") ? 1 : 0;
        kudosBuys += contains(head, " /purchase ") && contains(e.bytes, "SCRed") ? 1 : 0;
        diamondBuys += contains(head, " /purchaseBoost ") ? 1 : 0;
        if (contains(head, " /saveSettings ") && contains(e.bytes, "\"IgnoreList0\": \"Bob\"")) ignoredSaved = true;
    }
    EXPECT_GE(prices, 3) << "one each time a log-in came home";
    EXPECT_GE(gameData, 3);
    EXPECT_GE(pingReports, 1);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(joined, 1);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(kudosBuys, 1);
    EXPECT_EQ(diamondBuys, 1);
    EXPECT_TRUE(ignoredSaved);
}

}  // namespace
