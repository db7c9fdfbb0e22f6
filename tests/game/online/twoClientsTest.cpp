// Two copies of the program play one match through the lockstep relay, each
// a process of its own: the relay program (tools/lockstepRelay) serves the
// network arena's match script (tests/fixtures/game/online/arenaNet.relay),
// and two scripted test clients (tests/support/testClient) join it as the
// human players of slots 0 and 1, with the computer seats 2 and 3 beside
// them. Each client has its own program folder (its replays), settings
// folder, settings file and scratch folder, and runs the program's own
// start-up headless and offline (no backend). Slot 0 runs with the default
// visual latency, so its own craft has an echo in the secondary world; slot
// 1 runs with "/visLatency 0" and has none. Both build units from lines
// inside ticks and from lines after them, as a player's clicks are.
//
// The relay drops slot 1's socket once near sequence 1,200 (the client
// rejoins by itself) and concedes slot 1 near sequence 3,600, which ends
// the match. The clients, the relay and the replays of both must agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/match/replayStream.h"
#include "tests/support/peerHarness.h"

namespace {

namespace fs = std::filesystem;
using namespace peer_harness;

constexpr uint64_t kTickets[2]     = {7001, 7002};
constexpr uint32_t kDropAt         = 1200;   // slot 1's socket closes (sequence)
constexpr uint32_t kConcedeAt      = 3600;   // slot 1 concedes (sequence)
constexpr uint32_t kDesyncTick     = 600;    // the desync case's lone line
constexpr uint32_t kFallbackExit   = 4400;   // no client plays past this tick
constexpr int      kClientTimeout  = 240000;
// What the program shows when it loses the game server for good.
const char* const kLostConnectionMenus[] = {"net_lostHostConnection", "net_disconnectReason",
                                            "net_hostConnectFailed"};

const fs::path kFixtures = fs::path(QUORVEL_FIXTURE_DIR) / "game" / "online";

std::vector<std::string> fileLines(const fs::path& path) { return textLines(fileText(path)); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The build lines of one client: the player builds infantry from inside a
// tick and from the frame after one, every 150 ticks, and in the last 20
// ticks before the relay drops slot 1's socket, up to its very tick (what
// slot 1 sends then is in its resend when it rejoins).
std::string buildLines(int slot) {
    std::string text;
    for (uint32_t tick = 150 + 10 * static_cast<uint32_t>(slot); tick < 3400; tick += 150) {
        text += "tick " + std::to_string(tick) + " build local Infantry\n";
        text += "frame " + std::to_string(tick + 40) + " build local Infantry\n";
    }
    for (const uint32_t before : {15u, 3u, 0u})
        text += "tick " + std::to_string(kDropAt - before) + " build local Infantry\n";
    for (const uint32_t before : {10u, 2u, 1u})
        text += "frame " + std::to_string(kDropAt - before) + " build local Infantry\n";
    return text;
}

struct SClient {
    fs::path                 folder;
    SDriverResult            run;
    std::vector<std::string> sums;
    std::string              chat;
    std::string              result;
    std::vector<std::string> trace;
    std::vector<fs::path>    replays;
};

struct SMatch {
    SClient                  clients[2];
    std::vector<std::string> report;     // the relay's report lines
    std::string              relayLog;
    int                      relayExit = -1;
    std::string              relayOutput;
};

// The relay and both clients, to the end of the match. `extra` goes into
// the script of its slot alone.
SMatch playMatch(const fs::path& scratch, const std::string& slot1Extra, const std::string& slot0Extra = std::string()) {
    SMatch match;
    // The relay's script: the fixture, then this match's happenings.
    fs::copy_file(kFixtures / "arenaNet.gamedata", scratch / "arenaNet.gamedata", fs::copy_options::overwrite_existing);
    {
        std::ofstream script(scratch / "arenaNet.relay", std::ios::binary);
        script << fileText(kFixtures / "arenaNet.relay");
        script << "fault dropSocket 1 " << kDropAt << "\n";
        script << "concede 1 " << kConcedeAt << "\n";
    }
    CPeerProcess relay;
    std::string error;
    const ProcessArgv relayArgv = {builtProgram("lockstepRelay"), "--script", (scratch / "arenaNet.relay").string(),
                                   "--log", (scratch / "relay.log").string()};
    if (!relay.Start(relayArgv, 1, &error, 10000, (scratch / "relay.err").string())) {
        ADD_FAILURE() << error;
        return match;
    }
    const uint16_t port = relay.Ports().at(0);

    std::thread threads[2];
    for (int slot = 0; slot < 2; ++slot) {
        SClient& client = match.clients[slot];
        client.folder = scratch / ("slot" + std::to_string(slot));
        fs::create_directories(client.folder);
        const fs::path bin = placeClient(client.folder);
        std::string script;
        script += "checksums " + (client.folder / "client.sums").string() + "\n";
        script += "chat " + (client.folder / "client.chat").string() + "\n";
        script += "result " + (client.folder / "client.result").string() + "\n";
        script += "trace " + (client.folder / "client.trace").string() + "\n";
        script += "data net connect 127.0.0.1 " + std::to_string(port) + " " + std::to_string(kTickets[slot]) + "\n";
        for (const char* menu : kLostConnectionMenus) script += std::string("watch menuCmd ") + menu + "\n";
        script += buildLines(slot);
        script += slot == 1 ? slot1Extra : slot0Extra;
        script += "over 60 exit\n";
        script += "tick " + std::to_string(kFallbackExit) + " exit\n";
        const fs::path scriptFile = client.folder / "client.script";
        std::ofstream(scriptFile, std::ios::binary) << script;

        SDriverOptions options;
        options.scratch = client.folder / "run";
        options.argv = {(bin / "testClient").string(), scriptFile.string(), "/nosound"};
        if (slot == 1) {
            options.argv.push_back("/visLatency");
            options.argv.push_back("0");
        }
        options.timeoutMs = kClientTimeout;
        threads[slot] = std::thread([&client, options] { client.run = runClientDriver(options); });
    }
    for (std::thread& t : threads) t.join();
    std::string stopError;
    relay.Stop(10000, &stopError);
    match.relayExit = relay.ExitCode();
    match.relayOutput = relay.Output() + fileText(scratch / "relay.err");
    match.report = textLines(relay.Output());
    match.relayLog = fileText(scratch / "relay.log");

    for (SClient& client : match.clients) {
        client.sums = fileLines(client.folder / "client.sums");
        client.chat = fileText(client.folder / "client.chat");
        client.result = fileText(client.folder / "client.result");
        client.trace = fileLines(client.folder / "client.trace");
        const fs::path replays = client.folder / ".debug" / "replay";
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(replays, ec))
            if (entry.path().extension() == ".replay") client.replays.push_back(entry.path());
    }
    return match;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The report's line that starts with `head`, or "".
std::string lineStarting(const std::vector<std::string>& lines, const std::string& head) {
    for (const std::string& line : lines)
        if (line.compare(0, head.size(), head) == 0) return line;
    return std::string();
}

// The number in the report line "<head><number>..." (-1 without one).
long numberAfter(const std::vector<std::string>& lines, const std::string& head) {
    for (const std::string& line : lines)
        if (line.compare(0, head.size(), head) == 0) return std::strtol(line.c_str() + head.size(), nullptr, 10);
    return -1;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

int countTrace(const std::vector<std::string>& trace, const std::string& where, const std::string& line) {
    int n = 0;
    for (const std::string& entry : trace)
        if (entry.compare(0, where.size() + 1, where + " ") == 0 && entry.size() > line.size() &&
            entry.compare(entry.size() - line.size(), line.size(), line) == 0)
            ++n;
    return n;
}

// Block A of a replay file: the game data the match ran with (false when
// the header cannot be read).
bool replayGameData(const fs::path& file, std::string& data) {
    const std::string bytes = fileText(file);
    constexpr size_t kBlockA = 9;   // network byte, version, magic
    if (bytes.size() < kBlockA + 4) return false;
    uint8_t counter = kReplayScrambleGameData;
    auto unscrambled = [&](size_t at) { return static_cast<uint8_t>(static_cast<uint8_t>(bytes[at]) ^ counter++); };
    const size_t raw = unscrambled(kBlockA) | static_cast<size_t>(unscrambled(kBlockA + 1)) << 8;
    const size_t packedLength = unscrambled(kBlockA + 2) | static_cast<size_t>(unscrambled(kBlockA + 3)) << 8;
    if (bytes.size() < kBlockA + 4 + packedLength) return false;
    std::vector<uint8_t> packed;
    for (size_t i = 0; i < packedLength; ++i) packed.push_back(unscrambled(kBlockA + 4 + i));
    std::vector<uint8_t> out;
    if (raw != 0 && !replayUnpackGameData(packed, raw, out)) return false;
    data.assign(out.begin(), out.end());
    return true;
}

// A replay played back in the client's own program folder: by the program
// headless ("/replay <name>", its printed result line) and by the driver
// (the checksum of every tick).
struct SPlayback {
    int                      programExit = -1;
    std::string              programOutput;
    int                      driverExit = -1;
    std::vector<std::string> sums;
};

SPlayback playBack(const SClient& client, const fs::path& replay) {
    SPlayback playback;
    const fs::path bin = client.folder / "bin";
    const std::string name = replay.stem().string();
    SDriverOptions program;
    program.scratch = client.folder / "playbackProgram";
    program.argv = {(bin / "quorvel").string(), "/nosound", "/replay", name};
    program.timeoutMs = kClientTimeout;
    const SDriverResult shown = runClientDriver(program);
    playback.programExit = shown.exitCode;
    playback.programOutput = shown.output + shown.errors;

    SDriverOptions driver;
    driver.scratch = client.folder / "playbackDriver";
    fs::create_directories(driver.scratch);
    const fs::path script = driver.scratch / "playback.script";
    std::ofstream(script, std::ios::binary) << "checksums " << (driver.scratch / "playback.sums").string() << "\n"
                                            << "over 30 exit\n"
                                            << "tick " << kFallbackExit << " exit\n";
    driver.argv = {(bin / "testClient").string(), script.string(), "/nosound", "/replay", name};
    driver.timeoutMs = kClientTimeout;
    const SDriverResult sums = runClientDriver(driver);
    playback.driverExit = sums.exitCode;
    playback.sums = fileLines(driver.scratch / "playback.sums");
    return playback;
}

// Both clients in step through the relay, a dropped socket and its rejoin
// among them; the echo craft of slot 0 changes nothing the match computes.
TEST(TwoClients, LockstepThroughRelay) {
    const fs::path scratch = testScratch();
    const SMatch match = playMatch(scratch, std::string());
    const std::vector<std::string>& report = match.report;
    SCOPED_TRACE("the relay's report:\n" + joined(report));
    EXPECT_EQ(match.relayExit, 0) << match.relayOutput;
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const SClient& c = match.clients[slot];
        EXPECT_EQ(c.run.exitCode, 0) << c.run.errors;
        EXPECT_EQ(c.result.rfind("match over: slot ", 0), 0u) << c.result;
        // Commands from inside ticks and from frames after them, the drop's
        // last 20 ticks among them.
        EXPECT_GT(countTrace(c.trace, "tick", "build local Infantry"), 10) << joined(c.trace);
        EXPECT_GT(countTrace(c.trace, "frame", "build local Infantry"), 10) << joined(c.trace);
        EXPECT_FALSE(contains(c.chat, "Sync error")) << c.chat;
        for (const char* menu : kLostConnectionMenus)
            EXPECT_FALSE(contains(joined(c.trace), menu)) << "the rejoin showed no menu\n" << joined(c.trace);
        EXPECT_LE(c.sums.size(), static_cast<size_t>(kFallbackExit) - 100) << "the concede ended the match";
    }
    const SClient& a = match.clients[0];
    const SClient& b = match.clients[1];
    ASSERT_FALSE(a.sums.empty());
    EXPECT_EQ(a.result, b.result) << "the same winner, at the same time";
    // Every tick's checksum alike, though only slot 0 has an echo craft.
    const size_t common = std::min(a.sums.size(), b.sums.size());
    for (size_t i = 0; i < common; ++i)
        ASSERT_EQ(a.sums[i], b.sums[i]) << "the clients part at tick " << i + 1;

    // The relay: no mismatch over every sequence both sent, message 22 alike
    // from both, the rejoin's resend cut where the relay had it.
    EXPECT_TRUE(hasLine(report, "match 1 no mismatch"));
    const std::string result0 = lineStarting(report, "match 1 result slot 0 frame ");
    const std::string result1 = lineStarting(report, "match 1 result slot 1 frame ");
    ASSERT_FALSE(result0.empty());
    ASSERT_FALSE(result1.empty());
    EXPECT_EQ(result0.substr(result0.find(" frame ")), result1.substr(result1.find(" frame ")));
    EXPECT_TRUE(hasLine(report, "match 1 results agree"));
    const long endFrame = std::strtol(result0.c_str() + result0.find(" frame ") + 7, nullptr, 10);
    EXPECT_GT(endFrame, static_cast<long>(kConcedeAt));
    EXPECT_LT(endFrame, static_cast<long>(kConcedeAt) + 60);
    EXPECT_GE(numberAfter(report, "match 1 slot 0 compared "), endFrame);
    EXPECT_GE(numberAfter(report, "match 1 slot 1 compared "), endFrame);
    // More than 20 human commands crossed the relay. None ran twice: the
    // relay hands a command to the other client only, so a command
    // delivered twice would part the two clients' checksums.
    EXPECT_GT(numberAfter(report, "match 1 forwarded "), 20);
    const std::string rejoin = lineStarting(report, "rejoin match 1 slot 1 s ");
    ASSERT_FALSE(rejoin.empty()) << "one drop and one rejoin";
    EXPECT_EQ(std::count_if(report.begin(), report.end(),
                            [](const std::string& l) { return l.rfind("rejoin ", 0) == 0; }),
              1);
    EXPECT_GT(numberAfter(report, "rejoin match 1 slot 1 s "), 1000);
    EXPECT_TRUE(contains(rejoin, " 18")) << "a command among the packets the relay had already";
    EXPECT_FALSE(contains(rejoin, "differed")) << rejoin;

    // The replays: the relay's game data in block A; played back they end as
    // the match did, tick by tick.
    const std::string gameData = fileText(kFixtures / "arenaNet.gamedata");
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE("the replay of slot " + std::to_string(slot));
        const SClient& c = match.clients[slot];
        ASSERT_EQ(c.replays.size(), 1u);
        std::string data;
        EXPECT_TRUE(replayGameData(c.replays[0], data));
        EXPECT_EQ(data, gameData);
        const SPlayback playback = playBack(c, c.replays[0]);
        EXPECT_EQ(playback.programExit, 0) << playback.programOutput;
        EXPECT_TRUE(contains(playback.programOutput, c.result)) << playback.programOutput << "\nthe match: " << c.result;
        EXPECT_EQ(playback.driverExit, 0);
        ASSERT_GT(playback.sums.size(), static_cast<size_t>(endFrame));
        ASSERT_LE(playback.sums.size(), c.sums.size());
        for (size_t i = 0; i < playback.sums.size(); ++i)
            ASSERT_EQ(playback.sums[i], c.sums[i]) << "the playback parts at tick " << i + 1;
    }
}

// A line that changes the match on one client alone (a computer seat's
// craft put back at its start, on slot 1 only): the relay finds the first
// sequence whose checksums differ and tells both clients, and the match
// still ends by the concede.
TEST(TwoClients, DesyncReported) {
    const fs::path scratch = testScratch();
    const SMatch match = playMatch(scratch, "tick " + std::to_string(kDesyncTick) + " player 2 reset\n");
    const std::vector<std::string>& report = match.report;
    SCOPED_TRACE("the relay's report:\n" + joined(report));
    EXPECT_EQ(match.relayExit, 0) << match.relayOutput;
    const std::string mismatch = lineStarting(report, "match 1 mismatch at ");
    ASSERT_FALSE(mismatch.empty());
    const long sequence = numberAfter(report, "match 1 mismatch at ");
    EXPECT_GE(sequence, static_cast<long>(kDesyncTick));
    EXPECT_LT(sequence, static_cast<long>(kDesyncTick) + 60);
    EXPECT_TRUE(contains(mismatch, " slot 0 ")) << mismatch;
    EXPECT_TRUE(contains(mismatch, " slot 1 ")) << mismatch;
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const SClient& c = match.clients[slot];
        EXPECT_EQ(c.run.exitCode, 0) << c.run.errors;
        EXPECT_TRUE(contains(c.chat, "Sync error at sequence " + std::to_string(sequence))) << c.chat;
        EXPECT_EQ(c.result.rfind("match over: slot ", 0), 0u) << c.result;
        EXPECT_LE(c.sums.size(), static_cast<size_t>(kFallbackExit) - 100) << "the concede ended the match";
        EXPECT_EQ(countTrace(c.trace, "tick", "player 2 reset"), slot == 1 ? 1 : 0);
    }
    // The clients agree up to the tick of the lone line and part after it.
    const SClient& a = match.clients[0];
    const SClient& b = match.clients[1];
    ASSERT_GT(a.sums.size(), static_cast<size_t>(kDesyncTick));
    ASSERT_GT(b.sums.size(), static_cast<size_t>(kDesyncTick));
    for (size_t i = 0; i < kDesyncTick; ++i) ASSERT_EQ(a.sums[i], b.sums[i]) << "tick " << i + 1;
    // The value of sequence s is the checksum taken before tick s.
    EXPECT_NE(a.sums[static_cast<size_t>(sequence) - 1], b.sums[static_cast<size_t>(sequence) - 1]);
}

