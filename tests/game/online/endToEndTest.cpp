// The whole online path, every part a process of its own: the mock backend
// (tools/mockBackend) with two accounts, the lockstep relay
// (tools/lockstepRelay) serving the network arena's match script
// (tests/fixtures/game/online/arenaNet.relay), and two scripted test
// clients (tests/support/testClient) running the program's own start-up
// headless. Each client logs in from its command line ("/login"), refreshes
// the store's prices, and goes into a room of the mock: slot 0 creates it,
// slot 1 joins it. The mock answers each account with the relay's address
// and a ticket of that account's own, so the relay seats them in slots 0
// and 1 beside the computer seats 2 and 3 and starts the match once both
// joined. The clients play "ArenaNet.lvl" in lockstep, as fast as the
// relay's acknowledgements let them, until the relay concedes slot 1 after
// a game minute. Both then report the match to the mock, and the mock's
// rewards come back and are counted up on the results screen's bars.
//
// Afterwards: every process ended by itself (the peers on SIGTERM) with
// exit code 0; the relay compared every sequence without a mismatch and
// both clients reported the same end; the mock got both match reports, a
// win and a loss, and the clients ran the last step of each reward bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/peerHarness.h"
#include "tests/support/testTimeScale.h"
#include "tools/httpFileServer/httpFileServer.h"
#include "tools/testCa/testCa.h"

