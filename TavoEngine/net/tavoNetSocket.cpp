#include "TavoEngine/net/tavoNetSocket.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/net/tavoNetRing.h"
#include "TavoEngine/platform/tavoNetOs.h"

namespace {

// ---------------------------------------------------------------------------
// Blocks. Every message, event and backlog is one block: this header, then
// (outgoing messages only) two bytes ahead of the payload, then the payload.

enum class BlockKind : uint8_t {
    outgoing,   // from netSocketNewMessage; the two bytes ahead of the payload hold the control byte
    event,      // made by the layer for the caller
    release,    // internal: the slot of `id` may be reused
    backlog,    // internal: held bytes the kernel did not take, already on-the-wire form
};

constexpr uint8_t kControlData  = 0;
constexpr uint8_t kControlClose = 1;

struct NetBlock {
    NetMessage message;        // first: a NetMessage* is its block
    NetBlock*  next;
    uint32_t   sent;           // wire bytes already sent
    uint32_t   wireLength;     // backlog blocks: their byte count
    BlockKind  kind;
    bool       counted;        // an event counted in its connection's waiting messages
    bool       encoded;        // the length prefix is written (the control byte was read)
    uint8_t    control;        // outgoing: the control byte, kept once encoded
};

NetBlock* blockOf(NetMessage* message) {
    return reinterpret_cast<NetBlock*>(message);
}

struct BlockList {
    NetBlock* head = nullptr;
    NetBlock* tail = nullptr;

