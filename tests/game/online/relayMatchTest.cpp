// The lockstep relay (tools/lockstepRelay) and this program's game-server
// client in one process: the relay serves on a thread of the test, the
// client connects, joins, loads (the relay's load line stands for the map
// load) and plays against a scripted second player
// (tests/support/relayClient.h). A socket the relay drops is rejoined
// without a menu, and the match ends as a run without the drop does; two
// matches run on one connection; a server line off the game server's list
// is refused while a symbol line runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/online/netClient.h"
#include "game/online/netConnection.h"
#include "tests/support/peerHarness.h"
#include "tests/support/relayClient.h"
#include "tests/support/testGameApp.h"
#include "tools/lockstepRelay/lockstepRelay.h"

namespace {

using namespace relay_client;

constexpr uint32_t kLow  = 0x01020304u;
constexpr uint32_t kHigh = 0x0A0B0C0Du;
constexpr uint64_t kTicket = static_cast<uint64_t>(kHigh) << 32 | kLow;
constexpr uint64_t kBob = 77;
constexpr uint8_t  kTransform = 31;   // a command type without fields

// Every message 18 the client's handler got (its own through its local
// loop, the other player's through the relay).
std::vector<std::string> g_commands;
void onCommand(CNetConnection&, const NetMessage& event) {
    g_commands.emplace_back(reinterpret_cast<const char*>(event.data), event.length);
}

SRelayScript matchScript() {
    SRelayScript s;
    s.tickets.push_back({kTicket, 0, "Ann", false, -1});
    s.tickets.push_back({kBob, 1, "Bob", false, -1});
    s.symbolLines = {"sym set net_players 1"};
    s.loadLine = "loadmap maps/arena.lvl";   // the map load, which the test carries out
    s.pingMs = 0;
    s.settleMs = 100;
    return s;
}

struct SRun {
    uint32_t                  frameSequence = 0;
    uint32_t                  acknowledged  = 0;
    std::vector<std::string>  commands;       // what the client's handler got
    std::vector<std::string>  bobGot;         // the client's commands as the other player got them
    SRelayReport              report;
    int                       menus = 0;      // menu commands queued (a lost connection shows one)
};

std::vector<std::pair<uint32_t, uint32_t>> g_markers;   // (marker tick, the client's last tick then)
uint32_t g_lastTick = 0;
void onMarker(CNetConnection&, const NetMessage& event) {
    if (event.length >= 6) g_markers.emplace_back(event.data[2] | event.data[3] << 8 | event.data[4] << 16 |
                                                      static_cast<uint32_t>(event.data[5]) << 24,
                                                  g_lastTick);
}

// The client's game: each tick checks the frame sequence against the tick
// and makes a command every fifth tick, and the frame makes one after the
// tick two ticks later (their argument byte tells the match); the load line
// asks for the map load, carried out where the next frame carries it out.
class CRelayApp : public CTestGameApp {
public:
    char                  fill  = 'A';
    bool                  loadAsked = false;   // the load line ran, the next frame loads
    bool                  loaded = false;   // a match is on
    int                   loads  = 0;
    int                   ticks = 0;
    std::vector<uint32_t> outOfStep;   // ticks whose frame sequence differed
    void Tick(float) override {
        if (!loaded) return;   // the lobby: no match yet
        ++ticks;
        g_lastTick = stepCounter;
        // (Between a start's sync packet and the load it is 0.)
        if (netClient().frameSequence != 0 && netClient().frameSequence != stepCounter) outOfStep.push_back(stepCounter);
        if (stepCounter % 5 == 0) Submit(fill);   // inside the tick
    }
    void PostTick() override {
        if (loaded && stepCounter % 5 == 2) Submit(static_cast<char>(fill + 16));   // by the frame, after the tick
    }
    void LoadMapWithOptions(const char*, const CConsoleArgs&) override { loadAsked = true; }
    void UpdatePendingMapLoad() override {
        if (!loadAsked) return;
        loadAsked = false;
        resetClock(true);
        netResetLockstep();
        loaded = true;
        ++loads;
    }
    uint32_t ComputeSyncChecksum() override { return stepCounter; }
    bool     IsInMatch() const override { return true; }

private:
    static void Submit(char value) {
        const std::string c = command(0, 17, stepCounter + getCommandDelayTicks(), value);
        netSendMessage(reinterpret_cast<const uint8_t*>(c.data()), c.size());
    }
};

class RelayMatch : public testing::Test {
protected:
    void SetUp() override {
        netClient().ResetForTest();
        ASSERT_TRUE(netSocketInit(8, 0, nullptr, nullptr, nullptr));
        netRegisterHandler(kRelayCommand, onCommand);
        g_commands.clear();
        app_.loadAsked = false;
        setGameApp(&app_);
        app_.fastForwardFrames = 1 << 20;
        setSessionFlags(getSessionFlags() | kSessionNoDraw);
    }
    void TearDown() override {
        netClient().ResetForTest();
        netSocketShutdown();
        setSessionFlags(getSessionFlags() & ~kSessionNoDraw);
        setGameApp(nullptr);
        g_commands.clear();
    }

