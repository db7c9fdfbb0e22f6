#pragma once
// The engine name hash.
//
// Every name-keyed lookup (console commands, symbols, pack paths, records,
// properties, keywords, resources) goes through one 32-bit hash. It is two
// independent CRC-16/CCITT-FALSE registers (poly 0x1021, start 0xFFFF, not
// reflected, no final xor): bytes at even positions feed the register kept in
// the high half, bytes at odd positions the one in the low half.
//
//   exact form    bytes as they are      symbols, record fields, file paths
//   folding form  A-Z folded to a-z      commands, keywords, menucmd scripts
//
// The append forms feed a running state piece by piece; they are the
// primitive of the per-tick sync checksum. The caller keeps the state
// (start 0xFFFFFFFF) and a parity flag (start true = next byte is at an even
// position). After an odd-length piece the core step starts with the halves
// exchanged and does not exchange them back: every client relies on exactly
// this, so it must never be "fixed".

#include <cstddef>
#include <cstdint>
#include <cstring>


constexpr uint32_t kNameHashStart = 0xFFFFFFFFu;

uint32_t nameHashUpdate(uint32_t state, const void* bytes, size_t count, bool parity);

uint32_t nameHash(const char* text);                        // null -> 0, "" -> 0xFFFFFFFF
uint32_t nameHashBytes(const void* bytes, size_t count);    // null -> 0
uint32_t nameHashNoCase(const char* text);                  // text must not be null
uint32_t nameHashNoCaseN(const char* text, size_t count);   // count 0 -> 0xFFFFFFFF

uint32_t nameHashAppend(const void* bytes, size_t count, uint32_t& state, bool& parity);
inline uint32_t nameHashAppendU32(uint32_t value, uint32_t& state, bool& parity);
inline uint32_t nameHashAppendU8(uint8_t value, uint32_t& state, bool& parity);

// The bits a checksum or golden file records for a float: its own bits,
// except that every NaN (quiet or signalling, either sign, any payload)
// becomes the one quiet NaN 0x7FC00000. Processors disagree on the NaN an
// invalid operation makes (0xFFC00000 on x86-64, 0x7FC00000 on aarch64) and
// on the payload an operation passes on, while a NaN's value is the same to
// every comparison: hashing its raw bits would report a false desync
// between them. Zeros keep their sign, infinities and denormals their bits.
constexpr uint32_t kCanonicalNaNBits = 0x7FC00000u;
inline uint32_t canonicalFloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return (u & 0x7FFFFFFFu) > 0x7F800000u ? kCanonicalNaNBits : u;
}

// Floats join a checksum only through these: each as the four bytes of its
// canonical bits, least significant first. nameHashAppendFloat is
// nameHashAppendU32 of those bits; nameHashAppendFloat3 feeds three floats
// as one 12-byte piece (which differs from three 4-byte pieces after an
// odd-length piece).
inline uint32_t nameHashAppendFloat(float value, uint32_t& state, bool& parity);
uint32_t nameHashAppendFloat3(float x, float y, float z, uint32_t& state, bool& parity);

// The one- and four-byte appends are inline: the sync checksum feeds a
// few hundred of them every tick. They look up the first two of the core
// step's byte tables: [0] the register change of one byte, [1] of a byte
// followed by a zero byte.
namespace tavo_detail {
struct NameHashByteTables {
    uint16_t entry[2][256];
};
extern const NameHashByteTables kNameHashByteTables;

// The register whose turn it is to take the next byte (`next`) and the
// other one, from the running state.
struct NameHashRegisters {
    uint16_t next;
    uint16_t other;
};
inline NameHashRegisters nameHashRegisters(uint32_t state, bool parity) {
    const uint16_t hi = static_cast<uint16_t>(state >> 16);
    const uint16_t lo = static_cast<uint16_t>(state & 0xFFFF);
    return parity ? NameHashRegisters{hi, lo} : NameHashRegisters{lo, hi};
}
}  // namespace tavo_detail

inline uint32_t nameHashAppendU32(uint32_t value, uint32_t& state, bool& parity) {
    // The four bytes, least significant first, as the byte loop of
    // nameHashUpdate takes them: an even count, so the parity stays.
    const auto [a, b] = tavo_detail::nameHashRegisters(state, parity);
    // Two bytes per register, looked up independently: the register's high
    // byte joins the first, its low byte the second.
    const auto& t = tavo_detail::kNameHashByteTables.entry;
    const uint16_t na = static_cast<uint16_t>(t[1][((a >> 8) ^ value) & 0xFF] ^ t[0][((a & 0xFF) ^ (value >> 16)) & 0xFF]);
    const uint16_t nb = static_cast<uint16_t>(t[1][((b >> 8) ^ (value >> 8)) & 0xFF] ^ t[0][((b & 0xFF) ^ (value >> 24)) & 0xFF]);
    state = (static_cast<uint32_t>(na) << 16) | nb;
    return state;
}

inline uint32_t nameHashAppendU8(uint8_t value, uint32_t& state, bool& parity) {
    // One byte, into the register whose turn it is; an odd count, so the
    // result keeps that register in the high half and the parity turns.
    const auto [a, b] = tavo_detail::nameHashRegisters(state, parity);
    const auto& t = tavo_detail::kNameHashByteTables.entry;
    const uint16_t na = static_cast<uint16_t>(((a << 8) & 0xFFFF) ^ t[0][((a >> 8) ^ value) & 0xFF]);
    state = (static_cast<uint32_t>(na) << 16) | b;
    parity = !parity;
    return state;
}

inline uint32_t nameHashAppendFloat(float value, uint32_t& state, bool& parity) {
    return nameHashAppendU32(canonicalFloatBits(value), state, parity);
}

// Compile-time folding hash of a literal, for keyword tables filled by
// static initialisers and for switch labels.
namespace tavo_detail {
// The core step without the carry-less path that long buffers take on
// x86-64: the tables alone, for the tests on any machine.
uint32_t nameHashUpdateTables(uint32_t state, const void* bytes, size_t count, bool parity);

constexpr uint16_t crcStep(uint16_t r, uint8_t b) {
    uint16_t x = static_cast<uint16_t>(((r >> 8) ^ b) & 0xFF);
    uint16_t t = static_cast<uint16_t>(x << 8);
    for (int i = 0; i < 8; ++i)
        t = static_cast<uint16_t>((t & 0x8000) ? ((t << 1) ^ 0x1021) : (t << 1));
    return static_cast<uint16_t>(((r << 8) & 0xFFFF) ^ t);
}
constexpr uint8_t foldByte(char c) {
    return static_cast<uint8_t>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
}
}  // namespace tavo_detail

constexpr uint32_t nameHashNoCaseConst(const char* text) {
    uint16_t a = 0xFFFF, b = 0xFFFF;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        if ((i & 1) == 0) a = tavo_detail::crcStep(a, tavo_detail::foldByte(text[i]));
        else              b = tavo_detail::crcStep(b, tavo_detail::foldByte(text[i]));
    }
    return (static_cast<uint32_t>(a) << 16) | b;
}

constexpr uint32_t nameHashConst(const char* text) {
    uint16_t a = 0xFFFF, b = 0xFFFF;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        if ((i & 1) == 0) a = tavo_detail::crcStep(a, static_cast<uint8_t>(text[i]));
        else              b = tavo_detail::crcStep(b, static_cast<uint8_t>(text[i]));
    }
    return (static_cast<uint32_t>(a) << 16) | b;
}

