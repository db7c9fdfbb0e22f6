#pragma once
// The receive ring of a connection and the two cutters that turn its bytes
// into messages (net/tavoNetSocket.h).
//
// A ring is a fixed 64 KiB buffer used in a circle: the receive step
// appends at the write position (`WriteSpan`, then `Commit`: at most up to
// the ring's end in one go, so one receive fills one contiguous span), the
// cutters consume at the read position. `used` tells full from empty.
// Every operation checks its count against what the ring holds or has room
// for and refuses (false, nothing moved) a count beyond it: nothing is ever
// read or written outside the buffer, whatever a peer sends.
//
// The cutters:
//   framed  each message is a 16-bit little-endian length, then that many
//           bytes. `netCutFramed` reads the length prefix when none is
//           pending (`pendingLength` -1) and answers
//             none   fewer bytes than needed so far (a read prefix stays
//                    pending)
//             frame  a whole message of `length` bytes waits at the read
//                    position; the caller takes it now (`Read`), the
//                    pending length is already cleared
//             bad    the message is empty or its first byte is below 8 (a
//                    protocol error: the connection is closed)
//   raw     `netCutRaw` answers the bytes to pass on as one raw message:
//           everything available, at most 65,534 bytes; none when empty.
//
// What a connection may have waiting. The messages cut from a ring wait in
// the event queue until the caller polls them, one a poll, while a peer
// can send far faster than that. `CNetWaiting` counts what one connection
// has cut and the caller has not taken yet; while it is `Full` nothing more
// is cut (nor read) for that connection, so its ring fills, the kernel's
// buffers fill and the peer is held back by TCP itself. Full means 1,024
// messages or 64 KiB of them; the message that crosses the byte bound is
// still cut, so what waits never exceeds 64 KiB plus one message.
//
// The ring's buffer belongs to the connection slot that allocated it.
// Main thread only.

#include <cstdint>

constexpr uint32_t kNetRingBytes       = 65536;
constexpr uint32_t kNetRawChunkBytes   = 65534;   // payload of one raw event
constexpr uint8_t  kNetFirstPacketType = 8;       // framed messages start at this type

struct CNetRing {
    uint8_t* data     = nullptr;   // `size` bytes
    uint32_t size     = 0;
    uint32_t writePos = 0;
    uint32_t readPos  = 0;
    uint32_t used     = 0;

    void     Attach(uint8_t* buffer, uint32_t bytes);   // empty ring over a buffer
    void     Clear();                                   // empty, same buffer
    uint32_t Available() const { return used; }
    uint32_t Room() const      { return size - used; }

    // The free bytes from the write position up to the ring's end (or up to
    // the read position); null with `length` 0 when the ring is full.
    uint8_t* WriteSpan(uint32_t& length);
    bool     Commit(uint32_t bytes);                    // bytes written into the span
    bool     Append(const uint8_t* bytes, uint32_t count);   // both spans, for tests and fuzzing
    bool     Peek(uint32_t offset, uint8_t& byte) const;
    bool     Read(uint8_t* out, uint32_t count);        // copies and consumes
    bool     Skip(uint32_t count);
};

constexpr uint32_t kNetWaitingMessages = 1024;
constexpr uint32_t kNetWaitingBytes    = 65536;

struct CNetWaiting {
    uint32_t messages = 0;
    uint32_t bytes    = 0;

    bool Full() const { return messages >= kNetWaitingMessages || bytes >= kNetWaitingBytes; }
    void Add(uint32_t length);    // one message cut
    void Take(uint32_t length);   // one message taken (never below nothing)
};

enum class NetCut { none, frame, raw, bad };

NetCut netCutFramed(CNetRing& ring, int32_t& pendingLength, uint32_t& length);
NetCut netCutRaw(const CNetRing& ring, uint32_t& length);
