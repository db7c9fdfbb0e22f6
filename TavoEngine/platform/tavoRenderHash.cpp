/*
 * Computes XXH64 over input that arrives in pieces. Reset seeds four lanes, Update folds whole
 * 32-byte stripes into them and keeps the shorter rest in the buffer, and Digest merges lanes,
 * length and rest in local variables, so more input may follow it.
 */
#include "TavoEngine/platform/tavoRenderHash.h"

namespace {

constexpr uint64_t kP1 = 11400714785074694791ull;
constexpr uint64_t kP2 = 14029467366897019727ull;
constexpr uint64_t kP3 = 1609587929392839161ull;
constexpr uint64_t kP4 = 9650029242287828579ull;
constexpr uint64_t kP5 = 2870177450012600261ull;

// r must lie in 1..63; a shift by 64 would be undefined.
inline uint64_t rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

inline uint64_t read64(const uint8_t* p) {
    uint64_t v;
    // memcpy allows reads at unaligned addresses.
    std::memcpy(&v, p, 8);
    return v;
}

inline uint32_t read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t round(uint64_t acc, uint64_t input) {
    acc += input * kP2;
    acc = rotl(acc, 31);
    return acc * kP1;
}

inline uint64_t mergeRound(uint64_t acc, uint64_t value) {
    acc ^= round(0, value);
    return acc * kP1 + kP4;
}

}  // namespace

void CHash64::Reset(uint64_t seed) {
    seed_ = seed;
    lanes_[0] = seed + kP1 + kP2;
    lanes_[1] = seed + kP2;
    lanes_[2] = seed;
    lanes_[3] = seed - kP1;
    total_ = 0;
    buffered_ = 0;
}

void CHash64::Update(const void* bytes, size_t count) {
    if (count == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    total_ += count;
    if (buffered_ + count < 32) {
        std::memcpy(buffer_ + buffered_, p, count);
        buffered_ += static_cast<uint32_t>(count);
        return;
    }
    if (buffered_ > 0) {
        // With 20 bytes buffered and 15 arriving, 12 complete the stripe and 3 are buffered again
        // at the end.
        const size_t fill = 32 - buffered_;
        std::memcpy(buffer_ + buffered_, p, fill);
        for (int i = 0; i < 4; ++i) lanes_[i] = round(lanes_[i], read64(buffer_ + 8 * i));
        p += fill;
        count -= fill;
        buffered_ = 0;
    }
    uint64_t v0 = lanes_[0], v1 = lanes_[1], v2 = lanes_[2], v3 = lanes_[3];
    while (count >= 32) {
        v0 = round(v0, read64(p));
        v1 = round(v1, read64(p + 8));
        v2 = round(v2, read64(p + 16));
        v3 = round(v3, read64(p + 24));
        p += 32;
        count -= 32;
    }
    lanes_[0] = v0; lanes_[1] = v1; lanes_[2] = v2; lanes_[3] = v3;
    if (count > 0) {
        std::memcpy(buffer_, p, count);
        buffered_ = static_cast<uint32_t>(count);
    }
}

uint64_t CHash64::Digest() const {
    uint64_t h;
    // Below 32 bytes no stripe has gone through the lanes, so the seed stands in for them.
    if (total_ >= 32) {
        h = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
        for (int i = 0; i < 4; ++i) h = mergeRound(h, lanes_[i]);
    } else {
        h = seed_ + kP5;
    }
    h += total_;
    const uint8_t* p = buffer_;
    uint32_t left = buffered_;
    // A rest of 15 bytes goes in as one group of 8, one of 4 and 3 single bytes.
    while (left >= 8) {
        h ^= round(0, read64(p));
        h = rotl(h, 27) * kP1 + kP4;
        p += 8;
        left -= 8;
    }
    if (left >= 4) {
        h ^= static_cast<uint64_t>(read32(p)) * kP1;
        h = rotl(h, 23) * kP2 + kP3;
        p += 4;
        left -= 4;
    }
    while (left > 0) {
        h ^= (*p) * kP5;
        h = rotl(h, 11) * kP1;
        ++p;
        --left;
    }
    // The closing shifts and multiplications spread each input bit over the whole result.
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    h ^= h >> 32;
    return h;
}

uint64_t hash64Bytes(const void* bytes, size_t count) {
    CHash64 h;
    // A null block gives the hash of the empty block, whatever the count.
    if (bytes != nullptr) h.Update(bytes, count);
    return h.Digest();
}
