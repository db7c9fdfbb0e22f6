/*
 * Checks the pack archive format from single header fields up to whole packs, together with the
 * tar header and member path helpers. The directory tests write through a callback into a byte
 * vector, read the result back through a cursor over that vector, and compare fields or expect a
 * refusal. The bytes lie in a fixed order: 28-byte header, deflated name table, 20-byte entry
 * records, then member data. Tests that patch bytes depend on those offsets, so a change of layout
 * has to be followed here by hand. Refusal cases sit in tables, and SCOPED_TRACE names the failing
 * row.
 */
#include "TavoEngine/files/tavoPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <malloc.h>
#include <zlib.h>

#include "filesTestUtil.h"

using namespace files_test;

namespace {

// Read/write callbacks over memory.
struct Cursor {
    // Borrowed, not owned: the vector has to outlive the cursor and must not shrink below `at`.
    const std::vector<uint8_t>* bytes;
    size_t                      at = 0;
};

// Returns 0 on success and 1 when fewer than `count` bytes remain. Comparing with the remainder,
// instead of adding `count` to `at`, cannot overflow, and a refused read leaves the position where
// it was.
int readCursor(void* buffer, uint32_t count, void* user) {
    auto* c = static_cast<Cursor*>(user);
    if (count > c->bytes->size() - c->at) return 1;
    std::memcpy(buffer, c->bytes->data() + c->at, count);
    c->at += count;
    return 0;
}

// There is no seeking, so a writer using this callback has to produce the file front to back, with
// sizes and offsets settled before the header goes out.
int appendBytes(const void* buffer, uint32_t count, void* user) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    out->insert(out->end(), p, p + count);
    return 0;
}

// Ignores its user pointer, which is why a test can pass null with it.
int failingWrite(const void*, uint32_t, void*) { return 1; }

// Bytes the C allocator has handed out and not taken back.
size_t heapInUse() {
    // glibc counts blocks obtained by mmap in hblkhd and not in uordblks. Very large allocations
    // usually take that route, so without the second term they would not show up in the sum.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

}  // namespace

// --- Encoding --------------------------------------------------------------------

TEST(PackFormat, HeaderAndEntryAreLittleEndianAtFixedOffsets) {
    // Each byte of a field value is different, so a swapped byte order or two exchanged fields
    // change the image. For example 0x01020304 has to appear as 04 03 02 01 at offset 8.
    CPackHeader h;
    h.entryCount = 0x01020304;
    h.dataOffset = 0x0A0B0C0D;
    h.nameTableSize = 0x11223344;
    h.nameTablePackedSize = 0x55667788;
    uint8_t raw[kPackHeaderSize];
    encodePackHeader(h, raw);
    // In order: magic, version 1, entry count, data offset, flag 1, name table size, packed name
    // table size. Version and flag are not set above, so they come from the defaults of
    // CPackHeader.
    const uint8_t expected[kPackHeaderSize] = {
        'T', 'P', 'K', 0,  1, 0, 0, 0,  0x04, 0x03, 0x02, 0x01,  0x0D, 0x0C, 0x0B, 0x0A,
        1, 0, 0, 0,  0x44, 0x33, 0x22, 0x11,  0x88, 0x77, 0x66, 0x55};
    EXPECT_EQ(0, std::memcmp(raw, expected, sizeof(raw)));
    CPackHeader back;
    decodePackHeader(raw, back);
    EXPECT_TRUE(packMagicIsValid(back));
    EXPECT_EQ(back.entryCount, h.entryCount);
    EXPECT_EQ(back.dataOffset, h.dataOffset);
    EXPECT_EQ(back.nameTableSize, h.nameTableSize);
    EXPECT_EQ(back.nameTablePackedSize, h.nameTablePackedSize);

    CPackEntryRecord e{0x100, 0x200, 0x300, 0xCAFEBABE, 0x7};
    uint8_t rawEntry[kPackEntrySize];
    encodePackEntry(e, rawEntry);
    // The record order is stored size, data offset, size, content hash, name offset, four bytes
    // each.
    const uint8_t expectedEntry[kPackEntrySize] = {
        0x00, 0x01, 0, 0,  0x00, 0x02, 0, 0,  0x00, 0x03, 0, 0,  0xBE, 0xBA, 0xFE, 0xCA,  7, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(rawEntry, expectedEntry, sizeof(rawEntry)));
    CPackEntryRecord eb;
    decodePackEntry(rawEntry, eb);
    EXPECT_EQ(eb.storedSize, e.storedSize);
    EXPECT_EQ(eb.dataOffset, e.dataOffset);
    EXPECT_EQ(eb.size, e.size);
    EXPECT_EQ(eb.contentHash, e.contentHash);
    EXPECT_EQ(eb.nameOffset, e.nameOffset);
}