    void PushBack(NetBlock* b) {
        b->next = nullptr;
        if (tail) tail->next = b;
        else head = b;
        tail = b;
    }
    void PushFront(NetBlock* b) {
        b->next = head;
        head = b;
        if (!tail) tail = b;
    }
    NetBlock* PopFront() {
        NetBlock* b = head;
        if (b) {
            head = b->next;
            if (!head) tail = nullptr;
            b->next = nullptr;
        }
        return b;
    }
};

// ---------------------------------------------------------------------------
// The pool.

struct NetSocket {
    int64_t   connectDeadline = 0;   // perfTicks
    int       fd              = -1;
    uint16_t  id              = 0;
    CNetRing  ring;
    CNetWaiting waiting;             // cut, not yet taken by the caller
    BlockList sendQueue;
    uint64_t  queued          = 0;   // wire bytes of the send queue's blocks
    SSL*      tls             = nullptr;
    int32_t   pendingLength   = -1;
    uint8_t   raw             = 0;
    uint8_t   connecting      = 0;
    uint8_t   handshaking     = 0;
    uint8_t   hold            = 0;
    uint8_t*  holdBuffer      = nullptr;
    uint32_t  held            = 0;
    // Beyond the connection itself:
    bool      taken           = false;   // between connect and the release
    bool      closedByOwner   = false;   // netSocketClose was called
    bool      releaseQueued   = false;
    bool      tlsUsable       = false;   // the handshake finished; a close_notify may be sent
};

void* defaultAlloc(void* previous, size_t size) {
    return std::realloc(previous, size);
}

void defaultFree(void* block) {
    std::free(block);
}

struct NetContext {
    bool         initialised = false;
    NetAllocHook alloc       = defaultAlloc;
    NetFreeHook  release     = defaultFree;
    NetSocket*   sockets     = nullptr;
    uint16_t*    stack       = nullptr;   // ids in use first, then free ids
    uint16_t*    position    = nullptr;   // every id's place on the stack
    uint16_t     capacity    = 0;
    uint16_t     inUse       = 0;
    SSL_CTX*     tlsContext  = nullptr;
    // TLS is set up at the first TLS connection, not at start-up: OpenSSL's
    // set-up, the context and the system's trust store (whose bundle is a
    // large part of start-up to parse) are never needed by offline play.
    bool         tlsPending  = false;
    bool         tlsRootsGiven = false;
    std::vector<std::string> tlsRoots;   // the PEM texts given to netSocketInit
    bool         systemRootsPending = false;
    BlockList    events;
    // OpenSSL's memory functions before ours (when ours went in).
    bool                        sslHooked = false;
    CRYPTO_malloc_fn            sslPreviousMalloc  = nullptr;
    CRYPTO_realloc_fn           sslPreviousRealloc = nullptr;
    CRYPTO_free_fn              sslPreviousFree    = nullptr;
};

NetContext g_net;

// The hooks OpenSSL was given. Set once, when OpenSSL took them, and kept
// for the life of the process: OpenSSL frees its blocks through the same
// functions that made them, also after the layer has shut down.
NetAllocHook g_sslAlloc = nullptr;
NetFreeHook  g_sslFree  = nullptr;

void* sslMalloc(size_t size, const char*, int) {
    return g_sslAlloc(nullptr, size == 0 ? 1 : size);
}
void* sslRealloc(void* block, size_t size, const char*, int) {
    return g_sslAlloc(block, size == 0 ? 1 : size);
}
void sslFree(void* block, const char*, int) {
    if (block) g_sslFree(block);
}

void* netAlloc(size_t size) {
    return g_net.alloc(nullptr, size);
}

void netRelease(void* block) {
    if (block) g_net.release(block);
}

NetBlock* newBlock(BlockKind kind, uint16_t id, size_t payload, size_t ahead) {
    void* memory = netAlloc(sizeof(NetBlock) + ahead + (payload == 0 ? 1 : payload));
    if (!memory)
        return nullptr;
    NetBlock* b = new (memory) NetBlock();
    uint8_t* bytes = reinterpret_cast<uint8_t*>(b + 1);
    b->message.data = bytes + ahead;
    b->message.length = static_cast<uint16_t>(payload);
    b->message.id = id;
    b->next = nullptr;
    b->sent = 0;
    b->wireLength = 0;
    b->kind = kind;
    b->counted = false;
    b->encoded = false;
    b->control = kControlData;
    if (ahead)
        std::memset(bytes, 0, ahead);
    return b;
}

void freeBlock(NetBlock* b) {
    if (!b)
        return;
    b->~NetBlock();
    netRelease(b);
}

void freeList(BlockList& list) {
    while (NetBlock* b = list.PopFront())
        freeBlock(b);
}

void queueEvent(uint16_t id, const uint8_t* bytes, uint16_t length) {
    NetBlock* b = newBlock(BlockKind::event, id, length, 0);
    if (!b) {
        std::fprintf(stderr, "net: out of memory for an event of connection %u\n", id);
        return;
    }
    std::memcpy(b->message.data, bytes, length);
    g_net.events.PushBack(b);
}

bool validId(uint16_t id) {
    return g_net.initialised && id < g_net.capacity && g_net.sockets[id].taken;
}

// ---------------------------------------------------------------------------
// TLS over the platform's socket calls: a BIO of our own, so OpenSSL makes
// no system call itself and never raises SIGPIPE.

int socketBioWrite(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    if (size <= 0)
        return 0;
    size_t moved = 0;
    const NetOsResult r = netOsSend(static_cast<int>(BIO_get_fd(bio, nullptr)), data, static_cast<size_t>(size), moved);
    if (r == NetOsResult::ok)
        return static_cast<int>(moved);
    if (r == NetOsResult::wouldBlock)
        BIO_set_retry_write(bio);
    return -1;
}

int socketBioRead(BIO* bio, char* out, int size) {
    BIO_clear_retry_flags(bio);
    if (size <= 0)
        return 0;
    size_t moved = 0;
    const NetOsResult r = netOsReceive(static_cast<int>(BIO_get_fd(bio, nullptr)), out, static_cast<size_t>(size), moved);
    if (r == NetOsResult::ok)
        return static_cast<int>(moved);
    if (r == NetOsResult::closed)
        return 0;
    if (r == NetOsResult::wouldBlock)
        BIO_set_retry_read(bio);
    return -1;
}

int socketBioPuts(BIO* bio, const char* text) {
    return socketBioWrite(bio, text, static_cast<int>(std::strlen(text)));
}

long socketBioCtrl(BIO* bio, int cmd, long number, void* ptr) {
    switch (cmd) {
    case BIO_C_SET_FD:
        BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(ptr ? *static_cast<int*>(ptr) : -1)));
        (void)number;
        BIO_set_init(bio, 1);
        return 1;
    case BIO_C_GET_FD: {
        const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
        if (ptr) *static_cast<int*>(ptr) = fd;
        return fd;
    }
    case BIO_CTRL_FLUSH: return 1;
    default:             return 0;
    }
}

int socketBioCreate(BIO* bio) {
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
    BIO_set_init(bio, 0);
    return 1;
}

int socketBioDestroy(BIO* bio) {
    BIO_set_data(bio, nullptr);
    return 1;
}

const BIO_METHOD* socketBioMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                                     "tavo connection socket");
        if (m) {
            BIO_meth_set_write(m, socketBioWrite);
            BIO_meth_set_read(m, socketBioRead);
            BIO_meth_set_puts(m, socketBioPuts);
            BIO_meth_set_ctrl(m, socketBioCtrl);
            BIO_meth_set_create(m, socketBioCreate);
            BIO_meth_set_destroy(m, socketBioDestroy);
        }
        return m;
    }();
    return method;
}

