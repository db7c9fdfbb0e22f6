/*
 * Tests reading through mounted packs, from path spelling to damaged archives. A test writes packs
 * into its scratch folder, mounts them and opens members by path; a look-up normalizes the path,
 * asks the missing-file cache, then searches the packs in mount order. Mounted packs, the
 * remembered misses, the two switches and the counters are global state, which the fixture resets
 * around each test. The counters for searches, pack opens and inflates reveal which cache answered
 * a read. Damage to a pack's tables is caught at mount, damage to a member's stream when that
 * member is read.
 */
#include "TavoEngine/files/tavoFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <zlib.h>

#include "TavoEngine/core/tavoAlloc.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoPack.h"
#include "filesTestUtil.h"

using namespace files_test;

namespace {

// The marker text keeps a failed open apart from an empty member, which gives an empty string. A
// member whose content is the marker itself would look missing.
std::string readText(const char* path, int flags = 0) {
    CMemReader r;
    if (!fileOpen(path, r, flags))
        return "<missing>";
    return textOf(r.Data(), r.Size());
}

// True when the reader's whole range lies inside the pack's in-memory copy, meaning the data is
// lent and not copied. Without such a copy the answer is false.
bool pointsInto(const CMemReader& r, const CPack& pack) {
    const uint8_t* w = pack.WholeFile();
    return w && r.Data() >= w && r.Data() + r.Size() <= w + pack.WholeFileSize();
}

}  // namespace

// --- Paths ---------------------------------------------------------------------------

TEST(NormalizePath, LowersAndCollapsesSeparators) {
    // Letters are lowered, backslashes become slashes and a run of separators shrinks to one, at
    // the front as well: "//data" gives "/data". Separators at either end are reduced but not
    // removed.
    const std::pair<const char*, const char*> cases[] = {
        {"data/gameScripts/Boot.TXT", "data/gamescripts/boot.txt"},
        {"Data\\GameScripts\\boot.txt", "data/gamescripts/boot.txt"},
        {"data//gamescripts\\\\/boot.txt", "data/gamescripts/boot.txt"},
        {"/data/x", "/data/x"},              // a leading separator is kept
        {"//data", "/data"},
        {"dir/", "dir/"},
        {"", ""},
        {"\xC4\xD6.txt", "\xC4\xD6.txt"},  // bytes above ASCII are left alone
    };
    for (const auto& [in, expected] : cases) {
        char out[kFilePathMax];
        EXPECT_TRUE(normalizePath(out, sizeof(out), in)) << in;
        EXPECT_STREQ(out, expected) << in;
    }
}

TEST(NormalizePath, LongPathsDoNotFitAndAreNeverCut) {
    char out[kFilePathMax];
    // 259 characters and the terminator fill the buffer exactly, and one more character is refused
    // with an empty result, so a cut path can't match some other member by accident.
    EXPECT_TRUE(normalizePath(out, sizeof(out), std::string(259, 'a').c_str()));
    EXPECT_EQ(std::strlen(out), 259u);
    EXPECT_FALSE(normalizePath(out, sizeof(out), std::string(260, 'a').c_str()));
    EXPECT_STREQ(out, "");
    // Collapsed separators do not count.
    EXPECT_TRUE(normalizePath(out, sizeof(out), (std::string(257, 'a') + "//b").c_str()));
    // Four characters need five bytes with the terminator, so the given capacity counts and not
    // just the path maximum.
    char small[4];
    EXPECT_FALSE(normalizePath(small, sizeof(small), "abcd"));
}

// --- Look-ups ------------------------------------------------------------------------

class FileLayer : public FileLayerTest {};

// The member is stored with capitals in its path, so the match has to ignore case on the pack's
// side as well as in the request.
TEST_F(FileLayer, FindsMembersByAnySpellingOfThePath) {
    writePack(path("varnBase.tpk"), {{"data/gameScripts/boot.txt", bytesOf("boot")},
                                     {"data/big.txt", compressibleBytes(10000, 1)}});
    ASSERT_TRUE(mountPack(path("varnBase.tpk").c_str()));
    for (const char* spelling : {"data/gamescripts/boot.txt", "DATA/GameScripts/Boot.TXT",
                                 "data\\gameScripts\\boot.txt", "data//gameScripts///boot.txt",
                                 "data\\\\gameScripts/\\boot.txt"}) {
        EXPECT_EQ(readText(spelling), "boot") << spelling;
    }
    EXPECT_EQ(readText("data/big.txt"), textOf(compressibleBytes(10000, 1).data(), 10000));
    // A longer path that merely begins with a member's path must not match.
    EXPECT_EQ(readText("data/gamescripts/boot.txt.bak"), "<missing>");
    EXPECT_EQ(readText("/data/gamescripts/boot.txt"), "<missing>");   // pack paths are relative
    EXPECT_TRUE(fileExistsInPacks("Data/GameScripts/BOOT.txt"));
}

