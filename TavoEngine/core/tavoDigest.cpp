#include "TavoEngine/core/tavoDigest.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// ---------------------------------------------------------------- CRC-32
//
// The reflected table step consumes one byte at a time. Sixteen tables let
// the main loop take sixteen bytes per step ("slicing by sixteen"): table k
// holds the register change of a byte followed by k zero bytes, so the
// sixteen independent lookups of one step add up to sixteen single-byte
// steps. The result is the same function bit for bit.

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;

using CrcTables = std::array<std::array<uint32_t, 256>, 16>;

constexpr CrcTables makeCrcTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kCrcPolynomial : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < 16; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr CrcTables kCrc = makeCrcTables();

inline uint32_t loadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint32_t loadBe32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void storeLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline void storeBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

inline uint32_t rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Adds length bytes to a 64-bit bit count kept as two words, low word first.
inline void addBits(uint32_t count[2], size_t length) {
    uint64_t bits = (static_cast<uint64_t>(count[1]) << 32) | count[0];
    bits += static_cast<uint64_t>(length) << 3;
    count[0] = static_cast<uint32_t>(bits);
    count[1] = static_cast<uint32_t>(bits >> 32);
}

// ---------------------------------------------------------------- MD5

#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
#define MD5_STEP(f, a, b, c, d, x, t, s) \
    (a) += f((b), (c), (d)) + (x) + (t); \
    (a) = rotl((a), (s)) + (b)

void md5Block(uint32_t state[4], const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = loadLe32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

    MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5);
    MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9);
    MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14);
    MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
    MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5);
    MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9);
    MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14);
    MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
    MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5);
    MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9);
    MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14);
    MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20);
    MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5);
    MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
    MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14);
    MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

    MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

    MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I
#undef MD5_STEP

// ---------------------------------------------------------------- SHA-1

// The 80 rounds are written out with the five words renamed from round to
// round instead of moved, and the message schedule kept as a ring of 16.
#define SHA1_W(t) \
    (w[(t) & 15] = rotl(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t) & 15], 1))
#define SHA1_F1(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_F2(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_F3(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))
#define SHA1_ROUND(a, b, c, d, e, f, k, word)                \
    (e) += rotl((a), 5) + f((b), (c), (d)) + (k) + (word); \
    (b) = rotl((b), 30)
#define SHA1_FIVE(t, f, k, word)                   \
    SHA1_ROUND(a, b, c, d, e, f, k, word((t)));     \
    SHA1_ROUND(e, a, b, c, d, f, k, word((t) + 1)); \
    SHA1_ROUND(d, e, a, b, c, f, k, word((t) + 2)); \
    SHA1_ROUND(c, d, e, a, b, f, k, word((t) + 3)); \
    SHA1_ROUND(b, c, d, e, a, f, k, word((t) + 4))
#define SHA1_INPUT(t) w[(t)]

void sha1Block(uint32_t state[5], const uint8_t* block) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = loadBe32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

    SHA1_FIVE(0, SHA1_F1, 0x5A827999u, SHA1_INPUT);
    SHA1_FIVE(5, SHA1_F1, 0x5A827999u, SHA1_INPUT);
    SHA1_FIVE(10, SHA1_F1, 0x5A827999u, SHA1_INPUT);
    SHA1_ROUND(a, b, c, d, e, SHA1_F1, 0x5A827999u, w[15]);
    SHA1_ROUND(e, a, b, c, d, SHA1_F1, 0x5A827999u, SHA1_W(16));
    SHA1_ROUND(d, e, a, b, c, SHA1_F1, 0x5A827999u, SHA1_W(17));
    SHA1_ROUND(c, d, e, a, b, SHA1_F1, 0x5A827999u, SHA1_W(18));
    SHA1_ROUND(b, c, d, e, a, SHA1_F1, 0x5A827999u, SHA1_W(19));
    SHA1_FIVE(20, SHA1_F2, 0x6ED9EBA1u, SHA1_W);
    SHA1_FIVE(25, SHA1_F2, 0x6ED9EBA1u, SHA1_W);
    SHA1_FIVE(30, SHA1_F2, 0x6ED9EBA1u, SHA1_W);
    SHA1_FIVE(35, SHA1_F2, 0x6ED9EBA1u, SHA1_W);
    SHA1_FIVE(40, SHA1_F3, 0x8F1BBCDCu, SHA1_W);
    SHA1_FIVE(45, SHA1_F3, 0x8F1BBCDCu, SHA1_W);
    SHA1_FIVE(50, SHA1_F3, 0x8F1BBCDCu, SHA1_W);
    SHA1_FIVE(55, SHA1_F3, 0x8F1BBCDCu, SHA1_W);
    SHA1_FIVE(60, SHA1_F2, 0xCA62C1D6u, SHA1_W);
    SHA1_FIVE(65, SHA1_F2, 0xCA62C1D6u, SHA1_W);
    SHA1_FIVE(70, SHA1_F2, 0xCA62C1D6u, SHA1_W);
    SHA1_FIVE(75, SHA1_F2, 0xCA62C1D6u, SHA1_W);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

