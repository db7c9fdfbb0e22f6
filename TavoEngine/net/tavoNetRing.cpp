/*
 * Moves received bytes through a circular buffer and cuts them into messages. Writers fill a span
 * and commit it; the cutters look ahead with Peek. A cutter leaves the message itself in the ring,
 * so the caller must consume the returned length before cutting again.
 */
#include "TavoEngine/net/tavoNetRing.h"

#include <cstring>

void CNetRing::Attach(uint8_t* buffer, uint32_t bytes) {
    data = buffer;
    size = buffer != nullptr ? bytes : 0;
    Clear();
}

void CNetRing::Clear() {
    writePos = readPos = used = 0;
}

uint8_t* CNetRing::WriteSpan(uint32_t& length) {
    length = 0;
    if (data == nullptr || used >= size)
        return nullptr;
    // Up to the ring's end, or up to the read position when that comes first.
    length = writePos >= readPos ? size - writePos : readPos - writePos;
    if (length > size - used)
        length = size - used;
    return data + writePos;
}

bool CNetRing::Commit(uint32_t bytes) {
    uint32_t span = 0;
    WriteSpan(span);
    // The span is measured afresh, so a count reaching past the ring's end is refused even when
    // room remains at the start.
    if (bytes > span)
        return false;
    writePos += bytes;
    if (writePos == size)
        writePos = 0;
    used += bytes;
    return true;
}

bool CNetRing::Append(const uint8_t* bytes, uint32_t count) {
    if (count > Room())
        return false;
    // Two passes at most: with size 10, write position 8 and read position 5, four bytes go as 2
    // at the end and 2 at the start.
    while (count > 0) {
        uint32_t span = 0;
        uint8_t* at = WriteSpan(span);
        const uint32_t take = count < span ? count : span;
        std::memcpy(at, bytes, take);
        Commit(take);
        bytes += take;
        count -= take;
    }
    return true;
}

bool CNetRing::Peek(uint32_t offset, uint8_t& byte) const {
    if (offset >= used)
        return false;
    // Both terms stay within `size`, so one subtraction wraps: size 10, read position 8, offset 3
    // gives index 1.
    const uint32_t at = readPos + offset;
    byte = data[at >= size ? at - size : at];
    return true;
}

bool CNetRing::Read(uint8_t* out, uint32_t count) {
    if (count > used)
        return false;
    const uint32_t first = count < size - readPos ? count : size - readPos;
    if (out != nullptr) {
        std::memcpy(out, data + readPos, first);
        std::memcpy(out + first, data, count - first);
    }
    readPos += count;
    if (readPos >= size)
        readPos -= size;
    used -= count;
    return true;
}

bool CNetRing::Skip(uint32_t count) {
    return Read(nullptr, count);
}

NetCut netCutFramed(CNetRing& ring, int32_t& pendingLength, uint32_t& length) {
    length = 0;
    if (pendingLength < 0) {
        uint8_t low = 0, high = 0;
        if (!ring.Peek(0, low) || !ring.Peek(1, high))
            return NetCut::none;
        ring.Skip(2);
        // Kept across calls, since the prefix has left the ring. At most 65,535, so a whole
        // message fits the 65,536-byte ring.
        pendingLength = static_cast<int32_t>(low | (high << 8));
    }
    if (pendingLength == 0)
        return NetCut::bad;
    uint8_t type = 0;
    if (!ring.Peek(0, type))
        return NetCut::none;
    // Refused as soon as the type byte is there, before the rest arrives.
    if (type < kNetFirstPacketType)
        return NetCut::bad;
    if (ring.Available() < static_cast<uint32_t>(pendingLength))
        return NetCut::none;
    length = static_cast<uint32_t>(pendingLength);
    pendingLength = -1;
    return NetCut::frame;
}

// Consumes nothing. The cap leaves room for the caller's leading type byte within a 16-bit length.
NetCut netCutRaw(const CNetRing& ring, uint32_t& length) {
    length = ring.Available() < kNetRawChunkBytes ? ring.Available() : kNetRawChunkBytes;
    return length > 0 ? NetCut::raw : NetCut::none;
}

void CNetWaiting::Add(uint32_t length) {
    ++messages;
    bytes += length;
}

void CNetWaiting::Take(uint32_t length) {
    messages = messages > 0 ? messages - 1 : 0;
    bytes = bytes > length ? bytes - length : 0;
}