void printTlsErrors(uint16_t id, const char* step) {
    std::fprintf(stderr, "net: connection %u: TLS %s failed\n", id, step);
    ERR_print_errors_fp(stderr);
}

// Four dotted decimal numbers up to 255 and nothing else.
bool parseDottedAddress(const char* text, uint32_t& address) {
    if (!text)
        return false;
    uint32_t value = 0;
    int fields = 0;
    const char* at = text;
    for (;;) {
        int digits = 0;
        uint32_t number = 0;
        while (*at >= '0' && *at <= '9') {
            number = number * 10 + static_cast<uint32_t>(*at - '0');
            if (++digits > 3)
                return false;
            ++at;
        }
        if (digits == 0 || number > 255)
            return false;
        value = (value << 8) | number;
        ++fields;
        if (fields == 4)
            break;
        if (*at != '.')
            return false;
        ++at;
    }
    if (*at != '\0')
        return false;
    address = value;
    return true;
}

std::string dottedText(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 255u, (address >> 16) & 255u,
                  (address >> 8) & 255u, address & 255u);
    return text;
}

SSL_CTX* makeTlsContext(const char* const* trustedRoots);

// The client context, made at the first call; null when it cannot be.
SSL_CTX* tlsContext() {
    if (g_net.tlsPending) {
        g_net.tlsPending = false;
        std::vector<const char*> list;
        for (const std::string& text : g_net.tlsRoots)
            list.push_back(text.c_str());
        list.push_back(nullptr);
        OPENSSL_init_ssl(0, nullptr);
        g_net.tlsContext = makeTlsContext(g_net.tlsRootsGiven ? list.data() : nullptr);
        g_net.tlsRoots.clear();
    }
    return g_net.tlsContext;
}

// A TLS channel on the slot's socket that checks `host` (or the address).
bool startTls(NetSocket& s, uint32_t address, const char* host) {
    if (!tlsContext() || !socketBioMethod())
        return false;
    if (g_net.systemRootsPending) {
        g_net.systemRootsPending = false;
        if (SSL_CTX_set_default_verify_paths(g_net.tlsContext) != 1)
            printTlsErrors(kNetLocalId, "system trust store");
    }
    SSL* ssl = SSL_new(g_net.tlsContext);
    if (!ssl)
        return false;
    BIO* bio = BIO_new(socketBioMethod());
    if (!bio) {
        SSL_free(ssl);
        return false;
    }
    BIO_set_fd(bio, s.fd, BIO_NOCLOSE);
    SSL_set_bio(ssl, bio, bio);
    SSL_set_connect_state(ssl);
    const std::string checked = host && host[0] ? std::string(host) : dottedText(address);
    uint32_t ignored = 0;
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    bool ok;
    if (parseDottedAddress(checked.c_str(), ignored)) {
        ok = X509_VERIFY_PARAM_set1_ip_asc(param, checked.c_str()) == 1;
    } else {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        ok = SSL_set1_host(ssl, checked.c_str()) == 1 && SSL_set_tlsext_host_name(ssl, checked.c_str()) == 1;
    }
    if (!ok) {
        printTlsErrors(s.id, "set-up");
        SSL_free(ssl);
        return false;
    }
    s.tls = ssl;
    s.handshaking = 1;
    return true;
}

// ---------------------------------------------------------------------------
// Closing.

void queueRelease(NetSocket& s) {
    if (s.releaseQueued)
        return;
    NetBlock* b = newBlock(BlockKind::release, s.id, 2, 0);
    if (!b) {
        std::fprintf(stderr, "net: out of memory releasing connection %u\n", s.id);
        return;
    }
    b->message.data[0] = 0;
    b->message.data[1] = 1;
    g_net.events.PushBack(b);
    s.releaseQueued = true;
}

// Ends the connection: TLS channel, socket, unsent output. A reason other
// than 0 gives a closed event, unless the owner has closed the connection
// already (its id is no longer the owner's concern).
void closeSocket(NetSocket& s, uint8_t reason) {
    if (s.tls) {
        if (s.tlsUsable)
            SSL_shutdown(s.tls);   // best effort: one close_notify, no waiting
        SSL_free(s.tls);
        s.tls = nullptr;
    }
    ERR_clear_error();
    netOsClose(s.fd);
    s.fd = -1;
    s.connecting = s.handshaking = 0;
    s.tlsUsable = false;
    freeList(s.sendQueue);
    s.queued = 0;
    s.held = 0;
    if (s.closedByOwner) {
        queueRelease(s);
        return;
    }
    if (reason != 0) {
        const uint8_t event[2] = {kNetEventClosed, reason};
        queueEvent(s.id, event, 2);
    }
}

