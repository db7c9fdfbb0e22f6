// The lockstep relay on loopback: eight scripted clients send an input each
// tick and a command every tenth; the relay (on a thread of its own, as the
// program serves) forwards every command to the seven others. Measured:
// commands forwarded per second and the time from a command's send to its
// receipt, paced at 60 ticks a second as a match runs and unpaced (as fast
// as the clients can send). Beside them, in the same run, a plain TCP echo
// pair carries the same command frames once there and back: the two hops
// every relayed command takes, with nothing done in between.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "tests/support/relayClient.h"
#include "tools/lockstepRelay/lockstepRelay.h"

namespace {

using namespace relay_client;
using Clock = std::chrono::steady_clock;

constexpr int kClients      = 8;
constexpr int kCommandEvery = 10;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A score report (type 51, 32 bytes of record) carrying its send time.
std::string timedCommand(int slot, uint32_t tick) {
    std::string p = command(slot, 51, tick);
    const int64_t t = nowNs();
    std::memcpy(&p[6], &t, sizeof(t));
    return p;
}

int64_t sentAt(const std::string& p) {
    int64_t t = 0;
    if (p.size() >= 14) std::memcpy(&t, &p[6], sizeof(t));
    return t;
}

struct SLatencies {
    std::vector<double> us;
    void Add(int64_t sent) { us.push_back(static_cast<double>(nowNs() - sent) / 1000.0); }
    void Report(benchmark::State& state, double seconds, const char* prefix) {
        std::sort(us.begin(), us.end());
        double sum = 0;
        for (double v : us) sum += v;
        const std::string p(prefix);
        state.counters[p + "PerSecond"] = static_cast<double>(us.size()) / seconds;
        state.counters[p + "MeanUs"] = us.empty() ? 0 : sum / static_cast<double>(us.size());
        state.counters[p + "P99Us"] = us.empty() ? 0 : us[us.size() * 99 / 100];
    }
};

class CRelayRun {
public:
    CRelayRun() {
        SRelayScript script;
        for (int i = 0; i < kClients; ++i)
            script.tickets.push_back({static_cast<uint64_t>(100 + i), i, "P" + std::to_string(i), false, -1});
        script.pingMs = 0;
        script.loadLine = "loadmap maps/arena.lvl";
        relay_.Start(script, SLockstepRelayOptions());
        thread_ = std::thread([this] {
            while (!stop_.load()) relay_.Serve(10);
        });
        for (int i = 0; i < kClients; ++i) {
            clients_.emplace_back();
            clients_.back().Connect(relay_.Ports().at(0));
            clients_.back().Join(static_cast<uint64_t>(100 + i));
        }
        for (CRelayClient& c : clients_) {
            // Up to the load line; the model's record is of no use here.
            for (int n = 0; n < 200; ++n) {
                const Packets got = c.Read(10);
                if (std::any_of(got.begin(), got.end(), [](const std::string& p) { return typeOf(p) == kRelayServerText; }))
                    break;
            }
        }
    }
    ~CRelayRun() {
        stop_ = true;
        relay_.Wake();
        thread_.join();
    }