    CRelayApp app_;

    // The events of the connection layer, without a tick or an input.
    static void PumpOnly() {
        while (NetMessage* event = netSocketPoll()) {
            netClient().HandleEvent(*event);
            netSocketFree(event);
        }
    }

    // A match of `last` ticks with the relay dropping the client's socket at
    // the sequences given (in match `match` of `matches`).
    SRun Play(const std::vector<uint32_t>& dropAt, uint32_t last, int matches = 1) {
        CLockstepRelay relay;
        std::string error;
        EXPECT_TRUE(relay.Start(matchScript(), SLockstepRelayOptions(), &error)) << error;
        peer_harness::CPeerThread<CLockstepRelay> thread(relay);
        thread.Start();
        app_.loaded = false;
        app_.loads = 0;
        consoleCancelAll();
        CRelayClient bob;
        EXPECT_TRUE(bob.Connect(relay.Ports().at(0)));
        netClient().Connect("127.0.0.1", relay.Ports().at(0), kLow, kHigh, false);
        bob.Join(kBob);
        SRun run;
        for (int match = 1; match <= matches; ++match) {
            if (match > 1) {
                // The host starts the next match on the same connection.
                const uint8_t start = kRelayStart;
                netSendServerMessage(&start, 1);
                netGetConnection()->Flush();
            }
            for (uint32_t at : dropAt) {
                if (match == matches) relay.AddEvent(relayEvent(RelayEvent::dropSocket, 0, at, matches));
            }
            // Up to the load line of this match (no tick runs before it).
            app_.fill = static_cast<char>('A' + match);
            for (int i = 0; i < 4000 && app_.loads < match; ++i) {
                PumpOnly();
                if (app_.loadAsked) app_.Frame();
                bob.Read(0);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_EQ(app_.loads, match);
            const size_t commandsFrom = g_commands.size();
            bob.delivered.clear();
            uint32_t bobNext = 1;
            for (int round = 0; round < 20000; ++round) {
                while (bobNext <= last && bobNext <= bob.acknowledged + kRelayCommandLead + 1) {
                    bob.Send(input(bobNext, static_cast<int32_t>(bobNext), bob.acknowledged));
                    if (bobNext % 4 == 0)
                        bob.Send(command(1, 17, bobNext + kRelayCommandLead + 1, static_cast<char>('a' + match)));
                    ++bobNext;
                }
                if (netClient().frameSequence < last) app_.Frame();
                else PumpOnly();   // no more ticks
                bob.Read(0);
                if (netClient().frameSequence >= last && bobNext > last && bob.acknowledged >= last - 1 &&
                    netClient().connection != nullptr && netClient().connection->acknowledgedFrame >= last - 1)
                    break;
            }
            // What is still on its way: the last commands and acknowledgements.
            for (int i = 0; i < 50; ++i) {
                PumpOnly();
                bob.Read(1);
            }
            if (match == matches) {
                run.frameSequence = netClient().frameSequence;
                run.acknowledged = netClient().connection != nullptr ? netClient().connection->acknowledgedFrame : 0;
                run.commands.assign(g_commands.begin() + static_cast<std::ptrdiff_t>(commandsFrom), g_commands.end());
                for (const std::string& p : bob.delivered)
                    if (typeOf(p) == kRelayCommand) run.bobGot.push_back(p);
            }
        }
        for (const CPendingCmd* p : consolePendingQueue())
            if (p->IsLive() && std::string(p->text, p->length).find("menuCmd") != std::string::npos) ++run.menus;
        run.report = relay.Report();
        netClient().Disconnect(0);
        app_.loaded = false;
        thread.Stop();
        return run;
    }
};

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

bool unique(const std::vector<std::string>& v) {
    std::vector<std::string> s = sorted(v);
    return std::adjacent_find(s.begin(), s.end()) == s.end();
}

// The host's "net startMatch" is packet 16, which the relay answers with
// the start (its load line), and the engine's chat line reaches the relay as
// packet 17, which it hands to the other player as the host's chat.
TEST_F(RelayMatch, TheHostsStartAndChatLineReachTheRelay) {
    SRelayScript script = matchScript();
    script.autoStart = false;
    CLockstepRelay relay;
    std::string error;
    ASSERT_TRUE(relay.Start(script, SLockstepRelayOptions(), &error)) << error;
    peer_harness::CPeerThread<CLockstepRelay> thread(relay);
    thread.Start();
    consoleCancelAll();
    CRelayClient bob;
    ASSERT_TRUE(bob.Connect(relay.Ports().at(0)));
    netClient().Connect("127.0.0.1", relay.Ports().at(0), kLow, kHigh, false);
    bob.Join(kBob);
    for (int i = 0; i < 300; ++i) {
        PumpOnly();
        bob.Read(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(app_.loadAsked) << "no start without the host's line";
    netServices().SendChat("hello there");
    consoleExecute("net startMatch");
    bool chatSeen = false;
    for (int i = 0; i < 4000 && !(chatSeen && app_.loadAsked); ++i) {
        PumpOnly();
        bob.Read(0);
        for (const std::string& p : bob.delivered)
            if (typeOf(p) == kRelayServerLine && p.find("Ann:hello there") != std::string::npos) chatSeen = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(chatSeen);
    EXPECT_TRUE(app_.loadAsked);
    EXPECT_TRUE(relay.Report().malformed.empty());
    app_.loadAsked = false;
    netClient().Disconnect(0);
    thread.Stop();
}

TEST_F(RelayMatch, ADroppedSocketIsRejoinedAndTheMatchEndsAsWithoutTheDrop) {
    const uint32_t last = 90;   // (the client flushes every third input: its last one leaves)
    const SRun plain = Play({}, last);
    ASSERT_EQ(plain.frameSequence, last);
    ASSERT_EQ(plain.acknowledged, last - 1);
    ASSERT_TRUE(plain.report.rejoins.empty());
    struct Case {
        const char* name;
        uint32_t    dropAt;
        bool        beforeFirstAcknowledgement;
    };
    const Case cases[] = {
        {"AfterTheFirstAcknowledgement", 45, false},
        {"BeforeTheFirstAcknowledgement", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRun run = Play({c.dropAt}, last);
        ASSERT_EQ(run.report.rejoins.size(), 1u);
        const SRelayRejoin& r = run.report.rejoins[0];
        if (c.beforeFirstAcknowledgement) {
            EXPECT_EQ(r.s, 0u);
        } else {
            EXPECT_GE(r.s, 2u);
        }
        EXPECT_GT(r.k, 0) << "the resend began with what the relay had";
        EXPECT_FALSE(r.resendDiffered);
        EXPECT_EQ(run.frameSequence, plain.frameSequence);
        EXPECT_EQ(run.acknowledged, plain.acknowledged);
        EXPECT_TRUE(unique(run.commands)) << "no command delivered twice";
        EXPECT_TRUE(unique(run.bobGot));
        EXPECT_EQ(sorted(run.commands), sorted(plain.commands));
        EXPECT_EQ(sorted(run.bobGot), sorted(plain.bobGot));
        EXPECT_EQ(run.report.matches.at(0).mismatch, false);
        EXPECT_EQ(run.menus, 0) << "the rejoin shows no menu";
    }
}

TEST_F(RelayMatch, TwoMatchesOnOneConnectionAndARejoinBeforeTheSecondsFirstAcknowledgement) {
    const uint32_t last = 42;   // (the client flushes every third input: its last one leaves)
    const SRun plain = Play({}, last, 2);
    ASSERT_EQ(plain.report.matches.size(), 2u);
    EXPECT_EQ(plain.frameSequence, last) << "the second match runs past its first acknowledgement";
    EXPECT_EQ(plain.acknowledged, last - 1);
    const SRun run = Play({2}, last, 2);
    ASSERT_EQ(run.report.rejoins.size(), 1u);
    EXPECT_EQ(run.report.rejoins[0].match, 2);
    EXPECT_EQ(run.report.rejoins[0].s, 0u);
    EXPECT_TRUE(unique(run.commands));
    EXPECT_EQ(sorted(run.commands), sorted(plain.commands)) << "nothing of the first match comes again";
    EXPECT_EQ(run.frameSequence, plain.frameSequence);
}

}  // namespace

// ---------------------------------------------------------------------------
// The two relations the relay's acknowledgement rests on, on the frame
// driver itself: the tick a command is stamped against moves exactly with
// the frame sequence of the inputs, and every command (made inside the tick
// or by the frame after it) leaves before the next input. Seen from the
// other player: no acknowledgement that would let it reach a command's tick
// comes ahead of the command, and no marker names a tick this client has
// already run.

TEST_F(RelayMatch, CommandsLeadTheirAcknowledgementsAndMarkersLieAhead) {
    SRelayScript script = matchScript();
    script.events.push_back(relayEvent(RelayEvent::concede, 1, 40));
    CLockstepRelay relay;
    std::string error;
    ASSERT_TRUE(relay.Start(script, SLockstepRelayOptions(), &error)) << error;
    peer_harness::CPeerThread<CLockstepRelay> thread(relay);
    thread.Start();
    g_markers.clear();
    g_lastTick = 0;
    netRegisterHandler(kRelayDropMarker, onMarker);
    netRegisterHandler(kRelayConcedeMarker, onMarker);

    CRelayApp& app = app_;
    CRelayClient bob;
    ASSERT_TRUE(bob.Connect(relay.Ports().at(0)));
    netClient().Connect("127.0.0.1", relay.Ports().at(0), kLow, kHigh, false);
    bob.Join(kBob);
    const uint32_t last = 120, bobLeaves = 80;
    uint32_t bobNext = 1;
    bool bobLeft = false;
    for (int frame = 0; frame < 20000 && netClient().frameSequence < last; ++frame) {
        while (!bobLeft && bobNext <= bobLeaves && bobNext <= bob.acknowledged + kRelayCommandLead + 1 &&
               !netClient().lockstepInactive) {
            bob.Send(input(bobNext, static_cast<int32_t>(bobNext), bob.acknowledged));
            if (bobNext % 4 == 0) bob.Send(command(1, kTransform, bobNext + kRelayCommandLead + 1));
            ++bobNext;
        }
        if (!bobLeft && bobNext > bobLeaves) {
            bob.Send(bytes({kRelayLeave}));
            bobLeft = true;
        }
        app.Frame();
        bob.Read(0);
    }
    bob.Read(50);
    EXPECT_EQ(netClient().frameSequence, last);
    EXPECT_TRUE(app.outOfStep.empty()) << "first tick out of step: " << app.outOfStep.front();

    // Bob's stream: each of the client's commands ahead of every
    // acknowledgement that lets Bob run to its tick.
    uint32_t acknowledged = 0;
    int inside = 0, after = 0;
    for (const std::string& p : bob.delivered) {
        if (typeOf(p) == kRelayAck) acknowledged = std::max(acknowledged, sequenceOf(p));
        if (typeOf(p) != kRelayCommand || p[1] != 0) continue;
        (p.back() == app.fill ? inside : after) += 1;
        const uint32_t tick = static_cast<uint8_t>(p[3]) | static_cast<uint8_t>(p[4]) << 8 | static_cast<uint8_t>(p[5]) << 16;
        // An acknowledgement of A lets Bob run to tick A + 21.
        EXPECT_LT(acknowledged + kRelayCommandLead + 1, tick)
            << "a command for tick " << tick << " after the acknowledgement of " << acknowledged;
    }
    EXPECT_GE(inside, 5) << "commands made inside the tick";
    EXPECT_GE(after, 5) << "commands made by the frame after the tick";

    ASSERT_EQ(g_markers.size(), 2u) << "the concede and the drop";
    for (const auto& m : g_markers) EXPECT_GT(m.first, m.second) << "a marker at or below the client's last tick";
    const std::vector<std::string> report = relay.Report().Lines();
    EXPECT_NE(std::find(report.begin(), report.end(), "match 1 no mismatch"), report.end());
    netClient().Disconnect(0);
    thread.Stop();
}

TEST_F(RelayMatch, AFaultLineOffTheServersListIsRefusedWhileASymbolLineRuns) {
    CLockstepRelay relay;
    std::string error;
    ASSERT_TRUE(relay.Start(matchScript(), SLockstepRelayOptions(), &error)) << error;
    peer_harness::CPeerThread<CLockstepRelay> thread(relay);
    thread.Start();
    netClient().Connect("127.0.0.1", relay.Ports().at(0), kLow, kHigh, false);
    auto pumpUntil = [](const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            netUpdate(0, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(pumpUntil([&] {
        const std::vector<std::string> log = relay.LogLines();
        return std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("(Ann) joined") != std::string::npos; });
    }));
    for (int i = 0; i < 50; ++i) {   // the lobby lines
        netUpdate(0, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    symSet("P_Name5", "");
    clearConsoleReports();
    relay.SendServerLine(0, "exec boot.txt");
    EXPECT_TRUE(pumpUntil([] { return consoleReportCount() > 0; })) << "refused and logged";
    clearConsoleReports();
    relay.SendServerLine(0, "sym set P_Name5 Zed");
    EXPECT_TRUE(pumpUntil([] { const char* v = symGetPtr("P_Name5"); return v != nullptr && std::string(v) == "Zed"; }));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    netClient().Disconnect(0);
    thread.Stop();
}