namespace {

namespace fs = std::filesystem;
using namespace peer_harness;

const fs::path kFixtures = fs::path(QUORVEL_FIXTURE_DIR) / "game" / "online";

constexpr uint32_t kConcedeAt = 3600;   // slot 1 concedes (sequence): one minute of game time
constexpr const char* kRoomName = "EndToEnd";

// The two players: their accounts, their relay tickets (arenaNet.relay),
// and the rewards the mock answers them with (mockMatchEnd.h: base kudos
// and experience for both, the win bonuses for the winner, slot 0).
struct SPlayer {
    const char* email;
    const char* password;
    const char* token;
    const char* ticket;
    bool        wins;
    int         kudos;        // the kudos bar's total
    int         experience;   // the experience bar's total
};
const SPlayer kPlayers[2] = {
    {"ann@quorvel.test", "Ann-pass-7", "tok-ann-e2e", "7001", true, 200, 300},
    {"bob@quorvel.test", "Bob-pass-9", "tok-bob-e2e", "7002", false, 120, 240},
};

// What the program shows when it loses the game server for good.
const char* const kLostConnectionMenus[] = {"net_lostHostConnection", "net_disconnectReason", "net_hostConnectFailed"};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The number in the first line "<head><number>..." (-1 without one).
long numberAfter(const std::vector<std::string>& lines, const std::string& head) {
    for (const std::string& line : lines)
        if (line.compare(0, head.size(), head) == 0) return std::strtol(line.c_str() + head.size(), nullptr, 10);
    return -1;
}

// The trace's lines without their "<where> <tick> " head.
std::vector<std::string> tracedLines(const std::vector<std::string>& trace) {
    std::vector<std::string> lines;
    for (const std::string& entry : trace) {
        const size_t first = entry.find(' ');
        const size_t second = first == std::string::npos ? first : entry.find(' ', first + 1);
        lines.push_back(second == std::string::npos ? entry : entry.substr(second + 1));
    }
    return lines;
}

// The port of the mock's "connection <port>" line (0 without one).
uint16_t connectionPort(const std::string& output) {
    for (const std::string& line : textLines(output))
        if (line.compare(0, 11, "connection ") == 0)
            return static_cast<uint16_t>(std::strtoul(line.c_str() + 11, nullptr, 10));
    return 0;
}

// The lines of the results screen's last bar steps: the kudos total and
// the experience total counted up to the rewards.
std::string kudosLine(const SPlayer& p) { return "sym set MR_KudosTotal " + std::to_string(p.kudos); }
std::string experienceLine(const SPlayer& p) { return "sym set MR_ExpTotal " + std::to_string(p.experience); }

std::string clientScript(int slot, const fs::path& folder) {
    const SPlayer& p = kPlayers[slot];
    std::string s;
    s += "trace " + (folder / "client.trace").string() + "\n";
    s += "result " + (folder / "client.result").string() + "\n";
    s += "chat " + (folder / "client.chat").string() + "\n";
    s += "checksums " + (folder / "client.sums").string() + "\n";
    s += "debuglog on\n";
    for (const char* line : {"menucmd DoLogin", "menucmd LoginFailure"}) s += std::string("watch ") + line + "\n";
    for (const char* menu : kLostConnectionMenus) s += std::string("watch menuCmd ") + menu + "\n";
    // Logged in and the game data loaded: the price refresh, then the room.
    s += "data if backend auth == authorized runNow echo Authorized\n";
    s += "watch echo Authorized\n";
    // The refresh from scratch: the whole catalogue comes, and its first
    // answer queues the store's news lines (a fresh run has no flag that
    // says the prices came; the reset clears it).
    s += "data wallet resetLocalPrices\n";
    s += "data wallet updatePrices PricesDone\n";
    s += "watch menucmd PricesDone\n";
    s += "watch gamelog whatsnew\n";
    s += "watch varn initBoostPriceSymbols\n";
    if (slot == 0) {
        s += std::string("data sym set CreateRoomName ") + kRoomName + "\n";
        s += "data backend creategame 0 4 ArenaNet usca\n";
    } else {
        s += std::string("data backend joingame ") + kRoomName + " 1001\n";
    }
    // A few units built along the match, so commands cross the relay.
    for (uint32_t tick = 200 + 20 * static_cast<uint32_t>(slot); tick < kConcedeAt; tick += 400)
        s += "tick " + std::to_string(tick) + " build local Infantry\n";
    // The match over: the results screen waits for the rewards, then
    // counts up its bars; the run ends once the experience bar (the later
    // one) is full.
    s += "watch varn pushFetchedGameResults\n";
    s += "watch " + kudosLine(p) + "\n";
    s += "watch " + experienceLine(p) + "\n";
    s += "then exit\n";
    return s;
}

struct SClient {
    fs::path                 folder;
    SDriverResult            run;
    std::vector<std::string> trace;   // without the "<where> <tick>" heads
    std::vector<std::string> sums;
    std::string              result;
    std::string              chat;
};

TEST(EndToEnd, LogInRoomLockstepMatchReportAndRewards) {
    const fs::path scratch = testScratch();
    const fs::path ca = scratch / "ca";
    std::string error;
    ASSERT_TRUE(writeTestCa(ca.string(), TestCaOptions{}, error)) << error;

    // The relay: the fixture's match, conceded by slot 1 after a minute.
    fs::copy_file(kFixtures / "arenaNet.gamedata", scratch / "arenaNet.gamedata", fs::copy_options::overwrite_existing);
    {
        std::ofstream script(scratch / "arenaNet.relay", std::ios::binary);
        script << fileText(kFixtures / "arenaNet.relay");
        script << "concede 1 " << kConcedeAt << "\n";
    }
    CPeerProcess relay;
    ASSERT_TRUE(relay.Start({builtProgram("lockstepRelay"), "--script", (scratch / "arenaNet.relay").string(), "--log",
                             (scratch / "relay.log").string()},
                            1, &error, test_time::scaledSeconds(10) * 1000, (scratch / "relay.err").string()))
        << error;
    const std::string relayPort = std::to_string(relay.Ports().at(0));

    // The mock: both accounts, their data, the store, the rooms with a
    // relay ticket for each account, the match end.
    ProcessArgv mockArgv = {builtProgram("mockBackend"), "--cert", (ca / kTestCaServerCertFile).string(), "--key",
                            (ca / kTestCaServerKeyFile).string(), "--log", (scratch / "mock.log").string(),
                            "--account-data", "--store"};
    for (const SPlayer& p : kPlayers) {
        for (const char* arg : {"--account", p.email, p.password, "", p.token}) mockArgv.push_back(arg);
        for (const std::string& arg : {std::string("--relay"), relayPort, std::string(p.ticket), std::string(p.token)})
            mockArgv.push_back(arg);
    }
    CPeerProcess mock;
    ASSERT_TRUE(mock.Start(mockArgv, 1, &error, test_time::scaledSeconds(10) * 1000, (scratch / "mock.err").string()))
        << error;
    const uint16_t backendPort = mock.Ports().at(0);
    const uint16_t backendConnection = connectionPort(mock.Output());
    ASSERT_NE(backendConnection, 0) << mock.Output();
    const std::string settings = "Net_BackendHost = 127.0.0.1\nNet_BackendPort = " + std::to_string(backendPort) +
                                 "\nNet_ConnectionPort = " + std::to_string(backendConnection) +
                                 "\nNet_TrustedRoots = " + (ca / kTestCaCertFile).string() + "\n";

    // Both clients at once: the relay starts the match when both joined.
    SClient clients[2];
    std::thread threads[2];
    for (int slot = 0; slot < 2; ++slot) {
        SClient& client = clients[slot];
        client.folder = scratch / ("slot" + std::to_string(slot));
        fs::create_directories(client.folder);
        const fs::path bin = placeClient(client.folder);
        const fs::path script = client.folder / "client.script";
        std::ofstream(script, std::ios::binary) << clientScript(slot, client.folder);
        SDriverOptions options;
        options.scratch = client.folder / "run";
        options.settings = settings;
        options.argv = {(bin / "testClient").string(), script.string(), "/nosound", "/login", kPlayers[slot].email,
                        kPlayers[slot].password};
        options.timeoutMs = test_time::scaledSeconds(150) * 1000;
        threads[slot] = std::thread([&client, options] { client.run = runClientDriver(options); });
    }
    for (std::thread& t : threads) t.join();
    std::string relayStop, mockStop;
    const bool relayStopped = relay.Stop(10000, &relayStop);
    const bool mockStopped = mock.Stop(10000, &mockStop);
    for (SClient& client : clients) {
        client.trace = tracedLines(textLines(fileText(client.folder / "client.trace")));
        client.sums = textLines(fileText(client.folder / "client.sums"));
        client.result = fileText(client.folder / "client.result");
        client.chat = fileText(client.folder / "client.chat");
    }
    const std::vector<std::string> report = textLines(relay.Output());
    SCOPED_TRACE("the relay's report:\n" + joined(report));

    // Every process ended with exit code 0.
    EXPECT_TRUE(relayStopped) << relayStop << "\n" << fileText(scratch / "relay.err");
    EXPECT_TRUE(mockStopped) << mockStop << "\n" << fileText(scratch / "mock.err");
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const SClient& c = clients[slot];
        const SPlayer& p = kPlayers[slot];
        const size_t tail = c.run.errors.size() > 4000 ? c.run.errors.size() - 4000 : 0;
        EXPECT_EQ(c.run.exitCode, 0) << c.run.errors.substr(tail);
        // The log-in, the price refresh, the match's end, the rewards.
        for (const std::string& line : {std::string("menucmd DoLogin"), std::string("echo Authorized"),
                                        std::string("menucmd PricesDone"), std::string("gamelog whatsnew"),
                                        std::string("varn initBoostPriceSymbols"),
                                        std::string("varn pushFetchedGameResults"), kudosLine(p),
                                        experienceLine(p), std::string("exit")})
            EXPECT_TRUE(hasLine(c.trace, line)) << "never ran: " << line << "\n" << joined(c.trace);
        EXPECT_FALSE(hasLine(c.trace, "menucmd LoginFailure"));
        for (const char* menu : kLostConnectionMenus)
            EXPECT_FALSE(hasLine(c.trace, std::string("menuCmd ") + menu)) << joined(c.trace);
        EXPECT_EQ(std::count_if(c.trace.begin(), c.trace.end(),
                                [](const std::string& l) { return l == "build local Infantry"; }),
                  9)
            << "every build line ran in the match";
        EXPECT_EQ(c.result.rfind("match over: slot ", 0), 0u) << c.result;
        EXPECT_FALSE(contains(c.chat, "Sync error")) << c.chat;
        // A game minute (the ticks go on behind the results screen).
        EXPECT_GT(c.sums.size(), static_cast<size_t>(kConcedeAt));
    }
    EXPECT_EQ(clients[0].result, clients[1].result) << "the same end on both";
    const size_t common = std::min(clients[0].sums.size(), clients[1].sums.size());
    for (size_t i = 0; i < common; ++i)
        ASSERT_EQ(clients[0].sums[i], clients[1].sums[i]) << "the clients part at tick " << i + 1;

