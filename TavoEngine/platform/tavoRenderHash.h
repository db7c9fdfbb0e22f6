#pragma once
// The 64-bit content hash of the render-submission layer.
//
// Resources enter the frame log by a hash of their contents and every frame
// closes with a checksum of the log's canonical bytes (tavoRenderer.h); both
// are this hash: the XXH64 algorithm (seed 0), fed piece by piece. Feeding a
// block in any split gives the hash of the whole block, so a writer of
// canonical bytes may hash them as it writes them, with no buffer.
//
// Plain values are fed as their little-endian bytes (the machine's order on
// the x86-64 targets the program is built for).

#include <cstddef>
#include <cstdint>
#include <cstring>

class CHash64 {
public:
                CHash64()                          { Reset(); }
    void        Reset(uint64_t seed = 0);
    void        Update(const void* bytes, size_t count);
    uint64_t    Digest() const;                    // does not end the stream

    void        U8(uint8_t v)                      { Update(&v, 1); }
    void        U16(uint16_t v)                    { Update(&v, 2); }
    void        U32(uint32_t v)                    { Update(&v, 4); }
    void        U64(uint64_t v)                    { Update(&v, 8); }
    void        F32(float v)                       { Update(&v, 4); }

private:
    uint64_t    lanes_[4];
    uint64_t    seed_;
    uint64_t    total_;
    uint8_t     buffer_[32];
    uint32_t    buffered_;
};

uint64_t hash64Bytes(const void* bytes, size_t count);   // null with count 0 is the empty block
