#include "TavoEngine/core/tavoHash.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// kTables.entry[0] is the most-significant-bit-first table of polynomial
// 0x1021: the register change of one byte. entry[k] is the change of a byte
// followed by k zero bytes, so the eight bytes a register takes from one
// 16-byte stride can be looked up independently and added (XOR): the
// register's own 16 bits join the first two of them ("slicing by eight"
// per register). The result is the byte-at-a-time register, bit for bit.
constexpr int kSlices = 8;

struct CrcTables {
    uint16_t entry[kSlices][256];
    constexpr CrcTables() : entry() {
        for (int i = 0; i < 256; ++i) {
            uint16_t t = static_cast<uint16_t>(i << 8);
            for (int k = 0; k < 8; ++k)
                t = static_cast<uint16_t>((t & 0x8000) ? ((t << 1) ^ 0x1021) : (t << 1));
            entry[0][i] = t;
        }
        for (int k = 1; k < kSlices; ++k)
            for (int i = 0; i < 256; ++i) {
                const uint16_t prev = entry[k - 1][i];
                entry[k][i] = static_cast<uint16_t>(((prev << 8) & 0xFFFF) ^ entry[0][prev >> 8]);
            }
    }
};
constexpr CrcTables kTables;

inline uint16_t step(uint16_t r, uint8_t b) {
    return static_cast<uint16_t>(((r << 8) & 0xFFFF) ^ kTables.entry[0][((r >> 8) ^ b) & 0xFF]);
}

// Eight bytes, the first one lowest (one load on the little-endian
// targets, x86-64 and aarch64).
inline uint64_t loadLe64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// One 16-byte stride: the even bytes (0, 2, ... 14) go into a, the odd ones
// into b. `lo` holds bytes 0-7 and `hi` bytes 8-15, byte 0 lowest.
inline void strideOf16(uint16_t& a, uint16_t& b, uint64_t lo, uint64_t hi) {
    // The registers' bits join the first two bytes each register takes.
    lo ^= static_cast<uint64_t>(a >> 8) | (static_cast<uint64_t>(b >> 8) << 8) |
          (static_cast<uint64_t>(a & 0xFF) << 16) | (static_cast<uint64_t>(b & 0xFF) << 24);
    const auto& t = kTables.entry;
    a = static_cast<uint16_t>(t[7][lo & 0xFF] ^ t[6][(lo >> 16) & 0xFF] ^ t[5][(lo >> 32) & 0xFF] ^
                              t[4][(lo >> 48) & 0xFF] ^ t[3][hi & 0xFF] ^ t[2][(hi >> 16) & 0xFF] ^
                              t[1][(hi >> 32) & 0xFF] ^ t[0][(hi >> 48) & 0xFF]);
    b = static_cast<uint16_t>(t[7][(lo >> 8) & 0xFF] ^ t[6][(lo >> 24) & 0xFF] ^ t[5][(lo >> 40) & 0xFF] ^
                              t[4][lo >> 56] ^ t[3][(hi >> 8) & 0xFF] ^ t[2][(hi >> 24) & 0xFF] ^
                              t[1][(hi >> 40) & 0xFF] ^ t[0][hi >> 56]);
}

#if defined(__x86_64__)
// Long buffers on x86-64: carry-less multiplication. Other processors take
// the table strides for every length; the bits are the same.
//
// Each register is a CRC of polynomial P = x^16 + x^12 + x^5 + 1 over its
// own bytes (most significant bit first), so its value after a message M of
// n >= 2 bytes is (M' * x^16) mod P, M' being M with the register's start
// value added to its first two bytes. A long message is cut into 16-byte
// chunks C0, C1, ... (32 bytes of input: 16 even bytes for one register, 16
// odd ones for the other). A 128-bit accumulator F keeps the chunks seen so
// far reduced modulo P only as far as needed to stay 128 bits wide:
// F := F * x^128 + C, where F * x^128 = H * x^192 + L * x^128 for the high
// and low halves H, L of F is computed as H * (x^192 mod P) + L * (x^128
// mod P) with two carry-less multiplications. At the end F = M' (mod P), so
// running F's 16 bytes through a register that starts at 0 gives exactly
// the register of the byte-at-a-time definition.
constexpr uint64_t xPowerModP(int n) {
    uint32_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000u) r ^= 0x11021u;
    }
    return r;
}

constexpr size_t kClmulStride    = 32;    // input bytes per fold: one chunk per register
constexpr size_t kClmulThreshold = 128;   // shorter buffers take the table strides

uint16_t registerOfChunk(__m128i f) {
    alignas(16) uint8_t lanes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), f);
    uint16_t r = 0;
    for (int i = 15; i >= 0; --i) r = step(r, lanes[i]);   // the most significant byte first
    return r;
}

