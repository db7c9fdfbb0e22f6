// The relay program under a ping flood. Two players play paced at 60 ticks
// a second; a third client, joined as a spectator of their match, sends its
// own pings as fast as it can and reads nothing, for eight seconds. The
// relay runs as a program of its own (tools/lockstepRelay), its memory read
// from /proc/<pid>/status out of its process: "VmRSS" before the flood,
// "VmHWM" (its peak resident size) at the end of it, and "VmRSS" once the
// flooder is gone.
//
// Counters: rssBeforeMB, peakMB, rssAfterMB; floodMB, what the flooder got
// out before the relay closed it or the time ran out; acknowledged, the
// sequence the players were acknowledged up to (480 in eight seconds when
// the flood holds nobody up).
//
// QUORVEL_RELAY_PROGRAM names another relay program to measure (an older
// build, for a before-and-after figure).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/platform/tavoChildProcess.h"
#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "tests/support/relayClient.h"

namespace {

namespace fs = std::filesystem;
using namespace relay_client;
using Clock = std::chrono::steady_clock;

constexpr int kFloodSeconds = 8;

// "<key>:" of /proc/<pid>/status in megabytes (-1 when it cannot be read).
double statusMb(int pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string head = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, head.size(), head) == 0) return std::strtod(line.c_str() + head.size(), nullptr) / 1024.0;
    return -1;
}

std::string relayProgram() {
    const char* other = std::getenv("QUORVEL_RELAY_PROGRAM");
    return other != nullptr && other[0] != '\0' ? other : (fs::path(QUORVEL_BINARY_DIR) / "lockstepRelay").string();
}

// The port of the program's "listening <port>" line (0 when none came).
uint16_t listeningPort(CChildProcess& relay) {
    std::string output;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && relay.ReadOutput(output, 50)) {
        const size_t at = output.find("listening ");
        if (at != std::string::npos && output.find('\n', at) != std::string::npos)
            return static_cast<uint16_t>(std::atoi(output.c_str() + at + 10));
    }
    return 0;
}

// The players up to the load line of their match.
void readToLoad(CRelayClient& c) {
    for (int n = 0; n < 500; ++n) {
        const std::vector<std::string> got = c.Read(10);
        if (std::any_of(got.begin(), got.end(), [](const std::string& p) { return typeOf(p) == kRelayServerText; }))
            return;
    }
}

void BM_RelayPingFlood(benchmark::State& state) {
    const fs::path scratch = fs::path(QUORVEL_BINARY_DIR) / "benchScratch" / "relayPingFlood";
    fs::create_directories(scratch);
    const fs::path script = scratch / "flood.relay";
    std::ofstream(script) << "ticket 101 0 Ann\nticket 102 1 Bob\nticket 103 0 Eve spectator\n"
                             "load loadmap maps/arena.lvl\n";
    for (auto _ : state) {
        CChildProcess relay;
        SChildOptions options;
        options.argv = {relayProgram(), "--script", script.string()};
        std::string error;
        if (!relay.Start(options, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const uint16_t port = listeningPort(relay);
        if (port == 0) {
            state.SkipWithError("the relay printed no port");
            relay.Kill();
            relay.Wait(5000);
            return;
        }
        std::deque<CRelayClient> players(2);
        CRelayClient flooder;
        players[0].Connect(port);
        players[1].Connect(port);
        flooder.Connect(port);
        players[0].Join(101);
        players[1].Join(102);
        flooder.Join(103, true);
        for (CRelayClient& p : players) readToLoad(p);
        const double before = statusMb(relay.Id(), "VmRSS");

        // The flood, on a thread of its own: as fast as the socket takes it.
        std::atomic<bool>     stop{false};
        std::atomic<uint64_t> flooded{0};
        std::thread flood([&] {
            std::string burst;
            for (uint64_t i = 0; i < 4096; ++i) burst += framed(ping(0, i));
            CTcpConnection& socket = flooder.Socket();
            size_t at = 0;
            while (!stop.load()) {
                size_t moved = 0;
                const SocketIo r = socket.Write(burst.data() + at, burst.size() - at, moved);
                if (r == SocketIo::ok) {
                    flooded += moved;
                    at = (at + moved) % burst.size();
                } else if (r == SocketIo::wouldBlock) {
                    SSocketWait w;
                    w.fd = socket.fd();
                    w.wantWrite = true;
                    socketWait(&w, 1, 10);
                } else {
                    return;   // closed by the relay
                }
            }
        });
        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(kFloodSeconds);
        uint32_t next = 1;
        while (Clock::now() < end) {
            const uint32_t due = static_cast<uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() * 60 / 1000);
            for (; next <= due; ++next) {
                bool sent = true;
                for (CRelayClient& p : players) sent = sent && next <= p.acknowledged + kRelayCommandLead + 1;
                if (!sent) break;   // the lockstep gate: wait for the relay
                for (CRelayClient& p : players) p.Send(input(next, 0, p.acknowledged));
            }
            for (CRelayClient& p : players) {
                p.Read(1);
                p.record.clear();
                p.delivered.clear();
            }
        }
        const double peak = statusMb(relay.Id(), "VmHWM");
        stop = true;
        flood.join();
        flooder.Drop();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        for (CRelayClient& p : players) p.Read(1);
        const double after = statusMb(relay.Id(), "VmRSS");
        state.counters["rssBeforeMB"] = before;
        state.counters["peakMB"] = peak;
        state.counters["rssAfterMB"] = after;
        state.counters["floodMB"] = static_cast<double>(flooded.load()) / (1024.0 * 1024.0);
        state.counters["acknowledged"] = std::min(players[0].acknowledged, players[1].acknowledged);
        relay.Terminate();
        if (!relay.Wait(5000)) {
            relay.Kill();
            relay.Wait(5000);
        }
    }
}
BENCHMARK(BM_RelayPingFlood)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
