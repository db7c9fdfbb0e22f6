#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"

namespace {

struct HashCase {
    const char* name;
    const char* text;
    uint32_t    exact;
    uint32_t    folded;
};

const HashCase kCases[] = {
    {"sym", "sym", 0xFD0E0E4Eu, 0xFD0E0E4Eu},
    {"abc", "abc", 0x79D1AD14u, 0x79D1AD14u},
    {"ab", "ab", 0x9D77AD14u, 0x9D77AD14u},
    {"one byte leaves low half", "a", 0x9D77FFFFu, 0x9D77FFFFu},
    {"upper case folds", "ABC", 0x5B558976u, 0x79D1AD14u},
    {"empty", "", 0xFFFFFFFFu, 0xFFFFFFFFu},
};

TEST(NameHash, WorkedValues) {
    for (const HashCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameHash(c.text), c.exact);
        EXPECT_EQ(nameHashBytes(c.text, std::char_traits<char>::length(c.text)), c.exact);
        EXPECT_EQ(nameHashNoCase(c.text), c.folded);
        EXPECT_EQ(nameHashNoCaseN(c.text, std::char_traits<char>::length(c.text)), c.folded);
        EXPECT_EQ(nameHashConst(c.text), c.exact);
        EXPECT_EQ(nameHashNoCaseConst(c.text), c.folded);
    }
}

TEST(NameHash, NullTexts) {
    EXPECT_EQ(nameHash(nullptr), 0u);
    EXPECT_EQ(nameHashBytes(nullptr, 5), 0u);
    EXPECT_EQ(nameHashNoCaseN("abc", 0), 0xFFFFFFFFu);
}

// Each register alone is CRC-16/CCITT-FALSE: a text whose odd bytes are the
// check string leaves the published check value 0x29B1 in the low half.
TEST(NameHash, RegistersAreCcittFalse) {
    const char interleaved[] = "x1x2x3x4x5x6x7x8x9";
    EXPECT_EQ(nameHash(interleaved) & 0xFFFFu, 0x29B1u);
    const char evenOnly[] = "1x2x3x4x5x6x7x8x9";
    EXPECT_EQ(nameHash(evenOnly) >> 16, 0x29B1u);
}