TEST_F(FileLayer, EarlierMountWinsAndRemountKeepsItsPlace) {
    writePack(path("varnBase.tpk"), {{"data/shared.txt", bytesOf("base")}, {"data/base.txt", bytesOf("b")}});
    writePack(path("varn.tpk"), {{"data/shared.txt", bytesOf("varn")}, {"data/varn.txt", bytesOf("v1")}});
    writePack(path("varnPrivate.tpk"), {{"data/shared.txt", bytesOf("private")}, {"data/priv.txt", bytesOf("p")}});
    ASSERT_TRUE(mountPack(path("varnBase.tpk").c_str()));
    ASSERT_TRUE(mountPack(path("varn.tpk").c_str()));
    ASSERT_TRUE(mountPack(path("varnPrivate.tpk").c_str()));
    // The file is in all three packs, and the one mounted first answers. Mounting a later pack
    // therefore adds files but does not override any.
    EXPECT_EQ(readText("data/shared.txt"), "base");
    EXPECT_EQ(readText("data/varn.txt"), "v1");
    EXPECT_EQ(readText("data/priv.txt"), "p");

    // A patched "varn.tpk", remounted under another spelling of its name.
    writePack(path("varn.tpk"), {{"data/varn.txt", bytesOf("v2")}, {"data/priv.txt", bytesOf("from varn")}});
    // The rename leaves one file on disk under the new spelling. Pack names are compared without
    // regard to case, so this mount replaces the pack in slot 1 instead of adding a fourth.
    std::string upper = path("VARN.TPK");
    std::filesystem::rename(path("varn.tpk"), upper);
    ASSERT_TRUE(mountPack(upper.c_str()));
    ASSERT_EQ(mountedPackCount(), 3);
    EXPECT_EQ(mountedPack(0)->FileName(), path("varnBase.tpk"));
    EXPECT_EQ(mountedPack(1)->FileName(), upper);
    EXPECT_EQ(mountedPack(2)->FileName(), path("varnPrivate.tpk"));
    EXPECT_EQ(readText("data/varn.txt"), "v2");
    // data/priv.txt is now in slots 1 and 2. Had the remount moved the pack to the end, "p" from
    // varnPrivate would still win.
    EXPECT_EQ(readText("data/priv.txt"), "from varn");   // still searched before varnPrivate
    EXPECT_EQ(readText("data/shared.txt"), "base");
}

TEST_F(FileLayer, MissingPathsAreRememberedUntilTheNextMount) {
    writePack(path("a.tpk"), {{"data/a.txt", bytesOf("a")}});
    writePack(path("b.tpk"), {{"data/b.txt", bytesOf("b")}});
    ASSERT_TRUE(mountPack(path("a.tpk").c_str()));
    resetFileLayerStats();

    CMemReader r;
    // The four attached bytes serve as a probe: whether they survive the failed open shows which
    // path the look-up took.
    r.Attach("keep", 4, false);
    EXPECT_FALSE(fileOpen("data/b.txt", r, 0));
    EXPECT_EQ(fileLayerStats().packSearches, 1);
    EXPECT_EQ(r.Size(), 0u);                       // a searched miss empties the reader
    r.Attach("keep", 4, false);
    // The other spelling normalizes to the same path and so hits the same remembered miss, leaving
    // the search count at 1.
    EXPECT_FALSE(fileOpen("DATA\\B.TXT", r, 0));
    EXPECT_EQ(fileLayerStats().packSearches, 1);   // answered from the missing-file cache
    EXPECT_EQ(r.Size(), 4u);                       // ... which leaves the reader alone

    ASSERT_TRUE(mountPack(path("b.tpk").c_str()));
    EXPECT_EQ(readText("data/b.txt"), "b");
    // The mount dropped the remembered miss, so this look-up searched again. Without that,
    // data/b.txt would stay missing although its pack is mounted.
    EXPECT_EQ(fileLayerStats().packSearches, 2);
}

