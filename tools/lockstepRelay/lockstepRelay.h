#pragma once
// The lockstep relay: a loopback peer in place of the game server, for
// tests and local play.
//
// Plain TCP on loopback ports (127.0.0.1 or ::1; port 0: the system
// chooses, `Ports` tells), framed as the client's connection layer frames
// its game connections: a little-endian 16-bit length, then the packet.
// What the relay does with the packets is relayCore.h; this side accepts,
// reads, cuts frames and writes.
//
// One thread serves: `Serve` waits in poll (at most its timeout, less when
// a timer of the relay is due), reads every connection that is ready (at
// most 64 KiB of each in one round, so a flood leaves the others their
// turn), hands each whole frame to the relay in arrival order, runs the
// relay's timers, and only then writes each connection's output: what one
// batch of packets produced leaves together. Output the peer does not read
// waits in the connection's buffer up to the relay's bound
// (`kRelayMaxPendingOutput`); beyond it the connection is closed. A
// listener that wakes the round with nothing to accept (the process is out
// of descriptors) rests for a moment instead of waking it again at once. The controls (`StartMatch`, `AddEvent`,
// `SendServerLine`, `SetRoomSymbol`) and the report may be used from another thread at any
// time (under the relay's lock); `Wake` ends a wait early, from any thread
// or a signal handler.
//
// Log: every connection opened and closed, joins, rejoins, drops and
// mismatches, one line each, in memory (`LogLines`) and in the log file
// when one is named.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "tools/lockstepRelay/relayCore.h"

struct SLockstepRelayOptions {
    std::string           address = "127.0.0.1";
    std::vector<uint16_t> ports   = {0};
    std::string           logFile;    // empty: memory only
    CRelayCore::Clock     clock;      // empty: the steady clock
};

class CLockstepRelay {
public:
    CLockstepRelay();
    ~CLockstepRelay();
    CLockstepRelay(const CLockstepRelay&) = delete;
    CLockstepRelay& operator=(const CLockstepRelay&) = delete;

    bool Start(const SRelayScript& script, const SLockstepRelayOptions& options, std::string* error = nullptr);
    const std::vector<uint16_t>& Ports() const { return ports_; }

    void Serve(int timeoutMs);
    void Wake();
    void Stop();

    // The controls and what the relay saw (any thread).
    void StartMatch();
    void AddEvent(const SRelayEvent& event);
    void SendServerLine(int slot, const std::string& text);
    bool SetRoomSymbol(const std::string& name, const std::string& value);
    SRelayReport             Report() const;
    std::vector<std::string> LogLines() const;
    int                      Match() const;
    int64_t                  Acknowledged() const;
    size_t                   Connections() const;

private:
    struct SSocket {
        CTcpConnection socket;
        std::string    in;
        std::string    out;
    };

    bool Accept(CTcpListener& listener);   // false: woken, but nothing could be accepted
    bool Read(int id, SSocket& s);     // false: the socket is gone
    bool Write(SSocket& s);            // false: the socket is gone

    std::unique_ptr<CRelayCore>  core_;
    std::vector<CTcpListener>    listeners_;
    std::vector<uint16_t>        ports_;
    std::map<int, SSocket>       sockets_;
    std::unique_ptr<CSocketWake> wake_;
    mutable std::mutex           lock_;
    std::FILE*                   logFile_ = nullptr;
    std::atomic<int>             due_{-1};    // the relay's next timer, milliseconds from the last round
    int64_t                      acceptRestUntil_ = 0;   // steady milliseconds
};