    // `ticks` ticks, each `tickNs` long at the least (0: unpaced); answers
    // the seconds it took.
    double Run(uint32_t ticks, int64_t tickNs, SLatencies& latencies) {
        const int64_t start = nowNs();
        for (uint32_t t = 1; t <= ticks; ++t) {
            for (int i = 0; i < kClients; ++i) {
                CRelayClient& c = clients_[static_cast<size_t>(i)];
                // The lockstep gate of the game: no further than 21 ahead.
                while (t > c.acknowledged + kRelayCommandLead + 1 && !c.Closed()) Drain(latencies, 1);
                c.Send(input(t, 0, c.acknowledged));
                if (t % kCommandEvery == static_cast<uint32_t>(i) % kCommandEvery)
                    c.Send(timedCommand(i, t + kRelayCommandLead + 1));
            }
            Drain(latencies, 0);
            if (tickNs > 0)
                while (nowNs() - start < static_cast<int64_t>(t) * tickNs) Drain(latencies, 1);
        }
        // The last commands on their way.
        for (int n = 0; n < 20; ++n) Drain(latencies, 2);
        return static_cast<double>(nowNs() - start) / 1e9;
    }

private:
    using Packets = std::vector<std::string>;
    // Waits at most `waitMs` for any client to have something, then reads
    // every client.
    void Drain(SLatencies& latencies, int waitMs) {
        std::vector<SSocketWait> waits(clients_.size());
        for (size_t i = 0; i < clients_.size(); ++i) {
            waits[i].fd = clients_[i].Fd();
            waits[i].wantRead = true;
        }
        socketWait(waits.data(), waits.size(), waitMs);
        for (CRelayClient& c : clients_) {
            for (const std::string& p : c.Read(0)) {
                if (typeOf(p) == kRelayCommand) latencies.Add(sentAt(p));
            }
            c.delivered.clear();
            c.record.clear();
        }
    }

    CLockstepRelay           relay_;
    std::atomic<bool>        stop_{false};
    std::thread              thread_;
    std::deque<CRelayClient> clients_;
};

void BM_RelayPacedAt60(benchmark::State& state) {
    for (auto _ : state) {
        CRelayRun run;
        SLatencies latencies;
        const double seconds = run.Run(static_cast<uint32_t>(state.range(0)), 1000000000 / 60, latencies);
        latencies.Report(state, seconds, "forwarded");
    }
}
BENCHMARK(BM_RelayPacedAt60)->Arg(180)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RelayUnpaced(benchmark::State& state) {
    for (auto _ : state) {
        CRelayRun run;
        SLatencies latencies;
        const double seconds = run.Run(static_cast<uint32_t>(state.range(0)), 0, latencies);
        latencies.Report(state, seconds, "forwarded");
    }
}
BENCHMARK(BM_RelayUnpaced)->Arg(6000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same command frames over a plain TCP echo: there and back, one at a
// time, as many as the unpaced relay run forwards.
void BM_TcpEchoPair(benchmark::State& state) {
    for (auto _ : state) {
        CTcpListener listener;
        listener.Listen("127.0.0.1", 0);
        std::atomic<bool> stop{false};
        std::thread echo([&] {
            CTcpConnection peer;
            while (!stop.load() && !listener.Accept(peer)) {
                SSocketWait w;
                w.fd = listener.fd();
                w.wantRead = true;
                socketWait(&w, 1, 10);
            }
            char buffer[4096];
            while (!stop.load()) {
                SSocketWait w;
                w.fd = peer.fd();
                w.wantRead = true;
                socketWait(&w, 1, 10);
                size_t got = 0;
                const SocketIo r = peer.Read(buffer, sizeof(buffer), got);
                if (r == SocketIo::ok) {
                    size_t at = 0;
                    while (at < got) {
                        size_t moved = 0;
                        if (peer.Write(buffer + at, got - at, moved) == SocketIo::ok) at += moved;
                    }
                } else if (r != SocketIo::wouldBlock) {
                    break;
                }
            }
        });
        CRelayClient client;
        client.Connect(listener.Port());
        SLatencies latencies;
        const int64_t start = nowNs();
        const int messages = static_cast<int>(state.range(0));
        for (int i = 0; i < messages; ++i) {
            client.SendRaw(framed(timedCommand(0, static_cast<uint32_t>(i))));
            for (int n = 0; n < 1000; ++n) {
                const std::vector<std::string> got = client.Read(10);
                for (const std::string& p : got) latencies.Add(sentAt(p));
                if (!got.empty()) break;
            }
        }
        latencies.Report(state, static_cast<double>(nowNs() - start) / 1e9, "echoed");
        stop = true;
        client.Drop();
        echo.join();
    }
}
BENCHMARK(BM_TcpEchoPair)->Arg(20000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