void connectFailed(NetSocket& s) {
    if (!s.closedByOwner) {
        const uint8_t event[1] = {kNetEventConnectFailed};
        queueEvent(s.id, event, 1);
    }
    closeSocket(s, 0);
}

// ---------------------------------------------------------------------------
// Sending.

enum class SendResult { done, wouldBlock, failed };

// Sends as much of the bytes as the kernel (or TLS) takes now.
SendResult sendSome(NetSocket& s, const uint8_t* bytes, size_t size, size_t& moved) {
    moved = 0;
    while (moved < size) {
        if (s.tls) {
            ERR_clear_error();
            const size_t chunk = size - moved < 0x40000000u ? size - moved : 0x40000000u;
            const int n = SSL_write(s.tls, bytes + moved, static_cast<int>(chunk));
            if (n > 0) {
                moved += static_cast<size_t>(n);
                continue;
            }
            const int e = SSL_get_error(s.tls, n);
            if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ)
                return SendResult::wouldBlock;
            printTlsErrors(s.id, "write");
            return SendResult::failed;
        }
        size_t n = 0;
        const NetOsResult r = netOsSend(s.fd, bytes + moved, size - moved, n);
        if (r == NetOsResult::ok) {
            moved += n;
            continue;
        }
        return r == NetOsResult::wouldBlock ? SendResult::wouldBlock : SendResult::failed;
    }
    return SendResult::done;
}

// Sends the held bytes. What the kernel does not take becomes the head of
// the send queue. True when the hold buffer went out whole; false when
// bytes wait (or the connection failed and closed).
bool flushHeld(NetSocket& s) {
    if (s.held == 0 || s.fd < 0)
        return s.fd >= 0;
    size_t moved = 0;
    const SendResult r = sendSome(s, s.holdBuffer, s.held, moved);
    if (r == SendResult::done) {
        s.held = 0;
        return true;
    }
    if (r == SendResult::failed) {
        closeSocket(s, kNetCloseSend);
        return false;
    }
    const uint32_t rest = s.held - static_cast<uint32_t>(moved);
    NetBlock* b = newBlock(BlockKind::backlog, s.id, 0, rest);
    if (!b) {
        std::fprintf(stderr, "net: out of memory keeping the held bytes of connection %u\n", s.id);
        closeSocket(s, kNetCloseSend);
        return false;
    }
    b->message.data = reinterpret_cast<uint8_t*>(b + 1);
    b->wireLength = rest;
    std::memcpy(b->message.data, s.holdBuffer + moved, rest);
    s.sendQueue.PushFront(b);
    s.queued += rest;
    s.held = 0;
    return false;
}

// The bytes a queued block puts on the wire.
const uint8_t* wireOf(const NetSocket& s, NetBlock* b, uint32_t& total) {
    if (b->kind == BlockKind::backlog) {
        total = b->wireLength;
        return b->message.data;
    }
    if (s.raw) {
        total = b->message.length;
        return b->message.data;
    }
    total = static_cast<uint32_t>(b->message.length) + 2;
    return b->message.data - 2;
}

// The front block of the send queue has gone (`total`: its wire bytes).
void dropSent(NetSocket& s, uint32_t total) {
    freeBlock(s.sendQueue.PopFront());
    s.queued = s.queued > total ? s.queued - total : 0;
}