TEST(PackFormat, InflateExactNeedsTheExactSize) {
    const std::vector<uint8_t> content = compressibleBytes(1000, 3);
    // compress() takes the buffer capacity in this variable and replaces it with the length
    // produced. The vector keeps its larger size, so packedSize marks where the stream ends.
    uLongf packedSize = compressBound(1000);
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(Z_OK, compress(packed.data(), &packedSize, content.data(), 1000));
    // One byte more than the content, so that the call asking for 1001 bytes still has a real
    // buffer behind it.
    std::vector<uint8_t> out(1001);
    EXPECT_TRUE(inflateExact(packed.data(), packedSize, out.data(), 1000));
    EXPECT_EQ(0, std::memcmp(out.data(), content.data(), 1000));
    EXPECT_FALSE(inflateExact(packed.data(), packedSize, out.data(), 999));    // more than recorded
    EXPECT_FALSE(inflateExact(packed.data(), packedSize, out.data(), 1001));   // less than recorded
    // A zlib stream ends in a four-byte Adler-32 checksum. Dropping the last byte leaves the
    // content intact but the stream incomplete, so a matching output length is not enough to pass.
    EXPECT_FALSE(inflateExact(packed.data(), packedSize - 1, out.data(), 1000));  // cut stream
}

// --- Directory reader and writer ------------------------------------------------

TEST(PackDirectory, WrittenDirectoryReadsBackWithOffsetsAfterTheEntryTable) {
    // The empty member "z" has a stored size of 0, so its offset equals the end of the member
    // before it: base + 10 + 7.
    const std::vector<CPackDirEntry> in = {
        {"data/a.txt", 10, 40, 0x1111, 0},
        {"data/longer/name.bin", 7, 7, 0x2222, 999},   // the data offset of input records is ignored
        {"z", 0, 0, 0xFFFFFFFF, 0},
    };
    std::vector<uint8_t> bytes;
    ASSERT_EQ(0, writePackDirectory(appendBytes, in.data(), 3, sizeof(CPackDirEntry), &bytes));

    CPackHeader h;
    decodePackHeader(bytes.data(), h);
    EXPECT_EQ(h.version, 1u);
    EXPECT_EQ(h.flag, 1u);
    EXPECT_EQ(h.dataOffset, 28 + h.nameTablePackedSize + 20 * 3);
    EXPECT_EQ(bytes.size(), h.dataOffset);   // the writer stops before the member data

    Cursor c{&bytes};
    CPackDirectory* dir = nullptr;
    ASSERT_EQ(0, readPackDirectory(readCursor, &dir, &c));
    ASSERT_EQ(packDirCount(dir), 3);
    const CPackDirEntry* out = packDirEntries(dir);
    // Members are packed without gaps, so each offset is the previous one plus the previous stored
    // size. From a base B the three offsets are B, B + 10 and B + 17.
    uint32_t expectedOffset = h.dataOffset;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(in[i].name);
        EXPECT_STREQ(out[i].name, in[i].name);
        EXPECT_EQ(out[i].storedSize, in[i].storedSize);
        EXPECT_EQ(out[i].size, in[i].size);
        EXPECT_EQ(out[i].contentHash, in[i].contentHash);
        EXPECT_EQ(out[i].dataOffset, expectedOffset);
        expectedOffset += in[i].storedSize;
    }
    // The reader hands over memory that the caller releases with free, not delete. Names and
    // entries are compared before this point.
    std::free(dir);
}