// Slot 1 leaves the match from the pause menu ("Leave Match") while slot 0
// plays on: the relay hears the leave, drops slot 1 and tells slot 0, and
// nothing that slot 1 sends on the way out is taken for a desync.
TEST(TwoClients, LeavingFromThePauseMenuIsNoDesync) {
    const fs::path scratch = testScratch();
    constexpr uint32_t kLeaveAt = 900;
    const SMatch match = playMatch(scratch,
                                   "frame " + std::to_string(kLeaveAt) + " menucmd PauseLeave\n"
                                   "watch menucmd PauseLeave\nthen exit\n",
                                   "tick " + std::to_string(kLeaveAt + 300) + " exit\n");
    const std::vector<std::string>& report = match.report;
    SCOPED_TRACE("the relay's report:\n" + joined(report) + "\nits log:\n" + match.relayLog);
    EXPECT_EQ(match.relayExit, 0) << match.relayOutput;
    EXPECT_TRUE(hasLine(report, "match 1 no mismatch"));
    EXPECT_TRUE(contains(match.relayLog, "dropped: left the match"));
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const SClient& c = match.clients[slot];
        EXPECT_EQ(c.run.exitCode, 0) << c.run.errors;
        EXPECT_FALSE(contains(c.chat, "Sync error")) << c.chat;
    }
    EXPECT_EQ(countTrace(match.clients[1].trace, "frame", "menucmd PauseLeave"), 1) << joined(match.clients[1].trace);
    EXPECT_GE(match.clients[0].sums.size(), static_cast<size_t>(kLeaveAt) + 300) << "slot 0 played on";
}

}  // namespace
