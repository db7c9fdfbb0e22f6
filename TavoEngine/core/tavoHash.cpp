#include "TavoEngine/core/tavoHash.h"

#include <cstring>

namespace {

struct CrcTable {
    uint16_t entry[256];
    constexpr CrcTable() : entry() {
        for (int i = 0; i < 256; ++i) {
            uint16_t t = static_cast<uint16_t>(i << 8);
            for (int k = 0; k < 8; ++k)
                t = static_cast<uint16_t>((t & 0x8000) ? ((t << 1) ^ 0x1021) : (t << 1));
            entry[i] = t;
        }
    }
};
constexpr CrcTable kTable;

inline uint16_t step(uint16_t r, uint8_t b) {
    return static_cast<uint16_t>(((r << 8) & 0xFFFF) ^ kTable.entry[((r >> 8) ^ b) & 0xFF]);
}

constexpr size_t kFoldChunk = 64;

}  // namespace

uint32_t nameHashUpdate(uint32_t state, const void* bytes, size_t count, bool parity) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    const uint16_t hi = static_cast<uint16_t>(state >> 16);
    const uint16_t lo = static_cast<uint16_t>(state & 0xFFFF);
    uint16_t a = parity ? hi : lo;
    uint16_t b = parity ? lo : hi;
    const size_t pairs = count / 2;
    for (size_t i = 0; i < pairs; ++i) {
        a = step(a, p[0]);
        b = step(b, p[1]);
        p += 2;
    }
    if (count & 1) a = step(a, p[0]);
    return (static_cast<uint32_t>(a) << 16) | b;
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

uint32_t nameHashAppendU32(uint32_t value, uint32_t& state, bool& parity) {
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    state = nameHashUpdate(state, b, 4, parity);
    return state;
}

uint32_t nameHashAppendU8(uint8_t value, uint32_t& state, bool& parity) {
    state = nameHashUpdate(state, &value, 1, parity);
    parity = !parity;
    return state;
}