TEST_F(FileLayer, TavoFSSwitchedOffMountsAndFindsNothing) {
    writePack(path("a.tpk"), {{"data/a.txt", bytesOf("a")}});
    ASSERT_TRUE(mountPack(path("a.tpk").c_str()));
    setFileEnableTavoFS(false);
    EXPECT_FALSE(mountPack(path("a.tpk").c_str()));
    EXPECT_EQ(mountedPackCount(), 1);              // nothing mounted, nothing taken away
    EXPECT_EQ(readText("data/a.txt"), "<missing>");
    // The switch is tested before any pack is searched, yet the failed open is still entered in
    // the missing-file cache. That is why switching back on does not bring the file back until
    // some pack is mounted.
    EXPECT_EQ(fileLayerStats().packSearches, 0);
    setFileEnableTavoFS(true);
    EXPECT_EQ(readText("data/a.txt"), "<missing>");   // the miss was remembered
}

TEST_F(FileLayer, ListsMembersDirectlyInsideAFolder) {
    writePack(path("a.tpk"), {{"data/scripts/one.txt", {1}},     {"data/scripts/two.rdb.txt", {1}},
                              {"data/scripts/three.rdb", {1}},   {"data/scripts/sub/four.txt", {1}},
                              {"data/scriptsx/five.txt", {1}},   {"data/six.txt", {1}}});
    writePack(path("b.tpk"), {{"data/scripts/one.txt", {2}}, {"data/scripts/seven.txt", {2}}});
    ASSERT_TRUE(mountPack(path("a.tpk").c_str()));
    ASSERT_TRUE(mountPack(path("b.tpk").c_str()));

    std::vector<std::string> names;
    auto collect = [](const char* name, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(name);
    };
    // The folder must match as a whole path part, so scriptsx is left out, and so is four.txt one
    // level deeper. The callback gets bare file names.
    listPackFolder("Data/Scripts", "txt", collect, &names);
    // b.tpk (mounted last) first; a file in both packs is reported for each.
    ASSERT_EQ(names.size(), 4u);
    // Multisets compare each pack's half without fixing the order inside a pack, while the split
    // at 2 does fix the order of the packs: the reverse of the look-up order.
    std::multiset<std::string> fromB(names.begin(), names.begin() + 2);
    std::multiset<std::string> fromA(names.begin() + 2, names.end());
    EXPECT_EQ(fromB, (std::multiset<std::string>{"one.txt", "seven.txt"}));
    EXPECT_EQ(fromA, (std::multiset<std::string>{"one.txt", "two.rdb.txt"}));

    names.clear();
    // The extension need not come last: "two.rdb.txt" is listed for "rdb" here and for "txt"
    // above.
    listPackFolder("data/scripts", "rdb", collect, &names);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"three.rdb", "two.rdb.txt"}));

    names.clear();
    // A folder name beyond the path limit yields an empty listing, not one for a shortened name.
    listPackFolder(std::string(300, 'a').c_str(), "txt", collect, &names);
    EXPECT_TRUE(names.empty());
}

// --- Reading and caching ----------------------------------------------------------------

TEST_F(FileLayer, WholeFileCopyLendsStoredMembersAndGivesInflatedOnes) {
    // The text deflates and is kept as a stream, while noise does not shrink and is kept as it is.
    // The two members thus take the two different routes through fileOpen.
    const std::vector<uint8_t> text = compressibleBytes(4000, 5), noise = noiseBytes(500, 6);
    writePack(path("a.tpk"), {{"data/text.txt", text}, {"data/noise.bin", noise}, {"data/empty", {}}});
    ASSERT_TRUE(mountPack(path("a.tpk").c_str()));
    const CPack& pack = *mountedPack(0);
    ASSERT_NE(pack.WholeFile(), nullptr);

    CMemReader r;
    ASSERT_TRUE(fileOpen("data/noise.bin", r, kFileCacheContent));
    // Stored bytes can be used straight from the pack's copy, so the reader borrows them and
    // depends on the pack staying mounted.
    EXPECT_FALSE(r.OwnsData());
    EXPECT_TRUE(pointsInto(r, pack));
    EXPECT_EQ(std::vector<uint8_t>(r.Data(), r.Data() + r.Size()), noise);

    ASSERT_TRUE(fileOpen("data/text.txt", r, kFileCacheContent));   // flags change nothing here
    // Inflated bytes exist nowhere in the pack, so the reader receives a buffer of its own and
    // frees it later.
    EXPECT_TRUE(r.OwnsData());
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_EQ(std::vector<uint8_t>(r.Data(), r.Data() + r.Size()), text);
    // Both reads were served from memory, so the pack file was not opened again.
    EXPECT_EQ(fileLayerStats().packFileOpens, 0);

    ASSERT_TRUE(fileOpen("data/empty", r, 0));
    EXPECT_EQ(r.Size(), 0u);
}