TEST(NameHash, FoldingMatchesExactHashOfFoldedCopyBeyondOneChunk) {
    for (size_t len : {63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
        std::string mixed, lower;
        for (size_t i = 0; i < len; ++i) {
            const char c = static_cast<char>((i % 3 == 0 ? 'A' : 'a') + (i * 7) % 26);
            mixed += c;
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        SCOPED_TRACE(len);
        EXPECT_EQ(nameHashNoCase(mixed.c_str()), nameHash(lower.c_str()));
    }
}

TEST(NameHash, FoldingChangesOnlyLetters) {
    // '@' and '[' sit next to 'A' and 'Z' and must not fold.
    EXPECT_EQ(nameHashNoCase("@[_"), nameHash("@[_"));
    EXPECT_NE(nameHashNoCase("@[_"), nameHash("`{_"));
}

struct AppendCase {
    const char*              name;
    std::vector<std::string> pieces;
    uint32_t                 expected;
};

TEST(NameHash, PiecewiseAppend) {
    const AppendCase cases[] = {
        {"even then odd equals one shot", {"ab", "c"}, 0x79D1AD14u},
        {"odd piece exchanges halves", {"a", "bc"}, 0xAD1479D1u},
        {"three single bytes", {"a", "b", "c"}, 0x2C829D77u},
        {"single piece", {"abc"}, 0x79D1AD14u},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t state = kNameHashStart;
        bool parity = true;
        uint32_t returned = 0;
        for (const std::string& p : c.pieces) returned = nameHashAppend(p.data(), p.size(), state, parity);
        EXPECT_EQ(state, c.expected);
        EXPECT_EQ(returned, c.expected);
    }
}

TEST(NameHash, AppendU8FlipsParityAndMatchesBytes) {
    uint32_t s1 = kNameHashStart, s2 = kNameHashStart;
    bool p1 = true, p2 = true;
    for (char c : std::string("abc")) nameHashAppendU8(static_cast<uint8_t>(c), s1, p1);
    nameHashAppend("a", 1, s2, p2);
    nameHashAppend("b", 1, s2, p2);
    nameHashAppend("c", 1, s2, p2);
    EXPECT_EQ(s1, 0x2C829D77u);
    EXPECT_EQ(s1, s2);
    EXPECT_FALSE(p1);
}

TEST(NameHash, AppendU32FeedsLittleEndianAndKeepsParity) {
    uint32_t state = kNameHashStart;
    bool parity = true;
    nameHashAppendU32(0x64636261u, state, parity);  // "abcd"
    EXPECT_TRUE(parity);
    EXPECT_EQ(state, nameHash("abcd"));

    // With parity false the four bytes go in exchanged, and parity stays.
    uint32_t s2 = kNameHashStart;
    bool p2 = true;
    nameHashAppendU8('x', s2, p2);
    const uint32_t before = s2;
    nameHashAppendU32(0x64636261u, s2, p2);
    EXPECT_FALSE(p2);
    EXPECT_EQ(s2, nameHashUpdate(before, "abcd", 4, false));

    // Any word from any state, either parity: the four bytes fed one by one.
    uint32_t word = 0x9E3779B9u, start = 0x7F4A7C15u;
    for (int i = 0; i < 1000; ++i) {
        word = word * 1664525u + 1013904223u;
        start = start * 22695477u + 1u;
        const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                  static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
        for (const bool parity : {true, false}) {
            uint32_t state = start;
            bool p = parity;
            nameHashAppendU32(word, state, p);
            ASSERT_EQ(state, tavo_detail::nameHashUpdateTables(start, bytes, 4, parity)) << std::hex << word;
            ASSERT_EQ(p, parity);
        }
    }
}

// What a checksum records of a float: every NaN, whatever its sign, quiet
// bit and payload, as the one quiet NaN; every other value as its own bits.
struct FloatBitsCase {
    const char* name;
    uint32_t    bits;
    uint32_t    recorded;
};

const FloatBitsCase kFloatBitsCases[] = {
    {"quiet NaN, aarch64's default", 0x7FC00000u, 0x7FC00000u},
    {"quiet NaN with the sign, x86-64's default", 0xFFC00000u, 0x7FC00000u},
    {"quiet NaN with a payload", 0x7FC00001u, 0x7FC00000u},
    {"quiet NaN, every payload bit", 0x7FFFFFFFu, 0x7FC00000u},
    {"quiet NaN with the sign and every payload bit", 0xFFFFFFFFu, 0x7FC00000u},
    {"quiet NaN with the sign and a high payload", 0xFFFFF000u, 0x7FC00000u},
    {"signalling NaN, lowest payload", 0x7F800001u, 0x7FC00000u},
    {"signalling NaN with the sign", 0xFF800001u, 0x7FC00000u},
    {"signalling NaN, highest payload", 0x7FBFFFFFu, 0x7FC00000u},
    {"signalling NaN with the sign and a payload", 0xFFA00000u, 0x7FC00000u},
    {"infinity", 0x7F800000u, 0x7F800000u},
    {"minus infinity", 0xFF800000u, 0xFF800000u},
    {"largest finite", 0x7F7FFFFFu, 0x7F7FFFFFu},
    {"lowest finite", 0xFF7FFFFFu, 0xFF7FFFFFu},
    {"zero", 0x00000000u, 0x00000000u},
    {"minus zero keeps its sign", 0x80000000u, 0x80000000u},
    {"smallest denormal", 0x00000001u, 0x00000001u},
    {"largest negative denormal", 0x807FFFFFu, 0x807FFFFFu},
    {"one", 0x3F800000u, 0x3F800000u},
};

float floatOfBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(NameHashFloats, EveryNaNIsRecordedAsTheOneQuietNaN) {
    for (const FloatBitsCase& c : kFloatBitsCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canonicalFloatBits(floatOfBits(c.bits)), c.recorded);
    }
}

// A block of simulated state with a float alone and a vector: every NaN
// stored in it checksums as the canonical NaN does, on either parity (the
// vector goes in as one 12-byte piece, which after an odd byte is not the
// same as three words).
struct SyncedBlock {
    float   alone;
    float   vec[3];
    uint8_t flag;
};

uint32_t checksumOf(const SyncedBlock& block, bool parity) {
    uint32_t state = 0x13579BDFu;
    nameHashAppendFloat(block.alone, state, parity);
    nameHashAppendFloat3(block.vec[0], block.vec[1], block.vec[2], state, parity);
    nameHashAppendU8(block.flag, state, parity);
    nameHashAppendFloat(block.alone, state, parity);
    nameHashAppendFloat3(block.vec[0], block.vec[1], block.vec[2], state, parity);
    return state;
}

// The same bytes written out by hand: little-endian words of the recorded bits.
uint32_t checksumByHand(const SyncedBlock& block, bool parity) {
    auto word = [](uint32_t bits, uint8_t* out) {
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
    };
    uint8_t alone[4], vec[12];
    word(canonicalFloatBits(block.alone), alone);
    for (int i = 0; i < 3; ++i) word(canonicalFloatBits(block.vec[i]), vec + 4 * i);
    uint32_t state = 0x13579BDFu;
    nameHashAppend(alone, 4, state, parity);
    nameHashAppend(vec, 12, state, parity);
    nameHashAppend(&block.flag, 1, state, parity);
    nameHashAppend(alone, 4, state, parity);
    nameHashAppend(vec, 12, state, parity);
    return state;
}

TEST(NameHashFloats, ABlockChecksumsEveryNaNAlike) {
    const float canonical = floatOfBits(kCanonicalNaNBits);
    for (const FloatBitsCase& c : kFloatBitsCases) {
        SCOPED_TRACE(c.name);
        const float value = floatOfBits(c.bits);
        const float recorded = floatOfBits(c.recorded);
        for (const bool parity : {true, false}) {
            const SyncedBlock block = {value, {1.0f, value, -2.0f}, 1};
            const SyncedBlock same  = {recorded, {1.0f, recorded, -2.0f}, 1};
            EXPECT_EQ(checksumOf(block, parity), checksumOf(same, parity));
            EXPECT_EQ(checksumOf(block, parity), checksumByHand(block, parity));
            const bool isNaN = c.recorded == kCanonicalNaNBits;
            const SyncedBlock withCanonical = {canonical, {1.0f, canonical, -2.0f}, 1};
            EXPECT_EQ(checksumOf(block, parity) == checksumOf(withCanonical, parity), isNaN);
        }
    }
}

// Long buffers take strides of several bytes at a time (on x86-64 with a
// carry-less multiply, through the tables elsewhere); the result must be
// the two byte-at-a-time registers of the definition, for every length
// around the stride sizes, every alignment of the bytes, both parities and
// any start state. The table path is checked on its own too, so that a
// machine whose hash takes the other path still tests it.
uint32_t byteAtATime(uint32_t state, const uint8_t* p, size_t count, bool parity) {
    uint16_t a = static_cast<uint16_t>(parity ? state >> 16 : state & 0xFFFF);
    uint16_t b = static_cast<uint16_t>(parity ? state & 0xFFFF : state >> 16);
    for (size_t i = 0; i < count; ++i) {
        if (i % 2 == 0) a = tavo_detail::crcStep(a, p[i]);
        else            b = tavo_detail::crcStep(b, p[i]);
    }
    return (static_cast<uint32_t>(a) << 16) | b;
}

TEST(NameHash, LongBuffersMatchTheByteAtATimeRegisters) {
    std::vector<uint8_t> data(70000 + 16);
    uint32_t x = 0x2468ACE1u;
    for (uint8_t& byte : data) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(x >> 24);   // every byte value, the high ones included
    }
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {511u, 512u, 513u, 4095u, 4096u, 4099u, 65536u, 70000u}) lengths.push_back(n);
    const uint32_t states[] = {kNameHashStart, 0x00000000u, 0x12345678u, 0xFFFF0000u};
    struct Path {
        const char* name;
        uint32_t (*update)(uint32_t, const void*, size_t, bool);
    };
    const Path paths[] = {{"nameHashUpdate", nameHashUpdate}, {"tables only", tavo_detail::nameHashUpdateTables}};
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        for (size_t offset = 0; offset < 16; offset += 3) {
            for (size_t n : lengths) {
                for (uint32_t state : states) {
                    for (bool parity : {true, false}) {
                        const uint8_t* p = data.data() + offset;
                        ASSERT_EQ(path.update(state, p, n, parity), byteAtATime(state, p, n, parity))
                            << "offset " << offset << " length " << n << " state " << std::hex << state
                            << " parity " << parity;
                    }
                }
            }
        }
    }
}

}  // namespace