// Sends the queue from its front. False when the connection closed (a
// close marker or a failed send).
bool sendQueue(NetSocket& s) {
    while (NetBlock* b = s.sendQueue.head) {
        if (b->kind == BlockKind::outgoing && !b->encoded) {
            b->control = b->message.data[-2];
            if (b->control == kControlClose) {
                // Held bytes go before the close; the marker waits for them.
                if (!flushHeld(s))
                    return s.fd >= 0;
                closeSocket(s, 0);
                return false;
            }
            if (!s.raw) {
                b->message.data[-2] = static_cast<uint8_t>(b->message.length & 0xFF);
                b->message.data[-1] = static_cast<uint8_t>(b->message.length >> 8);
            }
            b->encoded = true;
        }
        uint32_t total = 0;
        const uint8_t* wire = wireOf(s, b, total);
        if (!s.tls && s.hold && b->kind == BlockKind::outgoing && b->sent == 0) {
            if (s.held > 0 && s.held + total > kNetHoldBytes) {
                if (!flushHeld(s))
                    return s.fd >= 0;
                continue;
            }
            if (total <= kNetHoldBytes - s.held) {
                std::memcpy(s.holdBuffer + s.held, wire, total);
                s.held += total;
                dropSent(s, total);
                continue;
            }
            // Larger than the whole hold buffer (which is empty now): sent as it is.
        }
        size_t moved = 0;
        const SendResult r = sendSome(s, wire + b->sent, total - b->sent, moved);
        b->sent += static_cast<uint32_t>(moved);
        if (r == SendResult::done) {
            dropSent(s, total);
            continue;
        }
        if (r == SendResult::wouldBlock)
            return true;   // the rest leaves at a later pump
        closeSocket(s, kNetCloseSend);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Receiving and cutting.

// A message cut from the connection's ring joins the event queue and
// counts as waiting until poll hands it over.
void queueCut(NetSocket& s, NetBlock* b) {
    b->counted = true;
    s.waiting.Add(b->message.length);
    g_net.events.PushBack(b);
}

// Cuts the ring into events: framed messages, or raw chunks (one per pass
// unless `drain`), while the connection has room to wait in the queue.
// `drain` (the connection is closing) cuts whatever the ring still holds.
// False when a framing error closed the connection.
bool cutEvents(NetSocket& s, bool drain) {
    if (s.raw) {
        uint32_t length = 0;
        while ((drain || !s.waiting.Full()) && netCutRaw(s.ring, length) == NetCut::raw) {
            NetBlock* b = newBlock(BlockKind::event, s.id, length + 1, 0);
            if (!b) {
                std::fprintf(stderr, "net: out of memory for the data of connection %u\n", s.id);
                return true;
            }
            b->message.data[0] = kNetEventRaw;
            s.ring.Read(b->message.data + 1, length);
            queueCut(s, b);
            if (!drain)
                break;
        }
        return true;
    }
    while (drain || !s.waiting.Full()) {
        uint32_t length = 0;
        const NetCut cut = netCutFramed(s.ring, s.pendingLength, length);
        if (cut == NetCut::none)
            return true;
        if (cut == NetCut::bad) {
            closeSocket(s, kNetCloseFraming);
            return false;
        }
        NetBlock* b = newBlock(BlockKind::event, s.id, length, 0);
        if (!b) {
            s.ring.Skip(length);
            std::fprintf(stderr, "net: out of memory for a message of connection %u; dropped\n", s.id);
            continue;
        }
        s.ring.Read(b->message.data, length);
        queueCut(s, b);
    }
    return true;
}

// Reads what has arrived into the ring. False when the connection closed.
bool receive(NetSocket& s) {
    for (;;) {
        uint32_t room = 0;
        uint8_t* span = s.ring.WriteSpan(room);
        if (!span)
            return true;   // full: the cutters make room first
        NetOsResult r;
        size_t moved = 0;
        if (s.tls) {
            ERR_clear_error();
            const int n = SSL_read(s.tls, span, static_cast<int>(room));
            if (n > 0) {
                moved = static_cast<size_t>(n);
                r = NetOsResult::ok;
            } else {
                const int e = SSL_get_error(s.tls, n);
                if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
                    r = NetOsResult::wouldBlock;
                else if (e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0))
                    r = NetOsResult::closed;
                else {
                    printTlsErrors(s.id, "read");
                    r = NetOsResult::failed;
                }
            }
        } else {
            r = netOsReceive(s.fd, span, room, moved);
        }
        if (r == NetOsResult::ok) {
            s.ring.Commit(static_cast<uint32_t>(moved));
            if (!s.tls && moved < room)
                return true;   // the kernel had no more
            continue;
        }
        if (r == NetOsResult::wouldBlock)
            return true;
        // The peer closed or the connection broke: what arrived before is
        // still cut (raw bytes are delivered), then the connection closes.
        if (cutEvents(s, true))
            closeSocket(s, kNetCloseReceive);
        return false;
    }
}

// One pump of one open connection. A post pumps only the sending side:
// what arrives waits in the kernel for the next poll, which sees no
// difference, and a post costs no receive call.
enum class PumpSides { both, sendOnly };

void pump(NetSocket& s, PumpSides sides = PumpSides::both) {
    if (s.fd < 0)
        return;
    if (s.connecting) {
        // The deadline first: a connection that is late fails even when it
        // would be ready now.
        if (perfTicks() >= s.connectDeadline) {
            connectFailed(s);
            return;
        }
        const NetOsResult r = netOsConnectState(s.fd);
        if (r == NetOsResult::wouldBlock)
            return;
        if (r != NetOsResult::ok) {
            connectFailed(s);
            return;
        }
        s.connecting = 0;
    }
    if (s.handshaking) {
        ERR_clear_error();
        const int r = SSL_do_handshake(s.tls);
        if (r == 1) {
            const long verified = SSL_get_verify_result(s.tls);
            if (verified != X509_V_OK) {
                std::fprintf(stderr, "net: connection %u: the peer's certificate did not verify: %s\n", s.id,
                             X509_verify_cert_error_string(verified));
                connectFailed(s);
                return;
            }
            s.handshaking = 0;
            s.tlsUsable = true;
        } else {
            const int e = SSL_get_error(s.tls, r);
            if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
                // An OpenSSL channel cannot go on after a fatal error.
                const long verified = SSL_get_verify_result(s.tls);
                if (verified != X509_V_OK)
                    std::fprintf(stderr, "net: connection %u: the peer's certificate did not verify: %s\n", s.id,
                                 X509_verify_cert_error_string(verified));
                printTlsErrors(s.id, "handshake");
                connectFailed(s);
            }
            return;
        }
    }
    if (sides == PumpSides::sendOnly) {
        sendQueue(s);
        return;
    }
    // While the connection has all it may have waiting, nothing more is
    // read: what the peer sends stays with the kernel and TCP holds it back.
    if (!s.waiting.Full() && !receive(s))
        return;
    if (!sendQueue(s))
        return;
    cutEvents(s, false);
}

