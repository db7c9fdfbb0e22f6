#pragma once
// The embedded HTTP server: civetweb, on the loopback interface only.
//
// The browser log-in (game/online/browserLogin.h) runs a tiny web server
// that the player's browser talks to. This is its platform side: starting
// and stopping civetweb, the ports it is bound to, and writing an answer.
// Everything above it sees a request as its method, its decoded path and
// its raw query, and answers through `httpServerWrite`.
//
//   httpServerStart       starts a server on the listening ports given
//                         (civetweb's "listening_ports" form; only
//                         "127.0.0.1:<port>" and "[::1]:<port>" entries are
//                         accepted, so nothing listens beyond the machine)
//                         with that many worker threads; null when it
//                         cannot start
//   httpServerStop        stops it: no handler runs any more once it returns
//   httpServerBoundPorts  the ports the server's listening sockets are bound
//                         to, in host order, at most `maximum`; -1 when one
//                         cannot be told (a port reported as 0)
//   httpServerWrite       writes bytes of the answer to the request's
//                         connection; false when the connection is gone
//   loopbackFreePort      a port free on 127.0.0.1 at this moment (0 when
//                         none can be found): for a server that must be
//                         given its port
//
// Threads: the handler runs on the server's worker threads, never on the
// thread that started the server. It must answer whole (status line,
// headers, body) and return true, or write nothing and return false, when
// the server answers by itself (a 404: no document folder is served).
// Start and stop belong to one thread.

#include <cstddef>
#include <cstdint>

struct SHttpServerRequest {
    const char* method = "";   // "GET", ...
    const char* path   = "";   // decoded, without the query
    const char* query  = "";   // as received, without its '?'; "" when none
};

struct CHttpServer;
struct CHttpServerConnection;

using HttpServerHandler = bool (*)(CHttpServerConnection* connection, const SHttpServerRequest& request,
                                   void* user);

CHttpServer* httpServerStart(const char* listeningPorts, int threads, HttpServerHandler handler, void* user);
void         httpServerStop(CHttpServer* server);          // null: nothing
int          httpServerBoundPorts(const CHttpServer* server, uint16_t* ports, int maximum);
bool         httpServerWrite(CHttpServerConnection* connection, const void* bytes, size_t length);
uint16_t     loopbackFreePort();