    // The relay: both tickets seated, every sequence compared alike, both
    // results the same, ending just after the concede.
    EXPECT_TRUE(hasLine(report, "match 1 no mismatch"));
    EXPECT_TRUE(hasLine(report, "match 1 results agree"));
    const long endFrame = numberAfter(report, "match 1 result slot 0 frame ");
    EXPECT_GT(endFrame, static_cast<long>(kConcedeAt));
    EXPECT_LT(endFrame, static_cast<long>(kConcedeAt) + 60);
    EXPECT_GE(numberAfter(report, "match 1 slot 0 compared "), endFrame);
    EXPECT_GE(numberAfter(report, "match 1 slot 1 compared "), endFrame);
    EXPECT_GT(numberAfter(report, "match 1 forwarded "), 0);
    const std::string relayLog = fileText(scratch / "relay.log");
    EXPECT_TRUE(contains(relayLog, "slot 0 (Ann) joined")) << relayLog;
    EXPECT_TRUE(contains(relayLog, "slot 1 (Bob) joined")) << relayLog;

    // The mock: every request answered, the price refresh and the room of
    // each account, and one match report from each, a win and a loss on
    // the arena.
    std::vector<SPeerLogEntry> entries;
    ASSERT_TRUE(parsePeerLog(fileText(scratch / "mock.log"), entries));
    int prices = 0, rooms = 0, wins = 0, losses = 0;
    for (const SPeerLogEntry& e : entries) {
        if (!e.request) continue;
        const std::string head = e.bytes.substr(0, e.bytes.find('\r'));
        // Every request answered: a path that kept failing would make the
        // client give the backend up, and the report would never leave.
        EXPECT_EQ(e.status, 200) << head;
        if (contains(head, " /prices ")) ++prices;
        if (contains(head, " /creategame ")) {
            ++rooms;
            EXPECT_TRUE(contains(e.bytes, std::string("reqName=") + kRoomName + "&")) << e.bytes;
        }
        if (contains(head, " /joingame ")) {
            ++rooms;
            EXPECT_TRUE(contains(e.bytes, std::string("name=") + kRoomName + "&id=1001&")) << e.bytes;
        }
        if (!contains(head, " /completeGame ")) continue;
        EXPECT_EQ(e.status, 200) << e.bytes;
        EXPECT_TRUE(contains(e.bytes, "\"Map\":\"ArenaNet.lvl\"")) << e.bytes;
        ++(contains(e.bytes, "\"WasWin\":true") ? wins : losses);
    }
    EXPECT_EQ(prices, 4) << "each client's home screen and its script ask once";
    EXPECT_EQ(rooms, 2);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(losses, 1);
}

}  // namespace
