#pragma once
// What the loopback peers share: opening their log file and listening when
// they start, the wait list of their rounds, and a program serving until it
// is told to stop.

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

// The peer program's loop: prints "listening <port>" for every port,
// serves until SIGTERM or SIGINT (which wake the server through `wake`),
// then stops the server. Broken pipes are ignored.
template <class Server>
int peerServeUntilStopped(Server& server);

// --- implementation --------------------------------------------------------

namespace peer_detail {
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