// ---------------------------------------------------------------------------
// Slots.

bool takeSlot(uint16_t& id) {
    if (g_net.inUse >= g_net.capacity)
        return false;
    id = g_net.stack[g_net.inUse];
    NetSocket& s = g_net.sockets[id];
    uint8_t* ring = static_cast<uint8_t*>(netAlloc(kNetRingBytes));
    uint8_t* hold = static_cast<uint8_t*>(netAlloc(kNetHoldBytes));
    if (!ring || !hold) {
        netRelease(ring);
        netRelease(hold);
        return false;
    }
    s = NetSocket();
    s.id = id;
    s.ring.Attach(ring, kNetRingBytes);
    s.holdBuffer = hold;
    s.pendingLength = -1;
    s.connecting = 1;
    s.taken = true;
    ++g_net.inUse;
    return true;
}

void releaseSlot(uint16_t id) {
    if (id >= g_net.capacity || !g_net.sockets[id].taken)
        return;
    NetSocket& s = g_net.sockets[id];
    if (s.fd >= 0) {
        s.closedByOwner = true;
        s.releaseQueued = true;
        closeSocket(s, 0);
    }
    freeList(s.sendQueue);
    netRelease(s.ring.data);
    netRelease(s.holdBuffer);
    s = NetSocket();
    s.id = id;
    // Swap the id with the last one in use.
    const uint16_t at = g_net.position[id];
    const uint16_t last = static_cast<uint16_t>(g_net.inUse - 1);
    const uint16_t lastId = g_net.stack[last];
    g_net.stack[at] = lastId;
    g_net.position[lastId] = at;
    g_net.stack[last] = id;
    g_net.position[id] = last;
    --g_net.inUse;
}

void installOpenSslMemory(NetAllocHook alloc, NetFreeHook release) {
    CRYPTO_get_mem_functions(&g_net.sslPreviousMalloc, &g_net.sslPreviousRealloc, &g_net.sslPreviousFree);
    if (g_sslAlloc)
        return;   // took ours before and keeps them
    // OpenSSL refuses once it has allocated anything; then it keeps its own.
    g_sslAlloc = alloc;
    g_sslFree = release;
    if (CRYPTO_set_mem_functions(sslMalloc, sslRealloc, sslFree) == 1) {
        g_net.sslHooked = true;
    } else {
        g_sslAlloc = nullptr;
        g_sslFree = nullptr;
    }
}

