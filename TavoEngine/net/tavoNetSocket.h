#pragma once
// The connection layer: the program's pool of outgoing TCP connections,
// optionally over TLS, and the one event queue through which everything
// that happens on them reaches the program.
//
// The layer has no thread: all work happens inside its calls, chiefly in
// `netSocketPoll`, which the network pump calls every frame. Poll pumps
// every connection without waiting: the connect check, the TLS handshake,
// receiving into the connection's ring, sending its queue, and cutting the
// received bytes into events. A post or a close pumps its connection's
// sending side at once.
//
// Messages. A `NetMessage` is one heap block (the layer's allocation hook):
// payload `data`, its `length` and the connection `id`. An outgoing message
// comes from `netSocketNewMessage`; the caller fills the payload and hands
// the message over with `netSocketPost` (the layer owns it from then on).
// An event comes from `netSocketPoll`; the caller frees it with
// `netSocketFree`. The first payload byte of an event is its type:
//   3       closed [3, reason]: 1 receive failed or the peer closed,
//           2 send failed, 3 a framing error (see below)
//   5       connect failed [5]: no connection, a refused or unreachable
//           port, no answer within 5 seconds, or a TLS peer that did not
//           verify (wrong root, name, address, expired) or broke the
//           handshake; nothing of the caller's was sent
//   6       raw data [6, up to 65,534 bytes] (raw mode)
//   8..255  one framed message as the peer sent it (framed mode)
// An event with the id 0xffff is a local one: a message posted to 0xffff
// comes back unchanged at the next poll. Local events need no connection
// pool: they are posted and polled before `netSocketInit` too, so a program
// that never starts the layer (tests, tools) still has its local loop. Poll drops the framed messages of
// a connection that has closed; every other event is delivered.
//
// Framed mode. Each message on the wire is a little-endian 16-bit length
// followed by that many bytes; the layer writes the prefix when it sends
// and cuts received bytes back into messages. A received message that is
// empty or begins with a byte below 8 closes the connection with reason 3.
// Raw mode passes the bytes through as they come.
//
// Receiving is bounded. Poll hands over one event a call, and a peer can
// send many small messages far faster than that: each connection may have
// at most 1,024 messages or 64 KiB (plus the message that crossed it)
// cut and waiting in the queue (net/tavoNetRing.h, `CNetWaiting`). While
// it has, the layer reads nothing more from it: its 64 KiB ring and the
// kernel's buffers fill and TCP holds the peer back. Nothing is dropped
// and memory stays put whatever the peer sends; what the bytes cost the
// caller is the caller's to bound (the network pump takes a limited
// number of events a frame). A connection that closes still has its ring
// cut whole (raw data before a close is always delivered).
//
// Sending never waits. What the kernel does not take at once stays at the
// head of the connection's send queue and leaves at a later pump; nothing
// queued behind it overtakes it. Hold (`netSocketSetHold`, plain
// connections only) batches small messages: while it is on, sends go into
// the connection's 8 KiB hold buffer; turning it off sends what is held.
// Bytes that would not fit are preceded by a send of the held ones; held
// bytes the kernel does not take become the head of the send queue.
// Sending is bounded too: a post that leaves more than 4 MiB waiting for a
// peer that reads nothing closes the connection with reason 2 (its answers
// to a flood of requests would otherwise grow without end).
//
// Closing. `netSocketClose` with flush sends everything queued before it,
// then closes; without flush it closes at once. No closed event follows an
// owner's close, and nothing more is reported for that id. The owner
// closes every connection it opened, also after a closed or connect-failed
// event: the slot returns to the pool when poll has passed everything
// queued before the close.
//
// TLS. One client context for every connection: TLS 1.2 or newer, peers
// verified against the trusted roots given at start-up (every certificate
// of the PEM texts), or against the system's trust store when none are
// given. The host text given to connect is checked against the peer's
// certificate: a name against its names (and sent as the server name), a
// dotted address against its addresses; without a host text, the address
// connected to. OpenSSL's error queue goes to standard error.
//
// Allocation. The hooks given to `netSocketInit` serve every block of the
// layer; OpenSSL gets them too when it still allows its memory functions
// to be replaced (before its first allocation), and then keeps them.
//
// Every system call is the platform layer's (platform/tavoNetOs.h).
// Main thread only.

#include <cstddef>
#include <cstdint>

struct NetMessage {
    uint8_t* data;     // payload, inside the same block
    uint16_t length;   // payload bytes
    uint16_t id;       // connection id; kNetLocalId: a local event
};

constexpr uint16_t kNetLocalId          = 0xFFFF;   // also: no free connection
constexpr uint8_t  kNetEventClosed        = 3;
constexpr uint8_t  kNetEventConnectFailed = 5;
constexpr uint8_t  kNetEventRaw           = 6;
constexpr uint8_t  kNetCloseReceive       = 1;
constexpr uint8_t  kNetCloseSend          = 2;
constexpr uint8_t  kNetCloseFraming       = 3;
constexpr uint32_t kNetHoldBytes          = 8192;
constexpr uint64_t kNetUnsentBytes        = 4u << 20;   // queued for a peer that reads nothing
constexpr double   kNetConnectSeconds     = 5.0;

using NetAllocHook = void* (*)(void* previous, size_t size);   // realloc-style
using NetFreeHook  = void (*)(void* block);

// `connections` 0 is taken as 1; no listening socket is ever made, whatever
// `listeners` says. `trustedRoots` is a null-terminated list of PEM texts
// (null or empty: the system's trust store), kept until TLS is set up at
// the first TLS connection (one that cannot be set up fails to connect, and
// so do the ones after it; plain ones work). The hooks are used only when
// both are given. False when the connection pool cannot be allocated.
bool        netSocketInit(uint16_t connections, uint16_t listeners, const char* const* trustedRoots,
                          NetAllocHook allocHook, NetFreeHook freeHook);
// Address in host byte order. `host`: the text connected to, checked
// against a TLS peer's certificate. kNetLocalId when every slot is taken.
uint16_t    netSocketConnect(uint32_t address, uint16_t port, bool raw, bool tls, const char* host = nullptr);
NetMessage* netSocketNewMessage(uint16_t id, uint16_t length);
void        netSocketPost(NetMessage* message);
NetMessage* netSocketPoll();
void        netSocketFree(NetMessage* message);
void        netSocketClose(uint16_t id, bool flush);
void        netSocketSetHold(uint16_t id, bool on);
// IPv4 address in host byte order, 0 on failure. Four dotted decimal
// numbers up to 255 are read as they stand; any other text goes to the
// name service, whose first IPv4 address other than 127.0.0.1 is taken.
uint32_t    netResolveHost(const char* name);
void        netSocketShutdown();

// What is known of a connection, for the owner and for tests.
bool        netSocketIsOpen(uint16_t id);         // connecting, handshaking or connected
size_t      netSocketUnsentBytes(uint16_t id);    // queued and held bytes not yet sent
int         netSocketsInUse();                    // slots taken (not yet released)
