#pragma once
// The listening side of the socket layer: TCP on the loopback address only.
//
// The loopback peers (in place of the servers the client talks to) and
// the tests that drive them are the only users; the client itself opens no
// listener. A listener binds 127.0.0.1 or ::1 and nothing else: any other
// address, a host name included, is refused. Port 0 lets the system choose;
// `Port` answers the port really bound, so no test needs a fixed port. A
// port is never shared with another listener, but one a stopped peer used
// can be listened on again at once (its closed connections do not hold it).
//
// Everything is non-blocking: `Accept`, `Read` and `Write` answer at once,
// and an owner either polls them from its own thread or waits for the next
// event with `socketWait` (poll with a timeout). A `CSocketWake` lets
// another thread, or a signal handler, end such a wait early.
//
// An accepted connection owns its descriptor and closes it when it goes.
// `fd` hands the descriptor to code that sits on the connection (a TLS
// channel reads and writes it itself); `Release` gives up ownership.
//
// `tcpConnectLoopback` is the plain client end the peers' tests use: it
// connects to a loopback port, waiting at most the time given, and answers a
// non-blocking connection like an accepted one.
//
// Descriptors are opened close-on-exec, so a started program inherits none;
// writes never raise SIGPIPE. Each object belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>

enum class SocketIo {
    ok,          // bytes moved (the count is above 0)
    wouldBlock,  // nothing now; wait for the descriptor
    closed,      // the peer closed its end (read), or the connection is gone
    failed,      // any other error; the connection is of no further use
};

class CTcpConnection {
public:
    CTcpConnection() = default;
    explicit CTcpConnection(int fd) : fd_(fd) {}
    ~CTcpConnection();
    CTcpConnection(CTcpConnection&& other) noexcept;
    CTcpConnection& operator=(CTcpConnection&& other) noexcept;
    CTcpConnection(const CTcpConnection&) = delete;
    CTcpConnection& operator=(const CTcpConnection&) = delete;

    int      fd() const { return fd_; }          // -1 when closed
    bool     IsOpen() const { return fd_ >= 0; }

    // At most `capacity` bytes into `buffer`; `moved` is set to the count.
    SocketIo Read(void* buffer, size_t capacity, size_t& moved);
    // At most `size` bytes; `moved` may be less than `size` (the rest waits).
    SocketIo Write(const void* data, size_t size, size_t& moved);
    // No more writes: the peer reads end-of-file once it has the rest.
    void     ShutdownWrite();
    void     Close();
    int      Release();                          // the descriptor, no longer owned (-1 when none)

private:
    int fd_ = -1;
};

class CTcpListener {
public:
    CTcpListener() = default;
    ~CTcpListener();
    CTcpListener(CTcpListener&& other) noexcept;
    CTcpListener& operator=(CTcpListener&& other) noexcept;
    CTcpListener(const CTcpListener&) = delete;
    CTcpListener& operator=(const CTcpListener&) = delete;

    // "127.0.0.1" or "::1"; false (with a reason in `error`) for any other
    // address, a port in use, or a failing system call.
    bool     Listen(const char* address, uint16_t port, std::string* error = nullptr);
    // A waiting connection, non-blocking; false when none waits (or on error).
    bool     Accept(CTcpConnection& out);
    void     Close();

    bool     IsOpen() const { return fd_ >= 0; }
    int      fd() const { return fd_; }
    uint16_t Port() const { return port_; }      // the port bound; 0 when closed

private:
    int      fd_   = -1;
    uint16_t port_ = 0;
};

// True for exactly "127.0.0.1" and "::1".
bool isLoopbackAddress(const char* address);

// One descriptor to wait on: ask with wantRead / wantWrite, read the answer
// in the other fields. A descriptor below 0 is skipped.
struct SSocketWait {
    int  fd        = -1;
    bool wantRead  = false;
    bool wantWrite = false;
    bool readable  = false;
    bool writable  = false;
    bool hangup    = false;  // closed or in error: a read tells which
};

// Waits until one of the descriptors is ready or `timeoutMs` passes (-1:
// no limit; 0: just look). Answers the number of ready entries, 0 on
// timeout or when a signal broke the wait, -1 on error.
int socketWait(SSocketWait* entries, size_t count, int timeoutMs);

// Connects to a loopback listener. False when the address is not loopback,
// nobody listens or the connection did not complete within `timeoutMs`.
bool tcpConnectLoopback(const char* address, uint16_t port, CTcpConnection& out, int timeoutMs = 5000);

// A descriptor that becomes readable once `Signal` was called, until
// `Clear`. `Signal` may be called from any thread and from a signal handler.
class CSocketWake {
public:
    CSocketWake();
    ~CSocketWake();
    CSocketWake(const CSocketWake&) = delete;
    CSocketWake& operator=(const CSocketWake&) = delete;

    int  fd() const { return fd_; }              // wait on it for reading
    void Signal();
    void Clear();

private:
    int fd_ = -1;
};
