// Small framed game packets over loopback: through the connection layer,
// batched by hold as the game connection sends them, against the same bytes
// written to a plain blocking TCP socket.
//
// Each iteration is one frame's worth of game traffic: 64 packets of 24
// payload bytes (26 on the wire with their length prefix).
//   BM_LayerHeldPackets      netSocketNewMessage + netSocketPost with hold
//                            on, hold off (one send of the batch), one
//                            netSocketPoll
//   BM_BlockingSendPerPacket one blocking send() per packet (no batching)
//   BM_BlockingSendBatched   the batch built in a buffer, one blocking send()
// In every case a reader thread in this process drains the other end of the
// loopback connection, and the timing ends only once it has read every
// byte, so the figures compare delivered bytes. The layer's overhead is the
// first figure against the last; the second shows what batching saves.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "TavoEngine/net/tavoNetSocket.h"

namespace {

constexpr int      kPacketsPerFrame = 64;
constexpr uint16_t kPayloadBytes    = 24;
constexpr size_t   kWireBytes       = kPayloadBytes + 2;

// A loopback listener whose thread reads one connection to its end.
class CSink {
public:
    CSink() {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&where), sizeof where);
        listen(listen_, 4);
        socklen_t length = sizeof where;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&where), &length);
        port_ = ntohs(where.sin_port);
        thread_ = std::thread([this] {
            const int fd = accept(listen_, nullptr, nullptr);
            std::vector<char> buffer(1 << 18);
            for (;;) {
                const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
                if (n <= 0) break;
                bytes_ += static_cast<uint64_t>(n);
            }
            close(fd);
        });
    }
    ~CSink() {
        thread_.join();
        close(listen_);
    }
    uint16_t Port() const { return port_; }
    uint64_t Bytes() const { return bytes_.load(); }
    void WaitFor(uint64_t total) const {
        while (bytes_.load() < total) std::this_thread::yield();
    }

private:
    int                   listen_ = -1;
    uint16_t              port_ = 0;
    std::thread           thread_;
    std::atomic<uint64_t> bytes_{0};
};

void fillPacket(uint8_t* payload, uint32_t n) {
    payload[0] = 18;   // a player command message
    for (uint16_t i = 1; i < kPayloadBytes; ++i) payload[i] = static_cast<uint8_t>(n + i);
}

void BM_LayerHeldPackets(benchmark::State& state) {
    netSocketInit(4, 0, nullptr, nullptr, nullptr);
    uint64_t expected = 0;
    {
        CSink sink;
        const uint16_t id = netSocketConnect(0x7F000001u, sink.Port(), false, false);
        // Connected once a post goes out.
        NetMessage* first = netSocketNewMessage(id, kPayloadBytes);
        fillPacket(first->data, 0);
        netSocketPost(first);
        expected += kWireBytes;
        while (netSocketUnsentBytes(id) > 0) netSocketPoll();
        uint32_t n = 0;
        for (auto _ : state) {
            netSocketSetHold(id, true);
            for (int i = 0; i < kPacketsPerFrame; ++i) {
                NetMessage* m = netSocketNewMessage(id, kPayloadBytes);
                fillPacket(m->data, ++n);
                netSocketPost(m);
            }
            netSocketSetHold(id, false);
            if (NetMessage* e = netSocketPoll()) netSocketFree(e);
            expected += kPacketsPerFrame * kWireBytes;
        }
        while (netSocketUnsentBytes(id) > 0) netSocketPoll();
        sink.WaitFor(expected);
        netSocketClose(id, true);
        netSocketPoll();
    }
    netSocketShutdown();
    state.SetItemsProcessed(state.iterations() * kPacketsPerFrame);
    state.SetBytesProcessed(state.iterations() * kPacketsPerFrame * static_cast<int64_t>(kWireBytes));
}
BENCHMARK(BM_LayerHeldPackets)->UseRealTime();

int blockingConnect(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where);
    return fd;
}

void sendAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

void runBlocking(benchmark::State& state, bool batched) {
    uint64_t expected = 0;
    {
        CSink sink;
        const int fd = blockingConnect(sink.Port());
        uint8_t batch[kPacketsPerFrame * kWireBytes];
        uint32_t n = 0;
        for (auto _ : state) {
            for (int i = 0; i < kPacketsPerFrame; ++i) {
                uint8_t* wire = batch + i * kWireBytes;
                wire[0] = kPayloadBytes;
                wire[1] = 0;
                fillPacket(wire + 2, ++n);
                if (!batched) sendAll(fd, wire, kWireBytes);
            }
            if (batched) sendAll(fd, batch, sizeof batch);
            expected += sizeof batch;
        }
        sink.WaitFor(expected);
        close(fd);
    }
    state.SetItemsProcessed(state.iterations() * kPacketsPerFrame);
    state.SetBytesProcessed(state.iterations() * kPacketsPerFrame * static_cast<int64_t>(kWireBytes));
}

void BM_BlockingSendPerPacket(benchmark::State& state) { runBlocking(state, false); }
void BM_BlockingSendBatched(benchmark::State& state) { runBlocking(state, true); }
BENCHMARK(BM_BlockingSendPerPacket)->UseRealTime();
BENCHMARK(BM_BlockingSendBatched)->UseRealTime();

}  // namespace
