/*
 * Exercises CMemReader, a cursor over a block of bytes, by feeding it fixtures built in memory and
 * checking the returned value, the position and the error flag after each step. Three things are
 * state shared by successive reads: the position, which a successful read advances; the error,
 * which blocks later reads until it is cleared or the reader is refilled; and the ownership of the
 * block. The tests go from plain decoding through exact and one-byte-short inputs, absurd counts
 * and strings to handing blocks between readers, where allocatorLiveBlocks() shows whether memory
 * was released.
 */
#include "TavoEngine/core/tavoMemReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoAlloc.h"

namespace {

// Little-endian byte builder for fixtures.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(uint8_t x) { v.push_back(x); return *this; }
    // Pushes the low byte first, so 0xBEEF becomes EF BE. Shifting instead of copying memory keeps
    // the fixture the same on any host; u32 builds on this and emits its low half first.
    Bytes& u16(uint16_t x) { u8(x & 0xFF); return u8(x >> 8); }
    Bytes& u32(uint32_t x) { u16(x & 0xFFFF); return u16(x >> 16); }
    // Copies the bit pattern rather than converting the value: -1.5f goes out as 0xBFC00000, not
    // as an integer near -1.
    Bytes& f32(float f) { uint32_t u; std::memcpy(&u, &f, 4); return u32(u); }
    // Pass zero as true for terminated strings and false for counted ones, whose length the caller
    // writes first with u16.
    Bytes& text(const char* s, bool zero) { while (*s) u8(static_cast<uint8_t>(*s++)); if (zero) u8(0); return *this; }
};

}  // namespace

// Values are decoded little-endian byte by byte, so they come out right at an
// odd position (here every value starts at an odd offset).
TEST(MemReader, DecodesLittleEndianAtAnyAlignment) {
    Bytes b;
    b.u8(0x7F)                                 // byte
        .u16(0xBEEF)                           // short
        .u32(0xDEADBEEF)                       // int
        .f32(-1.5f)                            // float
        .u16(1).u16(0xFFFF)                    // shorts
        .u32(7).u32(0x80000000u)               // ints
        .f32(1).f32(2).f32(3);                 // vec3
    // Elements are multiples of 0.25, which a float holds exactly, so the checks can use plain
    // equality; the last is 15 * 0.25 = 3.75.
    for (int i = 0; i < 16; ++i) b.f32(static_cast<float>(i) * 0.25f);   // matrix
    b.f32(4).f32(5).f32(6).f32(7).f32(8).f32(9);                           // two vec3s
    b.text("name", true).u16(3).text("abc", false);

    CMemReader r(b.v.data(), b.v.size(), false);
    uint8_t u8v; uint16_t u16v; uint32_t u32v; float f;
    int16_t shorts[2]; int32_t ints[2]; float vec[3]; float matrix[16]; float vecs[6];
    char name[16]; std::string shortString;

    EXPECT_TRUE(r.ReadByte(u8v));           EXPECT_EQ(u8v, 0x7F);
    EXPECT_TRUE(r.ReadShort(u16v));         EXPECT_EQ(u16v, 0xBEEF);
    EXPECT_TRUE(r.ReadInt(u32v));           EXPECT_EQ(u32v, 0xDEADBEEFu);
    EXPECT_TRUE(r.ReadFloat(f));            EXPECT_EQ(f, -1.5f);
    // The stored 0xFFFF must come back as -1, which shows that the array reads deliver signed
    // values; 0x80000000 does the same for ints as INT32_MIN.
    EXPECT_TRUE(r.ReadShorts(shorts, 2));   EXPECT_EQ(shorts[0], 1);  EXPECT_EQ(shorts[1], -1);
    EXPECT_TRUE(r.ReadInts(ints, 2));       EXPECT_EQ(ints[0], 7);    EXPECT_EQ(ints[1], INT32_MIN);
    EXPECT_TRUE(r.ReadVec3(vec));           EXPECT_EQ(vec[2], 3.0f);
    EXPECT_TRUE(r.ReadMatrix(matrix));      EXPECT_EQ(matrix[0], 0.0f); EXPECT_EQ(matrix[15], 3.75f);
    EXPECT_TRUE(r.ReadVec3s(vecs, 2));      EXPECT_EQ(vecs[0], 4.0f); EXPECT_EQ(vecs[5], 9.0f);
    EXPECT_TRUE(r.ReadString(name, sizeof name));  EXPECT_STREQ(name, "name");
    EXPECT_TRUE(r.ReadShortString(shortString));   EXPECT_EQ(shortString, "abc");
    // The reads above consume the whole fixture, so a read that took too many or too few bytes
    // shows up here even if its own value looked right.
    EXPECT_EQ(r.Position(), b.v.size());
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_TRUE(r.Ok());

    int32_t a = 0, c = 0;
    // Starts at offset 3, after the byte and the short, and covers just the int and the float's
    // four bytes. ReadInt returns something that can be chained and also tested as a bool, so one
    // expression checks both reads.
    CMemReader chained(b.v.data() + 3, 8, false);
    EXPECT_TRUE(chained.ReadInt(a).ReadInt(c));
    EXPECT_EQ(static_cast<uint32_t>(a), 0xDEADBEEFu);
    EXPECT_EQ(c, static_cast<int32_t>(0xBFC00000u));   // -1.5f's bits
}