SSL_CTX* makeTlsContext(const char* const* trustedRoots) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        printTlsErrors(kNetLocalId, "context");
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // A peer that closes the socket without TLS's own close reads as closed.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    if (!trustedRoots || !trustedRoots[0]) {
        g_net.systemRootsPending = true;
        return ctx;
    }
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    for (const char* const* text = trustedRoots; *text; ++text) {
        BIO* in = BIO_new_mem_buf(*text, -1);
        int added = 0;
        while (in) {
            X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
            if (!cert)
                break;
            if (X509_STORE_add_cert(store, cert) == 1)
                ++added;
            X509_free(cert);
        }
        BIO_free(in);
        ERR_clear_error();   // the end of the text reads as an error
        if (added == 0)
            std::fprintf(stderr, "net: a trusted-roots text holds no certificate\n");
    }
    return ctx;
}

}  // namespace

// ---------------------------------------------------------------------------

bool netSocketInit(uint16_t connections, uint16_t listeners, const char* const* trustedRoots,
                   NetAllocHook allocHook, NetFreeHook freeHook) {
    (void)listeners;   // the client listens nowhere
    if (g_net.initialised)
        netSocketShutdown();
    if (allocHook && freeHook) {
        g_net.alloc = allocHook;
        g_net.release = freeHook;
        installOpenSslMemory(allocHook, freeHook);
    } else {
        g_net.alloc = defaultAlloc;
        g_net.release = defaultFree;
        CRYPTO_get_mem_functions(&g_net.sslPreviousMalloc, &g_net.sslPreviousRealloc, &g_net.sslPreviousFree);
    }
    g_net.tlsPending = true;
    g_net.tlsRootsGiven = trustedRoots != nullptr && trustedRoots[0] != nullptr;
    for (const char* const* text = trustedRoots; g_net.tlsRootsGiven && *text; ++text)
        g_net.tlsRoots.emplace_back(*text);

    const uint16_t count = connections == 0 ? 1 : connections;
    g_net.sockets = static_cast<NetSocket*>(netAlloc(sizeof(NetSocket) * count));
    g_net.stack = static_cast<uint16_t*>(netAlloc(sizeof(uint16_t) * count));
    g_net.position = static_cast<uint16_t*>(netAlloc(sizeof(uint16_t) * count));
    if (!g_net.sockets || !g_net.stack || !g_net.position) {
        netRelease(g_net.sockets);
        netRelease(g_net.stack);
        netRelease(g_net.position);
        g_net.sockets = nullptr;
        g_net.stack = g_net.position = nullptr;
        g_net.tlsPending = false;
        g_net.tlsRoots.clear();
        return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
        new (&g_net.sockets[i]) NetSocket();
        g_net.sockets[i].id = i;
        g_net.stack[i] = i;
        g_net.position[i] = i;
    }
    g_net.capacity = count;
    g_net.inUse = 0;
    g_net.initialised = true;
    return true;
}

uint16_t netSocketConnect(uint32_t address, uint16_t port, bool raw, bool tls, const char* host) {
    uint16_t id = kNetLocalId;
    if (!g_net.initialised || !takeSlot(id))
        return kNetLocalId;
    NetSocket& s = g_net.sockets[id];
    s.connectDeadline = perfTicks() + static_cast<int64_t>(kNetConnectSeconds * static_cast<double>(perfFrequency()));
    s.raw = raw ? 1 : 0;
    s.fd = netOsOpenStream();
    if (s.fd < 0) {
        connectFailed(s);
        return id;
    }
    if (netOsConnect(s.fd, address, port) == NetOsResult::failed) {
        connectFailed(s);
        return id;
    }
    if (tls && !startTls(s, address, host))
        connectFailed(s);
    return id;
}

NetMessage* netSocketNewMessage(uint16_t id, uint16_t length) {
    NetBlock* b = newBlock(BlockKind::outgoing, id, length, 2);
    return b ? &b->message : nullptr;
}

void netSocketPost(NetMessage* message) {
    if (!message)
        return;
    NetBlock* b = blockOf(message);
    if (message->id == kNetLocalId) {
        g_net.events.PushBack(b);
        return;
    }
    if (!validId(message->id) || b->kind != BlockKind::outgoing) {
        freeBlock(b);
        return;
    }
    NetSocket& s = g_net.sockets[message->id];
    if (s.fd < 0 || s.closedByOwner) {
        freeBlock(b);
        return;
    }
    s.sendQueue.PushBack(b);
    s.queued += s.raw ? message->length : static_cast<uint32_t>(message->length) + 2;
    pump(s, PumpSides::sendOnly);
    if (s.fd >= 0 && s.queued > kNetUnsentBytes) {
        // The peer takes nothing while this side keeps sending (answers to
        // its own flood, say): the connection ends rather than the memory.
        std::fprintf(stderr, "net: connection %u: %llu bytes wait for a peer that reads nothing; closed\n", s.id,
                     static_cast<unsigned long long>(s.queued));
        closeSocket(s, kNetCloseSend);
    }
}

