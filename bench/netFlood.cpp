// A game server that floods the client with one-byte messages, against the
// network client's own frame pump, in this process.
//
// BM_FloodOfOneByteMessages: a loopback server on a thread of this program
// accepts the client's game connection, reads and drops whatever the
// client sends, and writes framed one-byte messages of a type nobody
// handles ([1][0][200], 21,845 to a 64 KiB write) as fast as the client
// takes them, for four seconds. The main thread is the client: the
// connection layer started as the program starts it (32 connections), a
// game connection opened as "net connect_no_wait" opens it, then one
// `netUpdate` a frame, paced at 60 frames a second as the frame driver
// paces them.
//
// Counters (wall-clock time; the figures depend on the machine's load):
//   frames           frames run
//   overBudget       frames whose pump ran out of its 10 ms budget (the
//                    frame driver then runs no tick and the next frame
//                    sends no input)
//   packets          flood messages the pump dispatched
//   rssGrowthMB      the process's resident memory at its highest during
//                    the flood, less before it (the server thread's buffers
//                    are made before)
// The run stops early when the resident memory has grown by 1 GiB.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/net/tavoNetSocket.h"
#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "bench/benchCheck.h"
#include "game/online/netClient.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double  kFloodSeconds   = 4.0;
constexpr uint8_t kUnhandledType  = 200;
constexpr double  kGrowthLimitMB  = 1024.0;

// The process's resident memory in MiB (Linux).
double residentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return static_cast<double>(std::stoll(line.substr(6))) / 1024.0;
    return 0.0;
}

class CFlooder {
public:
    CFlooder() {
        std::string error;
        listening_ = listener_.Listen("127.0.0.1", 0, &error);
        for (size_t at = 0; at + 3 <= burst_.size(); at += 3) {
            burst_[at] = 1;
            burst_[at + 1] = 0;
            burst_[at + 2] = kUnhandledType;
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~CFlooder() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool     Listening() const { return listening_; }
    uint16_t Port() const { return listener_.Port(); }

private:
    void Run() {
        CTcpConnection client;
        while (!stop_ && !listener_.Accept(client))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<char> drop(1 << 16);
        size_t at = 0;
        while (!stop_) {
            size_t moved = 0;
            while (client.Read(drop.data(), drop.size(), moved) == SocketIo::ok) {
            }
            const SocketIo io = client.Write(burst_.data() + at, burst_.size() - at, moved);
            if (io == SocketIo::ok) {
                at = (at + moved) % burst_.size();
                continue;
            }
            if (io != SocketIo::wouldBlock)
                return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    CTcpListener      listener_;
    bool              listening_ = false;
    std::vector<char> burst_ = std::vector<char>(65535);
    std::atomic<bool> stop_{false};
    std::thread       thread_;
};

// No frame over the pump's budget and no growth are the results hoped for.
const bool g_mayBeZero = (benchCounterMayBeZero("overBudget"), benchCounterMayBeZero("rssGrowthMB"), true);

void BM_FloodOfOneByteMessages(benchmark::State& state) {
    int frames = 0;
    int overBudget = 0;
    int packets = 0;
    double growth = 0.0;
    for (auto _ : state) {
        CFlooder flooder;
        if (!flooder.Listening() || !netSocketInit(kNetConnections, 0, nullptr, nullptr, nullptr)) {
            state.SkipWithError("no loopback listener or no connection layer");
            return;
        }
        CNetClient& client = netClient();
        client.Connect("127.0.0.1", flooder.Port(), 1, 2, false);
        const double before = residentMB();
        double peak = before;
        const auto period = std::chrono::microseconds(16667);
        const auto end = Clock::now() + std::chrono::duration<double>(kFloodSeconds);
        auto next = Clock::now();
        while (Clock::now() < end && peak - before < kGrowthLimitMB) {
            const int counted = client.unacknowledgedPackets;
            if (!netUpdate(0, false))
                ++overBudget;
            packets += client.unacknowledgedPackets - counted;
            ++frames;
            const double now = residentMB();
            peak = now > peak ? now : peak;
            next += period;
            std::this_thread::sleep_until(next);
        }
        growth = peak - before;
        flooder.Stop();
        client.Disconnect(kNetReasonLeave);
        client.ResetForTest();
        netSocketShutdown();
    }
    state.counters["frames"] = frames;
    state.counters["overBudget"] = overBudget;
    state.counters["packets"] = packets;
    state.counters["rssGrowthMB"] = growth;
}
BENCHMARK(BM_FloodOfOneByteMessages)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
