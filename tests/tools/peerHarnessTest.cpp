// The peer harness: a peer program's ports learnt from its output and its
// clean stop, and the client driver's own folders and its timeout.
#include "tests/support/peerHarness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoProcessWait.h"
#include "tests/support/plainHttpClient.h"
#include "tools/httpFileServer/httpFileServer.h"

namespace {

namespace fs = std::filesystem;
using peer_harness::CPeerProcess;

TEST(PeerHarness, ReadsPortsFromListeningLines) {
    struct Case {
        const char*           name;
        const char*           output;
        std::vector<uint16_t> ports;
    };
    // A port counts only from a line that is complete and holds nothing but the number. Without
    // its newline, "listening 40" may be the start of 4000, so it is left alone until the rest
    // arrives. Numbers from 1 to 65535 are accepted; 0, 65536, a letter or a trailing space drops
    // the line without stopping the ones after it.
    const Case cases[] = {
        {"two ports", "listening 4000\nlistening 65535\n", {4000, 65535}},
        {"a line not yet whole", "listening 4000\nlistening 40", {4000}},
        {"other lines between", "starting\nlistening 1\nready\n", {1}},
        {"port 0 and out of range", "listening 0\nlistening 65536\nlistening 999999\n", {}},
        {"not a number", "listening x1\nlistening 12 \nlistening \n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(peer_harness::listeningPorts(c.output), c.ports);
    }
}

TEST(PeerHarness, APeerProcessReportsItsPortsAndStopsCleanly) {
    const fs::path scratch = peer_harness::testScratch();
    fs::create_directories(scratch / "files");
    std::ofstream(scratch / "files" / "version.txt", std::ios::binary) << "16891 abc def\n";
    const fs::path log = scratch / "peer.log";

    CPeerProcess peer;
    std::string error;
    // Port 0 asks the system for any free port, and giving it twice makes the peer listen on two,
    // which is the count passed to Start. The fault is for /slow.txt, which is not requested here,
    // so it must leave the answers for /version.txt alone.
    ASSERT_TRUE(peer.Start({peer_harness::builtProgram("httpFileServer"), "--folder", (scratch / "files").string(),
                            "--port", "0", "--port", "0", "--fault", "/slow.txt", "delay", "100", "--log", log.string()},
                           2, &error, 10000, (scratch / "peer.err").string()))
        << error;
    // Fatal, since both ports are indexed below.
    ASSERT_EQ(peer.Ports().size(), 2u);
    EXPECT_NE(peer.Ports()[0], peer.Ports()[1]);
    EXPECT_GT(peer.Id(), 0);
    // Both ports serve the same folder, and each gets one request, which makes the two log entries
    // checked at the end.
    for (uint16_t port : peer.Ports()) {
        const plain_http::SExchange e = plain_http::exchange(port, plain_http::get("/version.txt"));
        plain_http::SResponse r;
        ASSERT_TRUE(plain_http::readResponse(e.raw, r));
        EXPECT_EQ(r.body, "16891 abc def\n");
    }

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(peer.Stop(5000, &error)) << error;
    // Stop may wait up to 5000 ms, so staying under 3 seconds shows that the peer ended on the
    // signal and the limit was not used up.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "SIGTERM ends the wait at once";
    EXPECT_EQ(peer.ExitCode(), 0);
    // With a wait of 0 this only asks whether the process has ended. The id is still readable
    // after Stop.
    EXPECT_TRUE(osWaitForProcessEnd(peer.Id(), 0));

    std::vector<SPeerLogEntry> entries;
    // The log is read after Stop, when the peer has ended and can't add to it any more.
    ASSERT_TRUE(parsePeerLog(peer_harness::fileText(log), entries));
    ASSERT_EQ(entries.size(), 2u);
    for (const SPeerLogEntry& e : entries) {
        EXPECT_TRUE(e.request);
        // The log keeps the raw request, so it must equal the bytes sent, headers included.
        EXPECT_EQ(e.bytes, plain_http::get("/version.txt"));
        EXPECT_EQ(e.status, 200);
    }
}

TEST(PeerHarness, APeerProcessThatCannotServeIsReported) {
    const fs::path scratch = peer_harness::testScratch();
    struct Case {
        const char* name;
        ProcessArgv argv;
        const char* stderrText;
    };
    // Each case makes the program refuse its arguments before it announces a port, so Start,
    // waiting for one port, has to report failure.
    const std::string program = peer_harness::builtProgram("httpFileServer");
    const Case cases[] = {
        {"no folder", {program}, "no folder"},
        {"an unknown fault", {program, "--folder", ".", "--fault", "/a", "explode", "1"}, "unknown fault"},
        {"a non-loopback address", {program, "--folder", ".", "--address", "0.0.0.0"}, "not a loopback address"},
        {"a port out of range", {program, "--folder", ".", "--port", "70000"}, "a port is a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPeerProcess peer;
        std::string error;
        // The reason comes from the peer's own error output, which Start sends to this file. The
        // error string from Start is not checked.
        const fs::path errors = scratch / "peer.err";
        EXPECT_FALSE(peer.Start(c.argv, 1, &error, 10000, errors.string()));
        EXPECT_TRUE(peer.Ports().empty());
        EXPECT_NE(peer_harness::fileText(errors).find(c.stderrText), std::string::npos) << peer_harness::fileText(errors);
    }
}

TEST(PeerHarness, PeerProcessesOnPortZeroNeverCollide) {
    const fs::path scratch = peer_harness::testScratch();
    constexpr int kPeers = 6;
    // All six live in one array and keep running until the last has started. Stopping one earlier
    // would free its port, and the system could hand it out again.
    CPeerProcess peers[kPeers];
    std::set<uint16_t> ports;
    for (CPeerProcess& peer : peers) {
        std::string error;
        // No port is given here, and the peer must still choose one and announce it.
        ASSERT_TRUE(peer.Start({peer_harness::builtProgram("httpFileServer"), "--folder", scratch.string()}, 1, &error))
            << error;
        ports.insert(peer.Ports().at(0));
    }
    // A set drops duplicates, so six entries mean six different ports.
    EXPECT_EQ(ports.size(), static_cast<size_t>(kPeers));
    for (CPeerProcess& peer : peers) EXPECT_TRUE(peer.Stop());
}

// What the timeout case runs: statements under EXPECT_NONFATAL_FAILURE see
// no local variables.
peer_harness::SDriverOptions g_sleepyDriver;
peer_harness::SDriverResult  g_sleepyResult;

TEST(PeerHarness, ADriverPastItsTimeoutIsEndedAndTheTestFails) {
    // The global may still hold what another test in this process put there, so it starts from the
    // defaults.
    g_sleepyDriver = peer_harness::SDriverOptions();
    g_sleepyDriver.scratch = peer_harness::testScratch();
    // Left alone, this would run for 60 seconds. The limit of 300 ms and the 20 second bound
    // checked below both lie well under that, so passing means the driver was ended and not waited
    // for.
    g_sleepyDriver.argv = {osFindProgram("sleep"), "60"};
    g_sleepyDriver.timeoutMs = 300;
    const auto start = std::chrono::steady_clock::now();
    // runClientDriver records a test failure itself when a driver goes wrong. The macro catches
    // it, and passes only if there is exactly one non-fatal failure and it contains this text.
    EXPECT_NONFATAL_FAILURE(g_sleepyResult = peer_harness::runClientDriver(g_sleepyDriver),
                            "ran past its timeout of 300 ms and was ended");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(g_sleepyResult.started);
    EXPECT_TRUE(g_sleepyResult.timedOut);
    // Signal 9 is SIGKILL, which a process can neither catch nor ignore, so even a hanging driver
    // ends.
    EXPECT_EQ(g_sleepyResult.signal, 9);
    EXPECT_NE(g_sleepyResult.failure.find("pid " + std::to_string(g_sleepyResult.pid)), std::string::npos);
    EXPECT_TRUE(osWaitForProcessEnd(g_sleepyResult.pid, 0)) << "the driver is gone";
}

TEST(PeerHarness, ADriverThatCannotStartFailsTheTest) {
    g_sleepyDriver = peer_harness::SDriverOptions();
    g_sleepyDriver.scratch = peer_harness::testScratch();
    // The scratch folder must be set first because this path is built from it. Nothing creates a
    // file of that name, so there is no program to start.
    g_sleepyDriver.argv = {(g_sleepyDriver.scratch / "no such driver").string()};
    EXPECT_NONFATAL_FAILURE(g_sleepyResult = peer_harness::runClientDriver(g_sleepyDriver),
                            "the client driver did not start");
    EXPECT_FALSE(g_sleepyResult.started);
}

TEST(PeerHarness, TheDriverRunsInFoldersOfItsOwn) {
    const fs::path scratch = peer_harness::testScratch();
    peer_harness::SDriverOptions options;
    options.scratch = scratch;
    // env prints its environment as NAME=value lines, so the output shows exactly what a driver is
    // given.
    options.argv = {osFindProgram("env")};
    options.settings = "Net_VersionService = http://127.0.0.1:1/\n";
    options.environment = {"QUORVEL_DRIVER_TEST=1"};
    options.timeoutMs = 10000;
    const peer_harness::SDriverResult result = peer_harness::runClientDriver(options);
    ASSERT_TRUE(result.failure.empty()) << result.failure;
    EXPECT_EQ(result.exitCode, 0);
    const std::string lines[] = {
        "XDG_CONFIG_HOME=" + peer_harness::driverConfigFolder(scratch).string(),
        "XDG_DATA_HOME=" + peer_harness::driverDataFolder(scratch).string(),
        "QUORVEL_SETTINGS=" + peer_harness::driverSettingsFile(scratch).string(),
        "QUORVEL_DRIVER_TEST=1",
    };
    // A newline is put before the output and around the wanted line, so only whole lines match:
    // QUORVEL_DRIVER_TEST=10 would not pass for QUORVEL_DRIVER_TEST=1, and the first line of the
    // output can still be found.
    for (const std::string& line : lines)
        EXPECT_NE(("\n" + result.output).find("\n" + line + "\n"), std::string::npos) << line << "\n" << result.output;
    // The settings text must reach the file unchanged, and the variable checked above points the
    // driver to that file.
    EXPECT_EQ(peer_harness::fileText(peer_harness::driverSettingsFile(scratch)), options.settings);
    EXPECT_TRUE(fs::is_directory(peer_harness::driverConfigFolder(scratch)));
    EXPECT_TRUE(fs::is_directory(peer_harness::driverDataFolder(scratch)));
}

TEST(PeerHarness, TheTestClientRunsAScriptInItsOwnFolders) {
    const fs::path scratch = peer_harness::testScratch();
    peer_harness::SDriverOptions options;
    // Unlike the tests above, no argv is set: a script and program options are given instead, and
    // the harness chooses the program to run.
    options.scratch = scratch;
    // The trace is opened before the exit command, and its path lies in the scratch folder, where
    // the test reads it afterwards.
    options.script = "trace " + (scratch / "client.trace").string() + "\ndata exit\n";
    options.programOptions = {"/nosound"};
    // Four minutes, far more than the other drivers get; a client that hangs still ends in a
    // failure.
    options.timeoutMs = 240000;
    const peer_harness::SDriverResult result = peer_harness::runClientDriver(options);
    ASSERT_TRUE(result.failure.empty()) << result.failure;
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
    // Compares just the first 7 characters, the length of "loaded" and its newline, so later trace
    // lines don't matter. An empty or missing trace compares unequal and fails.
    EXPECT_EQ(peer_harness::fileText(scratch / "client.trace").compare(0, 7, "loaded\n"), 0);
}

}  // namespace