// Each read fed exactly the bytes it needs succeeds and ends at the end;
// with one byte short it fails in place (position unchanged, output zeroed
// for the fixed-size reads) and the error sticks: a 1-byte read that would
// fit fails too, until ClearError.
TEST(MemReader, EveryReadIsBoundsCheckedAndFailsInPlace) {
    struct Case {
        const char* name;
        // Counts the payload only; the prefix byte is added when the buffer is built.
        size_t bytesNeeded;
        std::function<bool(CMemReader&)> read;
        std::function<bool()> zeroed;   // after a failure; none for the array reads
    };
    // The lambdas below capture these by reference, so the loop can preset them and inspect them
    // after a read.
    int32_t i32; uint16_t u16; float f; float vec[3]; float matrix[16]; float vecs[6];
    int16_t shorts[3]; int32_t ints[3]; uint8_t raw[5]; char text[8]; std::string shortText;
    // Each size is count times element size, for example two vec3s are 2 * 3 * 4 = 24 bytes.
    // ReadInt needs the cast because its result is not a plain bool.
    const Case cases[] = {
        {"ReadBytes",   5,  [&](CMemReader& r) { return r.ReadBytes(raw, 5); }, nullptr},
        {"ReadShort",   2,  [&](CMemReader& r) { return r.ReadShort(u16); }, [&] { return u16 == 0; }},
        {"ReadShorts",  6,  [&](CMemReader& r) { return r.ReadShorts(shorts, 3); }, nullptr},
        {"ReadInt",     4,  [&](CMemReader& r) { return static_cast<bool>(r.ReadInt(i32)); }, [&] { return i32 == 0; }},
        {"ReadInts",    12, [&](CMemReader& r) { return r.ReadInts(ints, 3); }, nullptr},
        {"ReadFloat",   4,  [&](CMemReader& r) { return r.ReadFloat(f); }, [&] { return f == 0.0f; }},
        {"ReadVec3",    12, [&](CMemReader& r) { return r.ReadVec3(vec); },
                            [&] { return vec[0] == 0.0f && vec[2] == 0.0f; }},
        {"ReadVec3s",   24, [&](CMemReader& r) { return r.ReadVec3s(vecs, 2); }, nullptr},
        {"ReadMatrix",  64, [&](CMemReader& r) { return r.ReadMatrix(matrix); },
                            [&] { return matrix[0] == 0.0f && matrix[15] == 0.0f; }},
        {"Skip",        9,  [&](CMemReader& r) { return r.Skip(9); }, nullptr},
        // "abcdef" and its zero: with one byte short the zero is missing.
        {"ReadString",  7,  [&](CMemReader& r) { return r.ReadString(text, sizeof text); },
                            [&] { return text[0] == '\0'; }},
        // Length 4, then 4 bytes.
        {"ReadShortString", 6, [&](CMemReader& r) { return r.ReadShortString(shortText); },
                               [&] { return shortText.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prefix byte, then the payload: every read starts at position 1.
        std::vector<uint8_t> data(1 + c.bytesNeeded, 0x11);
        // Copying 7 bytes includes the terminator. The 0x11 filler holds no zero, so without this
        // the string would have no end.
        if (std::string(c.name) == "ReadString") std::memcpy(&data[1], "abcdef", 7);
        // Writes the length 4 low byte first. Left as filler it would read as 0x1111, or 4369, and
        // even the exact case would fail.
        if (std::string(c.name) == "ReadShortString") { data[1] = 4; data[2] = 0; }

        CMemReader exact(data.data(), data.size(), false);
        ASSERT_TRUE(exact.Skip(1));
        EXPECT_TRUE(c.read(exact));
        EXPECT_EQ(exact.Position(), data.size());
        EXPECT_TRUE(exact.Ok());

        // Only the size passed in shrinks; the last byte is still in the vector. A reader that
        // ignored its limit would therefore succeed, for instance by finding the string's zero,
        // and be caught by the checks below.
        CMemReader shortBy1(data.data(), data.size() - 1, false);
        ASSERT_TRUE(shortBy1.Skip(1));
        // Non-zero presets make the zeroed check meaningful, since a read that left its output
        // alone would otherwise pass by luck.
        i32 = 99; f = 99; vec[0] = vec[2] = 99; matrix[0] = matrix[15] = 99; u16 = 99; shortText = "old";
        std::memset(text, 'x', sizeof text);
        EXPECT_FALSE(c.read(shortBy1));
        EXPECT_EQ(shortBy1.Position(), 1u);
        EXPECT_TRUE(shortBy1.Failed());
        if (c.zeroed) {
            EXPECT_TRUE(c.zeroed()) << "a failed fixed-size read leaves zeros, not stale values";
        }
        // At least one byte is left at position 1 in each case, even for ReadShort, where the size
        // is 2. A refusal here can thus come only from the stored error, not from lack of data.
        uint8_t one;
        EXPECT_FALSE(shortBy1.ReadByte(one)) << "error must be sticky";
        EXPECT_EQ(shortBy1.Position(), 1u);
        // Clearing the error leaves the position alone, so the next read takes the byte at 1 and
        // ends at 2.
        shortBy1.ClearError();
        EXPECT_TRUE(shortBy1.ReadByte(one));
        EXPECT_EQ(shortBy1.Position(), 2u);
    }
}

// Unlike the fixed-size reads, a failed ReadBytes leaves the destination as it was: there is
// neither a partial copy of the three available bytes nor a zero fill.
TEST(MemReader, ReadBytesFailureCopiesNothing) {
    const uint8_t data[] = {1, 2, 3};
    CMemReader r(data, sizeof data, false);
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(r.ReadBytes(out, 4));
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(r.Position(), 0u);
    r.ClearError();
    EXPECT_TRUE(r.ReadBytes(out, 3));
    EXPECT_EQ(out[2], 3);
    EXPECT_TRUE(r.ReadBytes(out, 0));   // nothing left, nothing asked: fine
    EXPECT_FALSE(r.ReadBytes(out, 1));
}

// A count read from a damaged file may be negative or absurd: the reader must
// neither move backwards nor overflow its size arithmetic.
TEST(MemReader, BadCountsFailWithoutMoving) {
    const uint8_t data[16] = {};
    int32_t ints[4];
    int16_t shorts[4];
    float vecs[12];
    struct Case { const char* name; std::function<bool(CMemReader&)> read; };
    // The counts are chosen to mislead a naive check of position plus size. From position 8, -1
    // ints would step back to 4. With a 64-bit size_t, 8 + SIZE_MAX wraps to 7, which looks like a
    // valid position.
    const Case cases[] = {
        {"ReadInts -1", [&](CMemReader& r) { return r.ReadInts(ints, -1); }},
        {"ReadShorts -3", [&](CMemReader& r) { return r.ReadShorts(shorts, -3); }},
        {"ReadVec3s -1", [&](CMemReader& r) { return r.ReadVec3s(vecs, -1); }},
        {"ReadInts huge", [&](CMemReader& r) { return r.ReadInts(ints, LONG_MAX); }},
        {"ReadVec3s huge", [&](CMemReader& r) { return r.ReadVec3s(vecs, LONG_MAX / 2); }},
        {"Skip huge", [&](CMemReader& r) { return r.Skip(SIZE_MAX); }},
        {"Seek past end", [&](CMemReader& r) { return r.Seek(17); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemReader r(data, sizeof data, false);
        // Starting in the middle leaves room on both sides, so a step backwards would be visible
        // instead of being hidden at position 0.
        ASSERT_TRUE(r.Skip(8));
        EXPECT_FALSE(c.read(r));
        EXPECT_EQ(r.Position(), 8u);
        EXPECT_TRUE(r.Failed());
    }
    CMemReader r(data, sizeof data, false);
    EXPECT_TRUE(r.ReadInts(ints, 0));
    // The end itself, 16, is a valid position although nothing can be read there; 17 is the first
    // one refused.
    EXPECT_TRUE(r.Seek(16));
    EXPECT_TRUE(r.Seek(0));
    EXPECT_EQ(r.Position(), 0u);
}

TEST(MemReader, Strings) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        // Must not exceed the 8 bytes of the out array below. It includes room for the terminator:
        // "abc" fits in 4, "abcd" needs 5.
        size_t destinationSize;
        bool ok;
        const char* text;
        size_t position;
    };
    const Case cases[] = {
        {"empty string advances 1", {0, 'x'}, 8, true, "", 1},
        {"fits exactly", {'a', 'b', 'c', 0}, 4, true, "abc", 4},
        {"one too long for destination", {'a', 'b', 'c', 'd', 0}, 4, false, "", 0},
        {"no terminator in data", {'a', 'b', 'c'}, 8, false, "", 0},
        {"empty data", {}, 8, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemReader r(c.data.data(), c.data.size(), false);
        char out[8];
        // With no zero in the fill, the empty text expected after a failure can only come from
        // ReadString writing a terminator itself.
        std::memset(out, 'z', sizeof out);
        EXPECT_EQ(r.ReadString(out, c.destinationSize), c.ok);
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(r.Position(), c.position);
    }

    const uint8_t zeroLength[] = {0, 0, 'q'};
    CMemReader r(zeroLength, sizeof zeroLength, false);
    std::string s = "old";
    EXPECT_TRUE(r.ReadShortString(s));
    EXPECT_EQ(s, "");
    // Only the two length bytes are consumed; the 'q' stays for the next read.
    EXPECT_EQ(r.Position(), 2u);

    // A length that promises more than is left consumes nothing.
    const uint8_t truncated[] = {5, 0, 'a', 'b'};
    // The length says 5 but two bytes remain. The position must return to 0, not stay at 2 behind
    // the length.
    CMemReader t(truncated, sizeof truncated, false);
    EXPECT_FALSE(t.ReadShortString(s));
    EXPECT_EQ(t.Position(), 0u);
}

// Owned data is freed exactly once, by whoever holds it last; borrowed data
// is never freed (freeing this stack array would crash).
TEST(MemReader, Ownership) {
    // Other blocks may already be live, so the checks compare with this baseline, not with zero.
    const long before = allocatorLiveBlocks();
    {
        CMemReader fresh;
        EXPECT_TRUE(fresh.OwnsData());
        EXPECT_EQ(fresh.Data(), nullptr);
        EXPECT_EQ(fresh.Size(), 0u);
        uint8_t one;
        // Besides checking the empty reader, this sets the error that Allocate must clear further
        // down.
        EXPECT_FALSE(fresh.ReadByte(one));

        uint8_t* block = fresh.Allocate(32);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(allocatorLiveBlocks(), before + 1);
        block[0] = 42;
        EXPECT_TRUE(fresh.Ok()) << "refilling clears the error";
        EXPECT_TRUE(fresh.ReadByte(one));
        EXPECT_EQ(one, 42);

        // The position travels with the block, and the source is left with null data, so the two
        // destructors cannot both free it.
        CMemReader moved(std::move(fresh));
        EXPECT_EQ(moved.Data(), block);
        EXPECT_EQ(moved.Position(), 1u);
        EXPECT_EQ(fresh.Data(), nullptr);

        uint8_t borrowed[4] = {1, 2, 3, 4};
        moved.Attach(borrowed, sizeof borrowed, false);   // frees the owned block
        EXPECT_EQ(allocatorLiveBlocks(), before);
        EXPECT_FALSE(moved.OwnsData());
        EXPECT_EQ(moved.Position(), 0u);
    }
    EXPECT_EQ(allocatorLiveBlocks(), before);

    CMemReader holder;
    holder.Allocate(8);
    // Detach hands the block to the caller, who must release it: the live count stays one above
    // the baseline until then.
    uint8_t* taken = holder.Detach();
    EXPECT_EQ(holder.Data(), nullptr);
    EXPECT_TRUE(holder.OwnsData());
    EXPECT_EQ(allocatorLiveBlocks(), before + 1);
    release(taken);
    EXPECT_EQ(allocatorLiveBlocks(), before);
}
