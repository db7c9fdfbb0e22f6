#pragma once
// What the loopback peers share: opening their log file and listening when
// they start, the wait list of their rounds, reading the faults they are
// told to make, and a program serving until it is told to stop.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoLoopbackSocket.h"

// Opens the log file named by `path` unless it is empty or already open
// (the file stays open across restarts of the peer). False with the reason
// when it cannot be written.
bool peerOpenLog(const std::string& path, std::FILE*& file, std::string* error);

// Listens on each of `ports` (0: any free port) of `address`, appending
// the listeners and the ports they got. False with the reason at the first
// port that cannot be listened on; the caller stops what it started.
bool peerListen(const std::string& address, const std::vector<uint16_t>& ports,
                std::vector<CTcpListener>& listeners, std::vector<uint16_t>& bound, std::string* error);

// The start of a peer's wait list for one round: its wake descriptor, then
// each listener, all for reading; the peer appends its connections.
std::vector<SSocketWait> peerWaitList(const CSocketWake& wake, const std::vector<CTcpListener>& listeners);

// A decimal number of at most 12 characters within [low, high].
bool peerParseLong(const std::string& text, long low, long high, long& out);

// `n` in lower-case hexadecimal (a chunk's size line).
std::string peerHexSize(size_t n);

// One kind of fault a peer can make: its name, and whether it takes a
// number and from what to what.
template <class Kind>
struct SPeerFaultKind {
    const char* name;
    Kind        kind;
    long        low, high;
    bool        needsValue;
};

// Reads "<path> <kind> [value]" into `out` (its path, kind and value): the
// path starts with '/' or is "*", the kind is one of `kinds` and its value,
// when it takes one, lies in the kind's range. False with the reason
// otherwise.
template <class Fault, class Kind, size_t N>
bool peerParseFault(const SPeerFaultKind<Kind> (&kinds)[N], const std::string& path, const std::string& kind,
                    const std::string& value, Fault& out, std::string& error);

// The peer program's loop: prints "listening <port>" for every port,
// serves until SIGTERM or SIGINT (which wake the server through `wake`),
// then stops the server. Broken pipes are ignored.
template <class Server>
int peerServeUntilStopped(Server& server);

// --- implementation --------------------------------------------------------

namespace peer_detail {
bool faultPathIsValid(const std::string& path, std::string& error);
void serveUntilStopped(void* server, void (*wake)(void*), void (*serve)(void*), const std::vector<uint16_t>& ports);
}

template <class Server>
int peerServeUntilStopped(Server& server) {
    peer_detail::serveUntilStopped(
        &server, [](void* s) { static_cast<Server*>(s)->Wake(); },
        [](void* s) { static_cast<Server*>(s)->Serve(1000); }, server.Ports());
    server.Stop();
    return 0;
}

template <class Fault, class Kind, size_t N>
bool peerParseFault(const SPeerFaultKind<Kind> (&kinds)[N], const std::string& path, const std::string& kind,
                    const std::string& value, Fault& out, std::string& error) {
    out = Fault();
    if (!peer_detail::faultPathIsValid(path, error)) return false;
    out.path = path;
    for (const SPeerFaultKind<Kind>& k : kinds) {
        if (kind != k.name) continue;
        out.kind = k.kind;
        if (!k.needsValue) return true;
        if (!peerParseLong(value, k.low, k.high, out.value)) {
            error = "fault " + kind + " takes a number from " + std::to_string(k.low) + " to " + std::to_string(k.high);
            return false;
        }
        return true;
    }
    error = "unknown fault: " + kind;
    return false;
}