#undef SHA1_W
#undef SHA1_F1
#undef SHA1_F2
#undef SHA1_F3
#undef SHA1_ROUND
#undef SHA1_FIVE
#undef SHA1_INPUT

// Shared buffering of the two Merkle-Damgard hashes: fill the partial block,
// then take whole blocks straight from the caller's bytes (read-only).
template <typename BlockFn, size_t N>
void feedBlocks(uint32_t (&state)[N], uint8_t buffer[64], uint32_t bitCount[2],
                const void* bytes, ptrdiff_t length, BlockFn block) {
    if (length <= 0) return;
    const auto* in = static_cast<const uint8_t*>(bytes);
    size_t left = static_cast<size_t>(length);
    size_t used = (bitCount[0] >> 3) & 63;
    addBits(bitCount, left);

    if (used) {
        size_t take = 64 - used;
        if (left < take) {
            std::memcpy(buffer + used, in, left);
            return;
        }
        std::memcpy(buffer + used, in, take);
        block(state, buffer);
        in += take;
        left -= take;
    }
    for (; left >= 64; in += 64, left -= 64) block(state, in);
    if (left) std::memcpy(buffer, in, left);
}

// Pads to 56 bytes modulo 64 with 0x80 and zeros; the caller writes the
// 8-byte length into buffer[56..63] and runs the last block.
template <typename BlockFn, size_t N>
void padToLength(uint32_t (&state)[N], uint8_t buffer[64], const uint32_t bitCount[2], BlockFn block) {
    size_t used = (bitCount[0] >> 3) & 63;
    buffer[used++] = 0x80;
    if (used > 56) {
        std::memset(buffer + used, 0, 64 - used);
        block(state, buffer);
        used = 0;
    }
    std::memset(buffer + used, 0, 56 - used);
}

}  // namespace

// ---------------------------------------------------------------- CRC-32

uint32_t crc32Update(uint32_t crc, const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (length >= 16) {
        const uint32_t w0 = crc ^ loadLe32(p);
        const uint32_t w1 = loadLe32(p + 4);
        const uint32_t w2 = loadLe32(p + 8);
        const uint32_t w3 = loadLe32(p + 12);
        crc = kCrc[15][w0 & 0xFF] ^ kCrc[14][(w0 >> 8) & 0xFF] ^ kCrc[13][(w0 >> 16) & 0xFF] ^ kCrc[12][w0 >> 24] ^
              kCrc[11][w1 & 0xFF] ^ kCrc[10][(w1 >> 8) & 0xFF] ^ kCrc[9][(w1 >> 16) & 0xFF] ^ kCrc[8][w1 >> 24] ^
              kCrc[7][w2 & 0xFF] ^ kCrc[6][(w2 >> 8) & 0xFF] ^ kCrc[5][(w2 >> 16) & 0xFF] ^ kCrc[4][w2 >> 24] ^
              kCrc[3][w3 & 0xFF] ^ kCrc[2][(w3 >> 8) & 0xFF] ^ kCrc[1][(w3 >> 16) & 0xFF] ^ kCrc[0][w3 >> 24];
        p += 16;
        length -= 16;
    }
    while (length--) crc = (crc >> 8) ^ kCrc[0][(crc ^ *p++) & 0xFF];
    return crc;
}