// Feeds whole 32-byte strides from p into a (even bytes) and b (odd bytes);
// answers the number of bytes taken (a multiple of 32, at least 32).
__attribute__((target("pclmul,ssse3"))) size_t clmulStrides(uint16_t& a, uint16_t& b, const uint8_t* p,
                                                              size_t count) {
    // Lane 15 of a chunk is its first byte, so the chunk reads as one
    // 128-bit polynomial with the first byte's top bit as the highest term.
    const __m128i evenFirst = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m128i evenLast  = _mm_setr_epi8(14, 12, 10, 8, 6, 4, 2, 0, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i oddFirst  = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 15, 13, 11, 9, 7, 5, 3, 1);
    const __m128i oddLast   = _mm_setr_epi8(15, 13, 11, 9, 7, 5, 3, 1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i k = _mm_set_epi64x(static_cast<long long>(xPowerModP(192)), static_cast<long long>(xPowerModP(128)));

    const size_t strides = count / kClmulStride;
    __m128i fa = _mm_set_epi64x(static_cast<long long>(static_cast<uint64_t>(a) << 48), 0);
    __m128i fb = _mm_set_epi64x(static_cast<long long>(static_cast<uint64_t>(b) << 48), 0);
    for (size_t i = 0; i < strides; ++i, p += kClmulStride) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i last  = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i ca = _mm_or_si128(_mm_shuffle_epi8(first, evenFirst), _mm_shuffle_epi8(last, evenLast));
        const __m128i cb = _mm_or_si128(_mm_shuffle_epi8(first, oddFirst), _mm_shuffle_epi8(last, oddLast));
        if (i == 0) {
            fa = _mm_xor_si128(fa, ca);
            fb = _mm_xor_si128(fb, cb);
        } else {
            fa = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(fa, k, 0x11), _mm_clmulepi64_si128(fa, k, 0x00)), ca);
            fb = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(fb, k, 0x11), _mm_clmulepi64_si128(fb, k, 0x00)), cb);
        }
    }
    a = registerOfChunk(fa);
    b = registerOfChunk(fb);
    return strides * kClmulStride;
}

bool haveClmul() {
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return have;
}
#endif  // __x86_64__

constexpr size_t kFoldChunk = 64;

// The core step; `fast` lets long buffers take the carry-less path where
// the processor has one.
uint32_t updateState(uint32_t state, const void* bytes, size_t count, bool parity, bool fast) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    const uint16_t hi = static_cast<uint16_t>(state >> 16);
    const uint16_t lo = static_cast<uint16_t>(state & 0xFFFF);
    uint16_t a = parity ? hi : lo;
    uint16_t b = parity ? lo : hi;
    // Strides of 32 and 16 keep the pairs in step: byte 0 of every stride is
    // even.
#if defined(__x86_64__)
    if (fast && count >= kClmulThreshold && haveClmul()) {
        const size_t taken = clmulStrides(a, b, p, count);
        p += taken;
        count -= taken;
    }
#else
    (void)fast;
#endif
    for (; count >= 16; p += 16, count -= 16)
        strideOf16(a, b, loadLe64(p), loadLe64(p + 8));
    const size_t pairs = count / 2;
    for (size_t i = 0; i < pairs; ++i) {
        a = step(a, p[0]);
        b = step(b, p[1]);
        p += 2;
    }
    if (count & 1) a = step(a, p[0]);
    return (static_cast<uint32_t>(a) << 16) | b;
}

}  // namespace

// The first two tables, for the header's inline appends: constant data,
// ready before any static initialiser hashes a name.
namespace {
constexpr tavo_detail::NameHashByteTables byteTables() {
    tavo_detail::NameHashByteTables out{};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 256; ++i)
            out.entry[k][i] = kTables.entry[k][i];
    return out;
}
}  // namespace
constexpr tavo_detail::NameHashByteTables tavo_detail::kNameHashByteTables = byteTables();

uint32_t nameHashUpdate(uint32_t state, const void* bytes, size_t count, bool parity) {
    return updateState(state, bytes, count, parity, true);
}

uint32_t tavo_detail::nameHashUpdateTables(uint32_t state, const void* bytes, size_t count, bool parity) {
    return updateState(state, bytes, count, parity, false);
}

uint32_t nameHash(const char* text) {
    if (!text) return 0;
    return nameHashUpdate(kNameHashStart, text, std::strlen(text), true);
}

uint32_t nameHashBytes(const void* bytes, size_t count) {
    if (!bytes) return 0;
    return nameHashUpdate(kNameHashStart, bytes, count, true);
}

uint32_t nameHashNoCaseN(const char* text, size_t count) {
    uint32_t state = kNameHashStart;
    bool parity = true;
    char chunk[kFoldChunk];
    while (count > 0) {
        const size_t n = count < kFoldChunk ? count : kFoldChunk;
        for (size_t i = 0; i < n; ++i) {
            const char c = text[i];
            chunk[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        state = nameHashUpdate(state, chunk, n, parity);
        if (n & 1) parity = !parity;
        text += n;
        count -= n;
    }
    return state;
}

uint32_t nameHashNoCase(const char* text) {
    return nameHashNoCaseN(text, std::strlen(text));
}

uint32_t nameHashAppend(const void* bytes, size_t count, uint32_t& state, bool& parity) {
    state = nameHashUpdate(state, bytes, count, parity);
    if (count & 1) parity = !parity;
    return state;
}

namespace {

void storeLe32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace

uint32_t nameHashAppendFloat3(float x, float y, float z, uint32_t& state, bool& parity) {
    uint8_t bytes[12];
    storeLe32(bytes, canonicalFloatBits(x));
    storeLe32(bytes + 4, canonicalFloatBits(y));
    storeLe32(bytes + 8, canonicalFloatBits(z));
    return nameHashAppend(bytes, sizeof bytes, state, parity);
}
