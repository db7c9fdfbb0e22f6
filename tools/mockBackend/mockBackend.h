#pragma once
// The mock backend: a loopback peer in place of the backend service, its
// one-shot HTTPS side and its persistent connection.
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
//   "/status"        the status report: counted (`StatusReports`), an
//                    empty 200
//   "/crash"         a crash report, as a PUT: its body kept
//                    (`CrashReports`), an empty 200; another method is a 405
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
//   empty             answer 200 with an empty body
//
// The persistent side: TLS listeners of their own (`ConnectionPorts`). A
// connection opens with "GET /tcp HTTP/1.0" and its empty line, then the
// line "AUTH Win32 16891 <token>"; a token that is not among `tokens`
// (empty list: every token is known) is answered "AUTHERR" and nothing
// more is read. Then lines: "HTTP <n>" followed by an HTTP/1.1 request,
// which goes through the routes and the faults above and is answered with
// the line "HTTP <n>" and the response (a request the reader calls
// malformed gets a 400; a number outside 1 to 4294967295, 0 among them,
// closes the connection unanswered); "CHAT <channel> <text>" lines are recorded and
// handed to the chat listener; other lines are ignored. Answers go in the
// order of their requests, or are held (`HoldAnswers`) and released in a
// scripted order. Pushed lines ("CON <line>", from `pushLines` after each
// accepted "AUTH" line or from `PushLine`) and raw bytes (`PushRaw`: an
// "HTTP 7" nobody asked for, a line of 100 KiB) go to every accepted
// connection. Drops: `DropConnections` closes them at once,
// `DropAfterRequests` (n) closes a connection when its n-th request
// arrives, unanswered.
//
// Capture: every request's bytes exactly as received (malformed ones too),
// with its connection, method, path and the status answered; requests of
// the persistent side also carry their number.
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
    std::string  token;   // the persistent connection's accepted "AUTH" token; empty on the one-shot side
};

using MockHandler = std::function<SMockAnswer(const SMockRequest&)>;

enum class MockFault { status, delay, split, closeMidBody, bodyShorter, chunkedNoEnd, noLength, empty };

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
    uint32_t    sequence = 0;     // the persistent side's number; 0: a one-shot request
};

struct SMockBackendOptions {
    std::string              certChain;                  // PEM chain (server first) and its key
    std::string              certKey;
    std::string              address = "127.0.0.1";
    std::vector<uint16_t>    ports   = {0};
    std::string              addressHost = "127.0.0.1";  // the "/address" answer
    std::vector<std::string> startupLines;               // the "/startup" answer
    std::vector<uint16_t>    connectionPorts = {0};      // the persistent side
    std::vector<std::string> tokens;                     // known "AUTH" tokens; empty: any
    std::vector<std::string> pushLines;                  // "CON" lines after each accepted "AUTH"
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
    const std::vector<uint16_t>& ConnectionPorts() const { return connectionPorts_; }

    // The script (any thread).
    void SetAnswer(const std::string& path, const SMockAnswer& answer);
    void SetSequence(const std::string& path, const std::vector<SMockAnswer>& answers);
    void SetHandler(const std::string& path, MockHandler handler);
    void AddFault(const SMockFault& fault);
    void ClearFaults();
    void SetStartupLines(const std::vector<std::string>& lines);
    void SetAddressHost(const std::string& host);

    // The persistent side (any thread).
    void SetTokens(const std::vector<std::string>& tokens);
    void PushLine(const std::string& line);          // "CON <line>\n"
    void PushRaw(const std::string& bytes);          // as they stand
    void DropConnections();
    void DropAfterRequests(int n);                   // 0: never
    void HoldAnswers();
    // Writes the held answers: `order` lists their indices (0: the first
    // held), empty: in the order they were held; held ones left out stay.
    void ReleaseAnswers(const std::vector<size_t>& order = {});
    size_t HeldAnswers() const;
    void SetChatListener(std::function<void(const std::string& channel, const std::string& text)> listener);
    std::vector<std::pair<std::string, std::string>> ChatLines() const;
    int  AuthAccepted() const;
    int  AuthRefused() const;

    // One round: waits at most `timeoutMs` (less when a delayed answer is
    // due) for the listeners and connections, then does all that is ready.
    void Serve(int timeoutMs);
    void Wake();
    void Stop();

    std::vector<SMockCapture> Captures() const;
    int                       StatusReports() const;
    std::vector<std::string>  CrashReports() const;
    size_t Connections() const { return connections_.size(); }

private:
    using Clock = std::chrono::steady_clock;
    enum class Phase { opening, auth, lines, refused };
    struct SConnection {
        int                  id = 0;
        bool                 persistent = false;
        Phase                phase = Phase::opening;
        std::string          token;                // accepted by its "AUTH" line
        int                  requests = 0;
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
        bool                 dropped  = false;    // closed at once, without close_notify
        Clock::time_point    closeUntil;
    };
    struct SRoute {
        std::string              path;
        std::vector<SMockAnswer> answers;
        size_t                   next = 0;
        MockHandler              handler;
    };

    struct SAnswerPlan {
        std::string text;
        bool        close = false;
        size_t      split = 0;
        long        delayMs = 0;
        int         status = 0;
    };
    struct SHeld {
        int         connection = 0;
        std::string text;
    };

    void Accept(CTcpListener& listener, bool persistent);
    SAnswerPlan Plan(int connection, const SHttpRequest& request, const std::string& bytes, uint32_t sequence,
                     const std::string& token = std::string());
    void HandlePersistent(SConnection& c);
    void TakeCommands();
    bool Pump(SConnection& c);                 // false: drop the connection
    void HandleInput(SConnection& c);
    void Answer(SConnection& c, const SHttpRequest& request, size_t size);
    SMockAnswer Route(const SMockRequest& request);
    bool StartupRoute(const SMockRequest& request, SMockAnswer& answer);
    bool Flush(SConnection& c);                // false: drop the connection
    void Capture(const SMockCapture& capture);

    SMockBackendOptions        options_;
    CTlsServerContext          context_;
    std::vector<CTcpListener>  listeners_;
    std::vector<uint16_t>      ports_;
    std::vector<CTcpListener>  connectionListeners_;
    std::vector<uint16_t>      connectionPorts_;
    std::list<SConnection>     connections_;
    int                        nextId_ = 1;
    std::unique_ptr<CSocketWake> wake_;
    mutable std::mutex         lock_;          // the script and the captures
    std::vector<SRoute>        routes_;
    std::vector<SMockFault>    faults_;
    std::vector<SMockCapture>  captures_;
    int                        statusReports_ = 0;
    std::vector<std::string>   crashReports_;
    std::vector<std::string>   pushes_;        // waiting for the serving thread
    bool                       dropNow_ = false;
    int                        dropAfter_ = 0;
    bool                       holding_ = false;
    std::vector<SHeld>         held_;
    std::vector<size_t>        releaseOrder_;
    bool                       release_ = false;
    std::function<void(const std::string&, const std::string&)> chatListener_;
    std::vector<std::pair<std::string, std::string>> chat_;
    int                        authAccepted_ = 0;
    int                        authRefused_  = 0;
    FILE*                      logFile_ = nullptr;
};

// The usual reason text of a status ("OK", "Not Found", ...; "Status" for
// one without).
const char* mockReason(int status);