TEST_F(FileLayer, MemberCachesWithoutAWholeFileCopy) {
    setPackCacheEnabled(false);
    writePack(path("a.tpk"), {{"data/text.txt", compressibleBytes(4000, 5)},
                              {"data/noise.bin", noiseBytes(600, 7)}});
    ASSERT_TRUE(mountPack(path("a.tpk").c_str()));
    ASSERT_EQ(mountedPack(0)->WholeFile(), nullptr);

    struct Case {
        const char* name;
        const char* member;
        int         flags;
        long        opens, inflates;   // after two reads
        bool        secondOwned;
    };
    // Keeping the stream saves the second open but not the second inflate; keeping the content
    // saves both and lends the cached bytes to the second reader. With both flags set, content
    // caching decides. A stored member has no compressed stream to keep, so the stream flag alone
    // changes nothing and it is read from disk twice.
    const Case cases[] = {
        {"compressed, no cache", "data/text.txt", kFileNoCache, 2, 2, true},
        {"compressed, stream cached", "data/text.txt", kFileCacheCompressed, 1, 2, true},
        {"compressed, content cached", "data/text.txt", kFileCacheContent, 1, 1, false},
        {"compressed, both flags", "data/text.txt", kFileCacheContent | kFileCacheCompressed, 1, 1, false},
        {"stored, no cache", "data/noise.bin", kFileNoCache, 2, 0, true},
        {"stored, stream flag", "data/noise.bin", kFileCacheCompressed, 2, 0, true},
        {"stored, content cached", "data/noise.bin", kFileCacheContent, 1, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(mountPack(path("a.tpk").c_str()));   // fresh entries, empty caches
        // Resetting after the mount leaves just the two reads below in the counters.
        resetFileLayerStats();
        CMemReader first, second;
        ASSERT_TRUE(fileOpen(k.member, first, k.flags));
        ASSERT_TRUE(fileOpen(k.member, second, k.flags));
        EXPECT_EQ(fileLayerStats().packFileOpens, k.opens);
        EXPECT_EQ(fileLayerStats().inflates, k.inflates);
        EXPECT_EQ(second.OwnsData(), k.secondOwned);
        ASSERT_EQ(first.Size(), second.Size());
        EXPECT_EQ(0, std::memcmp(first.Data(), second.Data(), first.Size()));
        if (!k.secondOwned) {
            // Equal pointers show that both readers look at the one cached buffer, so the first
            // read was lent it too.
            EXPECT_EQ(first.Data(), second.Data());
        }
    }
}

TEST_F(FileLayer, ReadsReleaseEverythingTheyTake) {
    setPackCacheEnabled(false);
    writePack(path("a.tpk"), {{"data/text.txt", compressibleBytes(4000, 5)},
                              {"data/noise.bin", noiseBytes(600, 7)}});
    // Taken before anything is mounted, so the packs, their entries and their caches all count.
    // The inner scope destroys the reader before the second count.
    const long before = allocatorLiveBlocks();
    {
        ASSERT_TRUE(mountPack(path("a.tpk").c_str()));
        CMemReader r;   // one reader refilled again and again frees what it owned
        // Repeating flags in a mixed order makes the reader switch between owned and borrowed
        // data, and between cached and uncached reads. Freeing a borrowed buffer or dropping an
        // owned one would upset the balance.
        for (int flags : {0, 1, 2, 0, 2, 1}) {
            ASSERT_TRUE(fileOpen("data/text.txt", r, flags));
            ASSERT_TRUE(fileOpen("data/noise.bin", r, flags));
        }
        setPackCacheEnabled(true);
        // Remounting replaces a pack whose member caches are filled, so those must be released as
        // well.
        ASSERT_TRUE(mountPack(path("a.tpk").c_str()));
        ASSERT_TRUE(fileOpen("data/text.txt", r, 0));
        unmountAllPacks();
    }
    EXPECT_EQ(allocatorLiveBlocks(), before);
}

TEST_F(FileLayer, AVanishedPackFileIsFatal) {
    setPackCacheEnabled(false);
    writePack(path("gone.tpk"), {{"data/a.txt", bytesOf("a")}});
    ASSERT_TRUE(mountPack(path("gone.tpk").c_str()));
    // The entry table is already in memory, so the look-up still succeeds and the failure comes
    // when the member's bytes are fetched from disk.
    std::filesystem::remove(path("gone.tpk"));
    CMemReader r;
    // The death test runs the open in a child process, so the test program itself goes on. The
    // pattern is a regular expression, hence the escaped dot.
    EXPECT_DEATH(fileOpen("data/a.txt", r, 0), "Failed to open resource file .*gone\\.tpk");
}

// --- Damaged packs -----------------------------------------------------------------------

namespace {

// A pack with a deflated member (entry 0), a stored one (entry 1) and an
// empty one (entry 2), plus where its parts lie.
struct Sample {
    std::vector<uint8_t> bytes;
    size_t               entries;   // offset of the entry table
    // Decoded from the undamaged bytes and not updated by setEntryField, so a test can derive a
    // wrong value from the right one.
    CPackEntryRecord     e[3];
};

Sample samplePack() {
    Sample s;
    s.bytes = buildPackBytes({{"data/a.txt", compressibleBytes(3000, 1)},
                              {"data/b.bin", noiseBytes(200, 2)},
                              {"data/c.txt", {}}});
    CPackHeader h;
    decodePackHeader(s.bytes.data(), h);
    // The entry table starts right behind the header and the packed name table, and its records
    // are 20 bytes apart.
    s.entries = kPackHeaderSize + h.nameTablePackedSize;
    for (int i = 0; i < 3; ++i)
        decodePackEntry(s.bytes.data() + s.entries + 20 * i, s.e[i]);
    return s;
}

// Overwrites one little-endian 32-bit field of a record. Field 0 is the stored size, 1 the data
// offset, 2 the full size and 4 the name offset; entry 1, field 4 thus lies 20 + 16 = 36 bytes
// into the table.
void setEntryField(Sample& s, int entry, int field, uint32_t value) {
    writeLE32(&s.bytes[s.entries + 20 * entry + 4 * field], value);
}

// A pack whose name table is whatever the test gives (deflated correctly).
std::vector<uint8_t> packWithNameTable(const std::vector<uint8_t>& names, uint32_t nameOffset1) {
    // compressBound gives the largest possible size and compress replaces it with the real one.
    // The vector keeps its larger length, so later steps go by packedSize.
    uLongf packedSize = compressBound(names.size());
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, names.data(), names.size());
    CPackHeader h;
    h.entryCount = 2;
    h.nameTableSize = static_cast<uint32_t>(names.size());
    h.nameTablePackedSize = static_cast<uint32_t>(packedSize);
    // The data follows the 28-byte header, the packed names and two 20-byte records, so the layout
    // itself is valid and the names are what gets judged.
    h.dataOffset = static_cast<uint32_t>(28 + packedSize + 40);
    std::vector<uint8_t> out(28);
    encodePackHeader(h, out.data());
    out.insert(out.end(), packed.begin(), packed.begin() + packedSize);
    for (uint32_t i = 0; i < 2; ++i) {
        // Both members are one stored byte, 'x' and 'y', at consecutive offsets. The first name
        // starts at 0, the second where the caller says.
        CPackEntryRecord e{1, h.dataOffset + i, 1, 0, i == 0 ? 0 : nameOffset1};
        uint8_t raw[20];
        encodePackEntry(e, raw);
        out.insert(out.end(), raw, raw + 20);
    }
    out.push_back('x');
    out.push_back('y');
    return out;
}

}  // namespace

