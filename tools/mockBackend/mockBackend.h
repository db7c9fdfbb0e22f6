#pragma once
// The mock backend: the loopback stand-in for the backend service, as far
// as its one-shot HTTPS side goes.
//
// HTTPS (TLS 1.2 or 1.3, with a certificate chain of the test certificate
// authority, tools/testCa) on one or more loopback ports (port 0: the
// system chooses; `Ports` tells). Each connection reads HTTP/1.1 requests
// with the loopback peers' request reader (GET, POST and PUT, a body of
// Content-Length bytes; tools/httpFileServer/httpRequest.h) and answers
// them in turn; a request the reader calls malformed gets a 400 and its
// connection is closed.
//
// Routes. A request goes by its path (the target up to '?') to a scripted
// endpoint:
//   fixed answer     the same answer every time
//   sequence         the answers in turn, the last one again and again
//   handler          a function of the test that makes the answer
// and else to the built-in endpoints:
//   "/address"       the configured connection-server host text
//                    (`addressHost`, "127.0.0.1" by default) as the body
//   "/startup"       the scripted console lines (`startupLines`), each
//                    followed by a line feed
// Anything else is a 404. A method other than GET, POST and PUT is a 405.
//
// An answer is a status line with its reason text ("HTTP/1.1 200 OK"), the
// extra headers asked for, then Content-Length and the body, or
// "Transfer-Encoding: chunked" and the body in chunks of `chunkSize` bytes
// (0: one chunk) and the last chunk.
//
// Faults, each for one path or "*" (every path), each for the next `times`
// requests of that path (-1: every one); several on one path combine:
//   status <code>     answer that status (a short text as body)
//   delay <ms>        start the answer that long after the request
//   split <n>         write the answer in writes of at most n bytes (1:
//                     single bytes)
//   closeMidBody <n>  send the head and n bytes of the body, then close
//   bodyShorter <n>   announce n bytes more than the body has, then close
//   chunkedNoEnd      chunked, without the last chunk, then close
//   noLength          neither Content-Length nor chunked, then close
//
// Capture: every request's bytes exactly as received (malformed ones too),
// with its connection, method, path and the status answered.
//
// One thread serves (`Serve` waits in poll with a timeout, never spins);
// routes, faults and lines may be set from another thread at any time
// (under the mock's lock); `Wake` may be called from any thread, also from
// a signal handler. A handler runs on the serving thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "TavoEngine/platform/tavoTlsServer.h"
#include "tools/httpFileServer/httpRequest.h"

struct SMockAnswer {
    int                                              status = 200;
    std::string                                      reason;           // empty: the usual text of the status
    std::string                                      body;
    bool                                             chunked   = false;
    size_t                                           chunkSize = 0;    // 0: the whole body in one chunk
    std::vector<std::pair<std::string, std::string>> headers;          // extra headers, in order
};

SMockAnswer mockText(const std::string& body, int status = 200);

struct SMockRequest {
    int          connection = 0;
    SHttpRequest request;
    std::string  path;    // the target up to '?'
};

using MockHandler = std::function<SMockAnswer(const SMockRequest&)>;

enum class MockFault { status, delay, split, closeMidBody, bodyShorter, chunkedNoEnd, noLength };

struct SMockFault {
    std::string path  = "*";   // with its leading '/'; "*" for every path
    MockFault   kind  = MockFault::status;
    long        value = 0;     // code, milliseconds or bytes; unused for chunkedNoEnd and noLength
    int         times = -1;    // requests it applies to; -1: every one
};

// "<kind>" and its value as the command line gives them; false for an
// unknown kind or a value out of range.
bool parseMockFault(const std::string& path, const std::string& kind, const std::string& value, SMockFault& out,
                    std::string& error);

struct SMockCapture {
    int         connection = 0;   // numbered from 1 in accept order
    std::string bytes;            // the request as received
    std::string method;
    std::string path;
    int         status = 0;       // the answer's status
};

struct SMockBackendOptions {
    std::string              certChain;                  // PEM chain (server first) and its key
    std::string              certKey;
    std::string              address = "127.0.0.1";
    std::vector<uint16_t>    ports   = {0};
    std::string              addressHost = "127.0.0.1";  // the "/address" answer
    std::vector<std::string> startupLines;               // the "/startup" answer
    SHttpLimits              limits;
    std::string              logFile;                    // captures appended as they come; empty: memory only
};

class CMockBackend {
public:
    CMockBackend();
    ~CMockBackend();
    CMockBackend(const CMockBackend&) = delete;
    CMockBackend& operator=(const CMockBackend&) = delete;

    bool Start(const SMockBackendOptions& options, std::string* error = nullptr);
    const std::vector<uint16_t>& Ports() const { return ports_; }

    // The script (any thread).
    void SetAnswer(const std::string& path, const SMockAnswer& answer);
    void SetSequence(const std::string& path, const std::vector<SMockAnswer>& answers);
    void SetHandler(const std::string& path, MockHandler handler);
    void AddFault(const SMockFault& fault);
    void ClearFaults();
    void SetStartupLines(const std::vector<std::string>& lines);
    void SetAddressHost(const std::string& host);

    // One round: waits at most `timeoutMs` (less when a delayed answer is
    // due) for the listeners and connections, then does all that is ready.
    void Serve(int timeoutMs);
    void Wake();
    void Stop();

    std::vector<SMockCapture> Captures() const;
    size_t Connections() const { return connections_.size(); }

private:
    using Clock = std::chrono::steady_clock;
    struct SConnection {
        int                  id = 0;
        CTcpConnection       socket;
        CTlsServerConnection tls;
        bool                 handshakeDone = false;
        bool                 wantWrite     = false;    // TLS waits to write (handshake, close)
        std::string          in;
        std::string          out;
        size_t               split   = 0;          // write at most this many bytes at a time (0: any)
        size_t               closeAt = SIZE_MAX;   // close once `out` has shrunk to this many bytes left
        bool                 closeAfterOut = false;
        bool                 peerDone = false;
        bool                 delayed  = false;
        Clock::time_point    due;
        std::string          pending;             // the delayed answer and how it ends
        bool                 pendingClose = false;
        size_t               pendingCut   = 0;    // bytes of `pending` left unsent (a close mid-answer)
        size_t               pendingSplit = 0;
        bool                 closing  = false;    // our close_notify is under way
        Clock::time_point    closeUntil;
    };
    struct SRoute {
        std::string              path;
        std::vector<SMockAnswer> answers;
        size_t                   next = 0;
        MockHandler              handler;
    };

    void Accept(CTcpListener& listener);
    bool Pump(SConnection& c);                 // false: drop the connection
    void HandleInput(SConnection& c);
    void Answer(SConnection& c, const SHttpRequest& request, size_t size);
    SMockAnswer Route(const SMockRequest& request);
    bool Flush(SConnection& c);                // false: drop the connection
    void Capture(const SMockCapture& capture);

    SMockBackendOptions        options_;
    CTlsServerContext          context_;
    std::vector<CTcpListener>  listeners_;
    std::vector<uint16_t>      ports_;
    std::list<SConnection>     connections_;
    int                        nextId_ = 1;
    std::unique_ptr<CSocketWake> wake_;
    mutable std::mutex         lock_;          // the script and the captures
    std::vector<SRoute>        routes_;
    std::vector<SMockFault>    faults_;
    std::vector<SMockCapture>  captures_;
    FILE*                      logFile_ = nullptr;
};

// The usual reason text of a status ("OK", "Not Found", ...; "Status" for
// one without).
const char* mockReason(int status);
