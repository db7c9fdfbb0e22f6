// The connection layer's cutters: random byte streams, as a peer might
// send them, fed into a receive ring in chunks and cut into messages.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TavoEngine/net/tavoNetRing.h"
#include "tests/fuzz/fuzzReaders.h"

namespace {

// What the framed cutter must give for the whole stream: the messages, and
// whether the stream turned bad (an empty message or a type below 8).
struct Expected {
    std::vector<std::string> messages;
    bool                     bad = false;
};

Expected referenceFrames(const uint8_t* stream, size_t size) {
    Expected out;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = stream[at] | (stream[at + 1] << 8);
        if (length == 0 || (at + 2 < size && stream[at + 2] < kNetFirstPacketType)) {
            out.bad = true;
            break;
        }
        if (at + 2 + length > size)
            break;
        out.messages.emplace_back(reinterpret_cast<const char*>(stream + at + 2), length);
        at += 2 + length;
    }
    return out;
}

}  // namespace

// Input: [mode][chunk seed][start offset, 2 bytes LE][stream...]. Bit 0 of
// mode chooses raw (1) or framed (0). The ring starts at the given offset,
// so streams run across its end; chunks are 1 to 4,096 bytes long.
bool fuzzNetCutter(const uint8_t* data, size_t size) {
    if (size < 4)
        return true;
    const bool raw = (data[0] & 1) != 0;
    uint32_t seed = data[1] + 1u;
    const uint32_t offset = data[2] | (data[3] << 8);
    const uint8_t* stream = data + 4;
    const size_t streamSize = size - 4;

    // Exactly the ring's bytes, so a sanitizer sees any step outside it.
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(kNetRingBytes));
    if (!buffer)
        return true;
    CNetRing ring;
    ring.Attach(buffer, kNetRingBytes);
    std::vector<uint8_t> filler(offset, 0);
    bool ok = ring.Append(filler.data(), offset) && ring.Skip(offset);

    std::vector<std::string> messages;
    std::string rawOut;
    bool bad = false;
    int32_t pending = -1;
    size_t fed = 0;
    while (ok && !bad) {
        // Cut what is there.
        for (;;) {
            uint32_t length = 0;
            if (raw) {
                if (netCutRaw(ring, length) != NetCut::raw)
                    break;
                if (length > kNetRawChunkBytes) ok = false;
                std::string chunk(length, '\0');
                ok = ok && ring.Read(reinterpret_cast<uint8_t*>(&chunk[0]), length);
                rawOut += chunk;
                continue;
            }
            const NetCut cut = netCutFramed(ring, pending, length);
            if (cut == NetCut::none)
                break;
            if (cut == NetCut::bad) {
                bad = true;
                break;
            }
            std::string message(length, '\0');
            ok = ok && length > 0 && ring.Read(reinterpret_cast<uint8_t*>(&message[0]), length);
            if (ok && static_cast<uint8_t>(message[0]) < kNetFirstPacketType) ok = false;
            messages.push_back(message);
        }
        if (fed == streamSize || !ok)
            break;
        seed = seed * 1103515245u + 12345u;
        size_t chunk = 1 + (seed >> 16) % 4096;
        if (chunk > streamSize - fed) chunk = streamSize - fed;
        if (chunk > ring.Room()) chunk = ring.Room();
        if (chunk == 0) {
            ok = false;   // full, and the cutter took nothing: stuck
            break;
        }
        // Through the receive step's spans, as the socket fills them.
        size_t left = chunk;
        while (left > 0) {
            uint32_t span = 0;
            uint8_t* at = ring.WriteSpan(span);
            if (!at || span == 0) {
                ok = false;
                break;
            }
            const uint32_t take = left < span ? static_cast<uint32_t>(left) : span;
            for (uint32_t i = 0; i < take; ++i) at[i] = stream[fed + i];
            ok = ok && ring.Commit(take);
            fed += take;
            left -= take;
        }
        if (ring.Available() > ring.size) ok = false;
    }
    std::free(buffer);
    if (!ok)
        return false;
    if (raw)
        return rawOut.size() == streamSize && rawOut == std::string(reinterpret_cast<const char*>(stream), streamSize);
    const Expected expected = referenceFrames(stream, streamSize);
    return bad == expected.bad && messages == expected.messages;
}
