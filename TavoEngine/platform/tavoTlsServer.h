#pragma once
// The server side of TLS, over OpenSSL 3, for the loopback peers and the
// tests (the client itself opens no listener and never uses this).
//
// `CTlsServerContext` holds what every connection of one server shares: the
// certificate chain and the private key, read from PEM files. `Load` checks
// both files and that the key belongs to the chain's first certificate; a
// missing, unreadable, empty or damaged file, a key protected by a pass
// phrase (never asked for on the terminal) or a key of another certificate
// gives false and a message naming the file, and the context stays
// unloaded. TLS 1.2 and 1.3 are offered.
//
// `CTlsServerConnection` runs TLS over one socket that the owner has
// already accepted (a connected stream socket in non-blocking mode, given
// by its file descriptor). The owner keeps the socket: it polls it, and it
// closes it after the connection is done with it (destroying the wrapper
// never closes the descriptor). Every call returns at once:
//   Done       the step is complete (`Read`/`Write` moved `*bytes` > 0 bytes)
//   WantRead   call again when the socket is readable
//   WantWrite  call again when the socket is writable
//   Closed     the peer closed TLS cleanly (its close_notify arrived)
//   Failed     a fatal error; `LastError` says what, the connection is dead
// `Read` and `Write` also finish the handshake when it is not done yet; a
// zero-sized one does nothing and answers Done.
// After `Write` answered WantRead/WantWrite, the next `Write` must offer at
// least the bytes not yet taken (the same data, maybe more behind it).
// Decrypted bytes may wait inside TLS where `poll` does not see them:
// `Pending` counts them, so an owner reads until WantRead before polling.
// Writes never raise SIGPIPE: a peer that went away gives Failed.
// `Shutdown` sends this side's close_notify: WantWrite until it is out,
// then WantRead until the peer's arrives (the owner may as well close the
// socket then), Done when both are through.
//
// A context and its connections belong to one thread at a time. A
// connection keeps what it needs of its context, so the context may go
// first.

#include <cstddef>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

enum class TlsStatus { Done, WantRead, WantWrite, Closed, Failed };

const char* tlsStatusName(TlsStatus status);   // "done", "want read", ...
// OpenSSL's error queue of this thread as one line ("" when empty), emptied.
std::string tlsTakeErrors();

class CTlsServerContext {
public:
    CTlsServerContext() = default;
    ~CTlsServerContext();
    CTlsServerContext(const CTlsServerContext&) = delete;
    CTlsServerContext& operator=(const CTlsServerContext&) = delete;

    // The chain file holds the server's certificate first, then any
    // intermediates; the key file its private key (PEM, no pass phrase).
    bool               Load(const std::string& chainFile, const std::string& keyFile);
    bool               IsLoaded() const      { return ctx_ != nullptr; }
    const std::string& LastError() const     { return error_; }

private:
    friend class CTlsServerConnection;
    ssl_ctx_st* ctx_ = nullptr;
    std::string error_;
};

class CTlsServerConnection {
public:
    CTlsServerConnection() = default;
    ~CTlsServerConnection();
    CTlsServerConnection(const CTlsServerConnection&) = delete;
    CTlsServerConnection& operator=(const CTlsServerConnection&) = delete;

    // False (with a message) when the context is not loaded, the
    // descriptor is negative or TLS cannot be set up; no I/O happens here.
    bool               Attach(const CTlsServerContext& context, int fd);

    TlsStatus          Handshake();
    TlsStatus          Read(void* buffer, size_t capacity, size_t* bytes);
    TlsStatus          Write(const void* data, size_t size, size_t* bytes);
    TlsStatus          Shutdown();

    int                Fd() const            { return fd_; }
    bool               HandshakeDone() const;
    size_t             Pending() const;      // decrypted bytes ready to read
    std::string        Protocol() const;     // "TLSv1.2", "TLSv1.3"; "" before the handshake
    const std::string& LastError() const     { return error_; }

private:
    bool               Usable();
    TlsStatus          Finish(int result, const char* step);

    ssl_st*     ssl_    = nullptr;
    int         fd_     = -1;
    bool        failed_ = false;
    std::string error_;
};