NetMessage* netSocketPoll() {
    // Local events need no pool: they are delivered before start-up too.
    if (g_net.initialised)
        for (uint16_t i = 0; i < g_net.inUse; ++i)
            pump(g_net.sockets[g_net.stack[i]]);
    while (NetBlock* b = g_net.events.PopFront()) {
        if (b->kind == BlockKind::release) {
            releaseSlot(b->message.id);
            freeBlock(b);
            continue;
        }
        const uint16_t id = b->message.id;
        if (b->counted && id < g_net.capacity)
            g_net.sockets[id].waiting.Take(b->message.length);
        if (id != kNetLocalId && b->message.length > 0 && b->message.data[0] >= kNetFirstPacketType &&
            (id >= g_net.capacity || g_net.sockets[id].fd < 0)) {
            freeBlock(b);   // a packet of a connection that has closed
            continue;
        }
        return &b->message;
    }
    return nullptr;
}

void netSocketFree(NetMessage* message) {
    if (message)
        freeBlock(blockOf(message));
}

void netSocketClose(uint16_t id, bool flush) {
    if (!validId(id))
        return;
    NetSocket& s = g_net.sockets[id];
    if (s.closedByOwner)
        return;
    s.closedByOwner = true;
    if (!flush || s.fd < 0) {
        closeSocket(s, 0);   // queues the release
        return;
    }
    NetBlock* marker = newBlock(BlockKind::outgoing, id, 0, 2);
    if (!marker) {
        closeSocket(s, 0);
        return;
    }
    marker->message.data[-2] = kControlClose;
    s.sendQueue.PushBack(marker);
    pump(s, PumpSides::sendOnly);
}

void netSocketSetHold(uint16_t id, bool on) {
    if (id == kNetLocalId || !validId(id))
        return;
    NetSocket& s = g_net.sockets[id];
    s.hold = on ? 1 : 0;
    if (on || s.fd < 0 || s.connecting || s.handshaking)
        return;
    // Off: the held bytes go (or wait at the head of the queue), then
    // whatever queued behind them.
    if (flushHeld(s))
        sendQueue(s);
}

uint32_t netResolveHost(const char* name) {
    uint32_t address = 0;
    if (parseDottedAddress(name, address))
        return address;
    std::vector<uint32_t> addresses;
    if (!resolveHostIpv4(name, addresses))
        return 0;
    for (uint32_t a : addresses)
        if (a != 0x7F000001u)
            return a;
    return 0;
}

void netSocketShutdown() {
    if (!g_net.initialised) {
        freeList(g_net.events);   // local events posted without a pool
        return;
    }
    freeList(g_net.events);
    for (uint16_t id = 0; id < g_net.capacity; ++id) {
        NetSocket& s = g_net.sockets[id];
        if (s.taken) {
            s.closedByOwner = true;
            s.releaseQueued = true;
            closeSocket(s, 0);
            netRelease(s.ring.data);
            netRelease(s.holdBuffer);
        }
        s.~NetSocket();
    }
    freeList(g_net.events);
    netRelease(g_net.sockets);
    netRelease(g_net.stack);
    netRelease(g_net.position);
    SSL_CTX_free(g_net.tlsContext);
    if (g_net.sslHooked && g_net.sslPreviousMalloc)
        CRYPTO_set_mem_functions(g_net.sslPreviousMalloc, g_net.sslPreviousRealloc, g_net.sslPreviousFree);
    g_net = NetContext();
}

bool netSocketIsOpen(uint16_t id) {
    return validId(id) && g_net.sockets[id].fd >= 0;
}

size_t netSocketUnsentBytes(uint16_t id) {
    if (!validId(id))
        return 0;
    const NetSocket& s = g_net.sockets[id];
    size_t total = s.held;
    for (NetBlock* b = s.sendQueue.head; b; b = b->next) {
        uint32_t wire = 0;
        if (b->kind == BlockKind::outgoing && !b->encoded && b->message.data[-2] == kControlClose)
            wire = 0;   // a close marker
        else if (b->kind == BlockKind::backlog)
            wire = b->wireLength;
        else
            wire = s.raw ? b->message.length : static_cast<uint32_t>(b->message.length) + 2;
        total += wire - b->sent;
    }
    return total;
}

int netSocketsInUse() {
    return g_net.initialised ? g_net.inUse : 0;
}