TEST_F(FileLayer, DamagedPacksAreRefusedWhole) {
    using Names = std::pair<std::string, std::string>;
    struct Case {
        const char* name;
        std::vector<uint8_t> (*make)(const Names& colliding);
        const char* message;
    };
    // Each row spoils one property and expects a phrase from the error text, so it also shows
    // which check refused the pack. The raw header offsets are 8 for the entry count, 12 for the
    // data offset, 20 for the name table size and 24 for its packed size.
    const Case cases[] = {
        {"empty file", [](const Names&) { return std::vector<uint8_t>{}; }, "shorter than a pack header"},
        {"cut in the header", [](const Names&) { auto s = samplePack(); s.bytes.resize(20); return s.bytes; },
         "shorter than a pack header"},
        {"bad magic", [](const Names&) { auto s = samplePack(); s.bytes[0] = 'Z'; return s.bytes; }, "bad magic"},
        {"no entries", [](const Names&) { auto s = samplePack(); writeLE32(&s.bytes[8], 0); return s.bytes; },
         "no entries"},
        {"entry count larger than the file",
         [](const Names&) {
             auto s = samplePack();
             // 1000 records need 20000 bytes, far more than this pack holds. The name table size
             // is raised along with the count, so it is not smaller than the number of entries.
             writeLE32(&s.bytes[8], 1000);
             writeLE32(&s.bytes[20], 1000);
             return s.bytes;
         },
         "past the end of the file"},
        {"cut in the entry table",
         [](const Names&) { auto s = samplePack(); s.bytes.resize(s.entries + 30); return s.bytes; },
         "past the end of the file"},
        {"cut in the member data",
         [](const Names&) { auto s = samplePack(); s.bytes.resize(s.bytes.size() - 1); return s.bytes; },
         "outside the data area"},
        {"header data offset wrong",
         [](const Names&) { auto s = samplePack(); writeLE32(&s.bytes[12], readLE32(&s.bytes[12]) + 4); return s.bytes; },
         "does not follow the tables"},
        {"name table packed size lies",
         [](const Names&) {
             auto s = samplePack();
             // The data offset moves by the same 2 bytes, so header, tables and data still add up.
             // Otherwise the layout check would answer in place of the name table check.
             writeLE32(&s.bytes[24], readLE32(&s.bytes[24]) - 2);
             writeLE32(&s.bytes[12], readLE32(&s.bytes[12]) - 2);
             return s.bytes;
         },
         "name table"},
        {"name table does not inflate",
         [](const Names&) { auto s = samplePack(); s.bytes[30] ^= 0x55; s.bytes[33] ^= 0x55; return s.bytes; },
         "name table"},
        {"name table size lies",
         [](const Names&) { auto s = samplePack(); writeLE32(&s.bytes[20], readLE32(&s.bytes[20]) + 1); return s.bytes; },
         "name table"},
        {"name table size impossible",
         [](const Names&) { auto s = samplePack(); writeLE32(&s.bytes[20], 0xFFFFFFF0u); return s.bytes; },
         "impossible"},
        {"name table not terminated",
         [](const Names&) { return packWithNameTable(bytesOf(std::string("a\0bc", 4)), 2); },
         "not terminated"},
        {"name offset past the table",
         [](const Names&) { auto s = samplePack(); setEntryField(s, 1, 4, 5000); return s.bytes; },
         "name offset"},
        {"data offset past the end",
         [](const Names&) { auto s = samplePack(); setEntryField(s, 1, 1, 0xFFFFFF00u); return s.bytes; },
         "outside the data area"},
        {"data offset inside the tables",
         [](const Names&) { auto s = samplePack(); setEntryField(s, 1, 1, 8); return s.bytes; },
         "outside the data area"},
        {"stored size past the end",
         [](const Names&) {
             auto s = samplePack();
             // Stored size and size grow together, so the stored size does not exceed the size and
             // the range check is the one that fails.
             setEntryField(s, 1, 0, 0x7FFFFFFF);
             setEntryField(s, 1, 2, 0x7FFFFFFF);
             return s.bytes;
         },
         "outside the data area"},
        {"stored size larger than size",
         [](const Names&) { auto s = samplePack(); setEntryField(s, 1, 2, s.e[1].size - 1); return s.bytes; },
         "larger than its size"},
        {"size no deflate can give",
         [](const Names&) { auto s = samplePack(); setEntryField(s, 0, 2, 0xFFFFFFFFu); return s.bytes; },
         "cannot come from"},
        {"two members with one hash",
         [](const Names& names) {
             // Both names are terminated properly, and the second begins one past the first one's
             // terminator: for 16-character paths, at offset 17. The shared hash is the one thing
             // wrong.
             const std::string table = names.first + std::string(1, '\0') + names.second + std::string(1, '\0');
             return packWithNameTable(bytesOf(table), static_cast<uint32_t>(names.first.size() + 1));
         },
         "share the path hash"},
    };
    // Searched once for the whole table, since it may try up to 26 * 26 * 26 = 17576 paths.
    const Names colliding = collidingPaths();
    writePack(path("good.tpk"), {{"data/good.txt", bytesOf("good")}});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        unmountAllPacks();
        ASSERT_TRUE(mountPack(path("good.tpk").c_str()));
        writeFile(path("bad.tpk"), k.make(colliding));
        // The checks must give the same verdict and message whether or not the pack would be kept
        // in memory, and a refusal must leave the good pack mounted and readable.
        for (bool wholeCopy : {true, false}) {
            setPackCacheEnabled(wholeCopy);
            EXPECT_FALSE(mountPack(path("bad.tpk").c_str()));
            EXPECT_EQ(mountedPackCount(), 1);
            EXPECT_NE(lastFileError().find("bad.tpk\" refused"), std::string::npos) << lastFileError();
            EXPECT_NE(lastFileError().find(k.message), std::string::npos) << lastFileError();
            EXPECT_EQ(readText("data/good.txt"), "good");
        }
        // A refused remount takes the earlier pack of that name away.
        setPackCacheEnabled(true);
        writePack(path("bad.tpk"), {{"data/a.txt", bytesOf("fine")}});
        ASSERT_TRUE(mountPack(path("bad.tpk").c_str()));
        // The sound version is still mounted when its file is overwritten, so the refused mount
        // below is a remount of a known name.
        writeFile(path("bad.tpk"), k.make(colliding));
        EXPECT_FALSE(mountPack(path("bad.tpk").c_str()));
        EXPECT_EQ(mountedPackCount(), 1);
        // The miss proves that the old pack is really gone and not still served from its copy in
        // memory.
        EXPECT_EQ(readText("data/a.txt"), "<missing>");
    }
}