// Records of any layout that begins with the name, stored size, size and hash.
TEST(PackDirectory, WriterHonoursTheRecordStride) {
    struct Wide {
        CPackDirRecord head;
        uint64_t       extra[3];
    };
    // The nines act as filler: a writer that stepped by the size of CPackDirRecord would take them
    // for the second record, and neither the name "two" nor the offset would come out right.
    const Wide in[2] = {{{"one", 3, 3, 1}, {9, 9, 9}}, {{"two", 5, 5, 2}, {9, 9, 9}}};
    std::vector<uint8_t> bytes;
    ASSERT_EQ(0, writePackDirectory(appendBytes, in, 2, sizeof(Wide), &bytes));
    Cursor c{&bytes};
    CPackDirectory* dir = nullptr;
    ASSERT_EQ(0, readPackDirectory(readCursor, &dir, &c));
    EXPECT_STREQ(packDirEntries(dir)[1].name, "two");
    EXPECT_EQ(packDirEntries(dir)[1].dataOffset, packDirEntries(dir)[0].dataOffset + 3);
    std::free(dir);
}

TEST(PackDirectory, WriterRefusals) {
    const CPackDirEntry one[1] = {{"a", 1, 1, 0, 0}};
    // A null name is refused even though the sizes are valid.
    const CPackDirEntry unnamed[1] = {{nullptr, 1, 1, 0, 0}};
    std::vector<uint8_t> bytes;
    EXPECT_EQ(-1, writePackDirectory(appendBytes, one, 0, sizeof(CPackDirEntry), &bytes));
    EXPECT_EQ(-1, writePackDirectory(appendBytes, unnamed, 1, sizeof(CPackDirEntry), &bytes));
    EXPECT_EQ(-1, writePackDirectory(appendBytes, one, 1, 4, &bytes));   // stride shorter than a record
    EXPECT_EQ(-1, writePackDirectory(failingWrite, one, 1, sizeof(CPackDirEntry), nullptr));
    // Members past 4 GiB cannot be addressed by 32-bit offsets.
    const CPackDirEntry huge[3] = {{"a", 0xFFFFFFF0u, 0xFFFFFFF0u, 0, 0},
                                   {"b", 0xFFFFFFF0u, 0xFFFFFFF0u, 0, 0},
                                   {"c", 1, 1, 0, 0}};
    // With three entries, header and entry table alone take 88 bytes. Adding the first member's
    // 0xFFFFFFF0 passes 2^32, so the offset of "b" no longer fits in its field.
    EXPECT_EQ(-1, writePackDirectory(appendBytes, huge, 3, sizeof(CPackDirEntry), &bytes));
}