uint32_t crc32Bytes(const void* bytes, size_t length) {
    return ~crc32Update(kCrc32Start, bytes, length);
}

uint32_t crc32String(const char* text) {
    return text ? crc32Bytes(text, std::strlen(text)) : 0;
}

// ---------------------------------------------------------------- MD5

void CMd5::Init() {
    bitCount[0] = bitCount[1] = 0;
    state[0] = 0x67452301u;
    state[1] = 0xefcdab89u;
    state[2] = 0x98badcfeu;
    state[3] = 0x10325476u;
}

void CMd5::Update(const void* bytes, ptrdiff_t length) {
    feedBlocks(state, buffer, bitCount, bytes, length, md5Block);
}

void CMd5::Final(uint8_t digest[kMd5Size]) {
    padToLength(state, buffer, bitCount, md5Block);
    storeLe32(buffer + 56, bitCount[0]);
    storeLe32(buffer + 60, bitCount[1]);
    md5Block(state, buffer);
    for (int i = 0; i < 4; ++i) storeLe32(digest + 4 * i, state[i]);
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

// ---------------------------------------------------------------- SHA-1

void CSha1::Init() {
    state[0] = 0x67452301u;
    state[1] = 0xEFCDAB89u;
    state[2] = 0x98BADCFEu;
    state[3] = 0x10325476u;
    state[4] = 0xC3D2E1F0u;
    bitCount[0] = bitCount[1] = 0;
}

void CSha1::Update(const void* bytes, ptrdiff_t length) {
    feedBlocks(state, buffer, bitCount, bytes, length, sha1Block);
}

void CSha1::Final(uint8_t digest[kSha1Size]) {
    padToLength(state, buffer, bitCount, sha1Block);
    storeBe32(buffer + 56, bitCount[1]);
    storeBe32(buffer + 60, bitCount[0]);
    sha1Block(state, buffer);
    for (int i = 0; i < 5; ++i) storeBe32(digest + 4 * i, state[i]);
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

// ---------------------------------------------------------------- helpers

namespace {

// The one-shot form of either hash: a block of any size, fed in pieces that
// keep each Update's length positive.
template <typename Hash>
void digestBytes(const void* bytes, size_t length, uint8_t* digest) {
    Hash hash;
    hash.Init();
    const auto* p = static_cast<const uint8_t*>(bytes);
    constexpr size_t kPiece = size_t(1) << 30;
    for (; length > kPiece; p += kPiece, length -= kPiece) hash.Update(p, kPiece);
    hash.Update(p, static_cast<ptrdiff_t>(length));
    hash.Final(digest);
}

}  // namespace

void md5Bytes(const void* bytes, size_t length, uint8_t digest[kMd5Size]) {
    digestBytes<CMd5>(bytes, length, digest);
}

void sha1Bytes(const void* bytes, size_t length, uint8_t digest[kSha1Size]) {
    digestBytes<CSha1>(bytes, length, digest);
}

bool md5File(const char* path, uint8_t digest[kMd5Size]) {
    std::memset(digest, 0, kMd5Size);
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return false;

    CMd5 md5;
    md5.Init();
    uint8_t piece[4096];
    size_t got;
    do {
        got = std::fread(piece, 1, sizeof piece, file);
        md5.Update(piece, static_cast<ptrdiff_t>(got));
    } while (got == sizeof piece);
    // A read error (for example a folder, or a failing disk) must not pass
    // for the digest of the bytes read so far: it reads as unreadable.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) return false;
    md5.Final(digest);
    return true;
}

void digestToHex(const uint8_t* digest, size_t count, char* out, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[2 * count] = '\0';
}

std::string digestToHex(const uint8_t* digest, size_t count, bool upperCase) {
    std::string text(2 * count, '\0');
    digestToHex(digest, count, &text[0], upperCase);   // writes the NUL into the string's own terminator
    return text;
}

uint32_t storeItemKey(const char* name) {
    uint8_t digest[kSha1Size];
    sha1Bytes(name, name ? std::strlen(name) : 0, digest);
    return loadBe32(digest + 16);
}