// Streams are only checked when a member is read: a damaged member is not
// delivered, and the rest of the pack stays readable.
TEST_F(FileLayer, DamagedMembersAreNotDelivered) {
    struct Case {
        const char* name;
        void (*damage)(Sample&);
    };
    // The rows damage entry 0, the deflated member, while its offsets stay within the file, so the
    // mount succeeds. The last stored byte belongs to the zlib checksum. The stream yields 3000
    // bytes, so a recorded 3001 or 2999 disagrees with it. Cutting 4 bytes removes just the
    // checksum, so the text is complete but the stream has no proper end.
    const Case cases[] = {
        {"stream bytes flipped", [](Sample& s) { for (int i = 10; i < 20; ++i) s.bytes[s.e[0].dataOffset + i] ^= 0xA5; }},
        {"adler checksum wrong", [](Sample& s) { s.bytes[s.e[0].dataOffset + s.e[0].storedSize - 1] ^= 1; }},
        {"size one too large", [](Sample& s) { setEntryField(s, 0, 2, s.e[0].size + 1); }},
        {"size one too small", [](Sample& s) { setEntryField(s, 0, 2, s.e[0].size - 1); }},
        {"stream cut short", [](Sample& s) { setEntryField(s, 0, 0, s.e[0].storedSize - 4); }},
    };
    for (const Case& k : cases) {
        for (bool wholeCopy : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (wholeCopy ? ", whole copy" : ", from disk"));
            unmountAllPacks();
            setPackCacheEnabled(wholeCopy);
            // Built anew for each pass, because the damage changes the bytes in place.
            Sample s = samplePack();
            k.damage(s);
            writeFile(path("hurt.tpk"), s.bytes);
            ASSERT_TRUE(mountPack(path("hurt.tpk").c_str()));
            for (int flags : {0, 2, 1}) {
                // A new reader starts for each flag value, and a failed read must leave it without
                // data instead of handing out a partly inflated buffer.
                CMemReader r;
                EXPECT_FALSE(fileOpen("data/a.txt", r, flags));
                EXPECT_EQ(r.Data(), nullptr);
                EXPECT_EQ(r.Size(), 0u);
                EXPECT_NE(lastFileError().find("data/a.txt"), std::string::npos);
                // Without this mount, the next flag value would be answered from the missing-file
                // cache and the damaged stream would not be read again.
                mountPack(path("hurt.tpk").c_str());   // forget the miss
            }
            // Entry 1 is stored and untouched, so its 200 bytes must still arrive after the
            // failures on entry 0.
            EXPECT_EQ(readText("data/b.bin").size(), 200u);
        }
    }
}
