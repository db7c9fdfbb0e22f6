#pragma once
// The plain HTTP file server peer: a loopback peer in place of the version
// service, the patch servers and the servers' ping pages.
//
// HTTP/1.1 over plain TCP on one or more loopback ports (port 0: the system
// chooses; `Ports` tells). Requests on one connection are answered in turn
// (keep-alive unless the client asks to close, or speaks HTTP/1.0):
//   GET <path>      the file of that path below the served folder, with
//                   Content-Length (or chunked when a fault asks); 404 when
//                   there is no such regular file; 403 for a path that
//                   would leave the folder (httpRequest.h)
//   POST /ping      the form field "time" (a decimal number, optional '-',
//                   at most 19 digits) echoed: the body is the number and a
//                   line end; 400 without such a field
//   anything else   405
// A request the reader calls malformed gets a 400 and its connection is
// closed, with a log line; other connections go on untouched.
//
// Faults, each for one decoded path ("/version.txt") or "*" for every path,
// several on one path combine:
//   status <code>       answer that status, a short text as body
//   delay <ms>          start the answer that long after the request
//   closeAfter <n>      close the connection after n bytes of the answer
//                       (head included)
//   chunked             the body in chunks (`chunkSize` bytes each)
//   bodyLonger <n>      n bytes more than Content-Length announces, then close
//   bodyShorter <n>     n bytes fewer than announced, then close
//   chunkedNoEnd        chunked without the last chunk, then close
//
// The log holds every request's bytes as received, and a line for every
// event (a malformed request, a refused path, a connection lost). With a log
// file it is also appended there as it grows, one entry at a time:
//   "request <connection> <status> <length>\n" + the bytes + "\n"
//   "event <connection> <text>\n"
//
// One thread serves (`Serve` waits in poll with a timeout, never spins);
// `Wake` and `Log` may be called from any thread, `Wake` also from a
// signal handler.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoLoopbackSocket.h"
#include "tools/httpFileServer/httpRequest.h"

enum class HttpFault { status, delay, closeAfter, chunked, bodyLonger, bodyShorter, chunkedNoEnd };

struct SHttpFault {
    std::string path;          // decoded, with its leading '/'; "*" for every path
    HttpFault   kind  = HttpFault::status;
    long        value = 0;     // the code, milliseconds or byte count; unused for the chunked kinds
};

// "<kind>" and its value as the command line gives them; false for an
// unknown kind or a value out of range.
bool parseHttpFault(const std::string& path, const std::string& kind, const std::string& value, SHttpFault& out,
                    std::string& error);

struct SFileServerOptions {
    std::string             folder;                  // the files served
    std::string             address   = "127.0.0.1";
    std::vector<uint16_t>   ports     = {0};
    std::vector<SHttpFault> faults;
    size_t                  chunkSize = 4096;
    std::string             logFile;                 // empty: the log is kept in memory only
    SHttpLimits             limits;
};

struct SPeerLogEntry {
    bool        request    = false;   // false: an event line
    int         connection = 0;       // numbered from 1 in accept order
    int         status     = 0;       // the answer's status (requests)
    std::string bytes;                // the request as received (requests)
    std::string text;                 // the event (events)
};

class CHttpFileServer {
public:
    CHttpFileServer();
    ~CHttpFileServer();
    CHttpFileServer(const CHttpFileServer&) = delete;
    CHttpFileServer& operator=(const CHttpFileServer&) = delete;

    bool Start(const SFileServerOptions& options, std::string* error = nullptr);
    const std::vector<uint16_t>& Ports() const { return ports_; }

    // One round: waits at most `timeoutMs` (less when a delayed answer is
    // due) for the listeners and connections, then does all that is ready.
    void   Serve(int timeoutMs);
    void   Wake();                        // ends the current wait early
    void   Stop();                        // closes the listeners and every connection

    std::vector<SPeerLogEntry> Log() const;
    size_t Connections() const { return connections_.size(); }

private:
    using Clock = std::chrono::steady_clock;
    struct SConnection {
        int            id = 0;
        CTcpConnection socket;
        std::string    in;
        std::string    out;
        size_t         sent        = 0;        // bytes of answers written so far
        size_t         closeAt     = SIZE_MAX; // close once `sent` reaches it
        bool           closeAfterOut = false;  // close once `out` is written
        bool           peerDone    = false;    // the client closed its end
        bool           delayed     = false;
        Clock::time_point due;
        std::string    pending;                // the delayed answer
        bool           pendingClose = false;
        size_t         pendingCloseAt = SIZE_MAX;
        // Closing: the answer is out and our end shut; what the client still
        // sends is read and dropped for a moment, so that closing does not
        // reset the connection before the client has read the answer.
        bool           draining    = false;
        Clock::time_point drainUntil;
    };

    void Accept(CTcpListener& listener);
    // Answers the whole requests waiting in `in`; false when the connection
    // is to be dropped at once.
    bool HandleInput(SConnection& c);
    void Answer(SConnection& c, const SHttpRequest& request);
    bool Flush(SConnection& c);            // false: drop the connection
    void AddRequest(int connection, int status, std::string bytes);
    void AddEvent(int connection, const std::string& text);
    void Append(const SPeerLogEntry& entry);

    SFileServerOptions         options_;
    std::vector<CTcpListener>  listeners_;
    std::vector<uint16_t>      ports_;
    std::list<SConnection>     connections_;
    int                        nextId_ = 1;
    std::unique_ptr<CSocketWake> wake_;
    mutable std::mutex         logLock_;
    std::vector<SPeerLogEntry> log_;
    FILE*                      logFile_ = nullptr;
};

// The log file's text, read back into entries; false when it is cut or
// malformed (the entries up to there are kept).
bool parsePeerLog(const std::string& text, std::vector<SPeerLogEntry>& out);