TEST(PackDirectory, ReaderRefusesDamagedDirectories) {
    const CPackDirEntry in[2] = {{"a.txt", 4, 4, 0, 0}, {"b.txt", 4, 4, 0, 0}};
    std::vector<uint8_t> good;
    ASSERT_EQ(0, writePackDirectory(appendBytes, in, 2, sizeof(CPackDirEntry), &good));
    // Two 20-byte entries close the directory, so this is the offset of the first one. The damage
    // functions use it because the length of the deflated name table before it is not fixed.
    const size_t entries = good.size() - 40;

    struct Case {
        const char* name;
        void (*damage)(std::vector<uint8_t>&, size_t entries);
    };
    // Header fields are patched at fixed offsets: version at 4, entry count at 8, name table size
    // at 20. Bytes 30 and 31 fall inside the deflated name table, which starts at 28. In the entry
    // rows, e + 20 + 16 is the second entry's name offset, e the first entry's stored size (5
    // against a size of 4), and e + 4 its data offset, where 3 would point into the header.
    const Case cases[] = {
        {"version 2", [](std::vector<uint8_t>& b, size_t) { writeLE32(&b[4], 2); }},
        {"bad magic", [](std::vector<uint8_t>& b, size_t) { b[2] = 'X'; }},
        {"no entries", [](std::vector<uint8_t>& b, size_t) { writeLE32(&b[8], 0); }},
        {"cut in the name table", [](std::vector<uint8_t>& b, size_t) { b.resize(30); }},
        {"cut in the entries", [](std::vector<uint8_t>& b, size_t) { b.resize(b.size() - 3); }},
        {"name table damaged", [](std::vector<uint8_t>& b, size_t) { b[30] ^= 0xFF; b[31] ^= 0xFF; }},
        {"name table size lies", [](std::vector<uint8_t>& b, size_t) { writeLE32(&b[20], readLE32(&b[20]) + 1); }},
        {"name offset past table", [](std::vector<uint8_t>& b, size_t e) { writeLE32(&b[e + 20 + 16], 1000); }},
        {"stored larger than size", [](std::vector<uint8_t>& b, size_t e) { writeLE32(&b[e], 5); }},
        {"data before the tables", [](std::vector<uint8_t>& b, size_t e) { writeLE32(&b[e + 4], 3); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Damage goes to a fresh copy, so a row shows the effect of its own change and not that of
        // earlier rows.
        std::vector<uint8_t> bytes = good;
        k.damage(bytes, entries);
        Cursor c{&bytes};
        CPackDirectory* dir = reinterpret_cast<CPackDirectory*>(&c);   // must be cleared
        EXPECT_EQ(-1, readPackDirectory(readCursor, &dir, &c));
        EXPECT_EQ(dir, nullptr);
    }
}

// A 28-byte file whose header asks for 100 million entries: the reader used
// to allocate its 2.5 GB block before the first table read failed. Memory
// in use is sampled at each read of the source.
TEST(PackDirectory, HeaderPromisingMoreThanTheSourceHoldsAllocatesNothingLarge) {
    // The sizes agree with one another: 28 + 1,000,000 + 20 * 100,000,000 = 2,001,000,028, which
    // fits the 32-bit data offset. The header thus passes checkPackHeader when the source size is
    // given as unlimited.
    CPackHeader h;
    h.entryCount = 100000000;
    h.nameTableSize = 100000000;
    h.nameTablePackedSize = 1000000;
    h.dataOffset = static_cast<uint32_t>(packEntryTableEnd(h));
    std::vector<uint8_t> bytes(kPackHeaderSize);
    encodePackHeader(h, bytes.data());
    std::string error;
    ASSERT_TRUE(checkPackHeader(h, UINT64_MAX, error)) << error;   // only the source's size gives it away

    // The cursor travels inside the watch because the callback receives a single user pointer.
    struct Watch {
        Cursor cursor;
        size_t base = 0, peak = 0;
    };
    Watch w{Cursor{&bytes}};
    // Taken after the test's own buffers exist, so they do not count. Starting the peak at the
    // base also keeps the unsigned subtraction below from wrapping.
    w.base = w.peak = heapInUse();
    auto readWatched = [](void* buffer, uint32_t count, void* user) {
        auto* watch = static_cast<Watch*>(user);
        // Sampled before the read is served, so memory reserved in advance for this read is
        // already counted, even when the read then fails. The 28 header bytes are delivered; the
        // next non-empty read is refused.
        watch->peak = std::max(watch->peak, heapInUse());
        return readCursor(buffer, count, &watch->cursor);
    };
    CPackDirectory* dir = nullptr;
    EXPECT_EQ(-1, readPackDirectory(readWatched, &dir, &w));
    EXPECT_EQ(dir, nullptr);
    EXPECT_LT(w.peak - w.base, size_t{16} << 20);
}

// --- Whole packs ---------------------------------------------------------------------

TEST(PackBuild, NormalisesSortsAndChoosesStoredOrDeflated) {
    // Mixed slashes, doubled slashes and capitals are deliberate, and the members are out of
    // order. After sorting, members[1] becomes entry 1 and members[0] becomes entry 2, which the
    // content checks below rely on.
    const std::vector<CPackSource> members = {
        {"Data\\Sounds\\Noise.raw", noiseBytes(3000, 1)},
        {"data//scripts/Boot.txt", compressibleBytes(5000, 2)},
        {"data/empty.txt", {}},
    };
    const std::vector<uint8_t> pack = buildPackBytes(members);
    std::vector<uint8_t> copy = pack;
    Cursor c{&copy};
    CPackDirectory* dir = nullptr;
    ASSERT_EQ(0, readPackDirectory(readCursor, &dir, &c));
    ASSERT_EQ(packDirCount(dir), 3);
    const CPackDirEntry* e = packDirEntries(dir);
    EXPECT_STREQ(e[0].name, "data/empty.txt");
    EXPECT_STREQ(e[1].name, "data/scripts/boot.txt");
    EXPECT_STREQ(e[2].name, "data/sounds/noise.raw");
    EXPECT_EQ(e[0].storedSize, 0u);
    EXPECT_EQ(e[0].contentHash, 0xFFFFFFFFu);
    EXPECT_LT(e[1].storedSize, e[1].size);                // text deflates
    EXPECT_EQ(e[2].storedSize, e[2].size);                // noise is stored as is
    EXPECT_EQ(e[1].contentHash, nameHashBytes(members[1].bytes.data(), 5000));
    // The last member ends exactly at the end of the pack, so nothing trails the data.
    EXPECT_EQ(uint64_t{e[2].dataOffset} + e[2].storedSize, pack.size());
    EXPECT_EQ(0, std::memcmp(pack.data() + e[2].dataOffset, members[0].bytes.data(), 3000));
    std::vector<uint8_t> inflated(5000);
    EXPECT_TRUE(inflateExact(pack.data() + e[1].dataOffset, e[1].storedSize, inflated.data(), 5000));
    EXPECT_EQ(inflated, members[1].bytes);
    std::free(dir);
}

TEST(PackBuild, Refusals) {
    // Two different paths with the same hash, needed because the refusal depends on the hash and
    // not on equal spelling.
    const auto [first, second] = collidingPaths();
    struct Case {
        const char*              name;
        std::vector<CPackSource> members;
        const char*              message;
    };
    const Case cases[] = {
        {"nothing", {}, "at least one"},
        {"same path in two spellings", {{"data/A.txt", {1}}, {"DATA\\a.txt", {2}}}, "twice"},
        {"one hash for two paths", {{first, {1}}, {second, {2}}}, "share the path hash"},
        {"absolute", {{"/etc/passwd", {1}}}, "absolute"},
        {"climbs out", {{"data/../../x", {1}}}, "absolute"},
        {"control character", {{"data/a\tb", {1}}}, "absolute"},
        {"empty path", {{"", {1}}}, "empty or longer"},
        {"260 characters", {{std::string(260, 'a'), {1}}}, "empty or longer"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Filled beforehand so that the emptiness check proves a refused build clears the output
        // and does not merely leave it alone.
        std::vector<uint8_t> out = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(buildPack(k.members, out, error));
        EXPECT_NE(error.find(k.message), std::string::npos) << error;
        EXPECT_TRUE(out.empty());
    }
    std::vector<uint8_t> out;
    std::string error;
    // The accepted side of the length limit: 259 characters pass, while 260 are refused in the
    // table above.
    EXPECT_TRUE(buildPack({{std::string(259, 'a'), {1}}}, out, error)) << error;
}

// --- Tar headers -----------------------------------------------------------------------

namespace {

// Builds a 512-byte ustar header with name at 0, mode at 100, size at 124, type at 156 and magic
// at 257. A name of 100 characters fills its field and gets no terminator. The size text is copied
// without one too, and the zeroed block supplies it when the text is shorter than the 12-byte
// field.
std::vector<uint8_t> tarHeader(const std::string& name, const char* sizeField) {
    std::vector<uint8_t> h(512, 0);
    std::memcpy(h.data(), name.data(), std::min<size_t>(name.size(), 100));
    std::memcpy(h.data() + 100, "0000644", 7);
    std::memcpy(h.data() + 124, sizeField, std::strlen(sizeField));
    h[156] = '0';
    std::memcpy(h.data() + 257, "ustar", 5);
    return h;
}

}  // namespace

TEST(TarHeader, ReadsNamesAndSizes) {
    // Has to outlive the table, which keeps a pointer to its characters.
    const std::string hundred = "data/" + std::string(95, 'n');   // fills the whole name field
    struct Case {
        const char*          name;
        std::vector<uint8_t> block;
        int                  result;
        const char*          expectName;
        uint64_t             expectSize;
    };
    // Result 0 is a usable header, -1 the end of the archive or a short read, -2 a header to
    // refuse. Sizes are octal: 01750 is 1000 and 012 is 10. The all-zero block has an empty size
    // field as well, yet yields -1, so the end has to be recognised before the size is judged.
    const std::vector<Case> cases = {
        {"plain", tarHeader("varnBase.tpk", "00000001750"), 0, "varnBase.tpk", 01750},
        {"size ended by a blank", tarHeader("manifest.txt", "       12 "), 0, "manifest.txt", 012},
        {"100-character name", tarHeader(hundred, "00000000000"), 0, hundred.c_str(), 0},
        {"end of archive", std::vector<uint8_t>(512, 0), -1, "", 0},
        {"short block", std::vector<uint8_t>(300, 1), -1, "", 0},
        {"size not octal", tarHeader("a.txt", "00000000089"), -2, nullptr, 0},
        {"size missing", tarHeader("a.txt", ""), -2, nullptr, 0},
        {"absolute name", tarHeader("/etc/passwd", "1"), -2, nullptr, 0},
        {"climbs out", tarHeader("a/../../b", "1"), -2, nullptr, 0},
        {"control character", tarHeader("a\nb", "1"), -2, nullptr, 0},
        {"drive letter", tarHeader("C:\\x", "1"), -2, nullptr, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Cursor c{&k.block};
        char name[kTarNameSize + 8];
        std::memset(name, 'X', sizeof(name));
        // No row expects 77, so a reader that leaves the size untouched is caught even where the
        // expected size is 0.
        uint64_t size = 77;
        EXPECT_EQ(k.result, readTarHeader(readCursor, name, &size, &c));
        EXPECT_EQ(name[100] == 0 || std::strlen(name) < 100, true);   // always terminated
        EXPECT_EQ(name[kTarNameSize], 'X');                              // never written past 101 bytes
        if (k.result == 0) {
            EXPECT_STREQ(name, k.expectName);
            EXPECT_EQ(size, k.expectSize);
        }
    }
}

TEST(TarHeader, PaddingToTheNextBlock) {
    // The padding is what brings a size up to a multiple of 512, and 0 if it is one already. 513
    // leaves a remainder of 1 and needs 511 bytes; so does 0x100000001, which is 4 GiB plus 1.
    const std::pair<uint64_t, uint32_t> cases[] = {{0, 0}, {1, 511}, {511, 1}, {512, 0}, {513, 511},
                                                   {1024, 0}, {0x100000001ull, 511}};
    for (const auto& [size, padding] : cases)
        EXPECT_EQ(tarPadding(size), padding) << size;
}

TEST(MemberNames, SafeAndUnsafe) {
    // Blanks inside a name and a trailing slash are accepted. "...txt" is not a step to the parent
    // directory but is refused too, so the rule reaches further than components equal to "..".
    // Control characters include 0x7F.
    const std::pair<const char*, bool> cases[] = {
        {"data/gameScripts/boot.txt", true}, {"varnBase.tpk", true}, {"a b/c.d", true},
        {"dir/", true}, {"...txt", false}, {"..", false}, {"a/..", false}, {"a/../b", false},
        {"/abs", false}, {"\\abs", false}, {"c:stuff", false}, {"Z:/x", false}, {"", false},
        {"tab\there", false}, {"del\x7f", false}, {"line\r", false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(isSafeMemberPath(name), safe) << name;
    EXPECT_FALSE(isSafeMemberPath(nullptr));
}
